"""The Gmail inbox of the stand-in: a fixed, made-up inbox of employers' messages, the switch for
e-mail verification through it, and the resolution of a verification e-mail (a Workday activation
link on the fixture hosts, or an employer's code)."""

import calendar
import time

from .routes import BadRequest, field

# Employers' messages about the demo applications: an activation link of the Workday fixture
# site, an employer's one-time code, an interview invitation and a rejection.
MESSAGES = [
    {"id": "gm-activation", "thread_id": "t-1", "job_url": "https://northwind.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-1001",
     "company": "Northwind", "job_title": "Platform Engineer", "sender": "no-reply@northwind.example",
     "sender_name": "Northwind Careers", "subject": "Activate your candidate account",
     "received_at": "2026-12-14T09:12:00Z", "snippet": "Verify your e-mail address to continue.",
     "body": "Welcome! Activate your account: https://northwind.wd5.myworkdayjobs.com/en-US/careers/activate/NW-ACT-4821-7F3K9Q2M",
     "classification": "follow_up", "summary": "Activate the Workday candidate account.",
     "action": "Open the activation link", "classified_at": "2026-12-14T09:13:00Z",
     "verification": {"url": "https://northwind.wd5.myworkdayjobs.com/en-US/careers/activate/NW-ACT-4821-7F3K9Q2M",
                      "host": "northwind.wd5.myworkdayjobs.com"}},
    {"id": "gm-code", "thread_id": "t-2", "job_url": "https://jobs.smartrecruiters.example/Contoso/743999",
     "company": "Contoso", "job_title": "Backend Developer", "sender": "talent@contoso.example",
     "subject": "Your verification code", "received_at": "2026-12-14T10:02:00Z",
     "snippet": "Your code is 318406.", "body": "Use the code 318406 to confirm your e-mail address.",
     "classification": "follow_up", "summary": "Employer verification code 318406.", "action": "Enter the code",
     "verification": {"code": "318406", "host": "jobs.smartrecruiters.example"}},
    {"id": "gm-interview", "thread_id": "t-3", "job_url": "https://fabrikam.example/careers/42",
     "company": "Fabrikam", "job_title": "Data Engineer", "sender": "recruiting@fabrikam.example",
     "sender_name": "Fabrikam Recruiting", "subject": "Interview invitation",
     "received_at": "2026-12-13T15:30:00Z", "snippet": "We'd like to talk.",
     "body": "Please pick a slot for a 30-minute call next week.", "classification": "interview",
     "summary": "Pick an interview slot for next week.", "action": "Reply with a slot",
     "action_due": "2026-12-18"},
    {"id": "gm-rejection", "job_url": "https://tailspin.example/jobs/7", "company": "Tailspin",
     "subject": "Your application", "snippet": "Thank you for applying.",
     "body": "We have decided to move forward with other candidates.", "classification": "rejection",
     "summary": "", "action": "None"},
]


class Gmail:
    def __init__(self):
        self.verification = False

    def register(self, table):
        table[("GET", "/api/gmail/inbox")] = self.inbox
        table[("POST", "/api/gmail/verification/settings")] = self.settings
        table[("POST", "/api/gmail/verification/resolve")] = self.resolve

    def inbox(self, body):
        messages = [{k: v for k, v in m.items() if k != "verification"} for m in MESSAGES]
        classes = {}
        for message in messages:
            classes[message["classification"]] = classes.get(message["classification"], 0) + 1
        return {"connection": {"readonly": True, "configured": True, "client_configured": True,
                               "token_configured": True, "verification_available": self.verification},
                "summary": {"total": len(messages), "classifications": classes,
                            "last_scanned_at": "2026-12-14T10:05:00Z"},
                "messages": messages}

    def settings(self, body):
        self.verification = field(body, "enabled", bool)
        field(body, "recipient", str)
        return {"verification_available": self.verification}

    def resolve(self, body):
        expected = field(body, "expected_url", str)
        recipient = field(body, "recipient", str)
        wanted = field(body, "message_id", str, required=False)
        after = body.get("requested_after")
        if after is not None and (isinstance(after, bool) or not isinstance(after, (int, float))):
            raise BadRequest('"requested_after" must be a number.')
        list_choices = field(body, "list_choices", bool, required=False)
        if not self.verification:
            raise BadRequest("E-mail verification through Gmail is switched off.")
        host = expected.split("://", 1)[-1].split("/", 1)[0].lower()
        candidates = [m for m in MESSAGES if m.get("verification", {}).get("host") == host
                      and (wanted is None or m["id"] == wanted)]
        if list_choices:
            return {"found": bool(candidates), "recipient": recipient,
                    "choices": [{"id": m["id"], "received_at": calendar.timegm(time.strptime(
                        m["received_at"], "%Y-%m-%dT%H:%M:%SZ"))} for m in candidates]}
        if not candidates:
            return {"found": False, "recipient": recipient, "message": "No verification e-mail has arrived yet."}
        verification = candidates[0]["verification"]
        answer = {"found": True, "recipient": recipient}
        answer.update({k: v for k, v in verification.items() if k in ("url", "code")})
        return answer
