"""Tests that the service keeps every write under concurrent requests, refuses bad input with a JSON
error instead of failing, and sets a damaged queue file aside."""

import contextlib
import io
import json
import os
import unittest
from concurrent.futures import ThreadPoolExecutor

import support
from corvane import demo

JOB = {"id": "j1", "url": "http://jobs.example/1", "target_url": "http://jobs.example/1/apply",
       "company": "Example", "has_resume": False, "has_cover_letter": False,
       "policy": {"mode": "guided", "reason": "ok"}}
DEEP = b'{"url": ' + b"[" * 100_000 + b"]" * 100_000 + b"}"


def in_parallel(count, call):
    """Runs call(i) for i in range(count) from many threads at once; returns the results in order."""
    with ThreadPoolExecutor(max_workers=64) as pool:
        return list(pool.map(call, range(count)))


class ConcurrencyTest(unittest.TestCase):
    COUNT = 200

    def setUp(self):
        self.service = support.Service()
        self.addCleanup(self.service.close)

    def test_every_concurrently_added_job_is_kept(self):
        urls = ["http://jobs.example/added/%d" % i for i in range(self.COUNT)]
        replies = in_parallel(self.COUNT, lambda i: self.service.call(
            "POST", "/api/jobs/add", {"url": urls[i]}, timeout=120))
        self.assertEqual([status for status, _ in replies], [200] * self.COUNT)
        kept = [job for job in self.service.ok("GET", "/api/bootstrap")["jobs"] if job["url"] in urls]
        self.assertEqual(sorted(job["url"] for job in kept), sorted(urls))
        self.assertEqual(len({job["id"] for job in kept}), self.COUNT)

    def test_every_concurrent_decision_on_one_run_is_counted(self):
        run = self.service.ok("POST", "/api/automation/embedded/start", {"job": JOB, "tab_id": "T"})
        body = {"id": run["id"], "screenshot": "AAAA", "snapshot": {}}
        replies = in_parallel(self.COUNT, lambda _: self.service.call(
            "POST", "/api/automation/embedded/decide", body, timeout=120))
        self.assertEqual([status for status, _ in replies], [200] * self.COUNT)
        self.assertEqual(sorted(reply["turns"] for _, reply in replies), list(range(1, self.COUNT + 1)))
        with open(os.path.join(self.service.reviews, run["id"] + ".json")) as saved:
            self.assertEqual(json.load(saved)["turns"], self.COUNT)


class BadInputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = support.Service()
        cls.run_id = cls.service.ok("POST", "/api/automation/embedded/start",
                                    {"job": JOB, "tab_id": "T"})["id"]

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    def decide(self, snapshot):
        return {"id": self.run_id, "screenshot": "AAAA", "snapshot": snapshot}

    @staticmethod
    def plan(*fields):
        return {"url": "http://jobs.example/apply", "context_only": True, "fields": list(fields)}

    def test_bad_bodies_are_refused_with_a_json_error(self):
        cases = [
            ("nested 100,000 deep", "/api/jobs/add", DEEP),
            ("lone surrogate in a job address", "/api/jobs/add", b'{"url": "http://a.example/\\ud800"}'),
            ("lone surrogate in a key", "/api/jobs/geography", b'{"\\udc00": 1, "us_only": true}'),
            ("approved entry not an object", "/api/automation/embedded/decide",
             self.decide({"approved": [5]})),
            ("approved value not a string", "/api/automation/embedded/decide",
             self.decide({"approved": [{"label": "Email", "value": 5}]})),
            ("control label not a string", "/api/automation/embedded/decide",
             self.decide({"controls": [{"id": "1", "label": 5, "type": "button"}]})),
            ("control without an id", "/api/automation/embedded/decide",
             self.decide({"controls": [{"label": "Next", "type": "button"}]})),
            ("blocked not a string", "/api/automation/embedded/decide", self.decide({"blocked": ["x"]})),
            ("field options not a list", "/api/assist/plan",
             self.plan({"id": "a", "label": "Email", "options": "yes"})),
            ("field option of numbers", "/api/assist/plan",
             self.plan({"id": "a", "label": "Email", "options": [{"label": 1, "value": 2}]})),
            ("field label not a string", "/api/assist/plan", self.plan({"id": "a", "label": ["Email"]})),
            ("history index not a number", "/api/assist/plan",
             self.plan({"id": "a", "label": "Company", "historyIndex": "0"})),
        ]
        for name, path, body in cases:
            with self.subTest(name):
                raw = body if isinstance(body, bytes) else json.dumps(body).encode()
                status, reply = self.service.call("POST", path, raw=raw)
                self.assertEqual(status, 400)
                self.assertIsInstance(reply["error"], str)

    def test_an_invalid_content_length_is_refused_and_ends_the_connection(self):
        for length in (b"abc", b"-1", b"1_0", b"2, 2"):
            with self.subTest(length=length):
                status, headers, body = self.service.exchange(
                    b"POST /api/jobs/geography HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                    + self.service.token.encode() + b"\r\nContent-Length: " + length
                    + b"\r\n\r\n{}")
                self.assertEqual(status, 400)
                self.assertIsInstance(json.loads(body)["error"], str)
                self.assertEqual(headers["Connection"], "close")

    def test_errors_of_the_http_layer_are_json(self):
        many_headers = b"".join(b"X-%d: y\r\n" % i for i in range(120))
        cases = [
            ("garbage request line", b"GARBAGE\r\n\r\n", 400),
            ("bad version", b"GET /api/health HTTP/x.y\r\n\r\n", 400),
            ("unsupported method", b"PATCH /api/health HTTP/1.1\r\nHost: x\r\n\r\n", 501),
            ("too many headers", b"GET /api/health HTTP/1.1\r\n" + many_headers + b"\r\n", 431),
        ]
        for name, request, expected in cases:
            with self.subTest(name):
                status, headers, body = self.service.exchange(request)
                self.assertEqual(status, expected)
                self.assertTrue(headers["Content-Type"].startswith("application/json"))
                self.assertIsInstance(json.loads(body)["error"], str)


class DamagedQueueTest(unittest.TestCase):
    NOW = 1_800_000_000

    def setUp(self):
        self.routes, store, folder = support.in_process(lambda: self.NOW)
        self.addCleanup(folder.cleanup)
        self.queue = store.jobs_path
        self.queue.parent.mkdir(parents=True)

    def set_aside(self):
        return {path.name: path.read_bytes() for path in self.queue.parent.iterdir()
                if path.name.startswith("jobs.damaged-")}

    def bootstrap(self):
        log = io.StringIO()
        with contextlib.redirect_stderr(log):
            boot = self.routes.bootstrap({})
        return boot, log.getvalue()

    def test_a_damaged_queue_is_set_aside_and_the_demo_queue_served(self):
        cases = [
            ("a list of numbers", b"[1,2,3]"),
            ("an object", b'{"jobs": []}'),
            ("a job without an address", b'[{"id": "x"}]'),
            ("truncated", b'[{"id": "a", "url": "http://a.example/"'),
            ("not UTF-8", b"\xff\xfe["),
        ]
        for name, content in cases:
            with self.subTest(name):
                for path in self.queue.parent.iterdir():
                    path.unlink()
                self.queue.write_bytes(content)
                boot, log = self.bootstrap()
                self.assertEqual(len(boot["jobs"]), len(demo.DEMO_JOBS))
                aside = self.set_aside()
                self.assertEqual(list(aside.values()), [content])
                self.assertIn(next(iter(aside)), log)

    def test_a_damaged_record_of_the_demo_queues_is_set_aside_and_gives_no_account_the_demo_queue_twice(self):
        record = self.queue.parent / "demo-queues.json"
        self.assertEqual(len(self.bootstrap()[0]["jobs"]), len(demo.DEMO_JOBS))
        for content in (b'{"given": ', b'{"given": "standalone", "older_demo_queue": false}'):
            with self.subTest(content=content):
                record.write_bytes(content)
                boot, log = self.bootstrap()
                self.assertEqual(sorted(job["id"] for job in boot["jobs"]), sorted(demo.DEMO_JOB_IDS))
                aside = [path for path in self.queue.parent.iterdir() if path.name.startswith("demo-queues.damaged-")]
                self.assertIn(content, [path.read_bytes() for path in aside])
                self.assertIn("demo queues", log)

    def test_two_files_set_aside_in_the_same_second_are_both_kept(self):
        for content in (b"[1,", b"{\"jobs\""):
            self.queue.write_bytes(content)
            self.bootstrap()
        self.assertEqual(sorted(self.set_aside().values()), [b"[1,", b"{\"jobs\""])


if __name__ == "__main__":
    unittest.main()
