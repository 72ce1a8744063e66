"""The stand-in's context data: deterministic tailoring, entity tags on documents and the catalog,
and the résumé's LaTeX sources."""

import json
import os
import sys
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import data  # noqa: E402
import test_server  # noqa: E402



class CloudDataTest(unittest.TestCase):
    EMAIL, PASSWORD = test_server.CloudStandInTest.EMAIL, test_server.CloudStandInTest.PASSWORD

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.cloud = test_server.StandIn(self.folder.name)
        helper = test_server.CloudStandInTest()
        helper.cloud = self.cloud
        helper.assertEqual = self.assertEqual
        self.token = helper.signed_up()["access_token"]
        status, document = test_server.CloudStandInTest.upload(helper, self.token, "cv.pdf", b"%PDF-1.4\n%demo")
        self.assertEqual(status, 201)
        self.cloud.call("POST", "v1/context/resume/" + document["id"], {"conversion_failed": True}, self.token)

    def tearDown(self):
        self.cloud.stop()
        self.folder.cleanup()

    def get(self, path, etag=None):
        request = urllib.request.Request(f"http://127.0.0.1:{self.cloud.port}/{path}", method="GET")
        request.add_header("Authorization", "Bearer " + self.token)
        if etag:
            request.add_header("If-None-Match", etag)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, response.headers.get("ETag"), response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers.get("ETag"), error.read()

    def test_tailoring_rewrites_bullets_the_same_way_every_time(self):
        job = {"title": "Platform Engineer"}
        answers = [self.cloud.call("POST", "v1/jobs/tailor", {"job_id": "https://a.example/1", "job": job}, self.token)
                   for _ in range(2)]
        self.assertEqual(answers[0], answers[1])
        status, envelope = answers[0]
        self.assertEqual(status, 200)
        changes = envelope["documents"]["tailoring_changes"]
        self.assertEqual(changes["experience_change_count"], 2)
        self.assertIn("Platform Engineer", changes["experience_changes"][0]["tailored"])
        resume = envelope["transfer"]["resume"]
        content = __import__("base64").b64decode(resume["content_base64"])
        self.assertTrue(content.startswith(b"%PDF-"))
        self.assertEqual(resume["size"], len(content))
        # The job's documents are the tailored copy from now on, with an entity tag that revalidates.
        status, etag, body = self.get("v1/application-documents?job_id=" + urllib.parse.quote("https://a.example/1", safe=""))
        self.assertEqual((status, json.loads(body)), (200, envelope))
        status, same, body = self.get("v1/application-documents?job_id=" + urllib.parse.quote("https://a.example/1", safe=""), etag)
        self.assertEqual((status, same, body), (304, etag, b""))

    def test_sources_and_the_plus_sign_in_a_job_url(self):
        job_id = "https://a.example/jobs?role=C++"
        status, _, _ = self.get("v1/jobs/tailored-source?job_id=" + urllib.parse.quote(job_id, safe=""))
        self.assertEqual(status, 404)
        self.cloud.call("POST", "v1/jobs/tailor", {"job_id": job_id, "job": {"title": "Dev"}}, self.token)
        status, _, body = self.get("v1/jobs/tailored-source?job_id=" + urllib.parse.quote(job_id, safe=""))
        self.assertEqual(status, 200)
        self.assertTrue(body.decode().startswith("% Job: " + job_id + "\n"))
        status, _, body = self.get("v1/context/resume/source")
        self.assertEqual((status, body.decode()), (200, data.base_source()))
        status, imported = self.cloud.call("POST", "v1/context/overleaf-source", {"source": "\\documentclass{x}"}, self.token)
        self.assertEqual((status, imported), (200, {"source_ready": True, "source_filename": "resume.tex"}))
        self.assertEqual(self.get("v1/context/resume/source")[2], b"\\documentclass{x}")

    def test_catalog_answers_revalidate_with_entity_tags(self):
        criteria = urllib.parse.quote(json.dumps({"roles": ["engineer"]}, sort_keys=True), safe="")
        status, etag, body = self.get("v1/jobs/catalog-search?criteria=" + criteria)
        self.assertEqual(status, 200)
        titles = [job["title"] for job in json.loads(body)["jobs"]]
        self.assertTrue(titles and all("Engineer" in title for title in titles), titles)
        self.assertEqual(self.get("v1/jobs/catalog-search?criteria=" + criteria, etag)[0], 304)
        status, policy_tag, _ = self.get("v1/jobs/search-policy")
        self.assertEqual(self.get("v1/jobs/search-policy", policy_tag)[:2], (304, policy_tag))


if __name__ == "__main__":
    unittest.main()
