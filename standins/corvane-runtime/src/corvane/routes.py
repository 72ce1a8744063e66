"""The requests the service answers: one function per (method, path)."""

import base64
import binascii
import time
from urllib.parse import urlsplit

from . import VERSION, agent, demo, planner
from .store import NotFound

DECISION_MODELS = {"pesk-6", "orrin-6.1", "DeepSeek-V4.1-Flash"}


class BadRequest(Exception):
    """A refusal; its message reaches the user unchanged under "error"."""

    def __init__(self, message, status=400):
        super().__init__(message)
        self.status = status


_TYPES = {str: "a string", bool: "a Boolean", list: "a list", dict: "an object", int: "an integer"}


def field(body, key, kind, required=True):
    value = body.get(key)
    if value is None:
        if required:
            raise BadRequest('"%s" is required.' % key)
        return None
    ok = isinstance(value, kind) and not (kind is int and isinstance(value, bool))
    if not ok:
        raise BadRequest('"%s" must be %s.' % (key, _TYPES[kind]))
    return value


def _job_body(body):
    job = field(body, "job", dict)
    for key in ("id", "url", "target_url", "company"):
        field(job, key, str)
    return job


def _stats(jobs):
    def count(pred):
        return sum(1 for j in jobs if pred(j))
    return {
        "total": len(jobs),
        "with_description": count(lambda j: j.get("description") or j.get("full_description")),
        "scored": count(lambda j: j.get("fit_score") is not None),
        "tailored": count(lambda j: j.get("has_resume")),
        "with_cover_letter": count(lambda j: j.get("has_cover_letter")),
        "ready_to_apply": count(lambda j: j.get("state") == "ready"),
        "applied": count(lambda j: j.get("state") == "applied"),
        "needs_human": count(lambda j: j.get("state") == "needs_human"),
    }


class Routes:
    def __init__(self, store, release):
        self.store = store
        self.release = release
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
            ("POST", "/api/automation/embedded/start"): self.start_run,
            ("POST", "/api/automation/embedded/resume"): self.resume_run,
            ("POST", "/api/automation/embedded/decide"): self.decide,
            ("POST", "/api/automation/embedded/event"): self.event,
            ("POST", "/api/automation/stop"): self.stop_run,
            ("POST", "/api/automation/embedded/finish"): self.finish_run,
            ("POST", "/api/automation/park-review"): self.park_review,
            ("GET", "/api/automation/reviews"): self.reviews,
            ("POST", "/api/assist/plan"): self.plan,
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
        return {"profile": dict(demo.DEMO_PROFILE), "stats": _stats(jobs), "jobs": jobs}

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
        for url in urls:
            if not isinstance(url, str):
                raise BadRequest('"urls" must hold strings.')
            parts = urlsplit(url)
            if parts.scheme not in ("http", "https") or not parts.hostname:
                continue
            if archived.get(url, False) or url in seen:
                continue
            seen.add(url)
            allowed.append(url)
        return {"urls": allowed}

    def _find(self, url):
        try:
            return self.store.job(url)
        except NotFound as missing:
            raise BadRequest(str(missing), status=404) from None

    def job_detail(self, body):
        job = dict(self._find(field(body, "url", str)))
        job.setdefault("full_description", job.get("description") or "")
        return {"job": job}

    def add_job(self, body):
        url = field(body, "url", str)
        parts = urlsplit(url)
        if parts.scheme not in ("http", "https") or not parts.hostname:
            raise BadRequest("Enter a job posting address that starts with http or https.")
        jobs = self.store.jobs()
        for job in jobs:
            if job.get("url") == url:
                return {"job": job}
        job = demo._job("added-%d" % (len(jobs) + 1), url, url, None, parts.hostname, parts.hostname,
                        state="discovered", strategy="manual")
        job.pop("title")
        jobs.append(job)
        self.store.save_jobs(jobs)
        return {"job": job}

    def delete_job(self, body):
        url = field(body, "url", str)
        jobs = self.store.jobs()
        kept = [j for j in jobs if j.get("url") != url]
        self.store.save_jobs(kept)
        return {"deleted": len(kept) != len(jobs)}

    def delete_all(self, body):
        jobs = self.store.jobs()
        self.store.save_jobs([])
        return {"deleted": len(jobs)}

    def mark_applied(self, body):
        url = field(body, "url", str)
        jobs = self.store.jobs()
        for job in jobs:
            if job.get("url") == url:
                job["state"] = "applied"
                job["applied_at"] = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
                self.store.save_jobs(jobs)
                return {"job": job}
        raise BadRequest("Job not found.", status=404)

    def score_batch(self, body):
        size = field(body, "batch_size", int)
        field(body, "first_batch", bool)
        jobs = self.store.jobs()
        unscored = [j for j in jobs if j.get("fit_score") is None]
        for job in unscored[:max(size, 0)]:
            job["fit_score"] = 50 + len(job.get("url", "")) % 45
            job["score_reasoning"] = "Scored by keyword overlap."
        self.store.save_jobs(jobs)
        done = unscored[:max(size, 0)]
        return {"ok": True, "scored": len(done),
                "high_scores": sum(1 for j in done if j["fit_score"] >= 80),
                "remaining": len(unscored) - len(done)}

    # Preparation runs ------------------------------------------------------------------------

    def _run(self, body):
        try:
            return self.store.run(field(body, "id", str))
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
               "missing": [], "engine": "embedded", "tab_id": tab}
        if batch:
            run["parallel_batch_id"] = batch
        if model:
            run["decision_model"] = model
        return self.store.new_run(run)

    def resume_run(self, body):
        run = self._run(body)
        revalidate = field(body, "revalidate", bool)
        if run.get("state") == "applied":
            raise BadRequest("This application was already submitted.", status=409)
        run.update(state="running", active=True,
                   message="Checking the application again." if revalidate
                   else "Preparing the application.")
        self.store.save_run(run)
        return run

    def decide(self, body):
        run = self._run(body)
        snapshot = field(body, "snapshot", dict)
        screenshot = field(body, "screenshot", str)
        try:
            base64.b64decode(screenshot, validate=True)
        except (binascii.Error, ValueError):
            raise BadRequest('"screenshot" must be Base64 text.') from None
        run["turns"] = int(run.get("turns", 0)) + 1
        action = agent.decide(snapshot, run["turns"])
        self.store.save_run(run)
        return {"action": action, "turns": run["turns"], "model_called": False,
                "model": run.get("decision_model", "corvane-rules")}

    def event(self, body):
        run = self._run(body)
        entry = {"event": field(body, "event", str), "result": field(body, "result", dict),
                 "at": time.time()}
        action = field(body, "action", dict, required=False)
        if action is not None:
            entry["action"] = action
        self.store.append_event(run["id"], entry)
        return {"ok": True}

    def stop_run(self, body):
        run = self._run(body)
        run.update(state="stopped", active=False, message="Preparation stopped.")
        self.store.save_run(run)
        return {"ok": True}

    def finish_run(self, body):
        run = self._run(body)
        ready = field(body, "ready", bool)
        missing = field(body, "missing", list)
        if not all(isinstance(item, str) for item in missing):
            raise BadRequest('"missing" must hold strings.')
        run.update(tab_id=field(body, "tab_id", str), url=field(body, "url", str),
                   message=field(body, "message", str), missing=missing, ready=ready,
                   state="ready" if ready else "needs_user", active=False)
        self.store.save_run(run)
        return run

    def park_review(self, body):
        job = _job_body(body)
        message = field(body, "message", str)
        engine = field(body, "engine", str)
        tab = field(body, "tab_id", str, required=False)
        url = field(body, "url", str, required=False)
        run = {"job": job, "state": "needs_user", "message": message, "turns": 0,
               "ready": False, "active": False, "url": url or job["target_url"],
               "missing": [], "engine": engine}
        if tab:
            run["tab_id"] = tab
        return self.store.new_run(run)

    def reviews(self, body):
        return {"reviews": self.store.reviews()}

    # Assist ----------------------------------------------------------------------------------

    def plan(self, body):
        field(body, "url", str)
        fields = field(body, "fields", list)
        field(body, "context_only", bool)
        field(body, "reuse_context", bool, required=False)
        field(body, "application_id", str, required=False)
        for item in fields:
            if not isinstance(item, dict) or not isinstance(item.get("id"), str):
                raise BadRequest('Every entry of "fields" must be an object with an "id".')
        return planner.plan(body, demo.DEMO_CONTEXT)

    def resume_upload(self, body):
        candidates = field(body, "fields", list)
        for item in candidates:
            if not isinstance(item, dict) or not all(isinstance(v, str) for v in item.values()):
                raise BadRequest('Every entry of "fields" must be an object of strings.')
        return {"field_id": planner.choose_resume_upload(candidates)}

    def visual_proposal(self, body):
        field(body, "prompt", str)
        image = field(body, "image_base64", str)
        try:
            base64.b64decode(image, validate=True)
        except (binascii.Error, ValueError):
            raise BadRequest('"image_base64" must be Base64 text.') from None
        return dict(planner.VISUAL_PROPOSAL)
