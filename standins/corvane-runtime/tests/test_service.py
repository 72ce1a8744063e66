"""Tests that the service answers the application's requests over HTTP, as launched by the app."""

import calendar
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import support
from corvane import demo

# What the application's strict decoders require of a reply: a key ending in "?" may be absent or
# null, every other key must be there; [kind] is a list, {"*": kind} a map of texts to kind.
POLICY = {"mode": str, "host?": str, "reason": str}
OPTION = {"label": str, "value": str}
PLANNED_FIELD = {"id": str, "label": str, "type": str, "value?": str, "source?": str, "reason?": str,
                 "required?": bool, "options?": [OPTION], "historySection?": str, "historyIndex?": int,
                 "historyKey?": str, "referralSources?": [str], "questionGroup?": str}
HISTORY_ENTRY = {"title?": str, "company?": str, "school?": str, "degree?": str, "dates?": str,
                 "description?": str}
PLAN_RESPONSE = {"policy": POLICY, "plan": {
    "planned": [PLANNED_FIELD], "manual": [PLANNED_FIELD], "ignored": [PLANNED_FIELD],
    "summary": {"safe": int, "manual": int, "ignored": int, "work_history_count?": int,
                "education_history_count?": int, "resume_history?": {"*": [HISTORY_ENTRY]}}}}
JOB_RESPONSE = {"job": {"id": str, "url": str, "company": str, "target_url": str, "policy": POLICY,
                        "has_resume": bool, "has_cover_letter": bool, "title?": str, "state?": str,
                        "site?": str, "strategy?": str, "fit_score?": int, "applied_at?": str,
                        "discovered_at?": str, "posted_at?": str}}


def assert_decodes(test, value, kind, where="reply"):
    if isinstance(kind, list):
        test.assertIsInstance(value, list, where)
        for index, item in enumerate(value):
            assert_decodes(test, item, kind[0], "%s[%d]" % (where, index))
    elif isinstance(kind, dict):
        test.assertIsInstance(value, dict, where)
        entries = [(k, k + "?", value[k]) for k in value] if "*" in kind else \
            [(key.rstrip("?"), key, value.get(key.rstrip("?"))) for key in kind]
        for name, key, item in entries:
            if item is None:
                test.assertTrue(key.endswith("?"), "%s.%s is missing" % (where, name))
            else:
                assert_decodes(test, item, kind.get(key, kind.get("*")), "%s.%s" % (where, name))
    else:
        test.assertTrue(isinstance(value, kind) and not (kind is int and isinstance(value, bool)),
                        "%s is not %s: %r" % (where, kind.__name__, value))


JOB = {"id": "j1", "url": "http://jobs.example/1", "target_url": "http://jobs.example/1/apply",
       "company": "Example", "has_resume": False, "has_cover_letter": False,
       "policy": {"mode": "guided", "reason": "ok"}}


class ServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = support.Service()

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    def test_refuses_requests_without_the_launch_token(self):
        cases = [("no header", ""), ("other token", "X" * 72), ("token prefix", self.service.token[:-1])]
        for name, token in cases:
            with self.subTest(name):
                status, reply = self.service.call("GET", "/api/health", token=token)
                self.assertEqual(status, 401)
                self.assertIsInstance(reply["error"], str)

    def test_listens_on_127_0_0_1_only(self):
        with self.assertRaises(OSError):
            self.service.call("GET", "/api/health", host="127.0.0.2")

    def test_refusals_carry_their_message_under_error(self):
        cases = [
            ("POST", "/api/cloud/session", {}, 400, '"access_token" is required.'),
            ("POST", "/api/cloud/session", {"access_token": 5}, 400, '"access_token" must be a string.'),
            ("POST", "/api/automation/embedded/resume", {"id": "nope", "revalidate": False}, 404,
             "Preparation run not found."),
            ("POST", "/api/automation/embedded/resume", {"id": "../../x", "revalidate": False}, 404,
             "Preparation run not found."),
            ("GET", "/api/unknown", None, 404, "Unknown endpoint: GET /api/unknown"),
            ("POST", "/api/job", {"url": "http://nowhere.example/"}, 404, "Job not found."),
        ]
        for method, path, body, status, message in cases:
            with self.subTest(path=path, body=body):
                self.assertEqual(self.service.call(method, path, body), (status, {"error": message}))

    def test_a_body_that_is_not_a_json_object_is_refused(self):
        for raw in (b"", b"[1]", b"{not json"):
            with self.subTest(raw=raw):
                status, reply = self.service.call("POST", "/api/jobs/geography", raw=raw)
                self.assertEqual(status, 400)
                self.assertIn("error", reply)

    def test_health_reports_the_release_it_was_launched_with(self):
        self.assertEqual(self.service.ok("GET", "/api/health")["release"], "test-release")

    def test_cloud_session_is_acknowledged(self):
        self.assertEqual(self.service.ok("POST", "/api/cloud/session", {"access_token": ""}), {"ok": True})

    def test_bootstrap_holds_the_demo_queue_and_the_source_check_drops_archived_jobs(self):
        self.assertEqual(self.service.ok("POST", "/api/jobs/geography", {"us_only": True}),
                         {"us_only": True})
        boot = self.service.ok("GET", "/api/bootstrap?compact=1")
        # Launched without a cloud, the service has no account to ask: it serves the demo applicant, named so.
        self.assertEqual(boot["profile"]["name"], "Avery Quinn (demo applicant)")
        self.assertEqual(boot["stats"]["total"], len(boot["jobs"]))
        # The demo has one job ready to apply, in the state the application's Ready filter reads.
        self.assertEqual([j["id"] for j in boot["jobs"] if j["state"] == "ready_to_apply"], ["demo-greenhouse-1"])
        self.assertEqual(boot["stats"]["ready_to_apply"], 1)
        for job in boot["jobs"]:
            for key in ("id", "url", "target_url", "company", "has_resume", "has_cover_letter", "policy"):
                self.assertIn(key, job)
        body = {"urls": [j["target_url"] for j in boot["jobs"]],
                "jobs": [{"url": j["target_url"], "location": j.get("location", ""),
                          "state": j.get("state", "")} for j in boot["jobs"]]}
        allowed = self.service.ok("POST", "/api/jobs/allowed-sources", body)["urls"]
        archived = [j["target_url"] for j in boot["jobs"] if j.get("state") == "archived"]
        self.assertTrue(archived)
        self.assertEqual(allowed, [u for u in body["urls"] if u not in archived])

    def test_added_jobs_keep_distinct_ids_after_a_deletion(self):
        urls = ["http://ids.example/%d" % i for i in range(3)]
        first, second = (self.service.ok("POST", "/api/jobs/add", {"url": u})["job"] for u in urls[:2])
        self.assertEqual(self.service.ok("POST", "/api/jobs/delete", {"url": urls[0]}), {"deleted": True})
        third = self.service.ok("POST", "/api/jobs/add", {"url": urls[2]})["job"]
        self.assertNotEqual(third["id"], second["id"])
        kept = [j["id"] for j in self.service.ok("GET", "/api/bootstrap")["jobs"]]
        self.assertEqual(len(kept), len(set(kept)))

    def test_an_added_job_is_dated_the_moment_it_was_added(self):
        before = time.time()
        added = self.service.ok("POST", "/api/jobs/add", {"url": "https://dated.example/jobs/1"})["job"]
        after = time.time()
        for key in ("posted_at", "discovered_at"):
            # A date and time in UTC: a bare day would read as its midnight, hours before the add.
            moment = calendar.timegm(time.strptime(added[key], "%Y-%m-%dT%H:%M:%SZ"))
            self.assertLessEqual(int(before) - 1, moment, key)
            self.assertLessEqual(moment, after + 1, key)
        listed = [j for j in self.service.ok("GET", "/api/bootstrap")["jobs"] if j["url"] == added["url"]]
        self.assertEqual([j["posted_at"] for j in listed], [added["posted_at"]])

    def test_mark_applied_moves_the_job_to_applied_once(self):
        url = "http://applied.example/1"
        added = self.service.ok("POST", "/api/jobs/add", {"url": url})["job"]
        self.assertNotEqual(added["state"], "applied")
        first = self.service.ok("POST", "/api/jobs/mark-applied", {"url": url})
        assert_decodes(self, first, JOB_RESPONSE)
        self.assertEqual((first["job"]["id"], first["job"]["state"]), (added["id"], "applied"))
        with open(os.path.join(self.service.data, "standin", "jobs.json")) as saved:
            self.assertEqual([j["state"] for j in json.load(saved) if j["url"] == url], ["applied"])
        boot = self.service.ok("GET", "/api/bootstrap")
        self.assertEqual([j["state"] for j in boot["jobs"] if j["url"] == url], ["applied"])
        self.assertEqual(boot["stats"]["applied"], sum(j.get("state") == "applied" for j in boot["jobs"]))
        self.assertEqual(self.service.call("POST", "/api/jobs/mark-applied", {"url": url + "/other"}),
                         (404, {"error": "Job not found."}))

    def test_a_finished_or_parked_run_sets_its_jobs_state(self):
        # Each case: how the run ends, and the job's state and reason in the queue afterwards.
        finish = "/api/automation/embedded/finish"
        cases = [
            ("finished ready", finish, True, "Ready for your review.", False, ("ready_to_apply", None)),
            ("finished needing the user", finish, False, "Answer the salary.", False,
             ("needs_human", "Answer the salary.")),
            ("parked", "/api/automation/park-review", None, "The page did not load. Saved in Review.", False,
             ("needs_human", "The page did not load. Saved in Review.")),
            ("finished after the user applied", finish, True, "Ready for your review.", True, ("applied", None)),
        ]
        for index, (name, path, ready, message, applied_first, expected) in enumerate(cases):
            with self.subTest(name):
                url = "http://settled.example/%d" % index
                added = self.service.ok("POST", "/api/jobs/add", {"url": url})["job"]
                if applied_first:
                    self.service.ok("POST", "/api/jobs/mark-applied", {"url": url})
                if ready is None:
                    self.service.ok("POST", path, {"job": added, "message": message, "engine": "embedded"})
                else:
                    run = self.service.ok("POST", "/api/automation/embedded/start", {"job": added, "tab_id": "T"})
                    self.service.ok("POST", path, {"id": run["id"], "tab_id": "T", "url": url, "ready": ready,
                                                   "message": message, "missing": []})
                listed = [j for j in self.service.ok("GET", "/api/bootstrap")["jobs"] if j["url"] == url]
                # The queue is the other tests' too: the job leaves it before anything is asserted.
                self.service.ok("POST", "/api/jobs/delete", {"url": url})
                self.assertEqual([(j.get("state"), j.get("needs_human_reason")) for j in listed], [expected])

    def test_availability_check_answers_over_http(self):
        self.assertEqual(self.service.ok("POST", "/api/jobs/validate-availability",
                                         {"urls": ["http://unknown.example/1"]}), {"expired_urls": []})

    def test_detail_of_a_queued_job(self):
        boot = self.service.ok("GET", "/api/bootstrap")
        first = boot["jobs"][0]
        detail = self.service.ok("POST", "/api/job", {"url": first["url"]})["job"]
        self.assertEqual(detail["id"], first["id"])
        self.assertIn("full_description", detail)

    def test_detail_adds_the_demo_full_description(self):
        url = "http://boards.greenhouse.io/fabrikam/jobs/4012345"
        listed = next(job for job in self.service.ok("GET", "/api/bootstrap")["jobs"] if job["url"] == url)
        self.assertNotIn("full_description", listed)
        detail = self.service.ok("POST", "/api/job", {"url": url})["job"]
        self.assertEqual(detail["full_description"], demo.DEMO_FULL_DESCRIPTIONS["demo-greenhouse-1"])

    def test_a_run_is_kept_on_disk_from_start_to_finish(self):
        run = self.service.ok("POST", "/api/automation/embedded/start",
                              {"job": JOB, "tab_id": "TAB-1", "decision_model": "pesk-6"})
        self.assertEqual((run["state"], run["turns"], run["ready"], run["engine"]),
                         ("running", 0, False, "embedded"))
        path = os.path.join(self.service.reviews, run["id"] + ".json")
        self.assertTrue(os.path.exists(path))
        decision = self.service.ok("POST", "/api/automation/embedded/decide", {
            "id": run["id"], "screenshot": "AAAA",
            "snapshot": {"blocked": "", "final": False, "missing": [], "approved": [],
                         "controls": [{"id": "0", "label": "Next", "type": "button", "final": False}]}})
        self.assertEqual(decision["action"], {"kind": "click", "target": "0",
                                              "message": "Continue to the next step."})
        # The rules answer, whichever model the run asked for; a click is a native step.
        self.assertEqual((decision["turns"], decision["model"], decision["model_called"]), (1, "corvane-rules", False))
        self.assertEqual(self.service.ok("POST", "/api/automation/embedded/event",
                                         {"id": run["id"], "event": "clicked", "result": {"ok": True}}),
                         {"ok": True})
        done = self.service.ok("POST", "/api/automation/embedded/finish", {
            "id": run["id"], "tab_id": "TAB-1", "url": "http://jobs.example/1/review",
            "ready": False, "message": "Two questions need you.", "missing": ["Q1", "Q2"]})
        self.assertEqual((done["state"], done["missing"], done["turns"]), ("needs_user", ["Q1", "Q2"], 1))
        with open(path) as saved:
            self.assertEqual(json.load(saved)["message"], "Two questions need you.")
        listed = self.service.ok("GET", "/api/automation/reviews")["reviews"]
        self.assertIn(run["id"], [r["id"] for r in listed])

    def test_decide_refuses_a_screenshot_that_is_not_base64(self):
        run = self.service.ok("POST", "/api/automation/embedded/start", {"job": JOB, "tab_id": "T"})
        status, reply = self.service.call("POST", "/api/automation/embedded/decide",
                                          {"id": run["id"], "snapshot": {}, "screenshot": "***"})
        self.assertEqual((status, reply), (400, {"error": '"screenshot" must be Base64 text.'}))

    def test_start_refuses_an_unknown_decision_model(self):
        status, reply = self.service.call("POST", "/api/automation/embedded/start",
                                          {"job": JOB, "tab_id": "T", "decision_model": "PESK-6"})
        self.assertEqual(status, 400)
        self.assertEqual(reply["error"], "Unknown decision model: PESK-6")

    def test_plan_resume_choice_and_visual_proposal(self):
        def form_field(fid, label, kind="text", options=(), **extra):
            return dict({"id": fid, "label": label, "name": "", "tag": "input", "type": kind,
                         "required": True, "options": list(options)}, **extra)
        yes_no = [{"label": "Yes", "value": "y"}, {"label": "No", "value": "n"}]
        fields = [
            form_field("f1", "First Name"),
            form_field("f2", "Will you require visa sponsorship?", "select-one", yes_no),
            form_field("f3", "Favourite colour"),
            form_field("f4", "Resume", "file"),
            form_field("f5", "Are you authorized to work here?", "select-one", [{"label": "N/A", "value": "x"}]),
            form_field("f6", "Describe a project you are proud of"),
            form_field("f7", "Veteran status", "select-one", yes_no),
            form_field("f8", "Company", historySection="work", historyIndex=0, historyKey="company"),
        ]
        reply = self.service.ok("POST", "/api/assist/plan",
                                {"url": "http://jobs.example/apply", "fields": fields,
                                 "context_only": True, "application_id": "app-1"})
        assert_decodes(self, reply, PLAN_RESPONSE)
        plan = reply["plan"]
        # The history field is answered from the same entry of the demo résumé.
        self.assertEqual([(p["id"], p["value"]) for p in plan["planned"]],
                         [("f1", "Avery"), ("f2", "n"), ("f8", "Adventure Works")])
        self.assertEqual([(p["id"], p["reason"]) for p in plan["manual"]], [
            ("f3", "No approved answer is stored."),
            ("f5", "Stored answer does not exactly match an available option."),
            ("f6", "Review this question and add a matching example from your work history."),
            ("f7", "This question asks for sensitive personal information. Answer it on the site."),
        ])
        self.assertEqual((plan["planned"][-1]["historySection"], plan["planned"][-1]["historyIndex"],
                          plan["planned"][-1]["source"]), ("work", 0, "résumé"))
        self.assertEqual([p["id"] for p in plan["ignored"]], ["f4"])
        self.assertEqual((plan["summary"]["safe"], plan["summary"]["manual"], plan["summary"]["ignored"]),
                         (3, 4, 1))
        self.assertEqual(reply["policy"]["host"], "jobs.example")
        choice = self.service.ok("POST", "/api/assist/resume-upload", {"fields": [
            {"id": "a", "label": "Cover letter"}, {"id": "b", "label": "Upload your résumé"}]})
        self.assertEqual(choice, {"field_id": "b"})
        self.assertEqual(self.service.ok("POST", "/api/assist/resume-upload", {"fields": []}),
                         {"field_id": None})
        proposal = self.service.ok("POST", "/api/assist/visual-proposal",
                                   {"prompt": "Next?", "image_base64": "AAAA"})
        self.assertEqual(sorted(proposal), ["model", "output", "thinking_level"])


class DocumentsTest(unittest.TestCase):
    WORKDAY = "http://northwind.wd5.myworkdayjobs.com/en-US/External/job/Denver-CO/Senior-Software-Engineer_R-10231"
    SMARTRECRUITERS = "http://jobs.smartrecruiters.com/Contoso/744000012345678-data-analyst"

    def test_every_job_gets_the_base_resume_as_a_pdf_file(self):
        service = support.Service()
        self.addCleanup(service.close)
        reply = service.ok("POST", "/api/documents", {"url": self.WORKDAY, "base_resume": False})
        self.assertEqual((reply["resume_name"], reply["resume_is_tailored"]), ("Avery-Quinn-Resume.pdf", False))
        self.assertNotIn("cover_letter", reply)
        path = reply["resume"]
        self.assertEqual(os.path.dirname(os.path.dirname(path)), os.path.join(service.data, "standin"))
        with open(path, "rb") as pdf:
            data = pdf.read()
        self.assertTrue(data.startswith(b"%PDF-1.4\n") and data.endswith(b"%%EOF\n"))
        self.assertIn(b"(Avery Quinn) '", data)
        # The cross-reference table points at each object.
        table = int(data.rsplit(b"startxref\n", 1)[1].split(b"\n")[0])
        entries = data[table:].split(b"\n")[3:8]
        for number, entry in enumerate(entries, start=1):
            offset = int(entry.split()[0])
            self.assertTrue(data[offset:].startswith(b"%d 0 obj" % number), entry)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)

        # Deterministic: a second service writes the same bytes; a damaged file is written again.
        with open(path, "wb") as damaged:
            damaged.write(b"broken")
        again = service.ok("POST", "/api/documents", {"url": self.WORKDAY})
        with open(again["resume"], "rb") as pdf:
            self.assertEqual(pdf.read(), data)
        other = support.Service()
        self.addCleanup(other.close)
        with open(other.ok("POST", "/api/documents", {"url": self.WORKDAY})["resume"], "rb") as pdf:
            self.assertEqual(pdf.read(), data)

        # A job without a tailored résumé gets the base résumé, asked for or not.
        for body in ({"url": self.SMARTRECRUITERS}, {"url": self.SMARTRECRUITERS, "base_resume": True}):
            reply = service.ok("POST", "/api/documents", body)
            self.assertEqual((reply["resume"], reply["resume_is_tailored"]), (path, False))

    def test_refusals(self):
        service = support.Service()
        self.addCleanup(service.close)
        cases = [({}, 400, '"url" is required.'),
                 ({"url": self.WORKDAY, "base_resume": "yes"}, 400, '"base_resume" must be a Boolean.'),
                 ({"url": "http://jobs.example/unknown"}, 404, "Job not found.")]
        for body, status, message in cases:
            with self.subTest(body=body):
                self.assertEqual(service.call("POST", "/api/documents", body), (status, {"error": message}))


class MarkAppliedTest(unittest.TestCase):
    def test_a_second_call_leaves_the_applied_record_as_it_was(self):
        now = [1_800_000_000]
        routes, _, folder = support.in_process(lambda: now[0])
        self.addCleanup(folder.cleanup)
        url = routes.bootstrap({})["jobs"][0]["url"]
        first = routes.mark_applied({"url": url})["job"]
        self.assertEqual((first["state"], first["applied_at"]), ("applied", "2027-01-15T08:00:00Z"))
        # A double press or a retry after a lost reply, a minute later.
        now[0] += 60
        self.assertEqual(routes.mark_applied({"url": url})["job"], first)
        self.assertEqual([j for j in routes.bootstrap({})["jobs"] if j["url"] == url], [first])


class PlanRequestLogTest(unittest.TestCase):
    def test_each_accepted_plan_request_is_logged_as_sent_and_refused_ones_are_not(self):
        routes, store, folder = support.in_process(lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        first = {"url": "http://jobs.example/apply", "context_only": True,
                 "fields": [{"id": "a", "label": "First name", "name": "", "tag": "input", "type": "text",
                             "required": True, "options": []}]}
        second = {"url": "http://jobs.example/apply", "context_only": False, "fields": [],
                  "application_id": "run-1"}
        routes.plan(first)
        with self.assertRaises(Exception):
            routes.plan({"url": "http://jobs.example/apply", "fields": "none", "context_only": False})
        routes.plan(second)
        self.assertEqual(store.plan_requests(), [first, second])
        self.assertEqual(os.stat(store.plan_requests_path).st_mode & 0o777, 0o600)


class AvailabilityTest(unittest.TestCase):
    def setUp(self):
        self.routes, self.store, folder = support.in_process(lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)

    def mark_expired(self, *ids, applied=()):
        with self.store.editing_jobs() as stored:
            for job in stored:
                if job["id"] in ids:
                    job["posting_expired"] = True
                if job["id"] in applied:
                    job["state"] = "applied"

    def test_marked_postings_are_reported_once_in_the_order_asked_and_archived(self):
        expired, applied, open_job = self.routes.bootstrap({})["jobs"][:3]
        self.mark_expired(expired["id"], applied["id"], applied=(applied["id"],))
        asked = [open_job["target_url"], expired["target_url"], applied["url"], expired["url"],
                 expired["target_url"], "http://unknown.example/1"]
        self.assertEqual(self.routes.validate_availability({"urls": asked}),
                         {"expired_urls": [expired["target_url"], applied["url"], expired["url"]]})
        states = {j["id"]: j["state"] for j in self.routes.bootstrap({})["jobs"]}
        self.assertEqual(states[expired["id"]], "archived")  # the next source check drops it
        self.assertEqual(states[applied["id"]], "applied")
        self.assertEqual(states[open_job["id"]], open_job["state"])
        # Nothing marked among the addresses asked: nothing expired, nothing changed.
        self.assertEqual(self.routes.validate_availability({"urls": [open_job["url"]]}), {"expired_urls": []})

    def test_refuses_more_than_ten_addresses_and_anything_but_a_list_of_texts(self):
        from corvane.routes import BadRequest
        for body in ({"urls": ["http://a.example/%d" % i for i in range(11)]}, {"urls": [1]},
                     {"urls": "http://a.example/1"}, {}):
            with self.subTest(body=body), self.assertRaises(BadRequest):
                self.routes.validate_availability(body)
        self.assertEqual(self.routes.validate_availability({"urls": []}), {"expired_urls": []})


class CloudQueueDeletionTest(unittest.TestCase):
    """Jobs the application lists from the cloud's queue (its catalog searches) pass the source
    check; deleting one keeps it out of every later check, and adding it again lets it back."""

    def setUp(self):
        self.routes, self.store, folder = support.in_process(lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        self.local = [j["target_url"] for j in self.routes.bootstrap({})["jobs"] if j.get("state") != "archived"]
        self.cloud = ["https://jobs.example/catalog/%d" % i for i in range(3)]

    def allowed(self, urls):
        return self.routes.allowed_sources({"urls": urls})["urls"]

    def test_a_deleted_cloud_job_stays_out_until_it_is_added(self):
        self.assertEqual(self.allowed(self.local + self.cloud), self.local + self.cloud)
        self.assertEqual(self.routes.delete_job({"url": self.cloud[1]}), {"deleted": True})
        self.assertEqual(self.allowed(self.local + self.cloud), self.local + [self.cloud[0], self.cloud[2]])
        # An address no check let through is not a job here.
        self.assertEqual(self.routes.delete_job({"url": "https://jobs.example/never-shown"}), {"deleted": False})
        # Kept out across a restart of the service.
        from corvane.routes import Routes
        from corvane.store import Store
        restarted = Routes(Store(self.store.folders, clock=lambda: 1_800_000_000), "test")
        self.assertEqual(restarted.allowed_sources({"urls": [self.cloud[1]]})["urls"], [])
        self.routes.add_job({"url": self.cloud[1]})
        self.assertEqual(self.allowed([self.cloud[1]]), [self.cloud[1]])

    def test_deleting_all_counts_and_keeps_out_the_cloud_jobs_too(self):
        self.allowed(self.local + self.cloud)
        local_count = len(self.routes.bootstrap({})["jobs"])
        self.assertEqual(self.routes.delete_all({}), {"deleted": local_count + len(self.cloud)})
        self.assertEqual(self.allowed(self.cloud + ["https://jobs.example/catalog/new"]),
                         ["https://jobs.example/catalog/new"])


class ReviewDeletionTest(unittest.TestCase):
    """A job's saved reviews go with it, so the Review list never keeps a card whose job the
    service no longer has; reviews of other jobs and of other copies stay."""

    def setUp(self):
        self.routes, self.store, folder = support.in_process(lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        self.jobs = [j for j in self.routes.bootstrap({})["jobs"] if j.get("state") != "archived"][:2]
        self.assertEqual(len(self.jobs), 2)

    def park(self, job):
        return self.routes.park_review({"job": job, "message": "Parked.", "engine": "embedded"})["id"]

    def reviewed_urls(self):
        return sorted(r["job"]["url"] for r in self.routes.reviews({})["reviews"])

    def test_deleting_a_job_deletes_its_reviews_and_their_logs(self):
        doomed, kept = self.jobs
        first = self.park(doomed)
        self.routes.event({"id": first, "event": "turn", "result": {}})
        self.park(doomed)
        self.park(kept)
        self.assertEqual(self.routes.delete_job({"url": doomed["url"]}), {"deleted": True})
        self.assertEqual(self.reviewed_urls(), [kept["url"]])
        self.assertNotIn(doomed["url"], [j["url"] for j in self.routes.bootstrap({})["jobs"]])
        self.assertEqual(list(self.store.folders.reviews.glob(first + ".*")), [])

    def test_a_review_left_by_a_job_deleted_before_is_deleted_with_it(self):
        job = self.jobs[0]
        with self.store.editing_jobs() as jobs:
            jobs[:] = [j for j in jobs if j["url"] != job["url"]]
        self.park(job)
        cases = [({"deleted": True}, []),  # the leftover review goes
                 ({"deleted": False}, [])]  # then nothing is left to delete
        for reply, urls in cases:
            self.assertEqual(self.routes.delete_job({"url": job["url"]}), reply)
            self.assertEqual(self.reviewed_urls(), urls)

    def test_deleting_all_jobs_deletes_this_copys_reviews_only(self):
        for job in self.jobs:
            self.park(job)
        other = dict(self.routes.reviews({})["reviews"][0], id="other", created_at=0)
        folder = self.store.folders.data / "other-copy"
        folder.mkdir()
        (folder / "other.json").write_text(json.dumps(other))
        self.store.folders = self.store.folders._replace(readonly_reviews=folder)
        self.routes.delete_all({})
        self.assertEqual([(r["id"], r.get("read_only")) for r in self.routes.reviews({})["reviews"]],
                         [("other", True)])


class OneReviewPerJobTest(unittest.TestCase):
    """A job has one review however its runs follow each other, and also when the service ends
    (its application killed) while a new run of the job is being written."""

    def setUp(self):
        self.routes, self.store, folder = support.in_process(lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        self.job = next(j for j in self.routes.bootstrap({})["jobs"] if j.get("state") != "archived")

    def park(self):
        return self.routes.park_review({"job": self.job, "message": "Parked.", "engine": "embedded"})["id"]

    def start(self):
        return self.routes.start_run({"job": self.job, "tab_id": "tab-1"})["id"]

    def listed(self):
        return [r["id"] for r in self.routes.reviews({})["reviews"]]

    def test_each_new_run_of_a_job_replaces_its_review(self):
        for make in (self.park, self.start, self.park, self.start):
            latest = make()
            self.assertEqual(self.listed(), [latest])
        stopped = [r for r in self.store.reviews() if r.get("state") == "stopped"]
        self.assertEqual(len(stopped), 1, "the earlier running run is stopped when replaced")

    def test_a_service_ended_at_any_write_of_a_new_run_leaves_one_review(self):
        class Ended(BaseException):
            pass

        save = self.store.save_run
        for make in (self.park, self.start):
            # A new run writes the earlier review and itself; the service may end before each write.
            for ending_at in range(2):
                with self.subTest(make.__name__, ending_at=ending_at):
                    earlier = self.park()
                    writes = []

                    def ending(run):
                        if len(writes) == ending_at:
                            raise Ended()
                        writes.append(run["id"])
                        save(run)

                    self.store.save_run = ending
                    try:
                        with self.assertRaises(Ended):
                            make()
                    finally:
                        self.store.save_run = save
                    self.assertEqual(self.listed(), [earlier])
                    # The next run of the job replaces it as usual.
                    latest = make()
                    self.assertEqual(self.listed(), [latest])


class StorageTest(unittest.TestCase):
    def test_reviews_survive_a_restart_and_other_copies_reviews_are_read_only(self):
        first = support.Service()
        data = first.data
        try:
            parked = first.ok("POST", "/api/automation/park-review",
                              {"job": JOB, "message": "Parked.", "engine": "embedded"})
            first.process.terminate()
            first.process.wait(10)
            other = os.path.join(data, "application-reviews", "other.json")
            with open(other, "w") as out:
                json.dump(dict(parked, id="other", created_at=0), out)
            second = support.Service(data=data)
            try:
                listed = second.ok("GET", "/api/automation/reviews")["reviews"]
                self.assertEqual([(r["id"], r.get("read_only")) for r in listed],
                                 [("other", True), (parked["id"], None)])
            finally:
                second.close()
        finally:
            first.tmp.cleanup()


class PortTakenTest(unittest.TestCase):
    def test_a_port_another_program_listens_on_ends_the_start_with_the_port_taken_status(self):
        from corvane.desktop_service import PORT_TAKEN_EXIT
        with socket.socket() as holder:
            holder.bind(("127.0.0.1", 0))
            holder.listen(1)
            port = holder.getsockname()[1]
            with tempfile.TemporaryDirectory() as data:
                started = subprocess.run(support.command(port, "T" * 72, os.getpid()),
                                         env=dict(os.environ, CORVANE_DIR=data), cwd=support.RUNTIME,
                                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        self.assertEqual(started.returncode, PORT_TAKEN_EXIT, started.stderr)
        self.assertIn("cannot listen on 127.0.0.1:%d" % port, started.stderr)


class ParentWatchTest(unittest.TestCase):
    # An intermediate parent launches the service, waits until it listens and exits, taking the
    # read end of the service's standard error with it. It prints the service's pid, or the status
    # the service exited with before it listened (PORT_TAKEN_EXIT: another program took the port).
    LAUNCHER = """
import json, os, socket, subprocess, sys, time
command = json.loads(sys.argv[1]) + ["--parent-pid", str(os.getpid())]
port = int(command[command.index("--port") + 1])
p = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
deadline = time.monotonic() + 15
while p.poll() is None and time.monotonic() < deadline:
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        break
    except OSError:
        time.sleep(0.05)
print(p.pid if p.poll() is None else "exited %d" % p.returncode, flush=True)
"""

    def test_exits_when_the_parent_process_is_gone(self):
        from corvane.desktop_service import PORT_TAKEN_EXIT
        for _ in range(8):
            base = support.command(support.free_port(), "T" * 72, 0)[:-2]
            out = subprocess.run([sys.executable, "-c", self.LAUNCHER, json.dumps(base)],
                                 stdout=subprocess.PIPE, text=True, timeout=30, check=True)
            if out.stdout.strip() != "exited %d" % PORT_TAKEN_EXIT:
                break
        else:
            self.fail("every drawn port was taken")
        self.assertNotIn("exited", out.stdout, "the service ended before it listened")
        pid = int(out.stdout.strip())
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.1)
        os.kill(pid, 9)
        self.fail("the service kept running after its parent exited")


if __name__ == "__main__":
    unittest.main()
