"""Tests of the résumé editor, size and custom-résumé requests: the points come from the account's
own résumé, saves make versions that undo and redo step through and that the documents download
returns, bad input is refused, and two accounts never see each other's résumé."""

import base64
import os
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import data  # noqa: E402
import resume_editor  # noqa: E402
from test_server import StandIn  # noqa: E402

JOB = "https://jobs.example/roles/backend-developer"
DESCRIPTION = "We are hiring a backend developer to build payment APIs in Go and run them on queues. " * 3


class ResumeEditorTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.cloud = StandIn(self.folder.name, "--tailoring-seconds", "0")
        self.cloud.call("POST", "test/config", {"signup_session": True})

    def tearDown(self):
        self.cloud.stop()
        self.folder.cleanup()

    def account(self, email, lines):
        """A signed-in account whose résumé is a PDF of `lines`; its access token."""
        _, reply = self.cloud.call("POST", "v1/auth/sign-up", {"email": email, "password": "correct horse"})
        token = reply["session"]["access_token"]
        request = urllib.request.Request(f"http://127.0.0.1:{self.cloud.port}/v1/documents?filename=cv.pdf",
                                         data=data.pdf_with_lines(lines), method="POST")
        request.add_header("Content-Type", "application/pdf")
        request.add_header("Authorization", "Bearer " + token)
        with urllib.request.urlopen(request, timeout=10) as response:
            document = __import__("json").loads(response.read())
        self.cloud.call("POST", "v1/context/resume/" + document["id"], {}, token)
        return token

    def editor(self, token, body):
        return self.cloud.call("POST", "v1/jobs/resume-editor", dict({"job_id": JOB}, **body), token)

    def update(self, token, state, action, texts=None, **extra):
        points = [{"id": p["id"], "text": t} for p, t in zip(state["points"], texts or [p["text"] for p in state["points"]])]
        return self.editor(token, dict({"revision": state["revision"], "points": points, "action": action,
                                        "conditions": extra.pop("conditions", "")}, **extra))

    def downloaded_lines(self, token):
        query = urllib.parse.urlencode({"job_id": JOB, "base_resume": "false"})
        _, envelope = self.cloud.call("GET", "v1/application-documents?" + query, token=token)
        return resume_editor.pdf_lines(base64.b64decode(envelope["transfer"]["resume"]["content_base64"]))

    def test_pdf_lines_read_the_stand_ins_own_pdfs(self):
        lines = ["Ada Lovelace", "Wrote (the) first program.", "Analytical Engine, 1843"]
        self.assertEqual(resume_editor.pdf_lines(data.pdf_with_lines(lines)), lines)
        self.assertEqual(resume_editor.pdf_lines(b"not a pdf"), [])

    def test_edit_undo_redo_and_the_download_follows(self):
        token = self.account("ada@example.com", ["Ada Lovelace", "Wrote the first program.", "Designed loops."])
        status, reply = self.editor(token, {"action": "load"})
        self.assertEqual(status, 404, "no tailored résumé yet")
        self.cloud.call("POST", "v1/jobs/tailor", {"job_id": JOB, "job": {"title": "Backend Developer"}}, token)
        status, reply = self.editor(token, {"action": "load"})
        self.assertEqual(status, 200)
        first = reply["editor"]
        self.assertEqual((first["version_number"], first["total_versions"], first["can_undo"]), (1, 1, False))
        self.assertTrue(first["points"])

        edited = ["Edited point %d." % n for n, _ in enumerate(first["points"], 1)]
        status, saved = self.update(token, first, "manual", edited)
        self.assertEqual(status, 200)
        self.assertEqual([p["text"] for p in saved["editor"]["points"]], edited)
        self.assertEqual((saved["editor"]["version_number"], saved["editor"]["can_undo"]), (2, True))
        self.assertEqual(saved["documents"]["resume"], saved["transfer"]["resume"]["filename"])
        self.assertEqual(self.downloaded_lines(token)[1:], edited)

        status, undone = self.update(token, saved["editor"], "undo")
        self.assertEqual((status, undone["editor"]["version_number"], undone["editor"]["can_redo"]), (200, 1, True))
        self.assertNotIn("Edited point 1.", self.downloaded_lines(token))
        status, redone = self.update(token, undone["editor"], "redo")
        self.assertEqual([p["text"] for p in redone["editor"]["points"]], edited)

        status, sized = self.update(token, redone["editor"], "layout", page_growth_percent=50, use_original_spacing=True)
        self.assertEqual(status, 200)
        self.assertEqual((sized["editor"]["page_growth_percent"], sized["editor"]["use_original_spacing"]), (50, True))
        self.assertEqual(sized["editor"]["base_pages"], 1)

    def test_bad_input_is_refused(self):
        token = self.account("ada@example.com", ["Ada Lovelace", "Wrote the first program."])
        self.cloud.call("POST", "v1/jobs/tailor", {"job_id": JOB, "job": {"title": "Backend Developer"}}, token)
        _, reply = self.editor(token, {"action": "load"})
        state = reply["editor"]
        cases = [
            ("unknown action", {"action": "rewrite"}, 400),
            ("stale revision", {"revision": "old", "action": "manual"}, 409),
            ("blank point", {"texts": ["  "] * len(state["points"]), "action": "manual"}, 400),
            ("long point", {"texts": ["x" * 4001] * len(state["points"]), "action": "manual"}, 400),
            ("ai without conditions", {"action": "ai", "conditions": " "}, 400),
            ("growth out of range", {"action": "layout", "page_growth_percent": 201}, 400),
            ("growth not a number", {"action": "layout", "page_growth_percent": "50"}, 400),
            ("spacing not a flag", {"action": "layout", "use_original_spacing": "yes"}, 400),
            ("nothing to undo", {"action": "undo"}, 409),
            ("points of another résumé", {"action": "manual", "points": [{"id": "x", "text": "y"}]}, 409),
        ]
        for name, case, expected in cases:
            with self.subTest(name):
                body = {"revision": case.get("revision", state["revision"]), "action": case["action"],
                        "conditions": case.get("conditions", "Stress Go."),
                        "points": case.get("points") or [{"id": p["id"], "text": t} for p, t in
                                                          zip(state["points"], case.get("texts") or
                                                              [p["text"] for p in state["points"]])]}
                for key in ("page_growth_percent", "use_original_spacing"):
                    if key in case:
                        body[key] = case[key]
                status, reply = self.editor(token, body)
                self.assertEqual(status, expected, reply)
                self.assertIn("detail", reply)
        status, _ = self.editor(None, {"action": "load"})
        self.assertEqual(status, 401)

    def test_custom_resume_from_the_accounts_own_resume(self):
        ada = self.account("ada@example.com", ["Ada Lovelace", "Wrote the first program."])
        bo = self.account("bo@example.com", ["Bo Chen", "Ran the payments team."])
        request = {"title": "Platform Engineer", "company": "Acme", "description": DESCRIPTION, "conditions": "",
                   "request_id": "A1"}
        status, first = self.cloud.call("POST", "v1/jobs/custom-resume", request, ada)
        self.assertEqual(status, 200)
        self.assertEqual(first["job"]["title"], "Platform Engineer")
        pdf = base64.b64decode(first["transfer"]["resume"]["content_base64"])
        self.assertEqual(resume_editor.pdf_lines(pdf), ["Ada Lovelace", "Wrote the first program."])
        _, again = self.cloud.call("POST", "v1/jobs/custom-resume", request, ada)
        self.assertEqual(again["job"]["url"], first["job"]["url"], "the same request_id gets the same résumé")

        # Bo's custom résumé under the same request id is Bo's own, and Bo cannot open Ada's editor.
        _, theirs = self.cloud.call("POST", "v1/jobs/custom-resume", request, bo)
        self.assertNotEqual(theirs["job"]["url"], first["job"]["url"])
        lines = resume_editor.pdf_lines(base64.b64decode(theirs["transfer"]["resume"]["content_base64"]))
        self.assertEqual(lines, ["Bo Chen", "Ran the payments team."])
        status, _ = self.cloud.call("POST", "v1/jobs/resume-editor", {"job_id": first["job"]["url"], "action": "load"}, bo)
        self.assertEqual(status, 404)
        status, mine = self.cloud.call("POST", "v1/jobs/resume-editor", {"job_id": first["job"]["url"], "action": "load"}, ada)
        self.assertEqual([p["text"] for p in mine["editor"]["points"]], ["Wrote the first program."])

        for name, change, in [("short title", {"title": " Q "}), ("short description", {"description": "x" * 99}),
                              ("long company", {"company": "c" * 161}), ("long conditions", {"conditions": "c" * 2001}),
                              ("no request id", {"request_id": ""}), ("title not text", {"title": 5})]:
            with self.subTest(name):
                status, reply = self.cloud.call("POST", "v1/jobs/custom-resume", dict(request, **change), ada)
                self.assertEqual(status, 400, reply)


if __name__ == "__main__":
    unittest.main()
