"""Whose applications the service prepares: the signed-in account's applicant, read from Tavix
Cloud with the session the application handed over, or the built-in demo applicant.

The demo applicant is used only when there is no cloud to ask (the service runs on its own) or
when the cloud says that the signed-in account is a demo account. Every answer built from it says
so: the profile's name, the source of each planned answer and the résumé's name.
"""

import base64
import binascii
import json
import re
import sys
from typing import Optional
from urllib.parse import urlencode

from . import demo, documents, resume_history

CLOUD_TIMEOUT = 10  # seconds per request to the cloud
_direct_opener = None


def _direct():
    """The opener for the cloud: requests go straight to the cloud's address, never through a
    proxy named in the environment. Made at the first cloud call, so that the service answers its
    first health check without loading the HTTP client and TLS."""
    global _direct_opener
    if _direct_opener is None:
        import urllib.request
        _direct_opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    return _direct_opener
LARGEST_RESUME = 20_000_000

# The applicant-context keys the answer planner reads, from the keys of the account's profile facts.
PROFILE_KEYS = {
    "personal.full_name": "full_name",
    "personal.email": "email",
    "personal.phone": "phone",
    "personal.city": "city",
    "personal.province_state": "state",
    "personal.postal_code": "postal_code",
    "personal.country": "country",
    "personal.address": "address",
    "personal.linkedin_url": "linkedin",
    "personal.portfolio_url": "website",
    "work_authorization.legally_authorized_to_work": "work_authorization",
    "work_authorization.require_sponsorship": "sponsorship",
    "experience.current_title": "current_title",
    "experience.current_company": "current_company",
}

DEMO_MARK = " (demo applicant)"


class CloudFailure(Exception):
    """The cloud did not give what was asked; the message is for the user. `status` is the cloud's
    HTTP status when it answered, else None."""

    def __init__(self, message, status=None):
        super().__init__(message)
        self.status = status


class Applicant:
    """The person the service prepares applications for. (A plain class: the dataclasses module
    costs more to import than the rest of the service's start.)"""

    def __init__(self, demo, name, context, saved_answers=None, history=None, skills=(), resume_ready=False,
                 signed_in=True):
        self.demo = demo
        self.name = name
        self.context = context                                  # planner keys -> values
        self.saved_answers = {} if saved_answers is None else saved_answers  # question -> answer saved in Context
        self.history = resume_history.empty() if history is None else history
        self.skills = skills                                    # the résumé's skills
        self.resume_ready = resume_ready
        self.signed_in = signed_in

    def profile(self):
        """The profile summary of the queue load, whose name the applicant bar shows."""
        location = ", ".join(v for v in (self.context.get("city"), self.context.get("state")) if v)
        summary = {"name": self.name, "email_configured": bool(self.context.get("email")),
                   "phone_configured": bool(self.context.get("phone")), "resume_ready": self.resume_ready}
        if location:
            summary["location"] = location
        return summary


def demo_applicant():
    profile = demo.DEMO_PROFILE
    return Applicant(demo=True, name=profile["name"] + DEMO_MARK, context=dict(demo.DEMO_CONTEXT),
                     history=demo.DEMO_HISTORY, skills=tuple(demo.DEMO_SKILLS), resume_ready=profile["resume_ready"])


def signed_out():
    return Applicant(demo=False, name="Not signed in", context={}, signed_in=False)


def _split_name(full):
    parts = full.split()
    if len(parts) < 2:
        return {"first_name": full} if full else {}
    return {"first_name": parts[0], "last_name": " ".join(parts[1:])}


def context_of(cloud_context):
    """The planner's applicant context and the saved answers of a cloud ApplicantContext."""
    context, answers = {}, {}
    if not isinstance(cloud_context, dict):
        raise CloudFailure("Tavix Cloud sent an applicant context that is not an object.")
    for item in cloud_context.get("profile_fields") or []:
        if not isinstance(item, dict) or not isinstance(item.get("value"), str):
            continue
        key = PROFILE_KEYS.get(item.get("key"))
        value = item["value"].strip()
        if key and value and key not in context:  # the first fact of a key wins
            context[key] = value
    if context.get("full_name"):
        context.update({k: v for k, v in _split_name(context["full_name"]).items() if k not in context})
    for item in cloud_context.get("answers") or []:
        if isinstance(item, dict) and isinstance(item.get("question"), str) and isinstance(item.get("answer"), str):
            answers[item["question"]] = item["answer"]
    return context, answers


class Cloud:
    """The cloud calls of the service: the cloud's base address and the handed-over access token."""

    def __init__(self, base, token):
        self.base = base.rstrip("/") + "/"
        self.token = token
        self._me = None

    def _get(self, path, query=None):
        return self._call(path, query=query)

    def _call(self, path, query=None, body=None):
        """GET `path`, or POST `body` as JSON to it; the cloud's JSON object reply."""
        import urllib.error
        import urllib.request
        address = self.base + path + ("?" + urlencode(query) if query else "")
        headers = {"Authorization": "Bearer " + self.token, "Accept": "application/json"}
        data = None
        if body is not None:
            data = json.dumps(body).encode("utf-8")
            headers["Content-Type"] = "application/json"
        request = urllib.request.Request(address, data=data, headers=headers, method="GET" if data is None else "POST")
        try:
            with _direct().open(request, timeout=CLOUD_TIMEOUT) as reply:
                raw = reply.read(LARGEST_RESUME * 2)
        except urllib.error.HTTPError as refusal:
            detail = ""
            try:
                detail = json.loads(refusal.read(65536).decode("utf-8")).get("detail") or ""
            except (ValueError, AttributeError, OSError):
                pass
            if refusal.code == 401:
                raise CloudFailure("The Tavix Cloud session expired. Sign in again.", 401) from None
            raise CloudFailure(detail.strip() or "Tavix Cloud refused %s (HTTP %d)." % (path, refusal.code),
                               refusal.code) from None
        except (OSError, ValueError) as failure:
            raise CloudFailure("Tavix Cloud did not answer (%s)." % getattr(failure, "reason", failure)) from None
        try:
            value = json.loads(raw.decode("utf-8"))
        except ValueError:
            raise CloudFailure("Tavix Cloud sent %s that is not JSON." % path) from None
        if not isinstance(value, dict):
            raise CloudFailure("Tavix Cloud sent %s that is not a JSON object." % path)
        return value

    def me(self):
        if self._me is None:
            self._me = self._get("v1/me")
        return self._me

    def is_demo(self):
        """Whether the signed-in account is a demo account, whose applicant is the demo applicant."""
        return self.me().get("applicant") == "demo"

    def applicant(self, job_url=None):
        """The signed-in account's applicant; given the address of the job being prepared, with the
        work and education history of the account's own résumé."""
        if self.is_demo():
            # The demo applicant's facts, with the answers the user saved in this account's Context.
            person = demo_applicant()
            _, person.saved_answers = context_of(self._get("v1/context"))
            return person
        me = self.me()
        cloud_context = self._get("v1/context")
        context, answers = context_of(cloud_context)
        name = context.get("full_name") or (me.get("email") if isinstance(me.get("email"), str) else "") or "Applicant"
        person = Applicant(demo=False, name=name, context=context, saved_answers=answers,
                           resume_ready=cloud_context.get("resume_ready") is True)
        if job_url is not None:
            person.history, person.skills = self.resume_facts(job_url)
        return person

    def resume_facts(self, job_url):
        """(history, skills) of the account's own résumé. No résumé, or one that did not arrive
        whole, gives an empty history and no skills (logged); an expired session is refused."""
        subject = self.me().get("subject")
        if not isinstance(subject, str) or not subject:
            raise CloudFailure("Tavix Cloud did not say which account is signed in.")
        try:
            name, data = self.base_resume(job_url)
        except CloudFailure as failure:
            if failure.status == 401:
                raise
            if failure.status != 404:
                sys.stderr.write("corvane: the résumé's history was not read: %s\n" % failure)
            return resume_history.empty(), ()
        history, skills = resume_history.facts_of_resume(subject, name, data)
        return history, tuple(skills)

    def save_answers(self, job_url, answers):
        """Saves answers in the signed-in account's own Context; (saved, skipped) as the cloud counts them."""
        reply = self._call("v1/context/answers/save", body={"answers": answers, "profile_fields": [], "job_id": job_url})
        saved, skipped = reply.get("saved"), reply.get("skipped")
        if not isinstance(saved, int) or not isinstance(skipped, int):
            raise CloudFailure("Tavix Cloud did not say how many answers it saved.")
        return saved, skipped

    def base_resume(self, job_url):
        """The account's résumé as (file name, bytes), checked as the application checks a
        transferred document: a bare PDF or DOCX name, its size, Base64, signature and digest."""
        envelope = self._get("v1/application-documents", {"job_id": job_url, "base_resume": "true"})
        transfer = envelope.get("transfer")
        sent = transfer.get("resume") if isinstance(transfer, dict) else None
        if not isinstance(sent, dict):
            raise CloudFailure("Tavix Cloud sent no résumé. Upload one in Context.")
        return checked_document(sent)


_SIGNATURES = {("application/pdf", ".pdf"): b"%PDF-",
               ("application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"): b"PK\x03\x04"}


def checked_document(sent):
    name, media = sent.get("filename"), sent.get("content_type")
    size, digest, content = sent.get("size"), sent.get("sha256"), sent.get("content_base64")
    if not all(isinstance(v, str) for v in (name, media, digest, content)) or not isinstance(size, int):
        raise CloudFailure("Tavix Cloud sent a résumé record that is incomplete.")
    signature = next((s for (m, ext), s in _SIGNATURES.items() if m == media and name.lower().endswith(ext)), None)
    if signature is None:
        raise CloudFailure("Tavix Cloud sent a résumé that is neither a PDF nor a DOCX.")
    if not 0 < size <= LARGEST_RESUME or not re.fullmatch(r"[^/\\]+", name) or name in (".", ".."):
        raise CloudFailure("Tavix Cloud sent a résumé with an unusable name or size.")
    try:
        data = base64.b64decode(content, validate=True)
    except (binascii.Error, ValueError):
        raise CloudFailure("Tavix Cloud sent a résumé that is not valid Base64.") from None
    import hashlib
    if len(data) != size or not data.startswith(signature) or hashlib.sha256(data).hexdigest() != digest:
        raise CloudFailure("Tavix Cloud sent a résumé that arrived damaged.")
    return name, data


def demo_resume():
    return documents.BASE_RESUME_NAME, documents.base_resume_bytes(demo.DEMO_CONTEXT, demo.DEMO_HISTORY)
