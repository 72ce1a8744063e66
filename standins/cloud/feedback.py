"""The contact form's endpoint, POST v1/feedback, for the cloud stand-in.

Each message is appended to DATA/feedback.jsonl under the signed-in account's subject, with the
reply address, request id, platform and app version as sent. A request id that the same account
sent before is answered with the id stored then, so a repeated send stores nothing twice. Nothing
is mailed or forwarded anywhere.
"""

import json
import os
import threading
import uuid

from store import Refusal

MESSAGE_LIMIT = 5000
EMAIL_LIMIT = 254
_KEYS = ("message", "reply_email", "request_id", "platform", "app_version")


class FeedbackBox:
    """The stored messages of every account: one JSON line each, newest last."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "feedback.jsonl")
        self.lock = threading.Lock()

    def entries(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def save(self, subject, body):
        for key in _KEYS:
            if not isinstance(body.get(key), str):
                raise Refusal(422, "invalid_feedback", f"'{key}' must be text.")
        message = body["message"].strip()
        if not message or len(message) > MESSAGE_LIMIT:
            raise Refusal(422, "invalid_feedback", "Enter a message (up to 5,000 characters).")
        if len(body["reply_email"]) > EMAIL_LIMIT:
            raise Refusal(422, "invalid_feedback", "Enter a valid reply email or leave it blank.")
        with self.lock:
            for entry in self.entries():
                if entry["subject"] == subject and entry["request_id"] == body["request_id"]:
                    return entry["id"]
            entry = {"id": str(uuid.uuid4()), "subject": subject}
            entry.update({key: body[key] for key in _KEYS})
            entry["message"] = message
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
            os.chmod(self.path, 0o600)
            return entry["id"]


def feedback(handler, body):
    """POST v1/feedback: stores the signed-in account's message and answers {"saved", "id"}."""
    subject = handler.bearer_subject()
    if not isinstance(body, dict):
        raise Refusal(422, "invalid_feedback", "The body must be a JSON object.")
    service = handler.service
    box = getattr(service, "feedback_box", None)
    if box is None:
        box = service.feedback_box = FeedbackBox(service.store.folder)
    return 200, {"saved": True, "id": box.save(subject, body)}
