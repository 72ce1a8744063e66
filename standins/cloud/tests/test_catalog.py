"""Tests of the job catalog: its size, the filters, paging, the three catalog requests and the account's
bootstrap of the postings its searches showed."""

import datetime
import json
import os
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalog  # noqa: E402
import server  # noqa: E402
from test_server import StandIn  # noqa: E402

# The local stand-in, whose demo applicant's name the cloud's summary must match.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "corvane-runtime", "src"))
from corvane.applicant import demo_applicant  # noqa: E402

# The résumés of the local stand-in's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "corvane-runtime", "tests"))
import resume_table  # noqa: E402

TODAY = datetime.date(2026, 12, 15)


class CatalogTest(unittest.TestCase):
    def test_a_few_hundred_recent_postings_on_the_fixture_hosts(self):
        jobs = catalog.postings(TODAY)
        self.assertGreaterEqual(len(jobs), 200)
        self.assertEqual(len({job["id"] for job in jobs}), len(jobs))
        hosts = {job["url"].split("/")[2] for job in jobs}
        self.assertEqual(hosts, {"boards.greenhouse.io", "jobs.lever.co", "jobs.ashbyhq.com", "jobs.smartrecruiters.com"})
        self.assertTrue(all(job["strategy"] == "backend_catalog" for job in jobs))
        # A posting's text has a real posting's length: the application tailors a résumé only to a
        # description of 100 characters or more, and a one-line text stopped every job a search found.
        for job in jobs:
            with self.subTest(url=job["url"]):
                self.assertGreaterEqual(len(job["description"]), 100)
                for fact in [job["title"], job["company"], job["location"], *job["skills"]]:
                    self.assertIn(fact, job["description"])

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
        self.folder = folder.name
        self.cloud = StandIn(self.folder)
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

    def signed_in(self, email):
        self.cloud.call("POST", "v1/auth/sign-up", {"email": email, "password": "correct horse"})
        _, code = self.cloud.call("GET", f"test/code?email={email}")
        _, tokens = self.cloud.call("POST", "v1/auth/verify-email", {"email": email, "code": code["code"]})
        return tokens["access_token"]

    def test_the_bootstrap_keeps_what_the_searches_showed(self):
        token, other = self.signed_in("found@example.com"), self.signed_in("other@example.com")
        # Nothing searched yet: no record, the local queue stands alone.
        self.assertEqual(self.cloud.call("GET", "v1/bootstrap", token=token), (200, None))
        criteria = {"roles": ["Data Analyst"], "limit": 5}
        _, first = self.cloud.call("POST", "v1/jobs/catalog-search", criteria, token=token)
        _, second = self.cloud.call("POST", "v1/jobs/catalog-search", dict(criteria, offset=first["next_offset"]),
                                    token=token)
        # The first page again adds nothing twice.
        self.cloud.call("POST", "v1/jobs/catalog-search", criteria, token=token)
        status, boot = self.cloud.call("GET", "v1/bootstrap", token=token)
        self.assertEqual(status, 200)
        shown = [job["url"] for job in first["jobs"] + second["jobs"]]
        self.assertEqual([job["url"] for job in boot["jobs"]], shown)
        self.assertEqual(boot["jobs"][0], first["jobs"][0])
        self.assertEqual(boot["stats"], {"total": len(shown)})
        self.assertEqual(boot["profile"]["name"], "found@example.com")
        self.assertIs(boot["profile"]["resume_ready"], False)
        # Per account, and only for a signed-in one.
        self.assertEqual(self.cloud.call("GET", "v1/bootstrap", token=other), (200, None))
        self.assertEqual(self.cloud.call("GET", "v1/bootstrap")[0], 401)

    def test_the_bootstrap_answers_the_found_postings_as_the_catalog_now_reads_them(self):
        # Found when the catalog's postings said one line each: the account's queue keeps them, and
        # answers each as its posting now reads, not as it read then.
        token = self.signed_in("early@example.com")
        _, page = self.cloud.call("POST", "v1/jobs/catalog-search", {"roles": ["Data Analyst"], "limit": 3},
                                  token=token)
        self.cloud.stop()
        path = os.path.join(self.folder, "state.json")
        with open(path, encoding="utf-8") as file:
            state = json.load(file)
        found = next(iter(state["found_jobs"].values()))
        for job in found:
            job.update(description="%s at %s." % (job["title"], job["company"]), posted_at="2026-01-02")
        gone = dict(found[0], id="catalog-gone", url="http://jobs.lever.co/gone/1", target_url="http://jobs.lever.co/gone/1")
        found.append(gone)
        with open(path, "w", encoding="utf-8") as file:
            json.dump(state, file)
        self.cloud = StandIn(self.folder)
        self.addCleanup(self.cloud.stop)
        _, boot = self.cloud.call("GET", "v1/bootstrap", token=token)
        today = {job["url"]: job for job in catalog.postings(datetime.date.today())}
        self.assertEqual([(job["url"], job["description"], job["posted_at"]) for job in boot["jobs"]],
                         [(job["url"], today[job["url"]]["description"], today[job["url"]]["posted_at"])
                          for job in page["jobs"]] + [(gone["url"], gone["description"], "2026-01-02")])

    def with_resume(self, email, name):
        token = self.signed_in(email)
        request = urllib.request.Request("http://127.0.0.1:%d/v1/documents?filename=%s" % (self.cloud.port, name),
                                         data=resume_table.resume_bytes(name), method="POST")
        request.add_header("Content-Type", resume_table.content_type(name))
        request.add_header("Authorization", "Bearer " + token)
        with urllib.request.urlopen(request, timeout=10) as response:
            document = json.loads(response.read())
        self.cloud.call("POST", "v1/context/resume/" + document["id"], {}, token=token)
        return token

    def test_a_postings_matched_skills_are_the_accounts_own_skills_it_matches(self):
        # Chidi's résumé lists Go, Java, Kafka, PostgreSQL and Docker; Dana's Python, SQL, Tableau
        # and Forecasting. A backend posting asks for Go, Python and PostgreSQL.
        accounts = {"chidi@example.com": ("okafor-word.docx", ["Go", "PostgreSQL"]),
                    "dana@example.com": ("harper-libreoffice.pdf", ["Python"]),
                    "none@example.com": (None, [])}
        criteria = {"roles": ["Backend Engineer"], "limit": 3}
        for email, (name, matched) in accounts.items():
            with self.subTest(email):
                token = self.with_resume(email, name) if name else self.signed_in(email)
                _, page = self.cloud.call("POST", "v1/jobs/catalog-search", criteria, token=token)
                _, boot = self.cloud.call("GET", "v1/bootstrap", token=token)
                for job in page["jobs"] + boot["jobs"]:
                    self.assertEqual(job["skills"], ["Go", "Python", "PostgreSQL"])
                    self.assertEqual((job["matched_skills"], job["skill_match_count"]), (matched, len(matched)))


class ProfileSummaryTest(unittest.TestCase):
    def test_named_as_the_local_service_names_the_applicant(self):
        account = {"email": "ada@example.com"}
        context = {"profile_fields": [{"key": "personal.full_name", "value": "  "},
                                      {"key": "personal.full_name", "value": " Ada Lovelace "},
                                      {"key": "personal.city", "value": "Fairfax"},
                                      {"key": "personal.province_state", "value": "VA"}],
                   "resume_ready": True}
        summary = server.profile_summary(account, context)
        self.assertEqual((summary["name"], summary["location"], summary["resume_ready"]),
                         ("Ada Lovelace", "Fairfax, VA", True))
        self.assertEqual(server.profile_summary(account, {})["name"], "ada@example.com")
        self.assertEqual(server.profile_summary(dict(account, demo_applicant=True), context)["name"],
                         demo_applicant().name)


if __name__ == "__main__":
    unittest.main()
