"""A job added by its address takes its title, company, place and description from its posting page,
read through the fixture sites' proxy; a page that cannot be read leaves the job as its address."""

import http.server
import os
import threading
import unittest
from unittest import mock

import support  # noqa: F401 (puts the stand-in's source on the path)
from corvane import posting

POSTING = """<!doctype html><html><head><title>Platform Engineer - Harbor Labs Careers</title>
<style>p { color: red }</style><script>var apply = "not text";</script></head>
<body><header>Harbor Labs Careers</header><main><h1>Platform Engineer</h1>
<div>Remote · R-20001</div><p><a href="/jobs/1/apply/">Apply</a></p>
<p>Run the platform: Linux, Go &amp; Python.</p><ul><li>Kubernetes</li><li>Five years</li></ul>
<form><label>Email</label><input name="email"></form></main></body></html>"""


class Proxy(http.server.BaseHTTPRequestHandler):
    """A plain-http proxy standing for the fixture sites: it answers the absolute address it is asked."""

    pages = {}

    def do_GET(self):  # noqa: N802 (the handler's own name)
        page = self.pages.get(self.path)
        if page is None:
            self.send_error(404)
            return
        status, kind, body = page
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class PostingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.env = {"TAVIX_FIXTURE_SITES_PROXY": "http://127.0.0.1:%d" % cls.server.server_address[1]}
        Proxy.pages = {
            "http://careers.harbor.test/jobs/1": (200, "text/html; charset=utf-8", POSTING.encode()),
            "http://careers.harbor.test/feed": (200, "application/json", b"{}"),
            "http://careers.harbor.test/huge": (200, "text/html", b"<p>" + b"x" * (posting.MAX_BYTES + 10)),
        }

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def test_a_posting_page_gives_title_company_place_and_description(self):
        self.assertEqual(posting.read("http://careers.harbor.test/jobs/1", self.env), {
            "title": "Platform Engineer",
            "company": "Harbor Labs",
            "location": "Remote",
            "description": "Run the platform: Linux, Go & Python.\nKubernetes\nFive years",
        })

    def test_a_page_drawn_by_its_script_gives_its_title_and_summary(self):
        page = ('<html><head><meta name="description" content="Acme is hiring a Release Engineer.">'
                "<title>Release Engineer - Acme Analytics</title></head>"
                "<body><script>draw()</script></body></html>")
        self.assertEqual(posting.parse(page), {"title": "Release Engineer", "company": "Acme Analytics",
                                               "description": "Acme is hiring a Release Engineer."})

    def test_what_cannot_be_read_reads_as_nothing(self):
        cases = [
            ("no proxy named", "http://careers.harbor.test/jobs/1", {}),
            ("a missing page", "http://careers.harbor.test/jobs/2", self.env),
            ("not a page", "http://careers.harbor.test/feed", self.env),
            ("a page over the size limit", "http://careers.harbor.test/huge", self.env),
            ("a proxy that is not there", "http://careers.harbor.test/jobs/1",
             {"TAVIX_FIXTURE_SITES_PROXY": "http://127.0.0.1:9"}),
        ]
        for name, url, env in cases:
            with self.subTest(name):
                self.assertEqual(posting.read(url, env), {})

    def test_an_added_job_takes_its_posting_and_a_refresh_reads_one_added_before(self):
        routes, store, folder = support.in_process(clock=lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        with mock.patch.dict(os.environ, self.env):
            added = routes.add_job({"url": "http://careers.harbor.test/jobs/1"})["job"]
        self.assertEqual((added["title"], added["company"], added["location"]),
                         ("Platform Engineer", "Harbor Labs", "Remote"))
        self.assertIn("Kubernetes", added["full_description"])

        with mock.patch.dict(os.environ, {"TAVIX_FIXTURE_SITES_PROXY": ""}):
            unread = routes.add_job({"url": "http://careers.harbor.test/jobs/1?ref=x"})["job"]
        self.assertNotIn("title", unread)
        Proxy.pages["http://careers.harbor.test/jobs/1?ref=x"] = Proxy.pages["http://careers.harbor.test/jobs/1"]
        with mock.patch.dict(os.environ, self.env):
            detail = routes.job_detail({"url": "http://careers.harbor.test/jobs/1?ref=x"})["job"]
        self.assertEqual(detail["title"], "Platform Engineer")
        stored = [j for j in store.jobs() if j["url"].endswith("?ref=x")][0]
        self.assertIn("Kubernetes", stored["description"])


if __name__ == "__main__":
    unittest.main()
