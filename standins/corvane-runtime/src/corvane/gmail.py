"""The Gmail inbox of the signed-in account, faked from the fixture sites' mail spool.

Fixture job sites "send" e-mail by appending one JSON object a line to the file named by
TAVIX_FIXTURE_MAIL_SPOOL. An account's inbox holds the messages addressed to its e-mail address,
and only once the account connected Gmail (enabled employer e-mail verification with its own
address); before that it is "not connected" and empty. Verification links and codes are those the
mail carries; a message past its "expires_at" is never used for a verification."""

import datetime
import json
import os
import re
from urllib.parse import urlsplit

from .refusal import BadRequest
from .routes import _cloud_refusals, field

SNIPPET_LENGTH = 160
_REQUIRED = ("id", "to", "from", "subject", "text", "sent_at", "site")
_CLASSES = [("interview", re.compile(r"\binterview", re.I)), ("offer", re.compile(r"\boffer letter|\bjob offer", re.I)),
            ("rejection", re.compile(r"unfortunately|other candidates|not (be )?moving forward", re.I)),
            ("confirmation", re.compile(r"received your application|thank you for applying", re.I))]


def address(text):
    return text.strip().lower()


def site_host(site):
    """The host of a message's "site", without a port."""
    return (urlsplit("//" + site.strip()).hostname or "").lower()


def moment(text):
    """Seconds since 1970 of an RFC 3339 time, or None when it does not read as one."""
    try:
        when = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except (TypeError, ValueError):
        return None
    if when.tzinfo is None:
        when = when.replace(tzinfo=datetime.timezone.utc)
    return when.timestamp()


def _usable(entry):
    if not isinstance(entry, dict) or not all(isinstance(entry.get(key), str) for key in _REQUIRED):
        return False
    if moment(entry["sent_at"]) is None:
        return False
    if entry.get("expires_at") is not None and (not isinstance(entry["expires_at"], str)
                                                or moment(entry["expires_at"]) is None):
        return False
    verification = entry.get("verification")
    if verification is not None and not (isinstance(verification, dict) and (
            isinstance(verification.get("url"), str) or isinstance(verification.get("code"), str))):
        return False
    return all(isinstance(entry.get(key), (str, type(None))) for key in ("from_name", "job_url"))


def spool_messages(path):
    """The spool's messages, oldest first, each once by id. A line still being written (no newline
    yet) and lines that are not a message are skipped."""
    if not path:
        return []
    try:
        with open(path, "rb") as spool:
            raw = spool.read()
    except OSError:
        return []
    messages, seen = [], set()
    for line in raw.split(b"\n")[:-1]:
        try:
            entry = json.loads(line.decode("utf-8"))
        except ValueError:
            continue
        if _usable(entry) and entry["id"] not in seen:
            seen.add(entry["id"])
            messages.append(entry)
    return messages


def classified(entry, now):
    """A spool message as the inbox lists it."""
    verification = entry.get("verification") or {}
    expired = entry.get("expires_at") is not None and moment(entry["expires_at"]) <= now
    text = " ".join(entry["text"].split())
    if verification:
        kind = "activation link" if "url" in verification else "verification code"
        classification, action = "follow_up", "Open the activation link" if "url" in verification else "Enter the code"
        summary = "The %s from %s%s." % (kind, entry["site"], ", expired" if expired else "")
        if expired:
            action = "Ask the site for a new one"
    else:
        text_and_subject = entry["subject"] + " " + text
        classification = next((name for name, pattern in _CLASSES if pattern.search(text_and_subject)), "follow_up")
        summary, action = entry["subject"], "None"
    message = {"id": entry["id"], "thread_id": entry["id"], "job_url": entry.get("job_url") or "https://%s/" % entry["site"],
               "company": entry.get("from_name") or entry["site"], "sender": entry["from"], "subject": entry["subject"],
               "received_at": entry["sent_at"], "snippet": text[:SNIPPET_LENGTH], "body": entry["text"],
               "classification": classification, "summary": summary, "action": action,
               "classified_at": entry["sent_at"]}
    if entry.get("from_name"):
        message["sender_name"] = entry["from_name"]
    return message


class Gmail:
    def __init__(self, store, spool=None):
        self.store = store
        self.spool = spool if spool is not None else os.environ.get("TAVIX_FIXTURE_MAIL_SPOOL") or None

    def register(self, table):
        table[("GET", "/api/gmail/inbox")] = self.inbox
        table[("POST", "/api/gmail/verification/settings")] = self.settings
        table[("POST", "/api/gmail/verification/resolve")] = self.resolve

    def _account(self):
        with _cloud_refusals():
            return self.store.account()

    def _mail_of(self, email):
        """The spool's messages to this address, newest first."""
        mine = [m for m in spool_messages(self.spool) if address(m["to"]) == address(email)]
        return sorted(mine, key=lambda m: moment(m["sent_at"]), reverse=True)

    def inbox(self, body):
        key, email = self._account()
        state = self.store.gmail_connection(key)
        now = self.store.clock()
        messages = [classified(m, now) for m in self._mail_of(email)] if state["connected"] else []
        classes = {}
        for message in messages:
            classes[message["classification"]] = classes.get(message["classification"], 0) + 1
        scanned = datetime.datetime.fromtimestamp(now, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        # `configured` says that the stand-in's Gmail (the fixture sites' mail spool) is set up on this
        # machine, as a real service's Gmail client and token are set up outside the application: the
        # panel then offers the verification switch, which is how an account connects its own mailbox.
        # Until it does, `token_configured` is false and the inbox holds nothing.
        return {"connection": {"readonly": True, "configured": self.spool is not None,
                               "client_configured": self.spool is not None, "token_configured": state["connected"],
                               "verification_available": state["verification"]},
                "summary": {"total": len(messages), "classifications": classes,
                            "last_scanned_at": scanned if state["connected"] else None},
                "messages": messages}

    def settings(self, body):
        """Turns employer e-mail verification on or off. Turning it on with the account's own
        address connects the account's Gmail; with another address verification stays off."""
        enabled = field(body, "enabled", bool)
        recipient = field(body, "recipient", str)
        key, email = self._account()
        state = self.store.gmail_connection(key)
        own = address(recipient) == address(email)
        if enabled and own:
            state = {"connected": True, "verification": True}
        else:
            state["verification"] = False
        self.store.set_gmail_connection(key, state)
        return {"verification_available": state["verification"]}

    def resolve(self, body):
        expected = field(body, "expected_url", str)
        recipient = field(body, "recipient", str)
        wanted = field(body, "message_id", str, required=False)
        after = body.get("requested_after")
        if after is not None and (isinstance(after, bool) or not isinstance(after, (int, float))):
            raise BadRequest('"requested_after" must be a number.')
        list_choices = field(body, "list_choices", bool, required=False)
        host = (urlsplit(expected).hostname or "").lower()
        if not host:
            raise BadRequest('"expected_url" must be an address with a host.')
        key, email = self._account()
        state = self.store.gmail_connection(key)
        if not state["connected"]:
            raise BadRequest("Gmail is not connected for this account.", status=409)
        if not state["verification"]:
            raise BadRequest("E-mail verification through Gmail is switched off.")
        if address(recipient) != address(email):
            return {"found": False, "recipient": recipient,
                    "message": "Only this account's Gmail (%s) is searched." % email.strip()}
        now = self.store.clock()
        # Sending times are whole seconds: a message stamped with the second in which the request
        # was made may have been sent after it.
        candidates = [m for m in self._mail_of(email)
                      if m.get("verification") and site_host(m["site"]) == host
                      and (wanted is None or m["id"] == wanted)
                      and (after is None or moment(m["sent_at"]) + 1 > after)]
        usable = [m for m in candidates if m.get("expires_at") is None or moment(m["expires_at"]) > now]
        if list_choices:
            return {"found": bool(usable), "recipient": recipient,
                    "choices": [{"id": m["id"], "received_at": moment(m["sent_at"])} for m in usable]}
        if not usable:
            message = ("The verification e-mail from %s has expired. Ask the site to send a new one." % host
                       if candidates else "No verification e-mail has arrived yet.")
            return {"found": False, "recipient": recipient, "message": message}
        answer = {"found": True, "recipient": recipient}
        answer.update({k: v for k, v in usable[0]["verification"].items() if k in ("url", "code")
                       and isinstance(v, str)})
        return answer
