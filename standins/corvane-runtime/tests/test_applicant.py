"""Tests that the service prepares applications for the signed-in account's own applicant: its
facts, saved answers and résumé come from the cloud stand-in over HTTP with the session the
application hands over, and the demo applicant appears only where it was chosen, marked as such."""

import base64
import contextlib
import hashlib
import http.server
import io
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.error
import urllib.request

import support
from corvane import applicant, documents
from corvane.refusal import BadRequest
from resume_table import RESUMES, content_type, resume_bytes
from test_posting import POSTING, Proxy
from test_resume_history import ILSE_HISTORY, ILSE_LINES

ADDED_POSTING = "http://careers.harbor.test/jobs/1"
BACKEND_POSTING = "http://careers.harbor.test/jobs/2"
ORDERS_POSTING = "http://careers.harbor.test/jobs/3"


def posting_page(title, text):
    return (200, "text/html; charset=utf-8",
            ("<!doctype html><html><head><title>%s - Harbor Labs Careers</title></head><body><main><h1>%s</h1>"
             "<p>%s</p></main></body></html>" % (title, title, text)).encode())


class Postings(Proxy):
    """The posting pages of jobs added by their address, as the fixture sites' proxy serves them."""

    pages = {ADDED_POSTING: (200, "text/html; charset=utf-8", POSTING.encode()),
             BACKEND_POSTING: posting_page("Backend Engineer", "Build the billing APIs in Python and Go over "
                                                               "PostgreSQL, and keep deployments healthy."),
             ORDERS_POSTING: posting_page("Senior Software Engineer", "Build low-latency order services in C++ "
                                                                      "and Python over SQL stores.")}

CLOUD_SERVER = os.path.join(os.path.dirname(support.RUNTIME), "cloud", "server.py")
PASSWORD = "correct horse battery"
APPLY = "http://boards.greenhouse.io/fabrikam/jobs/4012345"


class Cloud:
    """The cloud stand-in with its test hooks, in a temporary folder."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.process = subprocess.Popen([sys.executable, CLOUD_SERVER, "--port", "0", "--data", self.folder.name,
                                         "--test-hooks"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("LISTENING "):
            self.process.kill()
            raise RuntimeError("the cloud stand-in did not start: " + line)
        self.api = "http://127.0.0.1:%d/" % int(line.split()[1])
        self.call("POST", "test/config", {"signup_session": True})

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process.stdout.close()
        self.folder.cleanup()

    def call(self, method, path, body=None, token=None, raw=None, content_type="application/json"):
        data = raw if raw is not None else None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.api + path, data=data, method=method)
        request.add_header("Content-Type", content_type)
        if token:
            request.add_header("Authorization", "Bearer " + token)
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.loads(reply.read())

    def account(self, email, facts=(), resume=None, demo=False):
        """A new account's access token, with its onboarding facts and, given (name, bytes), its résumé."""
        self.call("POST", "test/config", {"demo_applicant": demo})
        token = self.call("POST", "v1/auth/sign-up", {"email": email, "password": PASSWORD})["session"]["access_token"]
        fields = [{"id": key, "key": key, "value": value, "kind": "text"} for key, value in facts]
        self.call("POST", "v1/onboarding", {"profile_fields": fields, "complete": True}, token)
        if resume:
            name, data = resume
            document = self.call("POST", "v1/documents?filename=" + name, raw=data, token=token,
                                 content_type=content_type(name) if name.endswith(".docx") else "application/pdf")
            self.call("POST", "v1/context/resume/" + document["id"], {"conversion_failed": True}, token)
        return token


def form_field(fid, label, kind="text"):
    return {"id": fid, "label": label, "name": "", "tag": "input", "type": kind, "required": True, "options": []}


FORM = [form_field("fn", "First Name"), form_field("ln", "Last Name"), form_field("em", "Email"),
        form_field("ph", "Phone"), form_field("cc", "Current company"), form_field("ci", "City"),
        form_field("fc", "Favourite colour")]
JO_FACTS = [("personal.full_name", "Jo Seeker"), ("personal.email", "jo.seeker@example.org"),
            ("personal.phone", "+44 20 7946 0018"), ("personal.city", "Leeds"), ("personal.country", "United Kingdom")]
# A résumé whose text the cloud can read, with bytes beyond it that must arrive unchanged.
JO_RESUME = ("Jo-Seeker-CV.pdf", b"%PDF-1.5\n1 0 obj\n<< /Length 36 >>\nstream\nBT (Jo Seeker) Tj T* (Leeds) Tj ET\n"
             b"endstream\nendobj\n% Jo Seeker's own CV\n" + bytes(range(256)))


def plan(service):
    return service.ok("POST", "/api/assist/plan", {"url": APPLY + "#app", "fields": FORM, "context_only": True})


def resume_of(service):
    """The base résumé handed out for the signed-in account's job at APPLY (queued first: an
    account's documents are those of its own jobs)."""
    service.ok("POST", "/api/jobs/add", {"url": APPLY})
    reply = service.ok("POST", "/api/documents", {"url": APPLY, "base_resume": True})
    with open(reply["resume"], "rb") as handed:
        return reply["resume_name"], handed.read()


class AccountApplicantTest(unittest.TestCase):
    """A stand-in launched with the cloud's address, as the application launches it."""

    @classmethod
    def setUpClass(cls):
        cls.cloud = Cloud()
        cls.postings = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Postings)
        threading.Thread(target=cls.postings.serve_forever, daemon=True).start()
        cls.service = support.Service(extra_env={
            "TAVIX_CLOUD_AI_URL": cls.cloud.api,
            "TAVIX_FIXTURE_SITES_PROXY": "http://127.0.0.1:%d" % cls.postings.server_address[1]})

    @classmethod
    def tearDownClass(cls):
        cls.service.close()
        cls.cloud.close()
        cls.postings.shutdown()
        cls.postings.server_close()

    def hand_over(self, token):
        self.assertEqual(self.service.ok("POST", "/api/cloud/session", {"access_token": token}), {"ok": True})

    def test_an_onboarded_account_is_served_its_own_facts_answers_and_resume(self):
        token = self.cloud.account("jo.seeker@example.org", JO_FACTS, JO_RESUME)
        self.cloud.call("POST", "v1/context/answers/save",
                        {"answers": [{"label": "Favourite colour", "value": "Teal"}]}, token)
        self.hand_over(token)

        profile = self.service.ok("GET", "/api/bootstrap")["profile"]
        self.assertEqual((profile["name"], profile["location"], profile["resume_ready"], profile["email_configured"]),
                         ("Jo Seeker", "Leeds", True, True))

        reply = plan(self.service)
        planned = {p["id"]: (p["value"], p["source"]) for p in reply["plan"]["planned"]}
        self.assertEqual(planned, {"fn": ("Jo", "applicant context"), "ln": ("Seeker", "applicant context"),
                                   "em": ("jo.seeker@example.org", "applicant context"),
                                   "ph": ("+44 20 7946 0018", "applicant context"),
                                   "ci": ("Leeds", "applicant context"), "fc": ("Teal", "context answer")})
        # A fact the account never gave is the user's to answer, not the demo applicant's.
        self.assertEqual([(p["id"], p["reason"]) for p in reply["plan"]["manual"]],
                         [("cc", "No approved answer is stored.")])
        self.assertEqual(reply["plan"]["summary"]["resume_history"], {"work": [], "education": []})
        for demo_value in ("Avery", "Quinn", "Adventure Works", "Denver"):
            self.assertNotIn(demo_value, json.dumps(reply))

        self.assertEqual(resume_of(self.service), JO_RESUME)

    def test_an_accounts_history_and_skills_are_read_from_its_own_resume_and_no_other_account_sees_them(self):
        def placed(fid, section, index, key):
            return dict(form_field(fid, key), historySection=section, historyIndex=index, historyKey=key)

        fields = [placed("t0", "work", 0, "title"), placed("c0", "work", 0, "company"),
                  placed("n0", "work", 0, "current"), placed("e1", "work", 1, "end_date"),
                  placed("s0", "education", 0, "school"), placed("f0", "education", 0, "field_of_study"),
                  form_field("sk", "Type to Add Skills", "workday-skills")]
        ilse = self.cloud.account("ilse.marten@example.org", [("personal.full_name", "Ilse Marten")],
                                  ("Ilse-Marten-Resume.pdf", documents._pdf(ILSE_LINES)))
        scanned = self.cloud.account("cy@example.org", [("personal.full_name", "Cy Example")],
                                     ("scan.pdf", b"%PDF-1.4\n% a scanned page, no text"))
        no_resume = self.cloud.account("dee@example.org", [("personal.full_name", "Dee Example")])
        expected = {
            ilse: (ILSE_HISTORY, {"t0": "Data Engineer", "c0": "Columbia Freight Analytics", "n0": "Yes",
                                  "e1": "2021", "s0": "Oregon State University", "f0": "Computer Science",
                                  "sk": "Python\nSQL\nAirflow"}),
            scanned: ({"work": [], "education": []}, {}),
            no_resume: ({"work": [], "education": []}, {}),
        }
        for token in (ilse, scanned, no_resume, ilse):
            history, values = expected[token]
            with self.subTest(token=token):
                self.hand_over(token)
                reply = self.service.ok("POST", "/api/assist/plan", {"url": APPLY, "fields": fields,
                                                                     "context_only": True})["plan"]
                self.assertEqual(reply["summary"]["resume_history"], history)
                self.assertEqual({p["id"]: p["value"] for p in reply["planned"]}, values)
                self.assertEqual((reply["summary"]["work_history_count"], reply["summary"]["education_history_count"]),
                                 (len(history["work"]), len(history["education"])))

    def test_a_new_account_gets_the_jobs_and_school_of_its_resume_whatever_tool_wrote_it(self):
        fields = [form_field("rt", "Most Recent Job Title"), form_field("rc", "Most Recent Company*"),
                  form_field("cc", "Current company"), form_field("ln", "Legal Name"),
                  form_field("lo", "Current Location"),
                  dict(form_field("w1", "Company"), historySection="work", historyIndex=1, historyKey="company"),
                  dict(form_field("sc", "School"), historySection="education", historyIndex=0, historyKey="school")]
        for number, (name, (tool, says)) in enumerate(RESUMES.items()):
            with self.subTest(name, tool=tool):
                person = says["name"].title()
                token = self.cloud.account("table-%d@example.org" % number, [
                    ("personal.full_name", person), ("personal.city", "Columbus"), ("personal.province_state", "OH")],
                    (name, resume_bytes(name)))
                self.hand_over(token)
                reply = self.service.ok("POST", "/api/assist/plan", {"url": APPLY, "fields": fields,
                                                                     "context_only": True})["plan"]
                self.assertEqual(reply["summary"]["resume_history"], {"work": says["work"], "education": says["education"]})
                current = says["work"][0]
                self.assertEqual({p["id"]: p["value"] for p in reply["planned"]}, {
                    "rt": current["title"], "rc": current["company"], "cc": current["company"], "ln": person,
                    "lo": "Columbus, OH", "w1": says["work"][1]["company"], "sc": says["education"][0]["school"]})

    def test_the_queues_matched_skills_are_the_accounts_own_skills_each_posting_matches(self):
        # Chidi's résumé lists Go, Java, Kafka, PostgreSQL and Docker. His backend posting asks for
        # Python, Go and PostgreSQL; his order-platform posting for C++, Python and SQL.
        chidi = self.cloud.account("chidi.okafor@example.com", [("personal.full_name", "Chidi Okafor")],
                                   ("okafor-word.docx", resume_bytes("okafor-word.docx")))
        nobody = self.cloud.account("no.resume@example.com", [("personal.full_name", "Noa Resume")])
        cases = [(chidi, {BACKEND_POSTING: ["Go", "PostgreSQL"], ORDERS_POSTING: []}),
                 (nobody, {BACKEND_POSTING: [], ORDERS_POSTING: []})]
        for token, expected in cases:
            with self.subTest(token=token):
                self.hand_over(token)
                for url in expected:
                    self.service.ok("POST", "/api/jobs/add", {"url": url})
                jobs = {job["url"]: job for job in self.service.ok("GET", "/api/bootstrap")["jobs"]}
                self.assertEqual({key: jobs[key]["matched_skills"] for key in expected}, expected)
                self.assertEqual({key: jobs[key]["skill_match_count"] for key in expected},
                                 {key: len(value) for key, value in expected.items()})

    def test_a_job_added_by_its_address_gets_the_accounts_own_skills_its_posting_matches(self):
        # The posting names Linux, Go, Python and Kubernetes; Chidi's résumé lists Go among its skills
        # and none of the others, and an account without a résumé has no skill to match.
        chidi = self.cloud.account("chidi.adds@example.com", [("personal.full_name", "Chidi Okafor")],
                                   ("okafor-word.docx", resume_bytes("okafor-word.docx")))
        nobody = self.cloud.account("noa.adds@example.com", [("personal.full_name", "Noa Resume")])
        for token, expected in ((chidi, ["Go"]), (nobody, [])):
            with self.subTest(token=token):
                self.hand_over(token)
                added = self.service.ok("POST", "/api/jobs/add", {"url": ADDED_POSTING})["job"]
                detail = self.service.ok("POST", "/api/job", {"url": ADDED_POSTING})["job"]
                queued = [job for job in self.service.ok("GET", "/api/bootstrap")["jobs"]
                          if job["url"] == ADDED_POSTING]
                self.assertIn("Kubernetes", detail["full_description"])
                self.assertEqual([(job["matched_skills"], job["skill_match_count"]) for job in (added, detail, *queued)],
                                 [(expected, len(expected))] * 3)

    def test_each_account_gets_its_own_resume_and_the_demo_account_the_marked_demo(self):
        first = self.cloud.account("ann@example.org", [("personal.full_name", "Ann Example")],
                                   ("CV.pdf", b"%PDF-1.4 Ann"))
        second = self.cloud.account("bo@example.org", [("personal.full_name", "Bo Example")],
                                    ("CV.pdf", b"%PDF-1.4 Bo"))
        for token, data in ((first, b"%PDF-1.4 Ann"), (second, b"%PDF-1.4 Bo"), (first, b"%PDF-1.4 Ann")):
            self.hand_over(token)
            self.assertEqual(resume_of(self.service), ("CV.pdf", data))

        self.hand_over(self.cloud.account("demo@example.org", demo=True))
        self.assertEqual(self.service.ok("GET", "/api/bootstrap")["profile"]["name"], "Avery Quinn (demo applicant)")
        planned = {p["id"]: (p["value"], p["source"]) for p in plan(self.service)["plan"]["planned"]}
        self.assertEqual((planned["fn"], planned["cc"]), (("Avery", "demo applicant"), ("Adventure Works", "demo applicant")))
        name, data = resume_of(self.service)
        self.assertEqual(name, "Avery-Quinn-Resume.pdf")
        self.assertIn(b"(Avery Quinn) '", data)

    def test_an_account_that_skipped_setup_gets_no_one_elses_answers_or_resume(self):
        self.hand_over(self.cloud.account("skipper@example.org"))
        # Without a saved name the applicant bar shows the account's e-mail.
        self.assertEqual(self.service.ok("GET", "/api/bootstrap")["profile"]["name"], "skipper@example.org")
        reply = plan(self.service)["plan"]
        self.assertEqual(reply["planned"], [])
        self.assertEqual({p["reason"] for p in reply["manual"]}, {"No approved answer is stored."})
        status, refusal = self.service.call("POST", "/api/documents", {"url": APPLY})
        self.assertEqual((status, refusal["error"]), (404, "No résumé is saved in your Context. Upload one in Context."))

    def test_saved_answers_go_to_the_signed_in_accounts_own_context(self):
        own = self.cloud.account("sav.er@example.org", JO_FACTS)
        other = self.cloud.account("oth.er@example.org", JO_FACTS)
        self.hand_over(own)
        reply = self.service.ok("POST", "/api/answers/save", {"url": APPLY, "answers": [
            {"id": "fc", "label": "Favourite colour", "type": "text", "value": "Teal"}, {"id": "x", "value": "no label"}]})
        self.assertEqual(reply, {"saved": 1, "skipped": 1})
        saved = self.cloud.call("GET", "v1/context", token=own)["answers"]
        self.assertEqual([(a["question"], a["answer"]) for a in saved], [("Favourite colour", "Teal")])
        self.assertEqual(self.cloud.call("GET", "v1/context", token=other)["answers"], [])
        planned = {p["id"]: (p["value"], p["source"]) for p in plan(self.service)["plan"]["planned"]}
        self.assertEqual(planned["fc"], ("Teal", "context answer"))

        self.hand_over(other)
        self.assertNotIn("fc", {p["id"] for p in plan(self.service)["plan"]["planned"]})
        self.hand_over("")
        status, refusal = self.service.call("POST", "/api/answers/save", {"url": APPLY, "answers": []})
        self.assertEqual((status, refusal["error"]), (403, "Sign in to Tavix Cloud to save your answers."))

    def test_without_a_session_there_is_no_applicant(self):
        self.hand_over("")
        self.assertEqual(self.service.ok("GET", "/api/bootstrap")["profile"]["name"], "Not signed in")
        self.assertEqual(plan(self.service)["plan"]["planned"], [])
        status, refusal = self.service.call("POST", "/api/documents", {"url": APPLY})
        self.assertEqual((status, refusal["error"]), (403, "Sign in to Tavix Cloud to load your résumé."))
        # A session the cloud no longer accepts.
        self.hand_over("at_revoked")
        status, refusal = self.service.call("POST", "/api/assist/plan",
                                            {"url": APPLY, "fields": FORM, "context_only": True})
        self.assertEqual((status, refusal["error"]), (403, "The Tavix Cloud session expired. Sign in again."))


class CloudGoneTest(unittest.TestCase):
    def test_a_cloud_that_does_not_answer_fails_the_plan_clearly_and_leaves_the_queue_loadable(self):
        cloud = Cloud()
        token = cloud.account("jo.seeker@example.org", JO_FACTS, JO_RESUME)
        service = support.Service(extra_env={"TAVIX_CLOUD_AI_URL": cloud.api})
        self.addCleanup(service.close)
        service.ok("POST", "/api/cloud/session", {"access_token": token})
        service.ok("POST", "/api/jobs/add", {"url": APPLY})
        cloud.close()
        boot = service.ok("GET", "/api/bootstrap")
        self.assertEqual((boot["profile"]["name"], [job["url"] for job in boot["jobs"]]), ("Applicant", [APPLY]))
        # A session whose account the cloud never named has no queue to show: the load is refused.
        service.ok("POST", "/api/cloud/session", {"access_token": "at_never_named"})
        status, refusal = service.call("GET", "/api/bootstrap")
        self.assertEqual(status, 502)
        self.assertTrue(refusal["error"].startswith("Tavix Cloud did not answer"), refusal)
        service.ok("POST", "/api/cloud/session", {"access_token": token})
        for path, body in (("/api/assist/plan", {"url": APPLY, "fields": FORM, "context_only": True}),
                           ("/api/documents", {"url": APPLY})):
            status, refusal = service.call("POST", path, body)
            self.assertEqual(status, 502, path)
            self.assertTrue(refusal["error"].startswith("Tavix Cloud did not answer"), refusal)


class TransferredResumeTest(unittest.TestCase):
    def test_only_a_whole_pdf_or_docx_under_a_bare_name_is_accepted(self):
        pdf = b"%PDF-1.4 whole"
        docx = b"PK\x03\x04 word"

        def sent(data=pdf, **changes):
            record = {"filename": "cv.pdf", "content_type": "application/pdf", "size": len(data),
                      "sha256": hashlib.sha256(data).hexdigest(), "content_base64": base64.b64encode(data).decode()}
            record.update(changes)
            return record

        self.assertEqual(applicant.checked_document(sent()), ("cv.pdf", pdf))
        self.assertEqual(applicant.checked_document(sent(docx, filename="CV.DOCX", content_type=(
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document"))), ("CV.DOCX", docx))
        cases = [
            ("no digest", sent(sha256=None), "incomplete"),
            ("size as text", sent(size="14"), "incomplete"),
            ("a text file", sent(filename="cv.txt"), "neither a PDF nor a DOCX"),
            ("a PDF named .docx", sent(filename="cv.docx"), "neither a PDF nor a DOCX"),
            ("a folder in the name", sent(filename="../cv.pdf"), "unusable name or size"),
            ("empty", sent(b"", content_base64=""), "unusable name or size"),
            ("line breaks in Base64", sent(content_base64="JVBE\nRi0x"), "not valid Base64"),
            ("short", sent(size=len(pdf) + 1), "arrived damaged"),
            ("another digest", sent(sha256=hashlib.sha256(b"other").hexdigest()), "arrived damaged"),
            ("not a PDF inside", sent(b"<html>", filename="cv.pdf"), "arrived damaged"),
        ]
        for name, record, message in cases:
            with self.subTest(name):
                with self.assertRaises(applicant.CloudFailure) as refused:
                    applicant.checked_document(record)
                self.assertIn(message, str(refused.exception))


class StandaloneTest(unittest.TestCase):
    def test_a_service_without_a_cloud_serves_the_demo_applicant_and_says_so(self):
        routes, store, folder = support.in_process(clock=lambda: 0)
        self.addCleanup(folder.cleanup)
        store.cloud_address = None
        self.assertEqual(routes.bootstrap({})["profile"]["name"], "Avery Quinn (demo applicant)")
        planned = routes.plan({"url": APPLY, "fields": FORM[:1], "context_only": True})["plan"]["planned"]
        self.assertEqual([(p["value"], p["source"], p["reason"]) for p in planned],
                         [("Avery", "demo applicant", "Matched the question to the demo applicant's details.")])

    def test_the_standalone_accounts_saved_answers_are_read_for_every_plan_and_a_damaged_file_counts_as_none(self):
        routes, store, folder = support.in_process(clock=lambda: 0)
        self.addCleanup(folder.cleanup)
        store.cloud_address = None
        colour = {"url": APPLY, "fields": [FORM[-1]], "context_only": True}
        self.assertEqual([p["id"] for p in routes.plan(colour)["plan"]["manual"]], ["fc"], "nothing saved yet")

        store.saved_answers_path.parent.mkdir(parents=True, exist_ok=True)
        store.saved_answers_path.write_text(json.dumps({"answers": [{"question": "favourite  COLOUR", "answer": "Teal"}]}))
        planned = routes.plan(colour)["plan"]["planned"]
        self.assertEqual([(p["id"], p["value"], p["source"]) for p in planned], [("fc", "Teal", "context answer")])

        for damaged in ("{\"answers\": [", "[]", "{\"answers\": {}}"):
            with self.subTest(damaged=damaged):
                store.saved_answers_path.write_text(damaged)
                stderr = io.StringIO()
                with contextlib.redirect_stderr(stderr):
                    reply = routes.plan(colour)["plan"]
                self.assertEqual([p["reason"] for p in reply["manual"]], ["No approved answer is stored."])
                self.assertIn("saved answers", stderr.getvalue())
                self.assertEqual(store.saved_answers_path.read_text(), damaged, "the file is left as it was")

    def test_the_standalone_account_saves_answers_that_the_next_plan_uses(self):
        routes, store, folder = support.in_process(clock=lambda: 0)
        self.addCleanup(folder.cleanup)
        store.cloud_address = None
        colour = {"url": APPLY, "fields": [FORM[-1]], "context_only": True}
        save = {"url": APPLY, "answers": [{"id": "fc", "label": "Favourite colour *", "type": "text", "value": "Teal"},
                                          {"id": "blank", "label": "  ", "type": "text", "value": "x"},
                                          {"id": "none", "label": "Pet", "type": "text"}]}
        self.assertEqual(routes.save_answers(save), {"saved": 1, "skipped": 2})
        # A later answer to the same question, written otherwise, replaces it.
        self.assertEqual(routes.save_answers({"url": APPLY, "answers": [
            {"id": "fc", "label": "FAVOURITE   colour", "type": "text", "value": "Amber"}]}), {"saved": 1, "skipped": 0})
        self.assertEqual(json.loads(store.saved_answers_path.read_text()),
                         {"answers": [{"question": "Favourite colour *", "answer": "Amber"}]})
        planned = routes.plan(colour)["plan"]["planned"]
        self.assertEqual([(p["id"], p["value"], p["source"]) for p in planned], [("fc", "Amber", "context answer")])

        for damaged in ("{\"answers\": [", "[]"):
            with self.subTest(damaged=damaged):
                store.saved_answers_path.write_text(damaged)
                with self.assertRaises(BadRequest) as refused:
                    routes.save_answers(save)
                self.assertEqual(refused.exception.status, 409)
                self.assertEqual(store.saved_answers_path.read_text(), damaged, "the file is left as it was")
        for body in ({"url": APPLY}, {"url": APPLY, "answers": {}}, {"answers": []}):
            with self.subTest(body=body):
                with self.assertRaises(BadRequest):
                    routes.save_answers(body)


if __name__ == "__main__":
    unittest.main()
