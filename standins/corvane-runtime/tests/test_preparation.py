"""Preparation runs of the signed-in account: the decider walks the recorded snapshots of every
fixture family to its review page from the account's own plan, parks a question that plan cannot
answer, and another account neither sees nor changes the runs; bad requests change nothing."""

import datetime
import json
import os
import unittest

import support
from recorded_flows import FAMILIES, Page, PageRefused
from recorded_walks import RecordedPage, recorded_families
from test_applicant import Cloud

JO = [("personal.full_name", "Jo Seeker"), ("personal.email", "jo.seeker@example.org"),
      ("personal.phone", "+44 20 7946 0018"), ("personal.city", "Leeds"), ("personal.country", "United Kingdom"),
      ("work_authorization.legally_authorized_to_work", "Yes"), ("work_authorization.require_sponsorship", "No"),
      ("experience.current_company", "Harbour Lab")]
# Questions Jo saved answers for in Context, and what Jo answers on the page when a run parks.
JO_SAVED = {"How Did You Hear About Us?": "LinkedIn", "Are you willing to relocate?": "No"}
JO_ON_THE_PAGE = {"Gender": "I do not wish to answer", "Ethnicity": "I do not wish to answer",
                  "Veteran Status": "I am not a protected veteran",
                  "Please check one of the boxes below": "I do not want to answer"}
# What Jo answers on the page when a walk on a recorded fixture parks, and the questions each walk
# parks: those Jo's data does not answer (a sensitive one, a consent, a question Jo saved nothing for).
JO_ON_THE_PAGE_RECORDED = {"Phone country code*": "United Kingdom (+44)", "State*": "West Yorkshire",
                           "Postal Code*": "LS1 4AP", "What are your salary expectations?*": "45000",
                           "What is your notice period?*": "One month or more", "Notice period*": "1 month",
                           "How many years of work experience do you have with Python?*": "5",
                           "Veteran Status*": "I choose not to self-identify",
                           "I have read and consent to the terms and conditions*": "Yes",
                           "Gender": "I do not wish to answer",
                           "Ethnicity": "I do not wish to answer",
                           "Veteran Status": "I am not a protected veteran",
                           "Please check one of the boxes below*": "I do not want to answer"}


def today_parts():
    """Today's month, day and year as the application writes a date's parts."""
    today = datetime.date.today()
    return {"month": "%02d" % today.month, "day": "%02d" % today.day, "year": str(today.year)}


PARKED_ON_RECORDED = {
    "workday": [["I have read and consent to the terms and conditions*", "Gender", "Ethnicity", "Veteran Status"],
                ["Please check one of the boxes below*"]],
    "smartrecruiters": [["What is your notice period?*"]],
    "oracle": [["State*", "Postal Code*"], ["Notice period*"]],
    "phenom": [["What are your salary expectations?*"], ["Veteran Status*"]],
    "linkedin": [["Phone country code*"], ["How many years of work experience do you have with Python?*"]],
}
MAX_TURNS = 80


def job(url):
    return {"id": url, "url": url, "target_url": url, "company": "Fixture", "title": "Data Engineer"}


class PreparationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cloud = Cloud()
        cls.tokens = {"jo": cls.cloud.account("jo.seeker@example.org", JO),
                      "kim": cls.cloud.account("kim@example.org", [("personal.full_name", "Kim Park")])}
        cls.cloud.call("POST", "v1/context/answers/save",
                       {"answers": [{"label": q, "value": a} for q, a in JO_SAVED.items()]}, cls.tokens["jo"])
        cls.service = support.Service(extra_env={"TAVIX_CLOUD_AI_URL": cls.cloud.api})

    @classmethod
    def tearDownClass(cls):
        cls.service.close()
        cls.cloud.close()

    def as_account(self, name):
        self.service.ok("POST", "/api/cloud/session", {"access_token": self.tokens[name]})

    def approve(self, fields):
        """The approved answers of the signed-in account's plan for a step's scanned fields."""
        plan = self.service.ok("POST", "/api/assist/plan", {"url": "https://fixture.example/apply", "fields": fields,
                                                           "context_only": False})["plan"]
        approved = {p["id"]: p["value"] for p in plan["planned"] if p.get("value")}
        # The application itself answers a self-identification's date parts with today's date.
        parts = today_parts()
        for field in fields:
            kind = field.get("type") or ""
            if kind.startswith("workday-current-date-") and kind.rsplit("-", 1)[1] in parts:
                approved[field["id"]] = parts[kind.rsplit("-", 1)[1]]
        return approved

    def walk(self, page, run_id, on_the_page=None):
        """Asks for decisions and carries them out until the decider says done. When it parks
        questions that `on_the_page` answers, the user answers them on the page and the run resumes.
        Answers the last done and the lists of questions parked on the way."""
        parked = []
        for _ in range(MAX_TURNS):
            decision = self.service.ok("POST", "/api/automation/embedded/decide",
                                       {"id": run_id, "snapshot": page.snapshot(), "screenshot": "AAAA"})
            action = decision["action"]
            self.assertEqual(decision["model_called"], action["kind"] in ("input", "select", "query_catalog"))
            if not page.act(action):
                continue
            asked = page.snapshot()["missing"]
            if action.get("review_status") != "needs_user" or not asked or not set(asked) <= set(on_the_page or {}):
                return action, parked
            for label in asked:
                self.assertIn(label, action["message"])
                page.answer(label, on_the_page[label])
            parked.append(asked)
            self.service.ok("POST", "/api/automation/embedded/resume", {"id": run_id, "revalidate": True})
        self.fail("the decider did not finish %s within %d turns" % (page.url, MAX_TURNS))

    def test_the_decider_walks_every_family_to_its_review_page(self):
        self.as_account("jo")
        own_values = {value for _, value in JO} | {"Jo", "Seeker"}
        for family in FAMILIES:
            with self.subTest(family):
                page = Page(family, self.approve)
                run = self.service.ok("POST", "/api/automation/embedded/start", {"job": job(page.url), "tab_id": "T"})
                done, parked = self.walk(page, run["id"], JO_ON_THE_PAGE)
                self.assertEqual(page.step, len(page.steps) - 1, "stopped on %s: %s" % (page.title, done))
                self.assertNotIn("review_status", done, done["message"])
                self.assertEqual(page.snapshot()["missing"], [])
                self.assertTrue(page.entered)
                for label, value in page.entered:
                    self.assertIn(value, own_values, label)
                # Only the questions Jo's data cannot answer went to Jo: on Workday the sensitive ones.
                expected = [["Gender", "Ethnicity", "Veteran Status"], ["Please check one of the boxes below"]]
                self.assertEqual(parked, expected if family == "workday" else [])

    def test_the_decider_walks_each_recorded_fixture_to_its_review_page(self):
        self.as_account("jo")
        # Jo's own values, and today's date, which the application gives a self-identification.
        own_values = {value for _, value in JO} | {"Jo", "Seeker"} | set(today_parts().values())
        families = recorded_families()
        self.assertLessEqual({"workday", "smartrecruiters", "oracle", "phenom", "greenhouse", "lever"}, set(families))
        for family in families:
            with self.subTest(family):
                page = RecordedPage(family, self.approve)
                run = self.service.ok("POST", "/api/automation/embedded/start", {"job": job(page.url), "tab_id": "T"})
                done, parked = self.walk(page, run["id"], JO_ON_THE_PAGE_RECORDED)
                self.assertTrue(page.at_review, "stopped on %s: %s" % (page.title, done))
                self.assertNotIn("review_status", done, done["message"])
                for label, value in page.entered:
                    self.assertIn(value, own_values, label)
                self.assertEqual([list(dict.fromkeys(asked)) for asked in parked], PARKED_ON_RECORDED.get(family, []))

    def test_a_question_the_account_cannot_answer_is_parked(self):
        self.as_account("kim")  # Kim saved a name and nothing else
        page = Page("workday", self.approve)
        run = self.service.ok("POST", "/api/automation/embedded/start", {"job": job(page.url), "tab_id": "T"})
        done, _ = self.walk(page, run["id"])
        self.assertEqual((page.title, done.get("review_status")), ("My Information", "needs_user"))
        for label in ("How Did You Hear About Us?", "Country", "Email Address", "Phone Number", "City"):
            self.assertIn(label, done["message"])
        # Only Kim's own name went in; nothing of Jo's, nothing made up.
        self.assertEqual(sorted(page.entered), [("Family Name", "Park"), ("Given Name(s)", "Kim")])

    def test_another_account_neither_sees_nor_changes_a_run(self):
        self.as_account("jo")
        run = self.service.ok("POST", "/api/automation/embedded/start", {"job": job("https://a.example/1"), "tab_id": "T"})
        parked = self.service.ok("POST", "/api/automation/park-review",
                                 {"job": job("https://a.example/2"), "message": "Saved in Review.", "engine": "embedded"})
        mine = {r["id"] for r in self.service.ok("GET", "/api/automation/reviews")["reviews"]}
        self.assertLessEqual({run["id"], parked["id"]}, mine)
        path = os.path.join(self.service.reviews, run["id"] + ".json")
        with open(path, "rb") as saved:
            before = saved.read()
        self.as_account("kim")
        self.assertFalse(mine & {r["id"] for r in self.service.ok("GET", "/api/automation/reviews")["reviews"]})
        snapshot = Page("greenhouse", lambda fields: {}).snapshot()
        cases = [("/api/automation/embedded/resume", {"id": run["id"], "revalidate": False}),
                 ("/api/automation/embedded/decide", {"id": run["id"], "snapshot": snapshot, "screenshot": "AAAA"}),
                 ("/api/automation/embedded/event", {"id": run["id"], "event": "x", "result": {}}),
                 ("/api/automation/stop", {"id": run["id"]}),
                 ("/api/automation/embedded/finish", {"id": run["id"], "tab_id": "T", "url": "u", "ready": True,
                                                      "message": "m", "missing": []})]
        for path_asked, body in cases:
            with self.subTest(path_asked):
                self.assertEqual(self.service.call("POST", path_asked, body)[0], 404)
        with open(path, "rb") as saved:
            self.assertEqual(saved.read(), before)
        self.assertFalse(os.path.exists(os.path.join(self.service.reviews, run["id"] + ".events.jsonl")))

    def test_a_new_run_of_a_job_supersedes_the_accounts_earlier_run_of_it(self):
        # The earlier run may be one that a killed copy of the application left "running".
        self.as_account("kim")
        kims = self.service.ok("POST", "/api/automation/embedded/start", {"job": job("https://a.example/5"), "tab_id": "K"})
        self.as_account("jo")
        first = self.service.ok("POST", "/api/automation/embedded/start", {"job": job("https://a.example/5"), "tab_id": "T"})
        other = self.service.ok("POST", "/api/automation/embedded/start", {"job": job("https://a.example/6"), "tab_id": "U"})
        self.service.ok("POST", "/api/automation/embedded/event", {"id": first["id"], "event": "x", "result": {}})
        second = self.service.ok("POST", "/api/automation/embedded/start", {"job": job("https://a.example/5"), "tab_id": "V"})
        listed = [r for r in self.service.ok("GET", "/api/automation/reviews")["reviews"]
                  if r["job"]["url"] in ("https://a.example/5", "https://a.example/6")]
        self.assertEqual(sorted(r["id"] for r in listed), sorted([second["id"], other["id"]]))
        # The earlier run keeps its own record, stopped, out of the reviews.
        with open(os.path.join(self.service.reviews, first["id"] + ".json")) as saved:
            self.assertEqual(json.load(saved)["state"], "stopped")
        # A review parked for the job later replaces that run too.
        parked = self.service.ok("POST", "/api/automation/park-review",
                                 {"job": job("https://a.example/5"), "message": "Saved in Review.", "engine": "embedded"})
        listed = [r["id"] for r in self.service.ok("GET", "/api/automation/reviews")["reviews"]
                  if r["job"]["url"] == "https://a.example/5"]
        self.assertEqual(listed, [parked["id"]])
        self.as_account("kim")
        self.assertIn(kims["id"], {r["id"] for r in self.service.ok("GET", "/api/automation/reviews")["reviews"]})

    def test_bad_requests_are_refused_and_change_nothing(self):
        self.as_account("jo")
        run = self.service.ok("POST", "/api/automation/embedded/start", {"job": job("https://a.example/3"), "tab_id": "T"})
        path = os.path.join(self.service.reviews, run["id"] + ".json")
        with open(path, "rb") as saved:
            before = saved.read()
        listed = self.service.ok("GET", "/api/automation/reviews")
        snapshot = Page("lever", lambda fields: {}).snapshot()
        rid = run["id"]
        cases = [
            ("start without a job", "/api/automation/embedded/start", {"tab_id": "T"}, 400),
            ("start with a job without an address", "/api/automation/embedded/start",
             {"job": {"id": "x", "company": "c"}, "tab_id": "T"}, 400),
            ("start without a tab", "/api/automation/embedded/start", {"job": job("https://a.example/4")}, 400),
            ("start with an unknown model", "/api/automation/embedded/start",
             {"job": job("https://a.example/4"), "tab_id": "T", "decision_model": "gpt"}, 400),
            ("resume without revalidate", "/api/automation/embedded/resume", {"id": rid}, 400),
            ("resume of an unknown run", "/api/automation/embedded/resume", {"id": "nope", "revalidate": True}, 404),
            ("resume of a path", "/api/automation/embedded/resume", {"id": "../x", "revalidate": True}, 404),
            ("decide without a snapshot", "/api/automation/embedded/decide", {"id": rid, "screenshot": "AAAA"}, 400),
            ("decide with a snapshot list", "/api/automation/embedded/decide",
             {"id": rid, "snapshot": [snapshot], "screenshot": "AAAA"}, 400),
            ("decide with missing not a list", "/api/automation/embedded/decide",
             {"id": rid, "snapshot": dict(snapshot, missing="Email"), "screenshot": "AAAA"}, 400),
            ("decide with a bad screenshot", "/api/automation/embedded/decide",
             {"id": rid, "snapshot": snapshot, "screenshot": "not base64!"}, 400),
            ("event without a result", "/api/automation/embedded/event", {"id": rid, "event": "x"}, 400),
            ("event with a list result", "/api/automation/embedded/event", {"id": rid, "event": "x", "result": []}, 400),
            ("stop without an id", "/api/automation/stop", {}, 400),
            ("finish without ready", "/api/automation/embedded/finish",
             {"id": rid, "tab_id": "T", "url": "u", "message": "m", "missing": []}, 400),
            ("finish with missing numbers", "/api/automation/embedded/finish",
             {"id": rid, "tab_id": "T", "url": "u", "ready": False, "message": "m", "missing": [1]}, 400),
            ("park without a message", "/api/automation/park-review",
             {"job": job("https://a.example/5"), "engine": "embedded"}, 400),
            ("park without an engine", "/api/automation/park-review",
             {"job": job("https://a.example/5"), "message": "m"}, 400),
        ]
        for name, path_asked, body, status in cases:
            with self.subTest(name):
                code, reply = self.service.call("POST", path_asked, body)
                self.assertEqual(code, status, reply)
                self.assertTrue(reply["error"])
                with open(path, "rb") as saved:
                    self.assertEqual(saved.read(), before)
                self.assertEqual(self.service.ok("GET", "/api/automation/reviews"), listed)
        self.assertFalse(os.path.exists(os.path.join(self.service.reviews, rid + ".events.jsonl")))

    def test_a_stopped_run_gets_no_more_decisions(self):
        self.as_account("jo")
        page = Page("greenhouse", self.approve)
        run = self.service.ok("POST", "/api/automation/embedded/start", {"job": job(page.url), "tab_id": "T"})
        self.service.ok("POST", "/api/automation/stop", {"id": run["id"]})
        status, reply = self.service.call("POST", "/api/automation/embedded/decide",
                                          {"id": run["id"], "snapshot": page.snapshot(), "screenshot": "AAAA"})
        self.assertEqual((status, reply), (409, {"error": "This preparation run is not running."}))


class PageTest(unittest.TestCase):
    """The recorded page refuses what the page action script refuses, so a walk cannot pass by luck."""

    def test_the_page_refuses_final_forbidden_and_unapproved_actions(self):
        page = Page("greenhouse", lambda fields: {fields[0]["id"]: "Jo"})
        controls = {c["label"]: c["id"] for c in page.snapshot()["controls"]}
        for action in ({"kind": "click", "target": controls["Submit Application"]},
                       {"kind": "click", "target": controls["Resume/CV"]},
                       {"kind": "input", "target": controls["Last Name"], "value": "Jo"}):
            with self.subTest(action=action):
                with self.assertRaises(PageRefused):
                    page.act(action)

    def test_a_recorded_page_refuses_what_the_application_page_refuses(self):
        def approve_first_name(fields):
            return {f["id"]: "Jo" for f in fields if f["label"].startswith("First Name")}
        page = RecordedPage("oracle", approve_first_name)
        controls = {c["label"]: c["id"] for c in page.snapshot()["controls"]}
        for action in ({"kind": "input", "target": controls["Country*"], "value": "Jo"},
                       {"kind": "input", "target": controls["Last Name*"], "value": "Jo"},
                       {"kind": "input", "target": controls["First Name*"], "value": "Joe"}):
            with self.subTest(action=action):
                with self.assertRaises(PageRefused):
                    page.act(action)
        # Next with required answers missing stays on the step and shows the error.
        self.assertFalse(page.act({"kind": "click", "target": controls["Next"]}))
        self.assertEqual((page.step, page.snapshot()["validationError"]), (0, True))
        review = RecordedPage("oracle", lambda fields: {})
        review.step = len(review.steps) - 1
        review._open()
        submit = next(c["id"] for c in review.snapshot()["controls"] if c.get("final"))
        with self.assertRaises(PageRefused):
            review.act({"kind": "click", "target": submit})


if __name__ == "__main__":
    unittest.main()
