"""Tests that a job added by its address is read from the fixture sites' folder only when that
folder is named, only from the page the address names inside that host's folder, and only when
the page names its title and description."""

import tempfile
import unittest
from pathlib import Path

import support  # noqa: F401 (puts the service's sources on the path)
from corvane import postings

PAGE = ('<html><head><meta name="description" content="Builds &amp; runs things."><title>Acme - Release Engineer'
        '</title></head></html>')


class PostingsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = Path(self.folder.name)
        (root / "jobs.example.test" / "batch").mkdir(parents=True)
        (root / "jobs.example.test" / "batch" / "apply.html").write_text(PAGE, encoding="utf-8")
        (root / "jobs.example.test" / "bare.html").write_text("<title>Acme - Engineer</title>", encoding="utf-8")
        (root / "secret.html").write_text(PAGE, encoding="utf-8")
        self.env = {"CORVANE_FIXTURE_SITES": str(root)}

    def tearDown(self):
        self.folder.cleanup()

    def test_reads_only_a_named_page_of_the_hosts_own_folder(self):
        cases = [
            ("http://jobs.example.test/batch/apply.html", self.env,
             {"title": "Release Engineer", "company": "Acme", "description": "Builds & runs things."}),
            ("https://JOBS.example.test/batch/apply.html?x=1", self.env,
             {"title": "Release Engineer", "company": "Acme", "description": "Builds & runs things."}),
            ("http://jobs.example.test/batch/apply.html", {}, None),               # no folder named
            ("http://jobs.example.test/../secret.html", self.env, None),            # outside the host's folder
            ("http://jobs.example.test/%2e%2e/secret.html", self.env, None),
            ("http://jobs.example.test/bare.html", self.env, None),                 # no description
            ("http://jobs.example.test/batch/missing.html", self.env, None),
            ("http://other.example.test/batch/apply.html", self.env, None),
        ]
        for url, env, expected in cases:
            with self.subTest(url=url, env=bool(env)):
                self.assertEqual(postings.read(url, env), expected)


if __name__ == "__main__":
    unittest.main()
