"""Tests that the service answers the application's requests over HTTP, as launched by the app."""

import json
import os
import subprocess
import sys
import time
import unittest

import support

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
        self.assertEqual(boot["profile"]["name"], "Avery Quinn")
        self.assertEqual(boot["stats"]["total"], len(boot["jobs"]))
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

    def test_detail_of_a_queued_job(self):
        boot = self.service.ok("GET", "/api/bootstrap")
        first = boot["jobs"][0]
        detail = self.service.ok("POST", "/api/job", {"url": first["url"]})["job"]
        self.assertEqual(detail["id"], first["id"])
        self.assertIn("full_description", detail)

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
        self.assertEqual((decision["turns"], decision["model"]), (1, "pesk-6"))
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
        fields = [
            {"id": "f1", "label": "First Name", "name": "fname", "tag": "input", "type": "text",
             "required": True, "options": []},
            {"id": "f2", "label": "Will you require visa sponsorship?", "name": "s", "tag": "select",
             "type": "select-one", "required": True,
             "options": [{"label": "Yes", "value": "y"}, {"label": "No", "value": "n"}]},
            {"id": "f3", "label": "Favourite colour", "name": "c", "tag": "input", "type": "text",
             "required": False, "options": []},
            {"id": "f4", "label": "Resume", "name": "cv", "tag": "input", "type": "file",
             "required": True, "options": []},
        ]
        reply = self.service.ok("POST", "/api/assist/plan",
                                {"url": "http://jobs.example/apply", "fields": fields,
                                 "context_only": False})
        plan = reply["plan"]
        self.assertEqual([(p["id"], p["value"]) for p in plan["planned"]], [("f1", "Avery"), ("f2", "n")])
        self.assertEqual([p["id"] for p in plan["manual"]], ["f3"])
        self.assertEqual([p["id"] for p in plan["ignored"]], ["f4"])
        self.assertEqual((plan["summary"]["safe"], plan["summary"]["manual"], plan["summary"]["ignored"]),
                         (2, 1, 1))
        self.assertEqual(reply["policy"]["host"], "jobs.example")
        choice = self.service.ok("POST", "/api/assist/resume-upload", {"fields": [
            {"id": "a", "label": "Cover letter"}, {"id": "b", "label": "Upload your résumé"}]})
        self.assertEqual(choice, {"field_id": "b"})
        self.assertEqual(self.service.ok("POST", "/api/assist/resume-upload", {"fields": []}),
                         {"field_id": None})
        proposal = self.service.ok("POST", "/api/assist/visual-proposal",
                                   {"prompt": "Next?", "image_base64": "AAAA"})
        self.assertEqual(sorted(proposal), ["model", "output", "thinking_level"])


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


class ParentWatchTest(unittest.TestCase):
    def test_exits_when_the_parent_process_is_gone(self):
        # An intermediate parent launches the service and exits at once, taking the read end of
        # the service's standard error with it.
        launcher = ("import subprocess,sys,json; "
                    "p=subprocess.Popen(json.loads(sys.argv[1]).__add__(['--parent-pid', str(__import__('os').getpid())]), "
                    "stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE); "
                    "print(p.pid, flush=True)")
        port = support.free_port()
        base = support.command(port, "T" * 72, 0)[:-2]
        out = subprocess.run([sys.executable, "-c", launcher, json.dumps(base)],
                             stdout=subprocess.PIPE, text=True, timeout=30, check=True)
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
