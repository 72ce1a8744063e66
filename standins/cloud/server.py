#!/usr/bin/env python3
"""Stand-in for the Tavix Cloud API, for tests and the demo. Python 3 standard library only.

    python3 server.py --port 0 --data DIR [--keep-port] [--demo-account] [--access-ttl S] [--refresh-ttl S]
                      [--code-ttl S] [--tailoring-seconds S] [--test-hooks]

Binds 127.0.0.1 only. When it is ready it prints "LISTENING <port>" on standard output and
writes the port to DIR/port. With --test-hooks it also answers the /test/ requests below,
which tests use to read state and shape the next replies:

    GET  /test/code?email=E     the newest e-mail code sent to E (also in DIR/outbox.jsonl)
    GET  /test/stats            {"requests": {"POST v1/auth/refresh": 2, ...},
                                 "tailoring": {"running": 1, "most_at_once": 3}}
    POST /test/config           {"access_ttl": 2, "refresh_delay_ms": 500, "signup_session": true,
                                 "onboarding_complete": true,    (accounts made afterwards skip onboarding)
                                 "demo_applicant": true,         (... and have the demo applicant)
                                 "tailoring_ms": 0}              (the made-up tailoring time, also of the
                                                                  tailorings waiting now)
    POST /test/faults           {"path": "v1/me", "status": 401, "count": 1, "body": {...}}
    POST /test/revoke-access    every access token given out so far stops being accepted
"""

import argparse
import base64
import datetime
import hashlib
import json
import os
import re
import sys
import threading
import time
from collections import Counter
from urllib.parse import parse_qs, urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The HTTP serving the stand-ins share is the local service's.
sys.path.insert(1, os.path.join(os.path.dirname(HERE), "corvane-runtime", "src"))
import catalog  # noqa: E402
from corvane.http_serving import BoundedRequestHandler, BoundedServer  # noqa: E402
import data  # noqa: E402
import feedback  # noqa: E402
import resume_editor  # noqa: E402
from store import Lifetimes, Refusal, Store  # noqa: E402

MAX_BODY = 16 * 1024 * 1024
MAX_DEPTH = 64
DIGITS = re.compile(r"[0-9]+")
LONE_SURROGATE = re.compile("[\ud800-\udfff]")


# The name under which the local service presents its built-in demo applicant.
DEMO_APPLICANT_NAME = "Avery Quinn (demo applicant)"

# How long a tailoring takes here, made up: as long as a run of the local service's pipeline (four
# seconds); the model a real service asks takes longer.
DEFAULT_TAILORING_SECONDS = 4.0


def profile_summary(account, context):
    """The applicant summary of the account's bootstrap, named as the local service names it: the
    demo applicant for a demo account, else the first full-name fact of the context, else the
    account's e-mail address."""
    facts = {}
    for item in context.get("profile_fields") or []:
        value = item.get("value") if isinstance(item, dict) else None
        if isinstance(value, str) and value.strip():
            facts.setdefault(item.get("key"), value.strip())
    if account.get("demo_applicant"):
        name = DEMO_APPLICANT_NAME
    else:
        name = facts.get("personal.full_name") or account.get("email") or "Applicant"
    location = ", ".join(v for v in (facts.get("personal.city"), facts.get("personal.province_state")) if v)
    return {"name": name, "location": location or None,
            "email_configured": bool(facts.get("personal.email") or account.get("email")),
            "phone_configured": bool(facts.get("personal.phone")), "resume_ready": context.get("resume_ready") is True}


def refuse_constant(name):
    raise ValueError(f"{name} is not JSON")


def parse_body(raw):
    """A request body as a JSON object: UTF-8, strict JSON (no NaN or Infinity), at most MAX_DEPTH
    levels deep, and text that is valid Unicode (no lone surrogates from \\u escapes)."""
    try:
        body = json.loads(raw.decode("utf-8"), parse_constant=refuse_constant)
    except RecursionError:
        raise Refusal(400, "invalid_json", "Request body is nested too deeply.") from None
    except ValueError:  # UnicodeDecodeError included
        raise Refusal(400, "invalid_json", "Request body is not JSON.") from None
    if not isinstance(body, dict):
        raise Refusal(400, "invalid_json", "Request body must be a JSON object.")
    pending = [(body, 1)]
    while pending:
        item, depth = pending.pop()
        if isinstance(item, (dict, list)):
            if depth > MAX_DEPTH:
                raise Refusal(400, "invalid_json", "Request body is nested too deeply.")
            pending.extend((child, depth + 1) for child in (item.values() if isinstance(item, dict) else item))
            if isinstance(item, dict):
                pending.extend((key, depth) for key in item)
        elif isinstance(item, str) and LONE_SURROGATE.search(item):
            raise Refusal(400, "invalid_json", "Request body holds text that is not valid Unicode.")
    return body


class Service:
    """What the handler threads share: the store, its lock, counters and test settings."""

    def __init__(self, store, test_hooks, tailoring_seconds=DEFAULT_TAILORING_SECONDS):
        self.store = store
        self.test_hooks = test_hooks
        self.lock = threading.Lock()
        # The made-up time a tailoring takes, and the tailorings waiting it out now and at most at once.
        self.tailoring_seconds = tailoring_seconds
        self.tailoring_changed = threading.Condition(self.lock)
        self.tailoring_running = 0
        self.tailoring_most_at_once = 0
        self.requests = Counter()
        self.faults = []
        self.refresh_delay = 0.0
        self.signup_session = False
        self.onboarding_complete = False
        self.demo_applicant = False

    def wait_made_up_tailoring_time(self):
        """Waits out the made-up time of one tailoring. The lock is free meanwhile, so other requests,
        other tailorings too, are served side by side. A change of the time (test/config) applies to
        the waits under way, counted from their start."""
        with self.tailoring_changed:
            self.tailoring_running += 1
            self.tailoring_most_at_once = max(self.tailoring_most_at_once, self.tailoring_running)
            started = time.monotonic()
            try:
                while (left := started + self.tailoring_seconds - time.monotonic()) > 0:
                    self.tailoring_changed.wait(left)
            finally:
                self.tailoring_running -= 1

    def take_fault(self, path):
        with self.lock:
            for fault in self.faults:
                if fault["path"] == path and fault["count"] > 0:
                    fault["count"] -= 1
                    return fault
        return None


_CONTEXT_LINE = re.compile(r"^(Missing answers|Drafts awaiting review): (.*?)\.?$", re.M)
_VERIFICATION = re.compile(r"verif(y|ication) (code|question|challenge)|captcha", re.I)


def visual_proposal(prompt):
    """The stand-in's visual model reads the application context that comes with the screenshot, not
    the picture: while the context names missing answers or drafts awaiting review, or the page asks
    for a verification, it proposes no click and says why; otherwise it proposes the place where an
    Easy Apply dialog keeps its continuation control. The same prompt always gets the same answer."""
    waiting = [f"{name}: {value}" for name, value in _CONTEXT_LINE.findall(prompt)
               if value.strip().lower() not in ("none", "none detected", "")]
    if waiting:
        output = "Thought: This step is not ready to continue (" + "; ".join(waiting) + ").\nAction: wait()"
    elif _VERIFICATION.search(prompt):
        output = "Thought: The page asks for a verification that only the applicant can give.\nAction: wait()"
    else:
        output = ("Thought: Every answer on this step is in place; the continuation control comes next.\n"
                  "Action: click(start_box='(480,520,520,560)')")
    return {"output": output, "model": "vellom-standin-1", "thinking_level": "low"}


class Handler(BoundedRequestHandler):
    server_version = "TavixCloudStandin/1"
    log_name = "cloud-standin"
    protocol_version = "HTTP/1.1"
    # A reply is written as its headers and then its body: without this, the body of every reply
    # after the first on a kept-alive connection waits for the client's delayed ACK (40 ms).
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        # Request lines only; bodies (passwords, tokens) are never logged. A request line that did
        # not parse has no command or path.
        path = urlsplit(getattr(self, "path", "") or "").path
        sys.stderr.write("cloud-standin: %s %s\n" % (self.command or "-", path or "-"))

    @property
    def service(self):
        return self.server.service

    # -- plumbing --------------------------------------------------------------------------------

    def reply(self, status, body, headers=None, raw=None):
        data = raw if raw is not None else (b"" if status == 304 else json.dumps(body).encode("utf-8"))
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json" if raw is None else "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_error(self, code, message=None, explain=None):
        # Refusals of the HTTP layer itself (request line, method, headers) are JSON as well. A
        # request line without a usable version still gets a status line and headers.
        self.close_connection = True
        if self.request_version == "HTTP/0.9":
            self.request_version = "HTTP/1.0"
        phrase = self.responses.get(code, ("Error",))[0]
        self.reply(code, {"code": re.sub(r"\W+", "_", phrase.lower()), "detail": message or phrase})

    @staticmethod
    def refusal_answer(refusal):
        body = {"code": refusal.code}
        if refusal.detail:
            body["detail"] = refusal.detail
        return refusal.status, body

    def read_body(self):
        given = self.headers.get_all("Content-Length") or []
        if given and (len(set(given)) != 1 or not DIGITS.fullmatch(given[0].strip())):
            # Where the body ends is unknown, so the connection cannot carry another request.
            self.close_connection = True
            raise Refusal(400, "invalid_request", "Content-Length is not a number.")
        length = int(given[0]) if given else 0
        if length > MAX_BODY:
            self.close_connection = True
            raise Refusal(413, "too_large", "Request body too large.")
        raw = self.rfile.read(length) if length else b""
        if (self.command, urlsplit(self.path).path.lstrip("/")) in RAW_BODY_ROUTES:
            return raw
        return parse_body(raw) if raw else {}

    def text(self, body, key):
        value = body.get(key)
        if not isinstance(value, str):
            raise Refusal(400, "invalid_request", f"Missing {key}.")
        return value

    def bearer_subject(self):
        header = self.headers.get("Authorization") or ""
        token = header[len("Bearer "):] if header.startswith("Bearer ") else None
        with self.service.lock:
            subject = self.service.store.subject_for_access(token)
        if subject is None:
            raise Refusal(401, "invalid_token", "Session expired. Sign in again.")
        return subject

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def do_PUT(self):
        self.dispatch()

    def do_DELETE(self):
        self.dispatch()

    def dispatch(self):
        url = urlsplit(self.path)
        path = url.path.lstrip("/")
        with self.service.lock:
            self.service.requests[f"{self.command} {path}"] += 1
        # A client that goes away while its body is read or its reply written is no fault of the
        # stand-in's: it leaves one line in the log (BoundedServer), and no reply is tried again.
        try:
            body = self.read_body()
        except Refusal as refusal:
            return self.reply(*self.refusal_answer(refusal))
        except TimeoutError:
            self.close_connection = True
            return self.reply(408, {"code": "request_timeout", "detail": "The request body did not arrive in time."})
        try:
            answer = self.answer(url, path, body)
        except Refusal as refusal:
            answer = self.refusal_answer(refusal)
        except Exception as failure:  # a bug in the stand-in: report it, keep serving
            sys.stderr.write(f"cloud-standin: {self.command} /{path} failed: {failure!r}\n")
            answer = 500, {"code": "internal_error", "detail": "The stand-in failed."}
        self.reply(*answer)

    def answer(self, url, path, body):
        if path.startswith("test/") and self.service.test_hooks:
            return 200, self.test_hook(path, parse_qs(url.query), body)
        fault = self.service.take_fault(path)
        if fault is not None:
            return fault["status"], fault.get("body", {})
        route = ROUTES.get((self.command, path))
        if route is None and self.command == "POST" and path.startswith("v1/context/resume/"):
            route = Handler.convert_resume
        if route is None:
            return 404, {"detail": f"No route for {self.command} /{path}."}
        return route(self, body)

    # -- authentication --------------------------------------------------------------------------

    def sign_in(self, body):
        email, password = self.text(body, "email"), self.text(body, "password")
        with self.service.lock:
            return 200, self.service.store.sign_in(email, password)

    def sign_up(self, body):
        email, password = self.text(body, "email"), self.text(body, "password")
        with self.service.lock:
            answer = self.service.store.sign_up(email, password, not self.service.signup_session,
                                                self.service.demo_applicant)
            if self.service.onboarding_complete:
                self.service.store.complete_onboarding_at_sign_up(self.service.store.state["accounts"][email]["subject"])
            return 200, answer

    def verify(self, body):
        email, code = self.text(body, "email"), self.text(body, "code")
        with self.service.lock:
            return 200, self.service.store.verify(email, code)

    def resend(self, body):
        email = self.text(body, "email")
        with self.service.lock:
            return 200, self.service.store.resend(email)

    def refresh(self, body):
        token = self.text(body, "refresh_token")
        with self.service.lock:
            tokens = self.service.store.refresh(token)
        # The rotation is done; a slow reply lets tests act while the client waits for it.
        time.sleep(self.service.refresh_delay)
        return 200, tokens

    def sign_out(self, body):
        token = self.text(body, "refresh_token")
        with self.service.lock:
            self.service.store.sign_out(token)
        return 200, {"signed_out": True}

    def delete_account(self, body):
        subject = self.bearer_subject()
        password = self.text(body, "password")
        with self.service.lock:
            return 200, self.service.store.delete(subject, password)

    # -- authenticated data ----------------------------------------------------------------------

    def me(self, body):
        subject = self.bearer_subject()
        with self.service.lock:
            account = self.service.store.account_by_subject(subject)
        # Every value is text: the application refuses an identity with any other kind of value.
        answer = {"subject": subject, "email": account["email"]}
        if account.get("demo_applicant"):
            answer["applicant"] = "demo"
        return 200, answer

    def context(self, body):
        subject = self.bearer_subject()
        with self.service.lock:
            if self.command == "GET":
                return 200, self.service.store.context(subject)
            return 200, self.service.store.save_context(subject, body)

    def onboarding(self, body):
        subject = self.bearer_subject()
        with self.service.lock:
            if self.command == "GET":
                return 200, self.service.store.onboarding(subject)
            return 200, self.service.store.save_onboarding(subject, body)

    def upload_document(self, raw):
        subject = self.bearer_subject()
        filename = (parse_qs(urlsplit(self.path).query).get("filename") or [""])[0]
        content_type = self.headers.get("Content-Type") or ""
        with self.service.lock:
            return 201, self.service.store.add_document(subject, filename, content_type, raw)

    def convert_resume(self, body):
        subject = self.bearer_subject()
        document = urlsplit(self.path).path.lstrip("/")[len("v1/context/resume/"):]
        with self.service.lock:
            return 200, self.service.store.select_resume(subject, document)

    def application_documents(self, body):
        subject = self.bearer_subject()
        query = parse_qs(urlsplit(self.path).query)
        job_id = (query.get("job_id") or [""])[0]
        if not job_id:
            raise Refusal(400, "invalid_request", "Send the job_id.")
        base = (query.get("base_resume") or ["false"])[0] == "true"
        with self.service.lock:
            tailored = None if base else self.service.store.tailored(subject, job_id)
            answer = tailored["envelope"] if tailored else self.service.store.application_documents(subject, job_id, base)
        return self.etagged(answer)

    def etagged(self, body):
        """A 200 with the body's entity tag, or a 304 when the client holds that tag already."""
        tag = data.etag_of(body)
        if self.headers.get("If-None-Match") == tag:
            return 304, None, {"ETag": tag}
        return 200, body, {"ETag": tag}

    def query(self, name):
        return (parse_qs(urlsplit(self.path).query).get(name) or [""])[0]

    def tailor(self, body):
        """The job's résumé made from the account's own résumé lines (see data.tailoring)."""
        subject = self.bearer_subject()
        job_id = self.text(body, "job_id")
        if not job_id.strip():
            raise Refusal(400, "invalid_request", "Send the job_id.")
        job = body.get("job")
        if not isinstance(job, dict):
            raise Refusal(400, "invalid_request", "Send the job as an object.")
        with self.service.lock:
            self.service.store.resume_lines(subject)  # an account without a readable résumé is refused at once
        self.service.wait_made_up_tailoring_time()
        with self.service.lock:
            lines = self.service.store.resume_lines(subject)
        envelope = data.tailoring(job_id, job, lines)  # typeset while other requests are served
        with self.service.lock:
            self.service.store.state.setdefault("tailored", {}).setdefault(subject, {})[job_id] = {
                "title": (job.get("title") or "").strip() if isinstance(job.get("title"), str) else "",
                "envelope": envelope}
            self.service.store.save()
        return 200, envelope

    def tailored_source(self, body):
        subject = self.bearer_subject()
        job_id = self.query("job_id")
        with self.service.lock:
            tailored = self.service.store.tailored(subject, job_id)
        lines = data.envelope_lines(tailored) if tailored else []
        if not lines:
            raise Refusal(404, "not_ready", "This job has no tailored résumé yet.")
        return 200, None, None, data.tailored_source(job_id, lines).encode("utf-8")

    def base_source(self, body):
        """The account's imported LaTeX source, else one made from its own résumé's lines."""
        subject = self.bearer_subject()
        with self.service.lock:
            custom = self.service.store.state.get("sources", {}).get(subject)
            if custom is None:
                try:
                    custom = data.latex_source(self.service.store.resume_lines(subject))
                except Refusal:
                    raise Refusal(404, "not_ready", "No résumé source yet.") from None
        return 200, None, None, custom.encode("utf-8")

    def overleaf_source(self, body):
        subject = self.bearer_subject()
        source = self.text(body, "source")
        with self.service.lock:
            self.service.store.state.setdefault("sources", {})[subject] = source
            state = self.service.store.state["onboarding"].setdefault(subject, {})
            state["resume_source_ready"] = True
            state["resume_source_filename"] = "resume.tex"
            self.service.store.save()
        return 200, {"source_ready": True, "source_filename": "resume.tex"}

    def mark_applied(self, body):
        subject = self.bearer_subject()
        url = self.text(body, "url")
        job = body.get("job") if isinstance(body.get("job"), dict) else {}
        with self.service.lock:
            self.service.store.state.setdefault("applied", {}).setdefault(subject, {})[url] = job
            self.service.store.save()
        answer = {"id": url, "url": url, "target_url": job.get("application_url") or url, "company": job.get("company", ""),
                  "title": job.get("title"), "state": "applied", "applied_at": body.get("applied_at") or None,
                  "has_resume": False, "has_cover_letter": False, "policy": {"mode": "guided", "reason": "Applied."}}
        return 200, {"job": answer}

    def import_answers(self, body):
        subject = self.bearer_subject()
        with self.service.lock:
            reply = self.service.store.save_context(subject, {"answers": body.get("answers") or []})
        return 200, {"saved": reply["saved"], "skipped": reply["skipped"]}

    def visual(self, body):
        self.bearer_subject()
        prompt, encoded = self.text(body, "prompt"), self.text(body, "image_base64")
        try:
            image = base64.b64decode(encoded, validate=True)
        except ValueError:
            raise Refusal(400, "invalid_image", "The screenshot is not valid base64.") from None
        if not image:
            raise Refusal(400, "invalid_image", "Send the screenshot.")
        return 200, visual_proposal(prompt)

    # -- job catalog -----------------------------------------------------------------------------

    def catalog_search(self, body):
        subject = self.bearer_subject()
        criteria = body
        if self.command == "GET":
            texts = parse_qs(urlsplit(self.path).query).get("criteria") or ["{}"]
            try:
                criteria = json.loads(texts[0])
            except ValueError:
                raise Refusal(400, "invalid_request", "The criteria are not JSON.") from None
        try:
            page = catalog.search(criteria, datetime.date.today())
        except ValueError as wrong:
            raise Refusal(400, "invalid_request", str(wrong)) from None
        with self.service.lock:
            self.service.store.remember_found_jobs(subject, page["jobs"])
            page = dict(page, jobs=catalog.with_matched_skills(page["jobs"], self.service.store.applicant_skills(subject)))
        # A GET carries an entity tag, so the same criteria are answered "not modified".
        return self.etagged(page) if self.command == "GET" else (200, page)

    def bootstrap(self, body):
        """The account's queue as the cloud knows it: the catalog postings its searches showed. An
        account that has searched nothing gets null, and the local queue stands alone."""
        subject = self.bearer_subject()
        with self.service.lock:
            # Kept as first shown; answered as the catalog's postings now read.
            jobs = catalog.current(self.service.store.found_jobs(subject), datetime.date.today())
            if not jobs:
                return 200, None
            account = self.service.store.account_by_subject(subject)
            context = self.service.store.context(subject)
            jobs = catalog.with_matched_skills(jobs, self.service.store.applicant_skills(subject))
        return 200, {"profile": profile_summary(account, context), "stats": {"total": len(jobs)}, "jobs": jobs}

    def catalog_policy(self, body):
        self.bearer_subject()
        return self.etagged(catalog.POLICY)

    def catalog_detail(self, body):
        self.bearer_subject()
        url = (parse_qs(urlsplit(self.path).query).get("url") or [""])[0]
        job = catalog.detail(url, datetime.date.today())
        if job is None:
            raise Refusal(404, "not_found", "This job is no longer in the catalog.")
        return 200, {"job": job}

    # -- test hooks ------------------------------------------------------------------------------

    def test_hook(self, path, query, body):
        service = self.service
        with service.lock:
            if path == "test/code":
                return {"code": service.store.latest_code((query.get("email") or [""])[0])}
            if path == "test/stats":
                return {"requests": dict(service.requests),
                        "tailoring": {"running": service.tailoring_running,
                                      "most_at_once": service.tailoring_most_at_once}}
            if path == "test/config":
                if "access_ttl" in body:
                    service.store.lifetimes.access = int(body["access_ttl"])
                if "refresh_ttl" in body:
                    service.store.lifetimes.refresh = int(body["refresh_ttl"])
                if "code_ttl" in body:
                    service.store.lifetimes.code = int(body["code_ttl"])
                if "refresh_delay_ms" in body:
                    service.refresh_delay = float(body["refresh_delay_ms"]) / 1000
                if "signup_session" in body:
                    service.signup_session = bool(body["signup_session"])
                if "onboarding_complete" in body:
                    service.onboarding_complete = bool(body["onboarding_complete"])
                if "demo_applicant" in body:
                    service.demo_applicant = bool(body["demo_applicant"])
                if "tailoring_ms" in body:
                    service.tailoring_seconds = max(0.0, float(body["tailoring_ms"]) / 1000)
                    service.tailoring_changed.notify_all()
                return {"ok": True}
            if path == "test/faults":
                try:
                    fault = {"path": str(body["path"]), "status": int(body["status"]),
                             "count": int(body.get("count", 1)), "body": body.get("body", {})}
                except (KeyError, TypeError, ValueError):
                    raise Refusal(400, "invalid_request", "A fault needs a path and a status.") from None
                service.faults.append(fault)
                return {"ok": True}
            if path == "test/revoke-access":
                service.store.revoke_all_access()
                return {"ok": True}
        raise Refusal(404, "no_route", f"No test hook {path}.")


# Routes whose body is taken as raw bytes rather than a JSON object.
RAW_BODY_ROUTES = {("POST", "v1/documents")}

ROUTES = {
    ("POST", "v1/documents"): Handler.upload_document,
    ("POST", "v1/auth/sign-in"): Handler.sign_in,
    ("POST", "v1/auth/sign-up"): Handler.sign_up,
    ("POST", "v1/auth/verify-email"): Handler.verify,
    ("POST", "v1/auth/resend-verification"): Handler.resend,
    ("POST", "v1/auth/refresh"): Handler.refresh,
    ("POST", "v1/auth/sign-out"): Handler.sign_out,
    ("DELETE", "v1/auth/account"): Handler.delete_account,
    ("GET", "v1/me"): Handler.me,
    ("POST", "v1/feedback"): feedback.feedback,
    ("GET", "v1/application-documents"): Handler.application_documents,
    ("GET", "v1/context"): Handler.context,
    ("POST", "v1/context"): Handler.context,
    ("POST", "v1/context/answers/save"): Handler.context,
    ("POST", "v1/context/reviewed-choices/save"): Handler.context,
    ("GET", "v1/onboarding"): Handler.onboarding,
    ("POST", "v1/onboarding"): Handler.onboarding,
    ("POST", "v1/visual-proposal"): Handler.visual,
    ("GET", "v1/bootstrap"): Handler.bootstrap,
    ("GET", "v1/jobs/catalog-search"): Handler.catalog_search,
    ("POST", "v1/jobs/catalog-search"): Handler.catalog_search,
    ("GET", "v1/jobs/search-policy"): Handler.catalog_policy,
    ("GET", "v1/jobs/catalog-detail"): Handler.catalog_detail,
    ("POST", "v1/jobs/tailor"): Handler.tailor,
    ("GET", "v1/jobs/tailored-source"): Handler.tailored_source,
    ("GET", "v1/context/resume/source"): Handler.base_source,
    ("POST", "v1/context/overleaf-source"): Handler.overleaf_source,
    ("POST", "v1/jobs/mark-applied"): Handler.mark_applied,
    ("POST", "v1/context/answers/import"): Handler.import_answers,
}
resume_editor.register(ROUTES)


# The demo account: its applicant is the demo applicant, whose data the local service has built in.
DEMO_EMAIL = "demo@tavix.example"
DEMO_PASSWORD = "demo-applicant"


def previous_port(port_file):
    try:
        with open(port_file, encoding="utf-8") as f:
            port = int(f.read().strip())
    except (OSError, ValueError):
        return None
    return port if 0 < port < 65536 else None


def listen(preferred, port):
    """The server on 127.0.0.1: on `preferred` when that port is free, else on `port` (0: any)."""
    if preferred is not None:
        try:
            return BoundedServer(("127.0.0.1", preferred), Handler)
        except OSError as failure:
            sys.stderr.write(f"cloud-standin: port {preferred} of the previous start is taken ({failure.strerror}); "
                             "listening on another, so sessions kept under the old address are not restored\n")
    return BoundedServer(("127.0.0.1", port), Handler)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--data", required=True, help="folder for accounts, sessions and mail")
    parser.add_argument("--access-ttl", type=int, default=900, help="access token lifetime, seconds")
    parser.add_argument("--refresh-ttl", type=int, default=30 * 86400, help="refresh token lifetime")
    parser.add_argument("--code-ttl", type=int, default=600, help="e-mail code lifetime, seconds")
    parser.add_argument("--tailoring-seconds", type=float, default=DEFAULT_TAILORING_SECONDS,
                        help="the made-up time one tailoring takes (tailorings run side by side)")
    parser.add_argument("--test-hooks", action="store_true", help="answer the /test/ requests")
    parser.add_argument("--keep-port", action="store_true",
                        help="listen on the port of the previous start (DIR/port) when it is free, so "
                             "that the address, under which clients keep their sessions, stays the same")
    parser.add_argument("--demo-account", action="store_true",
                        help=f"make sure the demo account {DEMO_EMAIL} (password {DEMO_PASSWORD}) exists")
    args = parser.parse_args(argv)

    store = Store(args.data, Lifetimes(args.access_ttl, args.refresh_ttl, args.code_ttl))
    if args.demo_account:
        store.ensure_demo_account(DEMO_EMAIL, DEMO_PASSWORD)
    port_file = os.path.join(args.data, "port")
    server = listen(previous_port(port_file) if args.keep_port else None, args.port)
    server.daemon_threads = True
    if args.tailoring_seconds < 0:
        parser.error("--tailoring-seconds must not be negative")
    server.service = Service(store, args.test_hooks, args.tailoring_seconds)
    port = server.server_address[1]
    with open(port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write(f"{port}\n")
    os.replace(port_file + ".tmp", port_file)
    print(f"LISTENING {port}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
