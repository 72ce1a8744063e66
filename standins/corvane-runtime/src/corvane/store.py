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
from .refusal import BadRequest, of_cloud_failure

# The key of the account of a service run without a cloud, whose applicant is the demo applicant.
STANDALONE = "standalone"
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
        and isinstance(job.get("account", ""), str) for job in value)


def _without_owner(job):
    """A stored job as the application reads it: without the key of the account it belongs to."""
    return {key: value for key, value in job.items() if key != "account"}


def _account_of(me):
    """(key, e-mail address) of the account the cloud's `v1/me` names. Raises applicant.CloudFailure
    when it names none."""
    subject, email = me.get("subject"), me.get("email")
    if not isinstance(subject, str) or not subject or not isinstance(email, str) or not email.strip():
        raise applicant.CloudFailure("Tavix Cloud did not say which account is signed in.")
    return "account:" + subject, email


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
        self.demo_queues_path = folders.data / "standin" / "demo-queues.json"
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
        # (access token, queue_owner()) of the last session whose account the cloud named.
        self._session_owner = None
        # The cloud's base address the application launched the service with; none when the
        # service runs on its own, and then it prepares applications for the demo applicant.
        self.cloud_address = os.environ.get("TAVIX_CLOUD_AI_URL") or None

    # Job queue -------------------------------------------------------------------------------
    #
    # jobs.json holds the queues of every account that signed in on this machine, one list of jobs,
    # each naming the account it belongs to under "account" (the key of `account()`, as runs do);
    # demo-queues.json records which accounts of the demo applicant were given the demo queue, so
    # that one deleted stays deleted. A request reads and changes the signed-in account's own jobs
    # only, and a reply carries them without the owner's key.

    def queue_owner(self):
        """The account whose queue the requests read and change, as (key, is_demo): the standalone
        account (the demo applicant) without a cloud, else the signed-in cloud account, remembered
        for its session so that its queue still loads while the cloud does not answer; None while no
        one is signed in. Raises applicant.CloudFailure when the cloud does not say who is."""
        if not self.cloud_address:
            return STANDALONE, True
        token = self.cloud_access_token
        if not token:
            return None
        known = self._session_owner
        if known is not None and known[0] == token:
            return known[1]
        cloud = self._cloud()
        owner = (_account_of(cloud.me())[0], cloud.is_demo())
        self._session_owner = (token, owner)
        return owner

    def signed_in_owner(self, required):
        """queue_owner(), with the cloud's failure as the user's refusal; while no one is signed in,
        None, or a refusal when the request needs an account."""
        try:
            owner = self.queue_owner()
        except applicant.CloudFailure as failure:
            raise of_cloud_failure(failure) from None
        if owner is None and required:
            raise BadRequest("Sign in to Tavix Cloud first.", status=403)
        return owner

    def jobs(self):
        """The signed-in account's queue; none while no one is signed in."""
        owner = self.signed_in_owner(required=False)
        if owner is None:
            return []
        with self.lock:
            return [_without_owner(job) for job in self._stored_jobs(owner) if job.get("account") == owner[0]]

    @contextmanager
    def editing_jobs(self, owner=None):
        """The queue of `owner` (the signed-in account when not given) to change in place; saved
        when the block ends without an error, its jobs, new ones too, kept as that account's. Holds
        the lock throughout, so concurrent edits never lose each other's changes. Refused while no
        one is signed in."""
        owner = owner or self.signed_in_owner(required=True)
        key = owner[0]
        with self.lock:
            stored = self._stored_jobs(owner)
            jobs = [_without_owner(job) for job in stored if job.get("account") == key]
            yield jobs
            others = [job for job in stored if job.get("account") != key]
            write_json(self.jobs_path, others + [dict(job, account=key) for job in jobs])

    def job(self, url):
        for job in self.jobs():
            if job.get("url") == url:
                return job
        raise NotFound("Job not found.")

    def _stored_jobs(self, owner):
        """Every stored job (under the lock), once `owner` has taken what is its own: the jobs an
        older stand-in kept without an owner (the demo queue's to the first account of the demo
        applicant, every other to the first account that signs in), and the demo queue for an
        account of the demo applicant that was never given it."""
        key, is_demo = owner
        jobs, record = self._read_queue()
        changed = False
        for job in jobs:
            if "account" in job or (job["id"] in demo.DEMO_JOB_IDS and not is_demo):
                continue
            job["account"] = key
            changed = True
            if job["id"] in demo.DEMO_JOB_IDS:
                record["given"].add(key)
        if is_demo and record["older_demo_queue"]:
            # The demo queue of an older stand-in is this account's, its deleted jobs staying deleted.
            record["given"].add(key)
            record["older_demo_queue"] = False
            changed = True
        if is_demo and key not in record["given"]:
            jobs.extend(dict(job, account=key) for job in demo.demo_jobs())
            record["given"].add(key)
            changed = True
        if changed or not self.demo_queues_path.exists():
            # The record first: a process ended between the two writes gives no account the demo
            # queue twice.
            write_json(self.demo_queues_path, {"given": sorted(record["given"]),
                                               "older_demo_queue": record["older_demo_queue"]})
            write_json(self.jobs_path, jobs)
        return jobs

    def _read_queue(self):
        """(every stored job, the demo-queue record {"given": set of keys, "older_demo_queue"}). A
        damaged queue file is kept aside, never silently overwritten: the queues start empty and
        the demo queue is given again. A damaged record is kept aside too and made again from the
        queue (an account holding a job of the demo queue was given it)."""
        older = self.jobs_path.exists() and not self.demo_queues_path.exists()
        jobs = []
        if self.jobs_path.exists():
            try:
                value = read_json(self.jobs_path)
            except (OSError, ValueError, RecursionError):
                value = None
            if _is_queue(value):
                jobs = value
                if _rescale_fit_scores(jobs):
                    write_json(self.jobs_path, jobs)
            else:
                aside = set_aside(self.jobs_path, self.clock())
                sys.stderr.write("corvane: the job queue %s is damaged; it was set aside as %s and the "
                                 "queues start again, the demo applicant's as the demo queue\n"
                                 % (self.jobs_path, aside.name))
                if self.demo_queues_path.exists():
                    self.demo_queues_path.unlink()
                return [], {"given": set(), "older_demo_queue": False}
        if older or not self.demo_queues_path.exists():
            return jobs, {"given": set(), "older_demo_queue": older}
        try:
            value = read_json(self.demo_queues_path)
        except (OSError, ValueError, RecursionError):
            value = None
        if (isinstance(value, dict) and isinstance(value.get("given"), list)
                and all(isinstance(key, str) for key in value["given"])
                and isinstance(value.get("older_demo_queue"), bool)):
            return jobs, {"given": set(value["given"]), "older_demo_queue": value["older_demo_queue"]}
        aside = set_aside(self.demo_queues_path, self.clock())
        sys.stderr.write("corvane: the record of the demo queues %s is damaged; it was set aside as %s and "
                         "made again from the queue\n" % (self.demo_queues_path, aside.name))
        given = {job["account"] for job in jobs if "account" in job and job["id"] in demo.DEMO_JOB_IDS}
        return jobs, {"given": given, "older_demo_queue": False}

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
            return STANDALONE, demo.DEMO_CONTEXT["email"]
        if not self.cloud_access_token:
            raise applicant.CloudFailure("Sign in to Tavix Cloud first.", 401)
        return _account_of(self._cloud().me())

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
