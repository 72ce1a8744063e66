"""The requests the service answers: one function per (method, path)."""

import base64
import sys
import binascii
import threading
import time
from contextlib import contextmanager
from urllib.parse import quote, urlsplit

from . import VERSION, agent, applicant, demo, discovery, planner, posting, resume_history
from .refusal import BadRequest, of_cloud_failure  # noqa: F401 (BadRequest is also reached as routes.BadRequest)
from .store import NotFound

DECISION_MODELS = {"pesk-6", "orrin-6.1", "DeepSeek-V4.1-Flash"}
AVAILABILITY_BATCH = 10  # addresses per availability check
# The characters of a posting's text that the application asks for before it tailors a résumé.
FULL_TEXT_LENGTH = 100


_TYPES = {str: "a string", bool: "a Boolean", list: "a list", dict: "an object", int: "an integer"}


class Record:
    """The shape of an object in a request: its keys and their kinds. A key that is absent or null
    passes unless it is required; a key that is present must have its kind."""

    def __init__(self, kinds, required=()):
        self.kinds = kinds
        self.required = set(required)


def check(value, kind, name):
    """Refuses `value` unless it has `kind`: a type, a Record, or [kind] for a list of that kind."""
    if isinstance(kind, list):
        if not isinstance(value, list):
            raise BadRequest('"%s" must be a list.' % name)
        for index, item in enumerate(value):
            check(item, kind[0], "%s[%d]" % (name, index))
    elif isinstance(kind, Record):
        if not isinstance(value, dict):
            raise BadRequest('"%s" must be an object.' % name)
        for key, sub in kind.kinds.items():
            if value.get(key) is not None:
                check(value[key], sub, "%s.%s" % (name, key))
            elif key in kind.required:
                raise BadRequest('"%s.%s" is required.' % (name, key))
    elif not isinstance(value, kind) or (kind is int and isinstance(value, bool)):
        raise BadRequest('"%s" must be %s.' % (name, _TYPES[kind]))
    return value


def field(body, key, kind, required=True):
    value = body.get(key)
    if value is None:
        if required:
            raise BadRequest('"%s" is required.' % key)
        return None
    return check(value, kind, key)


# What the next-action rules and the answer planner read of their input.
_OPTION = Record({"label": str, "value": str}, required=("label", "value"))
FORM_FIELD = Record({"id": str, "label": str, "name": str, "tag": str, "type": str, "required": bool,
                     "options": [_OPTION], "historySection": str, "historyIndex": int,
                     "historyKey": str}, required=("id",))
_CONTROL = Record({"id": str, "label": str, "type": str, "final": bool, "forbidden": bool, "value": str,
                   "checked": bool, "options": [str], "field_id": str, "catalog_queries": [str], "x": int, "y": int,
                   "generation": int}, required=("id",))
_APPROVED = Record({"label": str, "value": str, "field_id": str, "shown": str}, required=("label", "value"))
SNAPSHOT = Record({"id": str, "url": str, "title": str, "text": str, "blocked": str, "final": bool, "hasForm": bool,
                   "hasResume": bool, "missing": [str], "approved": [_APPROVED], "controls": [_CONTROL],
                   "fieldLabels": dict, "validationError": bool, "agentOnlyFilling": bool,
                   "capabilities": [str], "frame": bool, "nativeReady": bool})


def _job_body(body):
    job = field(body, "job", dict)
    for key in ("id", "url", "target_url", "company"):
        field(job, key, str)
    return job


def _take_posting(job, read):
    """A job added by its address takes what its posting page says (nothing when it was not read)."""
    for key in ("title", "company", "location"):
        if read.get(key):
            job[key] = read[key]
    if read.get("description"):
        job["description"] = job["full_description"] = read["description"]


def _posting_text(job):
    text = job.get("full_description") or demo.DEMO_FULL_DESCRIPTIONS.get(job.get("id")) or job.get("description")
    return (text or "").strip()


def _lacks_posting_facts(job):
    """Whether a job added by its address holds less than its page names: no place, or its site's
    host for its employer (a page read when it said little, or by a reader that read less)."""
    if job.get("strategy") != "manual":
        return False
    host = urlsplit(job.get("target_url") or job.get("url") or "").hostname
    return not job.get("location") or not job.get("company") or job.get("company") == host


def _lacks_posting_text(job):
    """Whether the job holds less than a posting's text: none, or a line of it (a page read when it
    said little, or an excerpt a feed gave), too short to tailor a résumé for."""
    return len(_posting_text(job)) < FULL_TEXT_LENGTH


def _stats(jobs):
    def count(pred):
        return sum(1 for j in jobs if pred(j))
    return {
        "total": len(jobs),
        "with_description": count(lambda j: j.get("description") or j.get("full_description")),
        "scored": count(lambda j: j.get("fit_score") is not None),
        "tailored": count(lambda j: j.get("has_resume")),
        "with_cover_letter": count(lambda j: j.get("has_cover_letter")),
        "ready_to_apply": count(lambda j: j.get("state") == "ready_to_apply"),
        "applied": count(lambda j: j.get("state") == "applied"),
        "needs_human": count(lambda j: j.get("state") == "needs_human"),
    }


def _owner(run):
    """The account a run belongs to; runs kept by an older stand-in belong to the demo applicant."""
    return run.get("account") or "standalone"


def _public(run):
    """A run as the application reads it: without the stand-in's own bookkeeping."""
    return {key: value for key, value in run.items() if key not in ("account", "attempts")}


@contextmanager
def _cloud_refusals():
    """A cloud failure reaches the user as a refusal with the cloud's message."""
    try:
        yield
    except applicant.CloudFailure as failure:
        raise of_cloud_failure(failure) from None


class Routes:
    def __init__(self, store, release):
        self.store = store
        self.release = release
        self.pipeline = discovery.Pipeline(store.clock)
        # Requests are answered side by side: a run's settling and the next start go one at a time.
        self.settling = threading.RLock()
        self.table = {
            ("GET", "/api/health"): self.health,
            ("POST", "/api/cloud/session"): self.cloud_session,
            ("POST", "/api/jobs/geography"): self.geography,
            ("GET", "/api/bootstrap"): self.bootstrap,
            ("POST", "/api/jobs/allowed-sources"): self.allowed_sources,
            ("POST", "/api/job"): self.job_detail,
            ("POST", "/api/jobs/add"): self.add_job,
            ("POST", "/api/jobs/delete"): self.delete_job,
            ("POST", "/api/jobs/delete-all"): self.delete_all,
            ("POST", "/api/jobs/mark-applied"): self.mark_applied,
            ("POST", "/api/jobs/score-batch"): self.score_batch,
            ("POST", "/api/jobs/validate-availability"): self.validate_availability,
            ("POST", "/api/jobs/gpt-search"): self.gpt_search,
            ("POST", "/api/pipeline/start"): self.pipeline_start,
            ("GET", "/api/pipeline"): self.pipeline_run,
            ("GET", "/api/companies"): self.companies,
            ("GET", "/api/discovery/daily"): self.discovery_daily,
            ("POST", "/api/discovery/roles"): self.discovery_roles,
            ("POST", "/api/automation/embedded/start"): self.start_run,
            ("POST", "/api/automation/embedded/resume"): self.resume_run,
            ("POST", "/api/automation/embedded/decide"): self.decide,
            ("POST", "/api/automation/embedded/event"): self.event,
            ("POST", "/api/automation/stop"): self.stop_run,
            ("POST", "/api/automation/embedded/finish"): self.finish_run,
            ("POST", "/api/automation/park-review"): self.park_review,
            ("GET", "/api/automation/reviews"): self.reviews,
            ("POST", "/api/documents"): self.documents,
            ("POST", "/api/assist/plan"): self.plan,
            ("POST", "/api/answers/save"): self.save_answers,
            ("POST", "/api/assist/resume-upload"): self.resume_upload,
            ("POST", "/api/assist/visual-proposal"): self.visual_proposal,
        }

    # Service ---------------------------------------------------------------------------------

    def health(self, body):
        return {"ok": True, "service": "corvane", "version": VERSION, "release": self.release}

    def cloud_session(self, body):
        token = field(body, "access_token", str)
        self.store.cloud_access_token = token or None
        return {"ok": True}

    # Job queue -------------------------------------------------------------------------------

    def geography(self, body):
        return {"us_only": field(body, "us_only", bool)}

    def bootstrap(self, body):
        jobs = self.store.jobs()
        return {"profile": self.store.profile(), "stats": _stats(jobs), "jobs": self._with_matched_skills(jobs)}

    def _with_matched_skills(self, jobs):
        """The queue with each job's matched skills: the skills of the signed-in account's own
        résumé that the posting matches (none while no account is signed in or its résumé lists
        none). The demo applicant's queue keeps the skills the demo queue gives it."""
        if not jobs:
            return jobs
        try:
            person = self.store.applicant(jobs[0].get("url"))
        except applicant.CloudFailure as failure:
            sys.stderr.write("corvane: the applicant's skills were not read: %s\n" % failure)
            person = None
        if person is not None and person.demo:
            return jobs
        skills = discovery.applicant_skills(person) if person is not None and person.signed_in else []
        matched = []
        for job in jobs:
            posting = dict(job, full_description=job.get("full_description") or demo.DEMO_FULL_DESCRIPTIONS.get(job.get("id")))
            found = resume_history.matched_skills(skills, posting)
            matched.append(dict(job, matched_skills=found, skill_match_count=len(found)))
        return matched

    def allowed_sources(self, body):
        urls = field(body, "urls", list)
        entries = field(body, "jobs", list, required=False) or []
        archived, seen = {}, set()
        for entry in entries:
            if isinstance(entry, dict) and isinstance(entry.get("url"), str):
                url = entry["url"]
                is_archived = entry.get("state") == "archived"
                archived[url] = archived.get(url, True) and is_archived
        allowed = []
        dismissed = self.store.dismissed()
        for url in urls:
            if not isinstance(url, str):
                raise BadRequest('"urls" must hold strings.')
            parts = urlsplit(url)
            if parts.scheme not in ("http", "https") or not parts.hostname:
                continue
            if archived.get(url, False) or url in seen or url in dismissed:
                continue
            seen.add(url)
            allowed.append(url)
        local = {address for job in self.store.jobs() for address in (job.get("url"), job.get("target_url"))}
        with self.store.lock:
            self.store.shown_elsewhere.update(url for url in allowed if url not in local)
        return {"urls": allowed}

    def _find(self, url):
        try:
            return self.store.job(url)
        except NotFound as missing:
            raise BadRequest(str(missing), status=404) from None

    def job_detail(self, body):
        url = field(body, "url", str)
        job = dict(self._find(url))
        if _lacks_posting_text(job) or _lacks_posting_facts(job):
            # Read before its posting could be, or when it said less: read it now.
            read = posting.read(job.get("target_url") or url)
            if len((read.get("description") or "").strip()) < len(_posting_text(job)):
                read.pop("description", None)  # a page that now says less leaves the job its text
            if read:
                with self.store.editing_jobs() as jobs:
                    for stored in jobs:
                        if stored.get("url") == url:
                            _take_posting(stored, read)
                            job = dict(stored)
        job.setdefault("full_description", demo.DEMO_FULL_DESCRIPTIONS.get(job.get("id")) or job.get("description") or "")
        return {"job": self._with_matched_skills([job])[0]}

    def add_job(self, body):
        url = field(body, "url", str)
        parts = urlsplit(url)
        if parts.scheme not in ("http", "https") or not parts.hostname:
            raise BadRequest("Enter a job posting address that starts with http or https.")
        read = posting.read(url)  # before the queue is locked: a page may take seconds
        added = self._add_by_address(url, parts.hostname, read)
        return {"job": self._with_matched_skills([added])[0]}

    def _add_by_address(self, url, hostname, read):
        """The queue's job of the address: the one it holds, else a new one made from what the
        posting says."""
        with self.store.editing_jobs() as jobs:
            dismissed = self.store.dismissed()
            if url in dismissed:
                # Added on purpose: it is no longer kept out.
                self.store.set_dismissed(dismissed - {url})
            for job in jobs:
                if job.get("url") == url:
                    return dict(job)
            taken = {j.get("id") for j in jobs}
            number = len(jobs) + 1
            while "added-%d" % number in taken:
                number += 1
            # What the posting says (see posting.py); the moment it was added stands in for its
            # date, so the new job passes the app's default age filter and reads as just posted
            # (a bare day would read as its midnight in UTC, hours before the job was added).
            now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(self.store.clock()))
            job = demo._job("added-%d" % number, url, url, None, hostname, hostname,
                            state="discovered", strategy="manual", posted_at=now, discovered_at=now)
            job.pop("title")
            _take_posting(job, read)
            jobs.append(job)
            return dict(job)

    def _delete_reviews(self, urls=None):
        """Deletes the signed-in account's saved reviews of the jobs at urls (every one when urls is
        None): a job's reviews are part of the tracking history that goes with it. Without a
        signed-in account the reviews stay (the queue is deleted all the same); the count deleted."""
        try:
            account = self._account()
        except BadRequest:
            return 0
        return self.store.delete_runs(lambda run: _owner(run) == account
                                      and (urls is None or run["job"].get("url") in urls))

    def delete_job(self, body):
        url = field(body, "url", str)
        with self.store.editing_jobs() as jobs:
            count = len(jobs)
            jobs[:] = [j for j in jobs if j.get("url") != url]
            removed = len(jobs) != count
        # A review left by a job deleted earlier still names it: deleting it again removes it.
        if self._delete_reviews({url}) or removed:
            return {"deleted": True}
        # A job of the cloud's queue that the application showed: kept out from now on.
        with self.store.lock:
            if url not in self.store.shown_elsewhere:
                return {"deleted": False}
            self.store.shown_elsewhere.discard(url)
            self.store.set_dismissed(self.store.dismissed() | {url})
            return {"deleted": True}

    def delete_all(self, body):
        with self.store.editing_jobs() as jobs:
            count = len(jobs) + len(self.store.shown_elsewhere)
            jobs.clear()
            self.store.set_dismissed(self.store.dismissed() | self.store.shown_elsewhere)
            self.store.shown_elsewhere.clear()
        self._delete_reviews()
        return {"deleted": count}

    def mark_applied(self, body):
        url = field(body, "url", str)
        with self.store.editing_jobs() as jobs:
            for job in jobs:
                if job.get("url") == url:
                    # A second call finds the job applied and leaves its record as it is.
                    if job.get("state") != "applied" or not job.get("applied_at"):
                        job["state"] = "applied"
                        job["applied_at"] = time.strftime("%Y-%m-%dT%H:%M:%SZ",
                                                          time.gmtime(self.store.clock()))
                    applied = dict(job)
                    break
            else:
                raise BadRequest("Job not found.", status=404)
        return {"job": self._with_matched_skills([applied])[0]}

    def score_batch(self, body):
        size = max(field(body, "batch_size", int), 0)
        field(body, "first_batch", bool)
        with self.store.editing_jobs() as jobs:
            unscored = [j for j in jobs if j.get("fit_score") is None]
            done = unscored[:size]
            for job in done:
                job["fit_score"] = demo.keyword_score(job)
                job["score_reasoning"] = "Scored by keyword overlap."
        return {"ok": True, "scored": len(done),
                "high_scores": sum(1 for j in done if j["fit_score"] >= demo.HIGH_SCORE),
                "remaining": len(unscored) - len(done)}

    def validate_availability(self, body):
        """Which of the asked addresses belong to expired postings. A posting is expired when the
        queue holds a job with "posting_expired": true whose address or application address is
        the one asked about; nothing else is judged expired (unknown addresses included). Each
        expired job that is not applied is archived, so the next queue load leaves it out. The
        answer lists the expired addresses once each, in the order asked."""
        urls = field(body, "urls", [str])
        if len(urls) > AVAILABILITY_BATCH:
            raise BadRequest("Check at most %d addresses at a time." % AVAILABILITY_BATCH)
        asked = set(urls)
        expired = set()
        with self.store.editing_jobs() as jobs:
            for job in jobs:
                if job.get("posting_expired") is not True:
                    continue
                matched = asked & {job.get("url"), job.get("target_url")}
                if not matched:
                    continue
                expired |= matched
                if job.get("state") != "applied":
                    job["state"] = "archived"
        return {"expired_urls": [url for url in dict.fromkeys(urls) if url in expired]}

    # Pipeline, directory, discovery and GPT search -------------------------------------------

    def _applicant_skills(self, url):
        """The signed-in applicant's skills, read from its résumé (asked for with the address of a
        posting, as every request for the account's base résumé names one)."""
        try:
            return discovery.applicant_skills(self.store.applicant(url))
        except applicant.CloudFailure:
            return []

    def _add_found(self, found, strategy, limit, owner=None):
        """Adds the found postings that the queue of `owner` (the signed-in account when not given)
        does not hold yet, scored by the applicant's skills; returns the jobs as stored."""
        owner = owner or self.store.signed_in_owner(required=True)
        try:
            signed_in = self.store.signed_in_owner(required=False)
        except BadRequest:
            signed_in = None
        # The skills are those of the signed-in applicant: none for another account's run.
        skills = self._applicant_skills(found[0]["url"]) if found and signed_in == owner else []
        added = []
        with self.store.editing_jobs(owner) as jobs:
            held = {j.get("url") for j in jobs}
            for posting in found:
                if len(added) == limit:
                    break
                if posting["url"] in held:
                    continue
                job = dict(posting, strategy=strategy, state="scored")
                job["fit_score"], job["matched_skills"] = discovery.score(job, skills)
                job["skill_match_count"] = len(job["matched_skills"])
                job["score_reasoning"] = "Matches %d of your skills." % job["skill_match_count"]
                jobs.append(job)
                held.add(job["url"])
                added.append(job)
        return added

    def _settle(self):
        """Lets the running pipeline run take effect once its time is up; only that run ends, not
        one started since."""
        with self.settling:
            self._settle_due()

    def _settle_due(self):
        run = self.pipeline.due()
        if run is None:
            return
        options, action, ok = run["_options"], run["action"], True
        # The run takes effect in the queue of the account that started it, whoever is signed in now.
        owner = options["owner"]
        now = self.store.clock()
        if action in ("discover", "daily-discover"):
            found = discovery.matching(now, self.pipeline.target_roles, options.get("company_slugs"))
            added = self._add_found(found, "discover", 6 if action == "discover" else 8, owner) if owner else []
            if action == "daily-discover":
                stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(now))
                self.pipeline.last_completed_at = stamp
                self.pipeline.last_result = {
                    "target": 50, "new": len(added), "matched": len(found), "countries": ["US"],
                    "companies_scanned": len(discovery.companies()), "target_met": len(found) >= 50,
                    "completed_at": stamp, "scan_all": False, "directory_complete": True,
                    "matching_mode": discovery.MATCHING_MODE, "posted_within_days": 14}
        elif action == "tailor-job" and not owner:
            ok = False
        elif action == "tailor-job":
            with self.store.editing_jobs(owner) as jobs:
                target = [j for j in jobs if j.get("url") == options.get("job_url")]
                for job in target:
                    job["has_resume"] = True
                    job["resume_tailored"] = True
                ok = bool(target)
        self.pipeline.finish(run, ok)

    def pipeline_start(self, body):
        action = field(body, "action", str)
        if action not in discovery.ACTIONS:
            raise BadRequest('The local service has no background task "%s".' % action)
        options = {"company_slugs": field(body, "company_slugs", [str], required=False),
                   "scope_label": field(body, "scope_label", str, required=False),
                   "job_url": field(body, "job_url", str, required=(action == "tailor-job")),
                   "tailor_conditions": field(body, "tailor_conditions", str, required=False),
                   "tailor_skills": field(body, "tailor_skills", [str], required=False),
                   "respect_eligibility": field(body, "respect_eligibility", bool, required=False),
                   "owner": self.store.signed_in_owner(required=False)}
        with self.settling:
            self._settle()
            run = self.pipeline.start(action, options)
        if run is None:
            raise BadRequest("A background task is already running. Wait for it to finish.", status=409)
        return run

    def pipeline_run(self, body):
        self._settle()
        return self.pipeline.public()

    def companies(self, body):
        return discovery.directory(self.store.clock())

    def discovery_daily(self, body):
        self._settle()
        return self.pipeline.status()

    def discovery_roles(self, body):
        roles = field(body, "target_roles", [str])
        self.pipeline.target_roles = [role.strip() for role in roles if role.strip()]
        return {"target_roles": list(self.pipeline.target_roles), "matching_mode": discovery.MATCHING_MODE}

    def gpt_search(self, body):
        roles = field(body, "roles", [str])
        field(body, "skills", [str])
        wanted = [c.lower() for c in field(body, "companies", [str])]
        found = [job for job in discovery.matching(self.store.clock(), roles)
                 if not wanted or any(c in job["company"].lower() for c in wanted)]
        jobs = self._add_found(found, "gpt_search", 10)
        sources = [{"url": "http://www.northwind-careers.test/search?q=" + quote(role), "title": "Openings for " + role}
                   for role in roles[:3]]
        return {"jobs": jobs, "sources": sources}

    # Preparation runs ------------------------------------------------------------------------

    def _account(self):
        """The key of the signed-in account, whose runs and reviews alone the service shows."""
        with _cloud_refusals():
            return self.store.account()[0]

    @contextmanager
    def _editing_run(self, body):
        """The signed-in account's run named by "id", to change in place; another account's run is
        not found."""
        run_id = field(body, "id", str)
        account = self._account()
        try:
            with self.store.editing_run(run_id) as run:
                if _owner(run) != account:
                    raise NotFound("Preparation run not found.")
                yield run
        except NotFound as missing:
            raise BadRequest(str(missing), status=404) from None

    def start_run(self, body):
        job = _job_body(body)
        tab = field(body, "tab_id", str)
        batch = field(body, "parallel_batch_id", str, required=False)
        model = field(body, "decision_model", str, required=False)
        if model is not None and model not in DECISION_MODELS:
            raise BadRequest("Unknown decision model: " + model)
        run = {"job": job, "state": "running", "message": "Preparing the application.",
               "turns": 0, "ready": False, "active": True, "url": job["target_url"],
               "missing": [], "engine": "embedded", "tab_id": tab, "account": self._account()}
        if batch:
            run["parallel_batch_id"] = batch
        if model:
            run["decision_model"] = model
        return _public(self.store.new_run(run))

    def resume_run(self, body):
        revalidate = field(body, "revalidate", bool)
        with self._editing_run(body) as run:
            if run.get("state") == "applied":
                raise BadRequest("This application was already submitted.", status=409)
            run.update(state="running", active=True,
                       message="Checking the application again." if revalidate
                       else "Preparing the application.")
            return _public(run)

    def decide(self, body):
        """The next action for the page (see agent.decide). Field actions carry model_called true:
        the rules authorise the account's approved answers; every other action is a native step."""
        snapshot = field(body, "snapshot", SNAPSHOT)
        screenshot = field(body, "screenshot", str)
        try:
            base64.b64decode(screenshot, validate=True)
        except (binascii.Error, ValueError):
            raise BadRequest('"screenshot" must be Base64 text.') from None
        with self._editing_run(body) as run:
            if not run.get("active"):
                raise BadRequest("This preparation run is not running.", status=409)
            action = agent.decide(snapshot, run)
            return {"action": action, "turns": run["turns"], "model_called": action["kind"] in agent.FIELD_ACTIONS,
                    "model": "corvane-rules"}

    def event(self, body):
        entry = {"event": field(body, "event", str), "result": field(body, "result", dict),
                 "at": time.time()}
        action = field(body, "action", dict, required=False)
        if action is not None:
            entry["action"] = action
        run_id = field(body, "id", str)
        account = self._account()
        try:
            if _owner(self.store.run(run_id)) != account:
                raise NotFound("Preparation run not found.")
            self.store.append_event(run_id, entry)
        except NotFound as missing:
            raise BadRequest(str(missing), status=404) from None
        return {"ok": True}

    def stop_run(self, body):
        with self._editing_run(body) as run:
            run.update(state="stopped", active=False, message="Preparation stopped.")
        return {"ok": True}

    def finish_run(self, body):
        ready = field(body, "ready", bool)
        missing = field(body, "missing", [str])
        changes = dict(tab_id=field(body, "tab_id", str), url=field(body, "url", str),
                       message=field(body, "message", str), missing=missing, ready=ready,
                       state="ready" if ready else "needs_user", active=False)
        with self._editing_run(body) as run:
            run.update(changes)
            finished = _public(run)
        self._settle_job(finished["job"].get("url"), ready, changes["message"])
        return finished

    def _settle_job(self, url, ready, message):
        """The queue's job takes the outcome of its run: ready for the user's review and submission,
        or waiting for the user with the run's reason. A job already applied keeps its state."""
        with self.store.editing_jobs() as jobs:
            for job in jobs:
                if job.get("url") != url or job.get("state") == "applied":
                    continue
                if ready:
                    job["state"] = "ready_to_apply"
                    job.pop("needs_human_reason", None)
                    job.pop("needs_human_instructions", None)
                else:
                    job["state"] = "needs_human"
                    job["needs_human_reason"] = message
                    job.pop("needs_human_instructions", None)

    def park_review(self, body):
        job = _job_body(body)
        message = field(body, "message", str)
        engine = field(body, "engine", str)
        tab = field(body, "tab_id", str, required=False)
        url = field(body, "url", str, required=False)
        run = {"job": job, "state": "needs_user", "message": message, "turns": 0,
               "ready": False, "active": False, "url": url or job["target_url"],
               "missing": [], "engine": engine, "account": self._account()}
        if tab:
            run["tab_id"] = tab
        parked = _public(self.store.new_run(run))
        self._settle_job(job["url"], False, message)
        return parked

    def reviews(self, body):
        account = self._account()
        return {"reviews": [_public(run) for run in self.store.reviews()
                            if _owner(run) == account and not self.store.is_superseded(run)]}

    # Assist ----------------------------------------------------------------------------------

    def plan(self, body):
        field(body, "url", str)
        field(body, "fields", [FORM_FIELD])
        field(body, "context_only", bool)
        field(body, "reuse_context", bool, required=False)
        field(body, "application_id", str, required=False)
        self.store.record_plan_request(body)
        with _cloud_refusals():
            person = self.store.applicant(body["url"])
        return planner.plan(body, person.context, person.saved_answers, person.history, is_demo=person.demo,
                            skills=person.skills)

    def save_answers(self, body):
        """Keeps reviewed answers in the signed-in account's Context, where the next plan reads them."""
        url = field(body, "url", str)
        answers = field(body, "answers", list)
        with _cloud_refusals():
            saved, skipped = self.store.save_answers(url, answers)
        return {"saved": saved, "skipped": skipped}

    def documents(self, body):
        """The job's documents: the applicant's base résumé, which is also the résumé of a job
        without a tailored copy (`base_resume` asks for it whatever the job has). A job that a
        "tailor-job" run finished for has its tailored copy: the account's own base résumé, word
        for word, under a name of its own (the stand-in rewrites nothing). No cover letters."""
        url = field(body, "url", str)
        base = field(body, "base_resume", bool, required=False)
        with _cloud_refusals():
            # Refused first while no one is signed in: then no job is anyone's.
            path = self.store.base_resume(url)
            job = self._find(url)
            if job.get("resume_tailored") and not base:
                path = self.store.tailored_resume(url, path)
                return {"resume": str(path), "resume_name": path.name, "resume_is_tailored": True}
        return {"resume": str(path), "resume_name": path.name, "resume_is_tailored": False}

    def resume_upload(self, body):
        candidates = field(body, "fields", list)
        for item in candidates:
            if not isinstance(item, dict) or not all(isinstance(v, str) for v in item.values()):
                raise BadRequest('Every entry of "fields" must be an object of strings.')
        return {"field_id": planner.choose_resume_upload(candidates)}

    def visual_proposal(self, body):
        prompt = field(body, "prompt", str)
        image = field(body, "image_base64", str)
        try:
            picture = base64.b64decode(image, validate=True)
        except (binascii.Error, ValueError):
            raise BadRequest('"image_base64" must be Base64 text.') from None
        if not picture:
            raise BadRequest('"image_base64" holds no picture.')
        return agent.visual_proposal(prompt)
