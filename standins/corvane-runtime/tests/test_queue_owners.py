"""Tests that each account's job queue is its own: a new account's queue starts empty, the demo
applicant's accounts (a demo account, and the service run without a cloud) start with the demo
queue, the jobs an account adds or finds are listed and changed for it alone whoever signs in on
the same machine, and a queue file written before the queues had owners still loads."""

import json
import os
import tempfile
import unittest

import support
from corvane import demo, discovery
from test_applicant import Cloud

DEMO_IDS = [job["id"] for job in demo.DEMO_JOBS]
ADDED = "http://careers.harbor.test/jobs/7"
OTHER = "http://careers.harbor.test/jobs/8"


class QueueOwnersTest(unittest.TestCase):
    """The service launched with the cloud's address, as the application launches it, with a data
    folder of its own for each test."""

    @classmethod
    def setUpClass(cls):
        cls.cloud = Cloud()
        cls.accounts = 0

    @classmethod
    def tearDownClass(cls):
        cls.cloud.close()

    def start(self, data=None):
        self.service = support.Service(data=data, extra_env={"TAVIX_CLOUD_AI_URL": self.cloud.api})
        self.addCleanup(self.service.close)

    def data_folder(self, jobs=None):
        """A data folder that outlives a service, holding `jobs` as its queue file when given."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        if jobs is not None:
            os.makedirs(os.path.join(folder.name, "standin"))
            with open(os.path.join(folder.name, "standin", "jobs.json"), "w", encoding="utf-8") as out:
                json.dump(jobs, out)
        return folder.name

    def account(self, demo=False):
        """The access token of a new account (of the demo applicant when `demo`)."""
        type(self).accounts += 1
        return self.cloud.account("owner-%d@example.org" % self.accounts, [("personal.full_name", "Pat Owner")],
                                  demo=demo)

    def sign_in(self, token):
        self.service.ok("POST", "/api/cloud/session", {"access_token": token})

    def queue(self):
        """The signed-in account's queue as the application loads it: {id: state}, and its total."""
        boot = self.service.ok("GET", "/api/bootstrap")
        for job in boot["jobs"]:
            self.assertNotIn("account", job, "the owner's key is the stand-in's own")
        return {job["id"]: job["state"] for job in boot["jobs"]}, boot["stats"]["total"]

    def urls(self):
        return [job["url"] for job in self.service.ok("GET", "/api/bootstrap")["jobs"]]

    def test_a_new_account_starts_empty_and_the_demo_applicants_accounts_with_the_demo_queue(self):
        self.start()
        demo_queue = {job["id"]: job["state"] for job in demo.DEMO_JOBS}
        cases = [("a new account", self.account(), {}),
                 ("a demo account", self.account(demo=True), demo_queue),
                 ("another new account, after the demo account", self.account(), {})]
        for name, token, expected in cases:
            with self.subTest(name):
                self.sign_in(token)
                self.assertEqual(self.queue(), (expected, len(expected)))
        # Without a cloud the service's one account is the demo applicant's.
        standalone = support.Service()
        self.addCleanup(standalone.close)
        self.assertEqual([job["id"] for job in standalone.ok("GET", "/api/bootstrap")["jobs"]], DEMO_IDS)

    def test_an_accounts_jobs_are_listed_and_changed_for_it_alone(self):
        self.start()
        ann, bo, demo_account = self.account(), self.account(), self.account(demo=True)
        self.sign_in(demo_account)
        self.service.ok("GET", "/api/bootstrap")
        self.sign_in(ann)
        self.assertEqual(self.service.ok("POST", "/api/jobs/add", {"url": ADDED})["job"]["url"], ADDED)
        self.assertEqual(self.urls(), [ADDED])

        self.sign_in(bo)
        self.assertEqual(self.urls(), [])
        for path, body, expected in [("/api/job", {"url": ADDED}, (404, {"error": "Job not found."})),
                                     ("/api/jobs/mark-applied", {"url": ADDED}, (404, {"error": "Job not found."})),
                                     ("/api/jobs/delete", {"url": ADDED}, (200, {"deleted": False})),
                                     ("/api/jobs/delete-all", {}, (200, {"deleted": 0}))]:
            with self.subTest(path):
                self.assertEqual(self.service.call("POST", path, body), expected)
        # The same address added by another account is that account's own job.
        self.service.ok("POST", "/api/jobs/add", {"url": ADDED})
        self.service.ok("POST", "/api/jobs/mark-applied", {"url": ADDED})
        self.service.ok("POST", "/api/jobs/add", {"url": OTHER})
        self.assertEqual(self.queue(), ({"added-1": "applied", "added-2": "discovered"}, 2))

        self.sign_in(ann)
        self.assertEqual(self.queue(), ({"added-1": "discovered"}, 1))
        self.sign_in(demo_account)
        self.assertEqual(sorted(self.queue()[0]), sorted(DEMO_IDS))

    def test_the_demo_queue_is_given_once_to_each_demo_account(self):
        data = self.data_folder()
        self.start(data=data)
        first, second = self.account(demo=True), self.account(demo=True)
        self.sign_in(first)
        self.assertEqual(self.service.ok("POST", "/api/jobs/delete-all", {}), {"deleted": len(DEMO_IDS)})
        self.assertEqual(self.queue(), ({}, 0))
        self.sign_in(second)
        self.assertEqual(sorted(self.queue()[0]), sorted(DEMO_IDS))
        # Deleted, it stays deleted, also when the service starts again on the same data.
        self.service.close()
        self.start(data=data)
        self.sign_in(first)
        self.assertEqual(self.queue(), ({}, 0))

    def test_a_queue_file_written_without_owners_still_loads(self):
        # The shape an earlier stand-in wrote: one list of jobs, none naming an account. The demo
        # queue's jobs go to the first account of the demo applicant, as its runs do; every other job
        # to the first account that signs in.
        worked_on = [dict(job, state="applied") if job["id"] == "demo-greenhouse-1" else job
                     for job in demo.demo_jobs() if job["id"] != "demo-workday-1"]
        added = dict(demo.demo_jobs()[0], id="added-6", url=ADDED, target_url=ADDED, title="Platform Engineer",
                     company="Harbor Labs", state="discovered", strategy="manual")
        older = {job["id"]: job["state"] for job in worked_on}
        cases = [("the demo queue worked on and a job added", worked_on + [added], {"added-6": "discovered"}, older),
                 ("the demo queue deleted", [], {}, {})]
        for name, stored, first_account, demo_account in cases:
            with self.subTest(name):
                self.start(data=self.data_folder(stored))
                self.sign_in(self.account())
                self.assertEqual(self.queue(), (first_account, len(first_account)))
                self.sign_in(self.account(demo=True))
                self.assertEqual(self.queue(), (demo_account, len(demo_account)))
                # Another demo account was never given the older demo queue: it gets its own.
                self.sign_in(self.account(demo=True))
                self.assertEqual(sorted(self.queue()[0]), sorted(DEMO_IDS))


class PipelineOwnerTest(unittest.TestCase):
    def test_a_discovery_takes_effect_in_the_queue_of_the_account_that_started_it(self):
        cloud = Cloud()
        self.addCleanup(cloud.close)
        now = [1_800_000_000]
        routes, store, folder = support.in_process(lambda: now[0])
        self.addCleanup(folder.cleanup)
        store.cloud_address = cloud.api
        starter, other = (cloud.account("pipe-%d@example.org" % n, [("personal.full_name", "Pip Line")])
                          for n in (1, 2))
        store.cloud_access_token = starter
        routes.discovery_roles({"target_roles": ["Software Engineer"]})
        routes.pipeline_start({"action": "discover"})
        store.cloud_access_token = other
        now[0] += discovery.RUN_SECONDS
        self.assertEqual(routes.pipeline_run({})["state"], "completed")
        self.assertEqual(routes.bootstrap({})["jobs"], [])
        store.cloud_access_token = starter
        found = routes.bootstrap({})["jobs"]
        self.assertTrue(found)
        self.assertEqual({job["strategy"] for job in found}, {"discover"})


if __name__ == "__main__":
    unittest.main()
