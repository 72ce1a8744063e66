"""The Gmail inbox of the signed-in account: "not connected" and empty until the account connects it
with its own address, then only the fixture sites' mail sent to that address; verification links
and codes as the mail carries them, expired ones refused. Two accounts never see each other's mail."""

import json
import os
import tempfile
import time
import unittest

import support
from test_applicant import Cloud

WORKDAY = "tavix-test.wd5.myworkdayjobs.com"
ORACLE = "tavix-test.fa.us2.oraclecloud.com"
SMART = "jobs.smartrecruiters.com"
ANN, BO = "ann@example.org", "bo@example.org"


def stamp(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def mail(mid, to, site, sent, verification=None, expires=None, subject="Verify your e-mail"):
    entry = {"id": mid, "to": to, "from": "no-reply@" + site, "from_name": site.split(".")[0].title(),
             "subject": subject, "text": "Hello. %s" % json.dumps(verification or {}), "sent_at": stamp(sent),
             "site": site, "job_url": "https://%s/job/1" % site}
    if verification:
        entry["verification"] = verification
    if expires is not None:
        entry["expires_at"] = stamp(expires)
    return entry


class GmailAccountsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.spool = os.path.join(cls.folder.name, "mail.jsonl")
        now = time.time()
        cls.link = "https://%s/en-US/careers/activate/ann-7f3k" % WORKDAY
        cls.sent = now - 120
        messages = [mail("ann-link", "Ann@Example.org ", WORKDAY, cls.sent, {"url": cls.link}, expires=now + 3600),
                    mail("other-site", ANN, "tavix-test.wd1.myworkdayjobs.com:8080", now - 100, {"url": "https://x/"}),
                    mail("ann-old-code", ANN, ORACLE, now - 900, {"code": "111111"}, expires=now - 300),
                    mail("ann-thanks", ANN, SMART, now - 60, subject="Thank you for applying"),
                    mail("bo-code", BO, SMART + ":80", now - 30, {"code": "424242"}, expires=now + 600)]
        with open(cls.spool, "w", encoding="utf-8") as out:
            out.write("".join(json.dumps(m) + "\n" for m in messages))
            out.write("not a message\n")
            out.write(json.dumps(mail("ann-half", ANN, WORKDAY, now, {"url": cls.link}))[:40])  # still being written
        cls.cloud = Cloud()
        cls.tokens = {email: cls.cloud.account(email, [("personal.email", email)]) for email in (ANN, BO)}

    @classmethod
    def tearDownClass(cls):
        cls.cloud.close()
        cls.folder.cleanup()

    def setUp(self):
        # A service of its own for each test: the connections it keeps start from none.
        self.service = support.Service(extra_env={"TAVIX_CLOUD_AI_URL": self.cloud.api,
                                                  "TAVIX_FIXTURE_MAIL_SPOOL": self.spool})
        self.addCleanup(self.service.close)

    def as_account(self, email):
        self.service.ok("POST", "/api/cloud/session", {"access_token": self.tokens[email]})

    def resolve(self, **body):
        return self.service.call("POST", "/api/gmail/verification/resolve", body)

    def connect(self, recipient):
        return self.service.ok("POST", "/api/gmail/verification/settings", {"enabled": True, "recipient": recipient})

    def test_each_account_sees_only_its_own_mail_once_connected(self):
        cases = [(ANN, {"ann-link", "other-site", "ann-old-code", "ann-thanks"}, BO), (BO, {"bo-code"}, ANN)]
        for email, own, other in cases:
            with self.subTest(email):
                self.as_account(email)
                inbox = self.service.ok("GET", "/api/gmail/inbox")
                self.assertEqual((inbox["connection"]["configured"], inbox["connection"]["token_configured"],
                                  inbox["connection"]["verification_available"], inbox["messages"],
                                  inbox["summary"]["total"]), (True, False, False, [], 0))
                # Another account's address connects nothing.
                self.assertEqual(self.connect(other), {"verification_available": False})
                self.assertFalse(self.service.ok("GET", "/api/gmail/inbox")["connection"]["token_configured"])
                self.assertEqual(self.connect(" " + email.upper()), {"verification_available": True})
                inbox = self.service.ok("GET", "/api/gmail/inbox")
                self.assertTrue(inbox["connection"]["token_configured"])
                self.assertEqual({m["id"] for m in inbox["messages"]}, own)
                self.assertEqual(inbox["summary"]["total"], len(own))
        # Each account keeps its own connection: turning Bo's verification off leaves Ann's on.
        self.service.ok("POST", "/api/gmail/verification/settings", {"enabled": False, "recipient": BO})
        self.as_account(ANN)
        self.assertTrue(self.service.ok("GET", "/api/gmail/inbox")["connection"]["verification_available"])
        self.as_account(BO)
        self.assertEqual(self.resolve(expected_url="https://%s/x" % SMART, recipient=BO)[0], 400)
        self.connect(BO)
        self.assertEqual(self.resolve(expected_url="https://%s/Tavix/1" % SMART, recipient=BO),
                         (200, {"found": True, "recipient": BO, "code": "424242"}))

    def test_resolution_uses_the_accounts_own_unexpired_mail(self):
        self.as_account(ANN)
        self.connect(ANN)
        login = "https://%s/en-US/careers/login" % WORKDAY
        cases = [
            ("the activation link", dict(expected_url=login, recipient=ANN), {"found": True, "url": self.link}),
            ("the chosen message", dict(expected_url=login, recipient=ANN, message_id="ann-link"),
             {"found": True, "url": self.link}),
            ("choices", dict(expected_url=login, recipient=ANN, list_choices=True),
             {"found": True, "choices": [{"id": "ann-link", "received_at": float(int(self.sent))}]}),
            ("mail older than asked", dict(expected_url=login, recipient=ANN, requested_after=self.sent + 1),
             {"found": False}),
            ("mail stamped with the second asked", dict(expected_url=login, recipient=ANN,
                                                        requested_after=int(self.sent) + 0.5), {"found": True}),
            ("an expired code", dict(expected_url="https://%s/hcmUI/apply" % ORACLE, recipient=ANN),
             {"found": False, "message": "The verification e-mail from %s has expired. Ask the site to send a new "
                                         "one." % ORACLE}),
            ("another account's code", dict(expected_url="https://%s/Tavix/1" % SMART, recipient=ANN),
             {"found": False}),
            ("another account's message", dict(expected_url="https://%s/Tavix/1" % SMART, recipient=ANN,
                                               message_id="bo-code"), {"found": False}),
            ("another account's address", dict(expected_url="https://%s/Tavix/1" % SMART, recipient=BO),
             {"found": False}),
        ]
        for name, body, expected in cases:
            with self.subTest(name):
                status, reply = self.resolve(**body)
                self.assertEqual(status, 200, reply)
                for key, value in expected.items():
                    self.assertEqual(reply[key], value, key)
                self.assertNotIn("code", reply if name != "the activation link" else {})

    def test_bad_requests_are_refused_and_change_nothing(self):
        self.as_account(ANN)
        self.connect(ANN)
        before = self.service.ok("GET", "/api/gmail/inbox")
        login = "https://%s/en-US/careers/login" % WORKDAY
        cases = [("POST", "/api/gmail/verification/settings", {"recipient": ANN}),
                 ("POST", "/api/gmail/verification/settings", {"enabled": "yes", "recipient": ANN}),
                 ("POST", "/api/gmail/verification/settings", {"enabled": False}),
                 ("POST", "/api/gmail/verification/resolve", {"recipient": ANN}),
                 ("POST", "/api/gmail/verification/resolve", {"expected_url": "no host", "recipient": ANN}),
                 ("POST", "/api/gmail/verification/resolve", {"expected_url": login}),
                 ("POST", "/api/gmail/verification/resolve", {"expected_url": login, "recipient": ANN,
                                                              "requested_after": "yesterday"}),
                 ("POST", "/api/gmail/verification/resolve", {"expected_url": login, "recipient": ANN,
                                                              "list_choices": "yes"}),
                 ("POST", "/api/gmail/verification/resolve", {"expected_url": login, "recipient": ANN,
                                                              "message_id": 5})]
        for method, path, body in cases:
            with self.subTest(path=path, body=body):
                status, reply = self.service.call(method, path, body)
                self.assertEqual(status, 400)
                self.assertTrue(reply["error"])
                self.assertEqual(self.service.ok("GET", "/api/gmail/inbox")["connection"], before["connection"])

    def test_without_a_session_there_is_no_inbox(self):
        self.service.ok("POST", "/api/cloud/session", {"access_token": ""})
        for method, path, body in [("GET", "/api/gmail/inbox", None),
                                   ("POST", "/api/gmail/verification/settings", {"enabled": True, "recipient": ANN})]:
            with self.subTest(path):
                status, reply = self.service.call(method, path, body)
                self.assertEqual(status, 403)
                self.assertTrue(reply["error"])


class NoSpoolTest(unittest.TestCase):
    def test_without_a_spool_a_connected_inbox_holds_nothing(self):
        service = support.Service()
        try:
            inbox = service.ok("GET", "/api/gmail/inbox")
            self.assertEqual((inbox["connection"]["client_configured"], inbox["connection"]["configured"]),
                             (False, False))
            self.assertEqual(service.ok("POST", "/api/gmail/verification/settings",
                                        {"enabled": True, "recipient": "avery.quinn@example.com"}),
                             {"verification_available": True})
            inbox = service.ok("GET", "/api/gmail/inbox")
            self.assertEqual((inbox["connection"]["configured"], inbox["connection"]["token_configured"],
                              inbox["messages"]), (False, True, []))
        finally:
            service.close()


if __name__ == "__main__":
    unittest.main()
