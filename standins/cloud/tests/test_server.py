"""Tests that the cloud stand-in answers its contract: started as a process on a free port."""

import base64
import hashlib
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import data  # noqa: E402

SERVER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "server.py")


class StandIn:
    def __init__(self, data, *extra, stderr=subprocess.DEVNULL):
        self.process = subprocess.Popen([sys.executable, SERVER, "--port", "0", "--data", data,
                                         "--test-hooks", *extra],
                                        stdout=subprocess.PIPE, stderr=stderr, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("LISTENING "):
            self.process.kill()
            raise RuntimeError("stand-in did not start: " + line)
        self.port = int(line.split()[1])

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()

    def exchange(self, data):
        """Sends `data` as it is on a new connection; returns the reply's status, headers and body."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as sock:
            sock.sendall(data)
            reply = http.client.HTTPResponse(sock)
            reply.begin()
            return reply.status, reply.headers, reply.read()

    def call(self, method, path, body=None, token=None, raw=None):
        data = raw if raw is not None else json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/{path}", data=data, method=method)
        request.add_header("Content-Type", "application/json")
        if token:
            request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, json.loads(response.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")


class CloudStandInTest(unittest.TestCase):
    EMAIL, PASSWORD = "ada@example.com", "correct horse"

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.cloud = StandIn(self.folder.name)

    def tearDown(self):
        self.cloud.stop()
        self.folder.cleanup()

    def signed_up(self):
        status, reply = self.cloud.call("POST", "v1/auth/sign-up", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual(status, 200)
        _, code = self.cloud.call("GET", f"test/code?email={self.EMAIL}")
        status, tokens = self.cloud.call("POST", "v1/auth/verify-email", {"email": self.EMAIL, "code": code["code"]})
        self.assertEqual(status, 200)
        return tokens

    def test_sign_up_needs_code_then_signs_in(self):
        status, reply = self.cloud.call("POST", "v1/auth/sign-up", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual((status, reply), (200, {"verification_required": True, "destination": "a***@example.com"}))
        status, reply = self.cloud.call("POST", "v1/auth/sign-in", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual((status, reply["code"]), (403, "email_unverified"))
        # The code is in the data folder's outbox as well as behind the test hook.
        with open(os.path.join(self.folder.name, "outbox.jsonl")) as f:
            mailed = json.loads(f.readlines()[-1])["code"]
        status, reply = self.cloud.call("POST", "v1/auth/verify-email", {"email": self.EMAIL, "code": "000000" if mailed != "000000" else "111111"})
        self.assertEqual((status, reply["code"]), (400, "invalid_code"))
        status, tokens = self.cloud.call("POST", "v1/auth/verify-email", {"email": self.EMAIL, "code": mailed})
        self.assertEqual(status, 200)
        self.assertEqual(tokens["token_type"], "bearer")
        self.assertEqual(set(tokens), {"access_token", "refresh_token", "expires_in", "token_type", "user"})
        status, me = self.cloud.call("GET", "v1/me", token=tokens["access_token"])
        self.assertEqual(status, 200)
        self.assertTrue(me["subject"])
        # Only text values: the application refuses an identity with any other kind of value.
        self.assertEqual(me, {"subject": me["subject"], "email": self.EMAIL})

    def test_resend_replaces_the_code(self):
        self.cloud.call("POST", "v1/auth/sign-up", {"email": self.EMAIL, "password": self.PASSWORD})
        _, first = self.cloud.call("GET", f"test/code?email={self.EMAIL}")
        status, reply = self.cloud.call("POST", "v1/auth/resend-verification", {"email": self.EMAIL})
        self.assertEqual((status, reply["sent"]), (200, True))
        _, second = self.cloud.call("GET", f"test/code?email={self.EMAIL}")
        if first["code"] != second["code"]:
            status, reply = self.cloud.call("POST", "v1/auth/verify-email", {"email": self.EMAIL, "code": first["code"]})
            self.assertEqual(reply["code"], "invalid_code")
        status, _ = self.cloud.call("POST", "v1/auth/verify-email", {"email": self.EMAIL, "code": second["code"]})
        self.assertEqual(status, 200)

    def test_expired_code(self):
        self.cloud.call("POST", "test/config", {"code_ttl": 0})
        self.cloud.call("POST", "v1/auth/sign-up", {"email": self.EMAIL, "password": self.PASSWORD})
        _, code = self.cloud.call("GET", f"test/code?email={self.EMAIL}")
        status, reply = self.cloud.call("POST", "v1/auth/verify-email", {"email": self.EMAIL, "code": code["code"]})
        self.assertEqual((status, reply["code"]), (400, "expired_code"))

    def test_sign_up_with_session(self):
        self.cloud.call("POST", "test/config", {"signup_session": True})
        status, reply = self.cloud.call("POST", "v1/auth/sign-up", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual(status, 200)
        self.assertFalse(reply["verification_required"])
        self.assertEqual(reply["session"]["token_type"], "bearer")

    def test_sign_in_refusals_and_lock(self):
        self.signed_up()
        status, reply = self.cloud.call("POST", "v1/auth/sign-in", {"email": "nobody@example.com", "password": "x"})
        self.assertEqual((status, reply["code"]), (401, "invalid_credentials"))
        for _ in range(5):
            status, reply = self.cloud.call("POST", "v1/auth/sign-in", {"email": self.EMAIL, "password": "wrong"})
            self.assertEqual(reply["code"], "invalid_credentials")
        status, reply = self.cloud.call("POST", "v1/auth/sign-in", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual((status, reply["code"]), (429, "account_locked"))

    def test_refresh_rotates_and_refuses_reuse(self):
        tokens = self.signed_up()
        status, renewed = self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": tokens["refresh_token"]})
        self.assertEqual(status, 200)
        self.assertNotEqual(renewed["refresh_token"], tokens["refresh_token"])
        status, reply = self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": tokens["refresh_token"]})
        self.assertEqual((status, reply["code"]), (401, "refresh_reused"))
        # Reuse ends the whole family: the rotated token stops working too.
        status, reply = self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": renewed["refresh_token"]})
        self.assertEqual(status, 401)
        status, reply = self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": "rt_unknown"})
        self.assertEqual((status, reply["code"]), (401, "invalid_refresh_token"))

    def test_access_token_expiry(self):
        self.cloud.call("POST", "test/config", {"access_ttl": 1})
        tokens = self.signed_up()
        self.assertEqual(tokens["expires_in"], 1)
        time.sleep(1.2)
        status, reply = self.cloud.call("GET", "v1/me", token=tokens["access_token"])
        self.assertEqual(status, 401)
        status, _ = self.cloud.call("GET", "v1/me")
        self.assertEqual(status, 401)

    def test_sign_out_ends_refresh(self):
        tokens = self.signed_up()
        status, reply = self.cloud.call("POST", "v1/auth/sign-out", {"refresh_token": tokens["refresh_token"]})
        self.assertEqual((status, reply), (200, {"signed_out": True}))
        status, reply = self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": tokens["refresh_token"]})
        self.assertEqual((status, reply["code"]), (401, "invalid_refresh_token"))

    def test_account_deletion(self):
        tokens = self.signed_up()
        status, reply = self.cloud.call("DELETE", "v1/auth/account", {"password": "wrong"}, tokens["access_token"])
        self.assertEqual((status, reply["code"]), (403, "invalid_credentials"))
        status, reply = self.cloud.call("DELETE", "v1/auth/account", {"password": self.PASSWORD})
        self.assertEqual(status, 401)
        status, reply = self.cloud.call("DELETE", "v1/auth/account", {"password": self.PASSWORD}, tokens["access_token"])
        self.assertEqual(status, 200)
        self.assertTrue(reply["deleted"])
        self.assertIsInstance(reply["deleted_at"], int)
        status, _ = self.cloud.call("GET", "v1/me", token=tokens["access_token"])
        self.assertEqual(status, 401)
        status, reply = self.cloud.call("POST", "v1/auth/sign-in", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual(reply["code"], "invalid_credentials")

    def test_context_paths(self):
        token = self.signed_up()["access_token"]
        status, context = self.cloud.call("GET", "v1/context", token=token)
        self.assertEqual((status, context["summary"]), (200, {"profile_fields": 0, "saved_answers": 0}))
        body = {"answers": [{"label": "Years of Python?", "value": "7", "type": "text", "options": []},
                            {"label": "", "value": "x", "type": "text"}],
                "profile_fields": [{"id": "personal.city", "key": "personal.city", "value": "Lyon", "kind": "text"}]}
        status, saved = self.cloud.call("POST", "v1/context/answers/save", body, token)
        self.assertEqual(status, 200)
        self.assertEqual((saved["saved"], saved["skipped"], saved["profile_saved"], saved["profile_skipped"]), (1, 1, 1, 0))
        choice = {"answers": [{"label": "Country", "value": "FR", "type": "catalog-combobox",
                               "options": [{"label": "France", "value": "FR"}]}], "profile_fields": []}
        status, saved = self.cloud.call("POST", "v1/context/reviewed-choices/save", choice, token)
        self.assertEqual((status, saved["saved"]), (200, 1))
        status, context = self.cloud.call("GET", "v1/context", token=token)
        self.assertEqual(context["summary"], {"profile_fields": 1, "saved_answers": 2})
        self.assertEqual([a["field_type"] for a in context["answers"]], ["text", "catalog-combobox"])
        self.assertEqual(context["answers"][1]["options"], [{"label": "France", "value": "FR"}])

    def test_onboarding_saves_facts_and_completes_once(self):
        token = self.signed_up()["access_token"]
        status, state = self.cloud.call("GET", "v1/onboarding", token=token)
        self.assertEqual(status, 200)
        self.assertEqual((state["completed"], state["resume_source_ready"], state["context"]["profile_fields"]),
                         (False, False, []))
        email = {"id": "personal.email", "key": "personal.email", "value": " ada@example.com ", "kind": "text"}
        status, saved = self.cloud.call("POST", "v1/onboarding", {"profile_fields": [email, {"key": 3}],
                                                                  "complete": False}, token)
        self.assertEqual(status, 200)
        self.assertEqual((saved["completed"], saved["profile_saved"], saved["profile_skipped"]), (False, 1, 1))
        self.assertEqual(saved["context"]["profile_fields"][0]["value"], " ada@example.com ")  # kept as sent
        status, done = self.cloud.call("POST", "v1/onboarding", {"profile_fields": [], "complete": True}, token)
        self.assertEqual((status, done["completed"]), (200, True))
        # A later save with complete false does not reopen the onboarding; the facts stay.
        _, later = self.cloud.call("POST", "v1/onboarding", {"profile_fields": [], "complete": False}, token)
        self.assertTrue(later["completed"])
        _, state = self.cloud.call("GET", "v1/onboarding", token=token)
        self.assertEqual((state["completed"], len(state["context"]["profile_fields"])), (True, 1))

    def test_profile_fields_carry_the_words_the_user_knows(self):
        token = self.signed_up()["access_token"]
        keys = ["resume_facts.preserved_school", "personal.province_state", "personal.linkedin_url",
                "employment_preferences.family_members_employed_any_company", "personal.time_zone",
                "custom.portfolio_url", "custom.years_at_us_company"]
        fields = [{"id": key, "key": key, "value": "x", "kind": "text"} for key in keys]
        _, saved = self.cloud.call("POST", "v1/onboarding", {"profile_fields": fields, "complete": False}, token)
        self.assertEqual([f["label"] for f in saved["context"]["profile_fields"]],
                         ["School", "State / province", "LinkedIn URL", "Family employed by any prospective employer",
                          "Time zone", "Portfolio URL", "Years at U.S. company"])

    def test_the_resumes_school_fills_an_empty_school_in_the_context(self):
        token = self.signed_up()["access_token"]
        empty = {"id": "resume_facts.preserved_school", "key": "resume_facts.preserved_school", "value": "",
                 "kind": "text"}
        self.cloud.call("POST", "v1/onboarding", {"profile_fields": [empty], "complete": False}, token)
        lines = ["Ada Lovelace", "EXPERIENCE", "Analyst, Harbor Health (2019 - Present)", "EDUCATION",
                 "Reed College, B.A. Economics, May 2017", "SKILLS", "SQL"]
        _, document = self.upload(token, "cv.pdf", data.pdf_with_lines(lines))
        self.cloud.call("POST", "v1/context/resume/" + document["id"], {}, token)
        _, context = self.cloud.call("GET", "v1/context", token=token)
        school = [f for f in context["profile_fields"] if f["key"] == "resume_facts.preserved_school"]
        self.assertEqual([(f["label"], f["value"]) for f in school], [("School", "Reed College")])
        # A school the user typed stays theirs.
        typed = dict(empty, value="Portland State University")
        self.cloud.call("POST", "v1/onboarding", {"profile_fields": [typed], "complete": False}, token)
        self.cloud.call("POST", "v1/context/resume/" + document["id"], {}, token)
        _, context = self.cloud.call("GET", "v1/context", token=token)
        self.assertEqual([f["value"] for f in context["profile_fields"] if f["key"] == typed["key"]],
                         ["Portland State University"])

    def test_onboarding_refusals(self):
        token = self.signed_up()["access_token"]
        for body in ({"profile_fields": [], "complete": "yes"}, {"complete": True}, {"profile_fields": {}, "complete": True}):
            status, reply = self.cloud.call("POST", "v1/onboarding", body, token)
            self.assertEqual((status, reply["code"]), (400, "invalid_request"), body)
        self.assertEqual(self.cloud.call("GET", "v1/onboarding")[0], 401)
        _, state = self.cloud.call("GET", "v1/onboarding", token=token)
        self.assertFalse(state["completed"])

    def upload(self, token, filename, data, content_type="application/pdf"):
        request = urllib.request.Request(f"http://127.0.0.1:{self.cloud.port}/v1/documents?filename={filename}",
                                         data=data, method="POST")
        request.add_header("Content-Type", content_type)
        request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, json.loads(response.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read())

    def test_resume_upload_and_conversion_reach_the_onboarding_state(self):
        token = self.signed_up()["access_token"]
        status, document = self.upload(token, "cv.pdf", data.pdf_with_lines(["Ada Lovelace", "Wrote programs."]))
        self.assertEqual(status, 201)
        status, converted = self.cloud.call("POST", "v1/context/resume/" + document["id"], {"conversion_failed": True}, token)
        self.assertEqual(status, 200)
        self.assertEqual((converted["source_ready"], converted["text_available"], converted["source_filename"]),
                         (True, True, "cv.tex"))
        _, state = self.cloud.call("GET", "v1/onboarding", token=token)
        self.assertEqual((state["resume_source_ready"], state["resume_source_filename"], state["completed"]),
                         (True, "cv.tex", False))
        # A file without text the stand-in can read has none, and the résumé is no longer ready.
        _, other = self.upload(token, "scan.pdf", b"not a pdf")
        _, converted = self.cloud.call("POST", "v1/context/resume/" + other["id"], {}, token)
        self.assertEqual((converted["source_ready"], converted["conversion_status"]), (False, "no_text"))

    def test_resume_upload_refusals(self):
        token = self.signed_up()["access_token"]
        self.assertEqual(self.upload(token, "cv.txt", b"hello", "text/plain")[0], 415)
        self.assertEqual(self.upload(token, "", b"%PDF")[0], 400)
        self.assertEqual(self.upload(token, "cv.pdf", b"")[0], 400)
        status, reply = self.cloud.call("POST", "v1/context/resume/doc_unknown", {}, token)
        self.assertEqual((status, reply["code"]), (404, "not_found"))
        # Another account's document is not found either.
        _, document = self.upload(token, "cv.pdf", b"%PDF")
        self.cloud.call("POST", "test/config", {"signup_session": True})
        _, other = self.cloud.call("POST", "v1/auth/sign-up", {"email": "bo@example.com", "password": self.PASSWORD})
        status, _ = self.cloud.call("POST", "v1/context/resume/" + document["id"], {}, other["session"]["access_token"])
        self.assertEqual(status, 404)

    def documents(self, token, job_id="http://jobs.example/1?a=1+2"):
        request = urllib.request.Request(f"http://127.0.0.1:{self.cloud.port}/v1/application-documents?"
                                         + urllib.parse.urlencode({"job_id": job_id, "base_resume": "true"}))
        request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, json.loads(response.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read())

    def test_application_documents_carry_the_chosen_resume_of_the_account(self):
        token = self.signed_up()["access_token"]
        status, reply = self.documents(token)
        self.assertEqual(status, 404)
        # Not the bare "Not Found" that sends the client to its POST fallback.
        self.assertEqual(reply["detail"], "No résumé is saved in your Context. Upload one in Context.")
        chosen = b"%PDF-1.7\n" + bytes(range(256)) * 4
        _, first = self.upload(token, "old.pdf", b"%PDF-1.4 old")
        _, second = self.upload(token, "Ada-Lovelace.pdf", chosen)
        for document in (first, second):
            self.cloud.call("POST", "v1/context/resume/" + document["id"], {}, token)
        status, envelope = self.documents(token)
        self.assertEqual(status, 200)
        sent = envelope["transfer"]["resume"]
        self.assertEqual((sent["filename"], sent["content_type"], sent["size"]),
                         ("Ada-Lovelace.pdf", "application/pdf", len(chosen)))
        self.assertEqual(base64.b64decode(sent["content_base64"], validate=True), chosen)
        self.assertEqual(sent["sha256"], hashlib.sha256(chosen).hexdigest())
        self.assertEqual((envelope["documents"]["resume_name"], envelope["documents"]["resume_is_tailored"]),
                         ("Ada-Lovelace.pdf", False))
        # Another account has a résumé of its own, or none.
        self.cloud.call("POST", "test/config", {"signup_session": True})
        _, other = self.cloud.call("POST", "v1/auth/sign-up", {"email": "bo@example.com", "password": self.PASSWORD})
        self.assertEqual(self.documents(other["session"]["access_token"])[0], 404)
        self.assertEqual(self.documents("at_unknown")[0], 401)

    def test_demo_accounts_are_marked_and_new_accounts_are_not(self):
        token = self.signed_up()["access_token"]
        _, me = self.cloud.call("GET", "v1/me", token=token)
        self.assertNotIn("applicant", me)
        self.cloud.call("POST", "test/config", {"signup_session": True, "demo_applicant": True})
        _, demo = self.cloud.call("POST", "v1/auth/sign-up", {"email": "bo@example.com", "password": self.PASSWORD})
        _, me = self.cloud.call("GET", "v1/me", token=demo["session"]["access_token"])
        self.assertEqual(me["applicant"], "demo")
        # The demo applicant comes with the demo résumé; the ordinary account has none.
        status, envelope = self.documents(demo["session"]["access_token"])
        self.assertEqual(status, 200)
        sent = envelope["transfer"]["resume"]
        self.assertEqual((sent["filename"], sent["content_type"]), ("Avery-Quinn-Resume.pdf", "application/pdf"))
        self.assertTrue(base64.b64decode(sent["content_base64"], validate=True).startswith(b"%PDF"))
        self.assertEqual(self.documents(token)[0], 404)

    def test_the_demo_account_option_makes_a_signed_up_onboarded_demo_account_once(self):
        self.cloud.stop()
        for start in range(2):
            self.cloud = StandIn(self.folder.name, "--demo-account")
            status, tokens = self.cloud.call("POST", "v1/auth/sign-in",
                                             {"email": "demo@tavix.example", "password": "demo-applicant"})
            self.assertEqual(status, 200, start)
            _, me = self.cloud.call("GET", "v1/me", token=tokens["access_token"])
            _, onboarding = self.cloud.call("GET", "v1/onboarding", token=tokens["access_token"])
            self.assertEqual((me["applicant"], onboarding["completed"]), ("demo", True))
            if start == 0:
                self.cloud.stop()

    def test_keep_port_listens_where_the_previous_start_did_so_saved_sessions_still_refresh(self):
        # A development run keeps its sessions under the cloud's address: the second start must
        # come back on the same port with the same accounts and refresh tokens.
        self.cloud.stop()
        self.cloud = StandIn(self.folder.name, "--keep-port")
        first = self.cloud.port
        tokens = self.signed_up()
        self.cloud.stop()
        self.cloud = StandIn(self.folder.name, "--keep-port")
        self.assertEqual(self.cloud.port, first)
        status, _ = self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": tokens["refresh_token"]})
        self.assertEqual(status, 200)
        # When that port is taken, the stand-in listens on another and says why.
        self.cloud.stop()
        with socket.socket() as holder:
            holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            holder.bind(("127.0.0.1", first))
            holder.listen()
            self.cloud = StandIn(self.folder.name, "--keep-port", stderr=subprocess.PIPE)
            self.assertNotEqual(self.cloud.port, first)
            self.cloud.process.terminate()
            self.assertIn(f"port {first} of the previous start is taken", self.cloud.process.stderr.read())
            self.cloud.process.stderr.close()

    def test_onboarding_complete_setting_marks_new_accounts_done(self):
        self.cloud.call("POST", "test/config", {"onboarding_complete": True, "signup_session": True})
        status, reply = self.cloud.call("POST", "v1/auth/sign-up", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual(status, 200)
        _, state = self.cloud.call("GET", "v1/onboarding", token=reply["session"]["access_token"])
        self.assertTrue(state["completed"])

    def test_visual_proposal_answers_from_the_application_context_in_the_prompt(self):
        token = self.signed_up()["access_token"]
        context = ("Task: progress through this Easy Apply form without final submission.\n"
                   "Approved context fields: Phone.\nDrafts awaiting review: {drafts}.\nMissing answers: {missing}.\n"
                   "Allowed visual action: one enabled Next, Continue, Review, or Review application control only.")
        cases = [("nothing missing", context.format(drafts="none", missing="none detected"), "click(start_box="),
                 ("a missing answer", context.format(drafts="none", missing="Years of Kafka"), "Years of Kafka"),
                 ("a draft to review", context.format(drafts="Cover note", missing="none detected"), "Cover note")]
        for name, prompt, expected in cases:
            with self.subTest(name):
                body = {"prompt": prompt, "image_base64": "aGVsbG8="}
                status, first = self.cloud.call("POST", "v1/visual-proposal", body, token)
                self.assertEqual(status, 200)
                self.assertEqual(set(first), {"output", "model", "thinking_level"})
                self.assertIn(expected, first["output"])
                self.assertEqual("click(" in first["output"], expected.startswith("click("))
                self.assertEqual(self.cloud.call("POST", "v1/visual-proposal", body, token)[1], first)
        for name, body in [("not base64", {"prompt": "x", "image_base64": "@@"}),
                           ("no picture", {"prompt": "x", "image_base64": ""}),
                           ("no prompt", {"image_base64": "aGVsbG8="})]:
            with self.subTest(name):
                status, reply = self.cloud.call("POST", "v1/visual-proposal", body, token)
                self.assertEqual(status, 400)
                self.assertTrue(reply["detail"])

    def test_faults_and_stats(self):
        token = self.signed_up()["access_token"]
        self.cloud.call("POST", "test/faults", {"path": "v1/me", "status": 401, "count": 1, "body": {"detail": "No."}})
        self.assertEqual(self.cloud.call("GET", "v1/me", token=token), (401, {"detail": "No."}))
        self.assertEqual(self.cloud.call("GET", "v1/me", token=token)[0], 200)
        _, stats = self.cloud.call("GET", "test/stats")
        self.assertEqual(stats["requests"]["GET v1/me"], 2)
        self.cloud.call("POST", "test/revoke-access")
        self.assertEqual(self.cloud.call("GET", "v1/me", token=token)[0], 401)

    def test_malformed_requests(self):
        self.assertEqual(self.cloud.call("POST", "v1/auth/sign-in", {"email": "a@b.c"})[1]["code"], "invalid_request")
        self.assertEqual(self.cloud.call("POST", "v1/auth/sign-in", [1, 2])[1]["code"], "invalid_json")
        self.assertEqual(self.cloud.call("GET", "v1/nowhere")[0], 404)

    def test_bad_bodies_are_refused_with_a_json_error(self):
        self.cloud.call("POST", "v1/auth/sign-up", {"email": self.EMAIL, "password": self.PASSWORD})
        cases = [
            ("nested 100,000 deep", "v1/auth/sign-in",
             b'{"email": ' + b"[" * 100_000 + b"]" * 100_000 + b"}", "invalid_json"),
            ("lone surrogate in a password", "v1/auth/sign-up",
             b'{"email": "b@example.com", "password": "correct horse\\ud800"}', "invalid_json"),
            ("lone surrogate in an address", "v1/auth/resend-verification",
             b'{"email": "\\udfff@example.com"}', "invalid_json"),
            ("NaN", "v1/auth/sign-in", b'{"email": NaN, "password": "x"}', "invalid_json"),
            ("non-ASCII code", "v1/auth/verify-email",
             json.dumps({"email": self.EMAIL, "code": "\u0661\u0662\u0663\u0664\u0665\u0666"}).encode(),
             "invalid_code"),
            ("fault without a status", "test/faults", b'{"path": "v1/me"}', "invalid_request"),
        ]
        for name, path, raw, code in cases:
            with self.subTest(name):
                status, reply = self.cloud.call("POST", path, raw=raw)
                self.assertEqual((status, reply["code"]), (400, code))
        # The refusals changed nothing: the pending account still verifies with its code.
        self.assertEqual(self.signed_up()["token_type"], "bearer")

    def test_an_invalid_content_length_is_refused_and_ends_the_connection(self):
        for length in (b"abc", b"-1", b"1_0", b"2, 2"):
            with self.subTest(length=length):
                status, headers, body = self.cloud.exchange(
                    b"POST /v1/auth/sign-in HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + b"\r\n\r\n{}")
                self.assertEqual((status, json.loads(body)["code"]), (400, "invalid_request"))
                self.assertEqual(headers["Connection"], "close")

    def test_errors_of_the_http_layer_are_json(self):
        many_headers = b"".join(b"X-%d: y\r\n" % i for i in range(120))
        cases = [
            ("garbage request line", b"GARBAGE\r\n\r\n", 400),
            ("bad version", b"GET /v1/me HTTP/x.y\r\n\r\n", 400),
            ("unsupported method", b"PATCH /v1/me HTTP/1.1\r\nHost: x\r\n\r\n", 501),
            ("too many headers", b"GET /v1/me HTTP/1.1\r\n" + many_headers + b"\r\n", 431),
        ]
        for name, request, expected in cases:
            with self.subTest(name):
                status, headers, body = self.cloud.exchange(request)
                self.assertEqual(status, expected)
                self.assertEqual(headers["Content-Type"], "application/json")
                self.assertIsInstance(json.loads(body)["code"], str)

    def test_a_damaged_state_file_is_set_aside_and_the_stand_in_starts_empty(self):
        self.signed_up()
        self.cloud.stop()
        state = os.path.join(self.folder.name, "state.json")
        with open(state, "rb") as f:
            whole = f.read()
        for name, content in (("truncated", whole[:len(whole) // 2]), ("a list", b"[]"),
                              ("a section of the wrong kind", b'{"accounts": []}')):
            with self.subTest(name):
                with open(state, "wb") as f:
                    f.write(content)
                with tempfile.TemporaryFile("w+") as log:
                    self.cloud = StandIn(self.folder.name, stderr=log)
                    status, reply = self.cloud.call("POST", "v1/auth/sign-in",
                                                    {"email": self.EMAIL, "password": self.PASSWORD})
                    self.assertEqual((status, reply["code"]), (401, "invalid_credentials"))
                    self.cloud.stop()
                    log.seek(0)
                    logged = log.read()
                aside = [n for n in os.listdir(self.folder.name) if n.startswith("state.damaged-")]
                self.assertEqual(len(aside), 1)
                self.assertIn(aside[0], logged)
                with open(os.path.join(self.folder.name, aside[0]), "rb") as f:
                    self.assertEqual(f.read(), content)
                os.unlink(os.path.join(self.folder.name, aside[0]))
        self.cloud = StandIn(self.folder.name)

    def test_accounts_persist_and_secrets_are_hashed(self):
        tokens = self.signed_up()
        self.cloud.stop()
        with open(os.path.join(self.folder.name, "state.json")) as f:
            state = f.read()
        for secret in (self.PASSWORD, tokens["access_token"], tokens["refresh_token"]):
            self.assertNotIn(secret, state)
        self.assertEqual(os.stat(os.path.join(self.folder.name, "state.json")).st_mode & 0o777, 0o600)
        self.cloud = StandIn(self.folder.name)
        status, _ = self.cloud.call("POST", "v1/auth/sign-in", {"email": self.EMAIL, "password": self.PASSWORD})
        self.assertEqual(status, 200)
        status, _ = self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": tokens["refresh_token"]})
        self.assertEqual(status, 200)

    def test_binds_loopback_only(self):
        # The listening socket's local address, as the kernel reports it.
        listening = []
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                local, state = line.split()[1], line.split()[3]
                address, port = local.split(":")
                if int(port, 16) == self.cloud.port and state == "0A":
                    listening.append(address)
        self.assertEqual(listening, ["0100007F"])

    def test_concurrent_refreshes_of_one_token_rotate_once(self):
        tokens = self.signed_up()
        results = []
        def renew():
            results.append(self.cloud.call("POST", "v1/auth/refresh", {"refresh_token": tokens["refresh_token"]})[0])
        threads = [threading.Thread(target=renew) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(sorted(results), [200, 401, 401, 401])


if __name__ == "__main__":
    unittest.main()
