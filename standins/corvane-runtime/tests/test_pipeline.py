"""Tests of the pipeline runs, the company directory, the daily discovery and the GPT job search:
what each endpoint answers, and what a run changes once its time is up."""

import unittest

import support
from corvane import discovery
from corvane.routes import BadRequest

START = 1_800_000_000


class PipelineTest(unittest.TestCase):
    def setUp(self):
        self.now = [START]
        self.routes, self.store, folder = support.in_process(lambda: self.now[0])
        self.addCleanup(folder.cleanup)

    def finish_run(self):
        self.now[0] += discovery.RUN_SECONDS
        return self.routes.pipeline_run({})

    def test_a_run_is_running_until_its_time_is_up_and_one_runs_at_a_time(self):
        self.assertEqual(self.routes.pipeline_run({}), {"state": "idle"})
        started = self.routes.pipeline_start({"action": "track", "scope_label": "Inbox"})
        self.assertEqual((started["state"], started["action"], started["scope_label"]), ("running", "track", "Inbox"))
        with self.assertRaises(BadRequest) as refused:
            self.routes.pipeline_start({"action": "discover"})
        self.assertEqual(refused.exception.status, 409)
        self.assertEqual(self.routes.pipeline_run({})["state"], "running")
        finished = self.finish_run()
        self.assertEqual((finished["state"], finished["pid"], finished["exit_code"]), ("completed", started["pid"], 0))
        self.assertNotIn("_options", finished)

    def test_a_run_two_requests_settle_at_once_ends_only_itself(self):
        # The service answers each request on a thread of its own: while one request is settling a
        # run whose time is up, another settles it too and starts the next job's run. The first
        # request's settling must not end that next run.
        first, second = [job["url"] for job in self.routes.bootstrap({})["jobs"][:2]]
        self.routes.pipeline_start({"action": "tailor-job", "job_url": first})
        self.now[0] += discovery.RUN_SECONDS
        due = self.routes.pipeline.due
        started = []

        def due_while_another_request_starts_a_run():
            run = due()
            if run is not None and not started:
                started.append(None)
                started[0] = self.routes.pipeline_start({"action": "tailor-job", "job_url": second})
            return run

        self.routes.pipeline.due = due_while_another_request_starts_a_run
        self.routes.pipeline_run({})
        now = self.routes.pipeline_run({})
        self.assertEqual((now["state"], now["pid"], now["job_url"]), ("running", started[0]["pid"], second))
        tailored = {job["url"]: job.get("resume_tailored", False) for job in self.routes.bootstrap({})["jobs"]}
        self.assertEqual((tailored[first], tailored[second]), (True, False))

    def test_refusals(self):
        for body in ({"action": "prepare"}, {"action": "tailor-job"}, {"action": "discover", "company_slugs": "acme"}):
            with self.subTest(body=body), self.assertRaises(BadRequest):
                self.routes.pipeline_start(body)

    def test_discovery_adds_matching_postings_scored_by_the_applicants_skills(self):
        before = {j["url"] for j in self.routes.bootstrap({})["jobs"]}
        self.routes.discovery_roles({"target_roles": ["Software Engineer"]})
        self.routes.pipeline_start({"action": "discover", "company_slugs": ["cobalt-labs", "helix-genomics"]})
        self.assertEqual(self.finish_run()["company_count"], 2)
        added = [j for j in self.routes.bootstrap({})["jobs"] if j["url"] not in before]
        self.assertTrue(added)
        for job in added:
            self.assertIn(job["company"], ("Cobalt Labs", "Helix Genomics"))
            self.assertIn("software engineer", job["title"].lower())
            # The demo applicant writes C++ and Python: both count.
            self.assertEqual(job["matched_skills"], ["C++", "Python"])
            self.assertEqual(job["fit_score"], 9)

    def test_daily_discovery_records_its_completion(self):
        status = self.routes.discovery_daily({})
        self.assertNotIn("last_completed_at", status)
        self.assertTrue(status["scheduler"]["enabled"])
        self.routes.pipeline_start({"action": "daily-discover"})
        self.finish_run()
        status = self.routes.discovery_daily({})
        self.assertEqual(status["last_completed_at"], "2027-01-15T08:00:04Z")
        self.assertEqual(status["last_result"]["completed_at"], status["last_completed_at"])
        self.assertGreater(status["last_result"]["new"], 0)
        # A second run finds what the first one added already queued.
        self.routes.pipeline_start({"action": "daily-discover"})
        self.finish_run()
        self.assertLessEqual(self.routes.discovery_daily({})["last_result"]["new"], 8)

    def test_tailoring_gives_the_job_a_resume_and_fails_for_an_unknown_job(self):
        job = [j for j in self.routes.bootstrap({})["jobs"] if not j["has_resume"]][0]
        self.routes.pipeline_start({"action": "tailor-job", "job_url": job["url"], "scope_label": job["title"]})
        self.assertEqual(self.finish_run()["state"], "completed")
        self.assertTrue(self.routes.job_detail({"url": job["url"]})["job"]["has_resume"])
        tailored = self.routes.documents({"url": job["url"]})
        base = self.routes.documents({"url": job["url"], "base_resume": True})
        self.assertTrue(tailored["resume_is_tailored"])
        self.assertFalse(base["resume_is_tailored"])
        self.assertNotEqual(tailored["resume"], base["resume"])
        with open(tailored["resume"], "rb") as copy, open(base["resume"], "rb") as original:
            self.assertEqual(copy.read(), original.read(), "the account's own résumé, word for word")
        self.routes.pipeline_start({"action": "tailor-job", "job_url": "http://jobs.example/gone"})
        self.assertEqual(self.finish_run()["state"], "failed")

    def test_directory_roles_and_gpt_search(self):
        directory = self.routes.companies({})
        self.assertEqual(directory["summary"]["shown"], len(directory["companies"]))
        self.assertEqual(directory["companies"], discovery.companies())
        self.assertGreaterEqual(len(discovery.postings(START)), 200)
        saved = self.routes.discovery_roles({"target_roles": [" Data Analyst ", ""]})
        self.assertEqual(saved, {"target_roles": ["Data Analyst"], "matching_mode": "title"})
        self.assertEqual(self.routes.discovery_daily({})["target_roles"], ["Data Analyst"])
        found = self.routes.gpt_search({"roles": ["Data Scientist"], "skills": [], "companies": []})
        self.assertEqual(len(found["jobs"]), 10)
        self.assertTrue(all(j["title"] == "Data Scientist" and j["strategy"] == "gpt_search" for j in found["jobs"]))
        self.assertEqual(found["sources"][0]["url"], "http://www.northwind-careers.test/search?q=Data%20Scientist")
        queued = {j["url"] for j in self.routes.bootstrap({})["jobs"]}
        self.assertTrue({j["url"] for j in found["jobs"]} <= queued)


if __name__ == "__main__":
    unittest.main()
