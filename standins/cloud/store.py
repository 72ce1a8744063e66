"""Accounts, tokens and applicant contexts of the cloud stand-in, kept in one JSON file.

Secrets are never stored in the clear: passwords are salted PBKDF2 hashes, and access and
refresh tokens are kept only as their SHA-256 digests. Every change is written atomically
with mode 0600. The caller serialises access (one lock in the server).
"""

import base64
import hashlib
import hmac
import json
import os
import secrets
import sys
import tempfile
import time
import uuid

import data
import resume_text

PBKDF2_ROUNDS = 60_000


def digest(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


def hash_password(password, salt):
    return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), bytes.fromhex(salt),
                               PBKDF2_ROUNDS).hex()


def mask_email(email):
    name, _, domain = email.partition("@")
    return (name[:1] + "***@" + domain) if domain else "***"


def set_aside(path, now):
    """Renames a damaged file to <name>.damaged-<UTC time>[-n]<ext> beside it and returns the new
    path. The name is claimed exclusively first, so a file set aside earlier is never replaced."""
    stem, ext = os.path.splitext(path)
    stamp = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(now))
    attempt = 0
    while True:
        aside = f"{stem}.damaged-{stamp}{f'-{attempt}' if attempt else ''}{ext}"
        try:
            os.close(os.open(aside, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        except FileExistsError:
            attempt += 1
            continue
        os.replace(path, aside)
        return aside


# Marks a state whose tailored résumés were all made from their account's own résumé.
OWN_TAILORING = "tailoring_from_own_resume"

UNREADABLE_RESUME = ("Your résumé has no text that can be read. Upload a PDF or DOCX résumé with selectable text "
                     "in Context.")

DOCUMENT_MEDIA_TYPES = {"pdf": "application/pdf",
                        "docx": "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}


# What the Context shows for each profile key: the words the onboarding's fields use, else the
# key's last part in words ("portfolio_url" gives "Portfolio URL").
PROFILE_LABELS = {
    "personal.full_name": "Full name",
    "personal.legal_name": "Legal name",
    "personal.date_of_birth": "Date of birth",
    "personal.email": "Email",
    "personal.phone": "Phone",
    "personal.time_zone": "Time zone",
    "personal.city": "City",
    "personal.province_state": "State / province",
    "personal.postal_code": "Postal code",
    "personal.country": "Country",
    "experience.current_title": "Current title",
    "experience.years_of_experience_total": "Years of experience",
    "experience.education_level": "Highest degree",
    "resume_facts.preserved_school": "School",
    "tailoring.page_growth_percent": "Résumé length",
    "personal.linkedin_url": "LinkedIn URL",
    "personal.portfolio_url": "Portfolio URL",
    "work_authorization.legally_authorized_to_work": "Authorized to work",
    "work_authorization.require_sponsorship": "Requires sponsorship",
    "employment_preferences.family_members_employed_any_company": "Family employed by any prospective employer",
    "employment_preferences.outside_employment_on_start": "Outside employment or commitments after joining",
}
_LABEL_WORDS = {"url": "URL", "linkedin": "LinkedIn", "id": "ID", "gpa": "GPA", "ssn": "SSN", "us": "U.S."}


def profile_label(key):
    """The words the Context shows for a profile key."""
    if key in PROFILE_LABELS:
        return PROFILE_LABELS[key]
    words = [_LABEL_WORDS.get(word, word) for word in key.rsplit(".", 1)[-1].split("_") if word]
    if not words:
        return key
    first = words[0]
    return " ".join([first[:1].upper() + first[1:]] + words[1:])


def empty_context():
    return {"profile_fields": [], "answers": [], "summary": {"profile_fields": 0, "saved_answers": 0},
            "resume_ready": False}


class Refusal(Exception):
    """A request the service refuses: HTTP status, machine code and the text shown to the user."""

    def __init__(self, status, code, detail=None):
        super().__init__(detail or code)
        self.status = status
        self.code = code
        self.detail = detail


class Lifetimes:
    def __init__(self, access=900, refresh=30 * 86400, code=600):
        self.access = access
        self.refresh = refresh
        self.code = code


class Store:
    MAX_FAILED_SIGN_INS = 5
    LOCK_SECONDS = 300

    def __init__(self, folder, lifetimes=None, clock=time.time):
        self.folder = folder
        self.path = os.path.join(folder, "state.json")
        self.outbox = os.path.join(folder, "outbox.jsonl")
        self.lifetimes = lifetimes or Lifetimes()
        self.clock = clock
        os.makedirs(folder, mode=0o700, exist_ok=True)
        self.state = {"accounts": {}, "access": {}, "refresh": {}, "contexts": {}, "onboarding": {}, "documents": {},
                      "found_jobs": {}}
        self.load()

    # -- persistence ---------------------------------------------------------------------------

    def load(self):
        """Reads state.json. A file that is not a JSON object of the four sections (truncated by a
        crash, edited by hand) is set aside and the stand-in starts with no accounts; a file that
        cannot be read at all stops the start, so that nothing overwrites it."""
        try:
            with open(self.path, "rb") as f:
                raw = f.read()
        except FileNotFoundError:
            self.state[OWN_TAILORING] = True
            return
        try:
            state = json.loads(raw.decode("utf-8"))
        except (ValueError, RecursionError):  # UnicodeDecodeError is a ValueError
            state = None
        if isinstance(state, dict) and all(isinstance(state.get(key, {}), dict) for key in self.state):
            self.state.update(state)
            if self.state.get(OWN_TAILORING) is not True:
                # Kept by an older stand-in, whose tailored résumés (and their editors) were made from
                # the demo applicant's bullets for every account: none of them is anyone's own.
                self.state.pop("tailored", None)
                self.state.pop("resume_editors", None)
                self.state[OWN_TAILORING] = True
                self.save()
            return
        aside = set_aside(self.path, self.clock())
        self.state[OWN_TAILORING] = True
        sys.stderr.write(f"cloud-standin: {self.path} is damaged; set aside as {aside}. "
                         "Starting with no accounts, tokens or contexts.\n")

    def save(self):
        fd, tmp = tempfile.mkstemp(dir=self.folder, prefix=".state-")
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            json.dump(self.state, f, indent=1, sort_keys=True)
        os.chmod(tmp, 0o600)
        os.replace(tmp, self.path)

    def send_mail(self, email, code):
        # The stand-in's mailbox: tests read the newest code for an address from here.
        with open(self.outbox, "a", encoding="utf-8") as f:
            f.write(json.dumps({"email": email, "code": code, "at": int(self.clock())}) + "\n")
        os.chmod(self.outbox, 0o600)

    def latest_code(self, email):
        if not os.path.exists(self.outbox):
            return None
        code = None
        with open(self.outbox, encoding="utf-8") as f:
            for line in f:
                entry = json.loads(line)
                if entry["email"] == email:
                    code = entry["code"]
        return code

    # -- tokens ----------------------------------------------------------------------------------

    def issue_tokens(self, account, family=None):
        now = self.clock()
        access = "at_" + secrets.token_urlsafe(24)
        refresh = "rt_" + secrets.token_urlsafe(32)
        self.state["access"][digest(access)] = {"subject": account["subject"],
                                                "expires": now + self.lifetimes.access}
        self.state["refresh"][digest(refresh)] = {"subject": account["subject"],
                                                  "family": family or uuid.uuid4().hex,
                                                  "expires": now + self.lifetimes.refresh,
                                                  "used": False, "revoked": False}
        return {"access_token": access, "refresh_token": refresh, "token_type": "bearer",
                "expires_in": self.lifetimes.access,
                "user": {"id": account["subject"], "email": account["email"], "role": "applicant"}}

    def revoke_family(self, family):
        for entry in self.state["refresh"].values():
            if entry["family"] == family:
                entry["revoked"] = True

    def refresh(self, token):
        entry = self.state["refresh"].get(digest(token))
        if entry is None or entry["revoked"] and not entry["used"]:
            raise Refusal(401, "invalid_refresh_token")
        if entry["used"]:
            # A rotated token came back: someone holds a copy. End the whole session family.
            self.revoke_family(entry["family"])
            self.save()
            raise Refusal(401, "refresh_reused")
        if entry["revoked"] or entry["expires"] <= self.clock():
            raise Refusal(401, "invalid_refresh_token")
        account = self.account_by_subject(entry["subject"])
        if account is None:
            raise Refusal(401, "invalid_refresh_token")
        entry["used"] = True
        tokens = self.issue_tokens(account, entry["family"])
        self.save()
        return tokens

    def sign_out(self, token):
        entry = self.state["refresh"].get(digest(token))
        if entry is not None:
            self.revoke_family(entry["family"])
            self.save()

    def subject_for_access(self, token):
        entry = self.state["access"].get(digest(token)) if token else None
        if entry is None or entry["expires"] <= self.clock():
            return None
        return entry["subject"] if self.account_by_subject(entry["subject"]) else None

    def revoke_all_access(self):
        self.state["access"] = {}
        self.save()

    # -- accounts --------------------------------------------------------------------------------

    def account_by_subject(self, subject):
        for account in self.state["accounts"].values():
            if account["subject"] == subject:
                return account
        return None

    def new_code(self, account):
        code = "".join(secrets.choice("0123456789") for _ in range(6))
        account["code"] = code
        account["code_expires"] = self.clock() + self.lifetimes.code
        self.send_mail(account["email"], code)

    def sign_up(self, email, password, verification=True, demo_applicant=False):
        if "@" not in email or email.startswith("@") or email.endswith("@"):
            raise Refusal(400, "invalid_email", "Enter a valid email address.")
        if len(password) < 8:
            raise Refusal(400, "weak_password", "Use a password of at least 8 characters.")
        existing = self.state["accounts"].get(email)
        if existing is not None and existing["verified"]:
            raise Refusal(409, "email_taken", "An account with this email already exists.")
        salt = secrets.token_hex(16)
        account = {"email": email, "subject": existing["subject"] if existing else "usr_" + uuid.uuid4().hex,
                   "salt": salt, "password": hash_password(password, salt), "verified": not verification,
                   "failed": 0, "locked_until": 0, "demo_applicant": demo_applicant}
        self.state["accounts"][email] = account
        if demo_applicant and self.base_resume(account["subject"]) is None:
            self.seed_demo_resume(account["subject"])
        if verification:
            self.new_code(account)
            self.save()
            return {"verification_required": True, "destination": mask_email(email)}
        session = self.issue_tokens(account)
        self.save()
        return {"verification_required": False, "session": session}

    def ensure_demo_account(self, email, password):
        """The demo account: verified, onboarded, and marked as one whose applicant is the demo
        applicant (the local service then answers from its built-in demo data). Made once; a later
        start leaves it, its password and its sessions as they are."""
        if email not in self.state["accounts"]:
            self.sign_up(email, password, verification=False, demo_applicant=True)
            self.complete_onboarding_at_sign_up(self.state["accounts"][email]["subject"])
        return self.state["accounts"][email]

    def check_password(self, account, password):
        now = self.clock()
        if account["locked_until"] > now:
            raise Refusal(429, "account_locked")
        if hmac.compare_digest(hash_password(password, account["salt"]), account["password"]):
            account["failed"] = 0
            return
        account["failed"] += 1
        if account["failed"] >= self.MAX_FAILED_SIGN_INS:
            account["failed"] = 0
            account["locked_until"] = now + self.LOCK_SECONDS
        self.save()
        raise Refusal(401, "invalid_credentials")

    def sign_in(self, email, password):
        account = self.state["accounts"].get(email)
        if account is None:
            raise Refusal(401, "invalid_credentials")
        self.check_password(account, password)
        if not account["verified"]:
            raise Refusal(403, "email_unverified")
        tokens = self.issue_tokens(account)
        self.save()
        return tokens

    def verify(self, email, code):
        account = self.state["accounts"].get(email)
        if account is None or account["verified"] or not account.get("code"):
            raise Refusal(400, "invalid_code")
        if not hmac.compare_digest(code.encode("utf-8"), account["code"].encode("utf-8")):
            raise Refusal(400, "invalid_code")
        if account["code_expires"] <= self.clock():
            raise Refusal(400, "expired_code")
        account["verified"] = True
        account.pop("code", None)
        account.pop("code_expires", None)
        tokens = self.issue_tokens(account)
        self.save()
        return tokens

    def resend(self, email):
        account = self.state["accounts"].get(email)
        if account is not None and not account["verified"]:
            self.new_code(account)
            self.save()
        # The same answer whether or not the address has an account waiting for its code.
        return {"sent": True, "destination": mask_email(email)}

    def delete(self, subject, password):
        account = self.account_by_subject(subject)
        if account is None:
            raise Refusal(401, "invalid_token", "Session expired. Sign in again.")
        try:
            self.check_password(account, password)
        except Refusal as refusal:
            # A wrong password must not read as an expired session to the client.
            raise Refusal(403, refusal.code) from None
        del self.state["accounts"][account["email"]]
        self.state["contexts"].pop(subject, None)
        self.state["onboarding"].pop(subject, None)
        self.state["found_jobs"].pop(subject, None)
        for section in ("tailored", "sources", "applied"):
            self.state.get(section, {}).pop(subject, None)
        for document in [k for k, v in self.state["documents"].items() if v["subject"] == subject]:
            del self.state["documents"][document]
            try:
                os.remove(os.path.join(self.folder, "documents", document))
            except FileNotFoundError:
                pass
        self.state["access"] = {k: v for k, v in self.state["access"].items() if v["subject"] != subject}
        for entry in self.state["refresh"].values():
            if entry["subject"] == subject:
                entry["revoked"] = True
        self.save()
        return {"deleted": True, "deleted_at": int(self.clock())}

    # -- onboarding -----------------------------------------------------------------------------

    def onboarding(self, subject, extra=None):
        state = self.state["onboarding"].get(subject) or {}
        answer = {"completed": bool(state.get("completed")), "context": self.context(subject),
                  "resume_source_ready": bool(state.get("resume_source_ready"))}
        if state.get("resume_source_filename"):
            answer["resume_source_filename"] = state["resume_source_filename"]
        answer.update(extra or {})
        return answer

    def save_onboarding(self, subject, body):
        """POST v1/onboarding: stores the profile facts like a context save; "complete" true marks the
        onboarding done (it is never undone by a later save with false)."""
        fields = body.get("profile_fields")
        complete = body.get("complete")
        if not isinstance(fields, list) or not isinstance(complete, bool):
            raise Refusal(400, "invalid_request", "Send profile_fields as a list and complete as true or false.")
        result = self.save_context(subject, {"profile_fields": fields})
        if complete:
            self.state["onboarding"].setdefault(subject, {})["completed"] = True
            self.save()
        return self.onboarding(subject, {"profile_saved": result["profile_saved"],
                                         "profile_skipped": result["profile_skipped"]})

    # -- documents and the résumé ----------------------------------------------------------------

    DOCUMENT_TYPES = {media: kind for kind, media in DOCUMENT_MEDIA_TYPES.items()}

    def add_document(self, subject, filename, content_type, data):
        """POST v1/documents: keeps the bytes under DIR/documents/<id>. The stand-in refuses what the
        client should never send: no name, no bytes, or another type than PDF or DOCX."""
        kind = self.DOCUMENT_TYPES.get(content_type.split(";")[0].strip().lower())
        if not filename or "/" in filename or "\\" in filename:
            raise Refusal(400, "invalid_request", "Send the document's file name.")
        if kind is None:
            raise Refusal(415, "unsupported_type", "Upload a PDF or DOCX document.")
        if not data:
            raise Refusal(400, "invalid_request", "The document is empty.")
        document = "doc_" + uuid.uuid4().hex
        folder = os.path.join(self.folder, "documents")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        with open(os.path.join(folder, document), "wb") as f:
            f.write(data)
        self.state["documents"][document] = {"subject": subject, "filename": filename, "kind": kind,
                                             "size": len(data)}
        self.save()
        return {"id": document, "filename": filename, "size": len(data)}

    def seed_demo_resume(self, subject):
        """Gives a demo applicant's account the demo résumé as if it had been uploaded and chosen."""
        name, pdf = data.demo_resume()
        self.select_resume(subject, self.add_document(subject, name, "application/pdf", pdf)["id"])

    def select_resume(self, subject, document):
        """POST v1/context/resume/<id>: makes the document the résumé. It counts as converted when the
        stand-in can read lines of text from it (see resume_text); any other has no text."""
        entry = self.state["documents"].get(document)
        if entry is None or entry["subject"] != subject:
            raise Refusal(404, "not_found", "No such document.")
        with open(os.path.join(self.folder, "documents", document), "rb") as f:
            lines = resume_text.resume_lines(entry["kind"], f.read())
        readable = bool(lines)
        source = os.path.splitext(entry["filename"])[0] + ".tex" if readable else None
        state = self.state["onboarding"].setdefault(subject, {})
        state["resume_document"] = document
        state["resume_source_ready"] = readable
        state["resume_source_filename"] = source
        context = self.context(subject)
        context["resume_ready"] = readable
        self._fill_from_resume(context, lines)
        self.state["contexts"][subject] = context
        self.save()
        return {"text_available": readable, "source_ready": readable, "source_filename": source,
                "conversion_status": "converted" if readable else "no_text"}

    @staticmethod
    def _fill_from_resume(context, lines):
        """Gives the Context the school the résumé names (its first), where the Context has none: the
        employer's forms get it from the résumé, and the Context shows the same."""
        school = next((entry["school"] for entry in resume_text.history_of(lines)["education"]
                       if (entry.get("school") or "").strip()), None)
        if not school:
            return
        key = "resume_facts.preserved_school"
        existing = next((f for f in context["profile_fields"] if f.get("key") == key), None)
        if existing is None:
            existing = {"id": key, "key": key, "value": "", "kind": "text"}
            context["profile_fields"].append(existing)
        existing["label"] = profile_label(key)
        if not (existing.get("value") or "").strip():
            existing["value"] = school
        context["summary"] = dict(context.get("summary") or {}, profile_fields=len(context["profile_fields"]))

    def base_resume(self, subject):
        """The account's résumé, the document it last chose with select_resume, as its record and
        bytes; None when it chose none (or the document is gone)."""
        document = (self.state["onboarding"].get(subject) or {}).get("resume_document")
        entry = self.state["documents"].get(document) if document else None
        if entry is None or entry["subject"] != subject:
            return None
        try:
            with open(os.path.join(self.folder, "documents", document), "rb") as f:
                return entry, f.read()
        except FileNotFoundError:
            return None

    def resume_lines(self, subject):
        """The lines of the account's own résumé. Refuses an account without a résumé, and one whose
        résumé has no text the stand-in can read."""
        found = self.base_resume(subject)
        if found is None:
            raise Refusal(404, "no_resume", "No résumé is saved in your Context. Upload one in Context.")
        entry, data = found
        lines = resume_text.resume_lines(entry["kind"], data)
        if not lines:
            raise Refusal(422, "no_resume_text", UNREADABLE_RESUME)
        return lines

    def applicant_skills(self, subject):
        """The skills of the account's applicant: those its own résumé lists (none without a readable
        résumé), or the demo applicant's for a demo account."""
        account = self.account_by_subject(subject)
        if account is not None and account.get("demo_applicant"):
            return list(resume_text.DEMO_SKILLS)
        found = self.base_resume(subject)
        return resume_text.skills_of(resume_text.resume_lines(found[0]["kind"], found[1])) if found else []

    def tailored(self, subject, job_id):
        """The job's tailored résumé as kept ({"title", "envelope"}), or None."""
        kept = self.state.get("tailored", {}).get(subject, {}).get(job_id)
        return kept if isinstance(kept, dict) and isinstance(kept.get("envelope"), dict) else None

    def application_documents(self, subject, job_id, base):
        """GET v1/application-documents: the job's documents with their content inline. The
        stand-in tailors nothing, so every job has the base résumé and no cover letter."""
        found = self.base_resume(subject)
        if found is None:
            raise Refusal(404, "no_resume", "No résumé is saved in your Context. Upload one in Context.")
        entry, data = found
        transferred = {"filename": entry["filename"], "content_type": DOCUMENT_MEDIA_TYPES[entry["kind"]],
                       "size": len(data), "sha256": hashlib.sha256(data).hexdigest(),
                       "content_base64": base64.b64encode(data).decode("ascii")}
        documents = {"resume": entry["filename"], "resume_name": entry["filename"], "resume_is_tailored": False}
        return {"documents": documents, "transfer": {"resume": transferred}}

    def complete_onboarding_at_sign_up(self, subject):
        self.state["onboarding"].setdefault(subject, {})["completed"] = True
        self.save()

    # -- catalog postings an account was shown --------------------------------------------------

    FOUND_JOBS_LIMIT = 2000

    def remember_found_jobs(self, subject, jobs):
        """Keeps the catalog postings that a search showed the account, once each by URL, in the order
        they were first shown; the account's bootstrap lists them, so they stay in its queue. Past
        the limit the longest-known ones go."""
        found = self.state["found_jobs"].setdefault(subject, [])
        known = {job["url"] for job in found}
        count = len(found)
        for job in jobs:
            if job["url"] not in known:
                known.add(job["url"])
                found.append(job)
        if len(found) == count:
            return
        del found[:-self.FOUND_JOBS_LIMIT]
        self.save()

    def found_jobs(self, subject):
        return list(self.state["found_jobs"].get(subject, []))

    # -- applicant context ----------------------------------------------------------------------

    def context(self, subject):
        context = self.state["contexts"].get(subject) or empty_context()
        for field in context["profile_fields"]:  # also those an older stand-in labelled
            if isinstance(field, dict) and isinstance(field.get("key"), str):
                field["label"] = profile_label(field["key"])
        return context

    def save_context(self, subject, body):
        context = self.context(subject)
        answers = body.get("answers") if isinstance(body.get("answers"), list) else []
        fields = body.get("profile_fields") if isinstance(body.get("profile_fields"), list) else []
        saved = skipped = profile_saved = profile_skipped = 0
        for item in answers:
            label = item.get("label") if isinstance(item, dict) else None
            value = item.get("value") if isinstance(item, dict) else None
            if not isinstance(label, str) or not label.strip() or not isinstance(value, str):
                skipped += 1
                continue
            options = item.get("options") if isinstance(item.get("options"), list) else None
            existing = next((a for a in context["answers"]
                             if a["question"].strip().lower() == label.strip().lower()), None)
            if existing is None:
                existing = {"id": max([a["id"] for a in context["answers"]], default=0) + 1,
                            "question": label.strip(), "source": "user", "outcome": "saved"}
                context["answers"].append(existing)
            existing["answer"] = value
            existing["field_type"] = item.get("type") if isinstance(item.get("type"), str) else "text"
            if options:
                existing["options"] = [{"label": o.get("label", ""), "value": o.get("value", "")}
                                       for o in options if isinstance(o, dict)]
            saved += 1
        for item in fields:
            key = item.get("key") if isinstance(item, dict) else None
            value = item.get("value") if isinstance(item, dict) else None
            if not isinstance(key, str) or not key or not isinstance(value, str):
                profile_skipped += 1
                continue
            existing = next((f for f in context["profile_fields"] if f["key"] == key), None)
            if existing is None:
                existing = {"id": item.get("id") if isinstance(item.get("id"), str) else key, "key": key}
                context["profile_fields"].append(existing)
            existing["label"] = profile_label(key)
            existing["value"] = value
            existing["kind"] = item.get("kind") if isinstance(item.get("kind"), str) else "text"
            profile_saved += 1
        context["summary"] = {"profile_fields": len(context["profile_fields"]),
                              "saved_answers": len(context["answers"])}
        self.state["contexts"][subject] = context
        self.save()
        return {"saved": saved, "skipped": skipped, "profile_saved": profile_saved,
                "profile_skipped": profile_skipped, "context": context}
