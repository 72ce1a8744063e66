"""On-disk state: the job queue, the preparation runs and the saved reviews.

Files are written atomically (temporary file and rename) with mode 0600 so a crash never leaves a
half-written record behind.
"""

import json
import os
import re
import sys
import threading
import time
import uuid
from contextlib import contextmanager
from pathlib import Path

from . import atomic, demo, documents

_RUN_ID = re.compile(r"^[A-Za-z0-9_-]{1,80}$")


class NotFound(Exception):
    pass


def write_json(path: Path, value):
    atomic.write_bytes(path, json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8"), suffix=".json")


def read_json(path: Path):
    with open(path, encoding="utf-8") as src:
        return json.load(src)


def set_aside(path: Path, now):
    """Renames a damaged file to <name>.damaged-<UTC time>[-n]<suffix> beside it and returns the new
    path. The name is claimed exclusively first, so a file set aside earlier is never replaced."""
    stamp = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(now))
    attempt = 0
    while True:
        aside = path.with_name("%s.damaged-%s%s%s" % (path.stem, stamp, "-%d" % attempt if attempt else "",
                                                     path.suffix))
        try:
            os.close(os.open(aside, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        except FileExistsError:
            attempt += 1
            continue
        os.replace(path, aside)
        return aside


def _is_queue(value):
    return isinstance(value, list) and all(
        isinstance(job, dict) and isinstance(job.get("id"), str) and isinstance(job.get("url"), str)
        for job in value)


class Store:
    def __init__(self, folders, clock=time.time):
        self.folders = folders
        self.clock = clock
        self.lock = threading.RLock()
        self.jobs_path = folders.data / "standin" / "jobs.json"
        self.plan_requests_path = folders.data / "standin" / "plan-requests.jsonl"
        self.cloud_access_token = None

    # Job queue -------------------------------------------------------------------------------

    def jobs(self):
        with self.lock:
            if not self.jobs_path.exists():
                write_json(self.jobs_path, demo.demo_jobs())
            try:
                value = read_json(self.jobs_path)
                if _is_queue(value):
                    return value
            except (OSError, ValueError, RecursionError):
                pass
            # A damaged queue file is kept aside, never silently overwritten.
            aside = set_aside(self.jobs_path, self.clock())
            sys.stderr.write("corvane: the job queue %s is damaged; it was set aside as %s and the "
                             "demo queue starts again\n" % (self.jobs_path, aside.name))
            write_json(self.jobs_path, demo.demo_jobs())
            return read_json(self.jobs_path)

    def save_jobs(self, jobs):
        with self.lock:
            write_json(self.jobs_path, jobs)

    @contextmanager
    def editing_jobs(self):
        """The queue to change in place; saved when the block ends without an error. Holds the
        lock throughout, so concurrent edits never lose each other's changes."""
        with self.lock:
            jobs = self.jobs()
            yield jobs
            self.save_jobs(jobs)

    def job(self, url):
        for job in self.jobs():
            if job.get("url") == url:
                return job
        raise NotFound("Job not found.")

    # Documents -------------------------------------------------------------------------------

    def base_resume(self):
        """The path of the applicant's base résumé, written (again) when missing or changed."""
        path = self.folders.data / "standin" / "documents" / documents.BASE_RESUME_NAME
        with self.lock:
            documents.write_file(path, documents.base_resume_bytes(demo.DEMO_CONTEXT, demo.DEMO_HISTORY))
        return path

    # Assist ----------------------------------------------------------------------------------

    def record_plan_request(self, body):
        """Appends the body of one plan request to plan-requests.jsonl (one JSON object a line,
        oldest first), so that a developer or a test sees what the application asked."""
        with self.lock:
            self.plan_requests_path.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
            fd = os.open(self.plan_requests_path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
            with os.fdopen(fd, "a", encoding="utf-8") as out:
                out.write(json.dumps(body, ensure_ascii=False) + "\n")

    def plan_requests(self):
        if not self.plan_requests_path.exists():
            return []
        with open(self.plan_requests_path, encoding="utf-8") as src:
            return [json.loads(line) for line in src if line.strip()]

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

    @contextmanager
    def editing_run(self, run_id):
        """The run to change in place, under the lock; saved when the block ends without an error."""
        with self.lock:
            run = self.run(run_id)
            yield run
            self.save_run(run)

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
