"""Tests of the job catalog: its size, the filters, paging and the three catalog requests."""

import datetime
import json
import os
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalog  # noqa: E402
from test_server import StandIn  # noqa: E402

TODAY = datetime.date(2026, 12, 15)


class CatalogTest(unittest.TestCase):
    def test_a_few_hundred_recent_postings_on_the_fixture_hosts(self):
        jobs = catalog.postings(TODAY)
        self.assertGreaterEqual(len(jobs), 200)
        self.assertEqual(len({job["id"] for job in jobs}), len(jobs))
        hosts = {job["url"].split("/")[2] for job in jobs}
        self.assertEqual(hosts, {"boards.greenhouse.io", "jobs.lever.co", "jobs.ashbyhq.com", "jobs.smartrecruiters.com"})
        self.assertTrue(all(job["strategy"] == "backend_catalog" for job in jobs))

    def test_filters(self):
        cases = [
            ({"roles": ["data analyst"]}, lambda job: job["title"] == "Data Analyst"),
            ({"work_mode": "remote"}, lambda job: job["location"] == "Remote, US"),
            ({"location": "denver"}, lambda job: job["location"] == "Denver, CO"),
            ({"company_slugs": ["cobalt-labs"]}, lambda job: job["company"] == "Cobalt Labs"),
            ({"days": 3}, lambda job: job["posted_at"] >= "2026-12-12"),
        ]
        for criteria, holds in cases:
            with self.subTest(criteria=criteria):
                page = catalog.search(dict(criteria, limit=500), TODAY)
                self.assertTrue(page["jobs"])
                self.assertTrue(all(holds(job) for job in page["jobs"]))
                self.assertEqual(page["total"], len(page["jobs"]))

    def test_paging_and_an_older_generation(self):
        first = catalog.search({"roles": [], "offset": 0}, TODAY)
        self.assertEqual(len(first["jobs"]), catalog.PAGE_SIZE)
        self.assertEqual(first["next_offset"], catalog.PAGE_SIZE)
        second = catalog.search({"offset": first["next_offset"], "catalog_generation": first["refreshed_at"]}, TODAY)
        self.assertFalse(second["reset"])
        self.assertFalse({j["id"] for j in first["jobs"]} & {j["id"] for j in second["jobs"]})
        stale = catalog.search({"offset": 20, "catalog_generation": 0}, TODAY)
        self.assertTrue(stale["reset"])
        self.assertEqual(stale["jobs"], first["jobs"])
        last = catalog.search({"offset": first["total"] - 1}, TODAY)
        self.assertIsNone(last["next_offset"])
        with self.assertRaises(ValueError):
            catalog.search({"roles": "Analyst"}, TODAY)


class CatalogRequestsTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.cloud = StandIn(folder.name)
        self.addCleanup(self.cloud.stop)

    def test_search_policy_and_detail(self):
        email = "catalog@example.com"
        self.cloud.call("POST", "v1/auth/sign-up", {"email": email, "password": "correct horse"})
        _, code = self.cloud.call("GET", f"test/code?email={email}")
        _, tokens = self.cloud.call("POST", "v1/auth/verify-email", {"email": email, "code": code["code"]})
        token = tokens["access_token"]
        criteria = urllib.parse.quote(json.dumps({"roles": ["Data Analyst"], "offset": 0}))
        status, page = self.cloud.call("GET", "v1/jobs/catalog-search?criteria=" + criteria, token=token)
        self.assertEqual(status, 200)
        self.assertTrue(page["jobs"])
        status, posted = self.cloud.call("POST", "v1/jobs/catalog-search", {"roles": ["Data Analyst"]}, token=token)
        self.assertEqual((status, posted["total"]), (200, page["total"]))
        self.assertEqual(self.cloud.call("GET", "v1/jobs/search-policy", token=token), (200, catalog.POLICY))
        url = urllib.parse.quote(page["jobs"][0]["url"], safe="")
        status, detail = self.cloud.call("GET", "v1/jobs/catalog-detail?url=" + url, token=token)
        self.assertEqual((status, detail["job"]["id"]), (200, page["jobs"][0]["id"]))
        self.assertEqual(self.cloud.call("GET", "v1/jobs/catalog-detail?url=x", token=token)[0], 404)
        self.assertEqual(self.cloud.call("GET", "v1/jobs/search-policy")[0], 401)


if __name__ == "__main__":
    unittest.main()
