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

from . import applicant, atomic, demo, documents, planner
from .refusal import BadRequest

_RUN_ID = re.compile(r"^[A-Za-z0-9_-]{1,80}$")


class NotFound(Exception):
    pass


DAMAGED_ANSWERS = "The answers saved in Context could not be read; nothing was saved."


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


def _rescale_fit_scores(jobs):
    """Earlier stand-ins wrote fit scores out of 100; the scale is 0 to 10. Rescales the scores of
    such a queue in place and says whether it changed any."""
    changed = False
    for job in jobs:
        score = job.get("fit_score")
        if isinstance(score, (int, float)) and not isinstance(score, bool) and score > 10:
            job["fit_score"] = min(10, int(score / 10 + 0.5))
            changed = True
    return changed


class Store:
    def __init__(self, folders, clock=time.time):
        self.folders = folders
        self.clock = clock
        self.lock = threading.RLock()
        self.jobs_path = folders.data / "standin" / "jobs.json"
        self.plan_requests_path = folders.data / "standin" / "plan-requests.jsonl"
        self.dismissed_path = folders.data / "standin" / "dismissed.json"
        self.gmail_path = folders.data / "standin" / "gmail.json"
        # The answers the standalone account saved in its Context (a service without a cloud keeps
        # them here; with a cloud they are the signed-in account's, read from the cloud).
        self.saved_answers_path = folders.data / "standin" / "saved-answers.json"
        # Addresses the source check let through that are not in the local queue: the jobs the
        # application shows from the cloud's queue (its catalog searches), which a delete dismisses.
        self.shown_elsewhere = set()
        self.cloud_access_token = None
        # The cloud's base address the application launched the service with; none when the
        # service runs on its own, and then it prepares applications for the demo applicant.
        self.cloud_address = os.environ.get("TAVIX_CLOUD_AI_URL") or None

    # Job queue -------------------------------------------------------------------------------

    def jobs(self):
        with self.lock:
            if not self.jobs_path.exists():
                write_json(self.jobs_path, demo.demo_jobs())
            try:
                value = read_json(self.jobs_path)
                if _is_queue(value):
                    if _rescale_fit_scores(value):
                        write_json(self.jobs_path, value)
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

    # Dismissed jobs of the cloud's queue ---------------------------------------------------------

    def dismissed(self):
        """The addresses the user deleted that only the cloud's queue lists; the source check keeps
        them out. A damaged file counts as none dismissed."""
        with self.lock:
            try:
                value = read_json(self.dismissed_path)
            except (OSError, ValueError, RecursionError):
                return set()
            return {url for url in value if isinstance(url, str)} if isinstance(value, list) else set()

    def set_dismissed(self, urls):
        with self.lock:
            write_json(self.dismissed_path, sorted(urls))

    # Documents -------------------------------------------------------------------------------

    def _cloud(self):
        return applicant.Cloud(self.cloud_address, self.cloud_access_token)

    def applicant(self, job_url=None):
        """The applicant of the signed-in account (read from the cloud with the handed-over session),
        the demo applicant when the service runs on its own or the account is a demo account, or
        no one while no account is signed in. Given the job being prepared, an account's applicant
        has the history of its own résumé. Raises applicant.CloudFailure."""
        if not self.cloud_address:
            person = applicant.demo_applicant()
            person.saved_answers = self.standalone_saved_answers()
            return person
        if not self.cloud_access_token:
            return applicant.signed_out()
        return self._cloud().applicant(job_url)

    def standalone_saved_answers(self):
        """The standalone account's saved answers, question -> answer, read afresh for every request
        from saved-answers.json ({"answers": [{"question", "answer"}]}, the cloud Context's shape). No
        file means none saved; a damaged one is logged and counts as none, and is left as it is."""
        try:
            value = read_json(self.saved_answers_path)
        except FileNotFoundError:
            return {}
        except (OSError, ValueError, RecursionError) as failure:
            sys.stderr.write("corvane: the saved answers %s were not read: %s\n" % (self.saved_answers_path, failure))
            return {}
        if not isinstance(value, dict) or not isinstance(value.get("answers"), list):
            sys.stderr.write("corvane: the saved answers %s are not {\"answers\": [...]}; none are used\n"
                             % self.saved_answers_path)
            return {}
        _, answers = applicant.context_of({"answers": value["answers"]})
        return answers

    def save_answers(self, job_url, answers):
        """Saves reviewed answers (planned fields: a `label` and a `value`) in the signed-in account's
        own Context: the cloud's when the service has one, else the standalone account's
        saved-answers.json. An answer replaces the one saved for the same question (any case and
        spacing); one without a question or a text value is skipped. Returns (saved, skipped).
        Raises applicant.CloudFailure; a damaged file is refused (409) and left as it is."""
        if self.cloud_address:
            if not self.cloud_access_token:
                raise applicant.CloudFailure("Sign in to Tavix Cloud to save your answers.", 401)
            return self._cloud().save_answers(job_url, answers)
        with self.lock:
            try:
                kept = read_json(self.saved_answers_path)
            except FileNotFoundError:
                kept = {"answers": []}
            except (OSError, ValueError, RecursionError):
                raise BadRequest(DAMAGED_ANSWERS, status=409) from None
            if not isinstance(kept, dict) or not isinstance(kept.get("answers"), list):
                raise BadRequest(DAMAGED_ANSWERS, status=409)
            saved = skipped = 0
            for answer in answers:
                label = answer.get("label") if isinstance(answer, dict) else None
                value = answer.get("value") if isinstance(answer, dict) else None
                if not isinstance(label, str) or not label.strip() or not isinstance(value, str):
                    skipped += 1
                    continue
                question = planner.question_key(label)
                entry = next((item for item in kept["answers"] if isinstance(item, dict)
                              and isinstance(item.get("question"), str)
                              and planner.question_key(item["question"]) == question), None)
                if entry is None:
                    entry = {"question": " ".join(label.split())}
                    kept["answers"].append(entry)
                entry["answer"] = value
                saved += 1
            write_json(self.saved_answers_path, kept)
            return saved, skipped

    def profile(self):
        """The profile summary of the queue load. A cloud that does not answer leaves the queue
        loadable: the summary then names no one and the failure is logged."""
        try:
            return self.applicant().profile()
        except applicant.CloudFailure as failure:
            sys.stderr.write("corvane: the applicant's profile was not read: %s\n" % failure)
            return {"name": "Applicant", "email_configured": False, "phone_configured": False,
                    "resume_ready": False}

    def base_resume(self, job_url):
        """The path of the applicant's base résumé for `job_url`: the résumé uploaded to the
        signed-in account (kept under the digest of its bytes, so that résumés of different accounts
        never take each other's place), or the demo applicant's. Raises applicant.CloudFailure."""
        folder = self.folders.data / "standin" / "documents"
        if self.cloud_address and not self.cloud_access_token:
            raise applicant.CloudFailure("Sign in to Tavix Cloud to load your résumé.", 401)
        cloud = self._cloud() if self.cloud_address else None
        if cloud is None or cloud.is_demo():
            name, data = applicant.demo_resume()
            path = folder / name
        else:
            name, data = cloud.base_resume(job_url)
            import hashlib
            path = folder / hashlib.sha256(data).hexdigest() / name
        with self.lock:
            documents.write_file(path, data)
        return path

    def tailored_resume(self, job_url, base):
        """The tailored copy of the base résumé at `base` for `job_url`: the same bytes, kept beside
        it under the digest of the job's address."""
        import hashlib
        digest = hashlib.sha256(job_url.encode("utf-8")).hexdigest()[:16]
        path = base.parent / "tailored" / digest / (base.stem + "-tailored" + base.suffix)
        with self.lock:
            documents.write_file(path, base.read_bytes())
        return path

    # The signed-in account and its Gmail connection -------------------------------------------

    def account(self):
        """The signed-in account as (key, e-mail address): the cloud account the handed-over session
        belongs to, or the demo applicant when the service runs without a cloud. Raises
        applicant.CloudFailure when no one is signed in or the cloud does not say who is."""
        if not self.cloud_address:
            return "standalone", demo.DEMO_CONTEXT["email"]
        if not self.cloud_access_token:
            raise applicant.CloudFailure("Sign in to Tavix Cloud first.", 401)
        me = self._cloud().me()
        subject, email = me.get("subject"), me.get("email")
        if not isinstance(subject, str) or not subject or not isinstance(email, str) or not email.strip():
            raise applicant.CloudFailure("Tavix Cloud did not say which account is signed in.")
        return "account:" + subject, email

    def gmail_connection(self, key):
        """The account's Gmail connection as kept: {"connected": bool, "verification": bool}."""
        with self.lock:
            try:
                kept = read_json(self.gmail_path)
            except (OSError, ValueError, RecursionError):
                kept = {}
            entry = kept.get(key) if isinstance(kept, dict) else None
            entry = entry if isinstance(entry, dict) else {}
            return {"connected": entry.get("connected") is True, "verification": entry.get("verification") is True}

    def set_gmail_connection(self, key, connection):
        with self.lock:
            try:
                kept = read_json(self.gmail_path)
            except (OSError, ValueError, RecursionError):
                kept = {}
            kept = kept if isinstance(kept, dict) else {}
            kept[key] = connection
            write_json(self.gmail_path, kept)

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
        """A new run, saved as the job's one review: the service keeps one
        review per application, so it supersedes this copy's earlier runs of the same job for the
        same account (a run left behind by a copy of the application that was killed while it
        prepared, say), except runs already applied. A superseded run keeps its own record, stopped
        if it was still going, and leaves the reviews.

        The earlier runs are marked before the new one is written. A process ended between the two
        leaves them marked by a run that was never written, which supersedes nothing (see
        `is_superseded`): at every moment the job has exactly one review."""
        with self.lock:
            run = {"id": uuid.uuid4().hex, "created_at": time.time()}
            run.update(fields)
            self._supersede_earlier_runs(run)
            self.save_run(run)
            return run

    def _supersede_earlier_runs(self, run):
        for other in self._load_folder(self.folders.reviews, read_only=False):
            if (other.get("id") == run["id"] or other.get("state") == "applied"
                    or self.is_superseded(other)
                    or other.get("account") != run.get("account")
                    or other.get("job", {}).get("url") != run["job"].get("url")):
                continue
            if other.get("active") or other.get("state") == "running":
                other.update(state="stopped", active=False, message="Preparation stopped.")
            other["superseded_by"] = run["id"]
            self.save_run(other)

    def is_superseded(self, run):
        """Whether a later run that exists replaced `run`; one that names a run never written (its
        process ended before writing it) is still a review."""
        later = run.get("superseded_by")
        if not isinstance(later, str) or not _RUN_ID.match(later):
            return False
        return (self.folders.reviews / (later + ".json")).exists()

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

    def delete_runs(self, doomed):
        """Deletes this copy's own saved runs (and their event logs) for which doomed(run) holds;
        the number deleted. Reviews of other copies are read-only and stay."""
        with self.lock:
            count = 0
            for run in self._load_folder(self.folders.reviews, read_only=False):
                if not doomed(run):
                    continue
                for path in (self._run_path(run["id"]), self.folders.reviews / (run["id"] + ".events.jsonl")):
                    try:
                        path.unlink()
                    except FileNotFoundError:
                        pass
                count += 1
            return count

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
