"""The stand-in's context data: entity tags on the catalog and the search policy."""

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
        status, document = test_server.CloudStandInTest.upload(helper, self.token, "cv.pdf",
                                                                data.pdf_with_lines(["Ada Lovelace", "Wrote programs."]))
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
