"""Tests of the stand-in's contact endpoint: stored under the sender's own subject, once per request id."""

import json
import os
import tempfile
import unittest

from test_server import StandIn


class FeedbackTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.cloud = StandIn(self.folder.name)

    def tearDown(self):
        self.cloud.stop()
        self.folder.cleanup()

    def token(self, email):
        self.cloud.call("POST", "v1/auth/sign-up", {"email": email, "password": "correct horse"})
        _, code = self.cloud.call("GET", f"test/code?email={email}")
        _, tokens = self.cloud.call("POST", "v1/auth/verify-email", {"email": email, "code": code["code"]})
        return tokens["access_token"], tokens["user"]

    def body(self, message="Love the directory", request_id="R-1"):
        return {"message": message, "reply_email": "", "request_id": request_id, "platform": "linux",
                "app_version": "1.0.0"}

    def stored(self):
        with open(os.path.join(self.folder.name, "feedback.jsonl"), encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def test_stores_each_request_once_under_the_sender(self):
        token, _ = self.token("ada@example.com")
        status, first = self.cloud.call("POST", "v1/feedback", self.body(), token=token)
        self.assertEqual(status, 200)
        self.assertTrue(first["saved"])
        status, again = self.cloud.call("POST", "v1/feedback", self.body(), token=token)
        self.assertEqual(again["id"], first["id"])
        _, other = self.cloud.call("POST", "v1/feedback", self.body(request_id="R-2"), token=token)
        self.assertNotEqual(other["id"], first["id"])
        _, me = self.cloud.call("GET", "v1/me", token=token)
        entries = self.stored()
        self.assertEqual(len(entries), 2)
        self.assertEqual({entry["subject"] for entry in entries}, {me["subject"]})
        self.assertEqual(entries[0]["platform"], "linux")

    def test_refusals(self):
        status, _ = self.cloud.call("POST", "v1/feedback", self.body())
        self.assertEqual(status, 401)
        token, _ = self.token("bo@example.com")
        for body in (self.body(message="   "), self.body(message="x" * 5001), {"message": "hi"}):
            status, reply = self.cloud.call("POST", "v1/feedback", body, token=token)
            self.assertEqual(status, 422, body)
            self.assertTrue(reply["detail"])
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "feedback.jsonl")))


if __name__ == "__main__":
    unittest.main()
