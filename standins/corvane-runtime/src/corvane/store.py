"""On-disk state: the job queue, the preparation runs and the saved reviews.

Files are written atomically (temporary file and rename) with mode 0600 so a crash never leaves a
half-written record behind.
"""

import json
import os
import re
import tempfile
import threading
import time
import uuid
from pathlib import Path

from . import demo

_RUN_ID = re.compile(r"^[A-Za-z0-9_-]{1,80}$")


class NotFound(Exception):
    pass


def write_json(path: Path, value):
    path.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=".tmp-", suffix=".json")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as out:
            json.dump(value, out, ensure_ascii=False, indent=1)
            out.flush()
            os.fsync(out.fileno())
        os.chmod(tmp, 0o600)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def read_json(path: Path):
    with open(path, encoding="utf-8") as src:
        return json.load(src)


class Store:
    def __init__(self, folders):
        self.folders = folders
        self.lock = threading.RLock()
        self.jobs_path = folders.data / "standin" / "jobs.json"
        self.cloud_access_token = None

    # Job queue -------------------------------------------------------------------------------

    def jobs(self):
        with self.lock:
            if not self.jobs_path.exists():
                write_json(self.jobs_path, demo.demo_jobs())
            try:
                value = read_json(self.jobs_path)
                if isinstance(value, list):
                    return value
            except (OSError, ValueError):
                pass
            # A damaged queue file is kept aside, never silently overwritten.
            aside = self.jobs_path.with_suffix(".damaged-%d.json" % int(time.time()))
            os.replace(self.jobs_path, aside)
            write_json(self.jobs_path, demo.demo_jobs())
            return read_json(self.jobs_path)

    def save_jobs(self, jobs):
        with self.lock:
            write_json(self.jobs_path, jobs)

    def job(self, url):
        for job in self.jobs():
            if job.get("url") == url:
                return job
        raise NotFound("Job not found.")

    # Preparation runs and reviews ------------------------------------------------------------

    def _run_path(self, run_id):
        if not isinstance(run_id, str) or not _RUN_ID.match(run_id):
            raise NotFound("Preparation run not found.")
        return self.folders.reviews / (run_id + ".json")

    def new_run(self, fields):
        with self.lock:
            run = {"id": uuid.uuid4().hex, "created_at": time.time()}
            run.update(fields)
            self.save_run(run)
            return run

    def run(self, run_id):
        path = self._run_path(run_id)
        with self.lock:
            try:
                return read_json(path)
            except FileNotFoundError:
                raise NotFound("Preparation run not found.") from None

    def save_run(self, run):
        with self.lock:
            write_json(self._run_path(run["id"]), run)

    def append_event(self, run_id, event):
        with self.lock:
            self.run(run_id)
            log = self.folders.reviews / (run_id + ".events.jsonl")
            log.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
            with open(log, "a", encoding="utf-8") as out:
                out.write(json.dumps(event, ensure_ascii=False) + "\n")

    def reviews(self):
        """Every saved run, oldest first; reviews of other copies come first and are read-only."""
        with self.lock:
            own = self._load_folder(self.folders.reviews, read_only=False)
            others = []
            if self.folders.readonly_reviews.resolve() != self.folders.reviews.resolve():
                others = self._load_folder(self.folders.readonly_reviews, read_only=True)
            return others + own

    @staticmethod
    def _load_folder(folder, read_only):
        runs = []
        if not folder.is_dir():
            return runs
        for path in folder.glob("*.json"):
            if path.name.startswith(".tmp-"):
                continue
            try:
                run = read_json(path)
            except (OSError, ValueError):
                continue
            if not isinstance(run, dict) or not isinstance(run.get("job"), dict):
                continue
            if read_only:
                run["read_only"] = True
            runs.append(run)
        runs.sort(key=lambda r: (r.get("created_at", 0), r.get("id", "")))
        return runs
