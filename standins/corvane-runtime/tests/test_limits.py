"""Tests that a request costs the service only what its sender is entitled to: no body is read
before the bearer token is checked, a body is bounded in size, a silent connection is closed after
the idle time-out, and temporary files left by a killed service are removed at the next start."""

import json
import os
import socket
import tempfile
import time
import unittest
from pathlib import Path

import support
from corvane import atomic, desktop_service

IDLE_SECONDS = 1


class LimitsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = support.Service(extra_env={"CORVANE_IDLE_TIMEOUT_SECONDS": str(IDLE_SECONDS)})

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    def connect(self):
        # The generous time-out only fails a test; the service is expected to act far sooner.
        sock = socket.create_connection(("127.0.0.1", self.service.port), timeout=20)
        self.addCleanup(sock.close)
        return sock

    @staticmethod
    def reply(sock):
        import http.client
        reply = http.client.HTTPResponse(sock)
        reply.begin()
        return reply.status, reply.headers, reply.read()

    def headers(self, length, token):
        return (b"POST /api/jobs/add HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.encode()
                + b"\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n" % length)

    def test_the_token_is_checked_before_the_body_is_read(self):
        # Only the headers of a 60 MB request are sent: the refusal must not wait for the body.
        for name, token in (("no token", ""), ("wrong token", "X" * 72)):
            with self.subTest(name):
                sock = self.connect()
                sock.sendall(self.headers(60_000_000, token))
                status, headers, body = self.reply(sock)
                self.assertEqual(status, 401)
                self.assertEqual(headers["Connection"], "close")
                self.assertIn("bearer token", json.loads(body)["error"])

    def test_a_small_refused_body_still_gets_its_refusal(self):
        sock = self.connect()
        sock.sendall(self.headers(2, "X" * 72) + b"{}")
        self.assertEqual(self.reply(sock)[0], 401)

    def test_a_body_above_the_bound_is_refused_unread(self):
        sock = self.connect()
        sock.sendall(self.headers(desktop_service.MAX_BODY + 1, self.service.token))
        status, headers, body = self.reply(sock)
        self.assertEqual(status, 413)
        self.assertEqual(headers["Connection"], "close")
        self.assertIsInstance(json.loads(body)["error"], str)

    def test_a_silent_connection_is_closed(self):
        cases = [
            ("request line without its blank line", b"GET /api/health HTTP/1.1\r\n"),
            ("nothing at all", b""),
        ]
        for name, sent in cases:
            with self.subTest(name):
                sock = self.connect()
                sock.sendall(sent)
                self.assertEqual(sock.recv(1024), b"", "the service kept the connection open")

    def test_a_body_that_stops_arriving_is_refused_and_the_connection_closed(self):
        sock = self.connect()
        sock.sendall(self.headers(100, self.service.token) + b'{"url": ')
        status, headers, body = self.reply(sock)
        self.assertEqual(status, 408)
        self.assertEqual(headers["Connection"], "close")
        self.assertIsInstance(json.loads(body)["error"], str)

    def test_an_idle_kept_alive_connection_is_closed(self):
        sock = self.connect()
        sock.sendall(b"GET /api/health HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                     + self.service.token.encode() + b"\r\n\r\n")
        status, headers, _ = self.reply(sock)
        self.assertEqual(status, 200)
        self.assertNotEqual(headers.get("Connection"), "close")
        self.assertEqual(sock.recv(1024), b"", "the service kept the idle connection open")

    def test_the_service_goes_on_serving(self):
        self.assertEqual(self.service.ok("GET", "/api/health")["release"], "test-release")


class StaleTemporariesTest(unittest.TestCase):
    def test_stale_temporary_files_are_removed_at_start_and_fresh_ones_kept(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        data = Path(folder.name) / "data"
        reviews = data / "application-reviews" / "desktop-v2" / "Tavix"
        places = [data / "standin", data / "standin" / "documents", reviews]
        old = time.time() - atomic.STALE_AFTER - 60
        stale, fresh = [], []
        for place in places:
            place.mkdir(parents=True)
            left = place / ".tmp-abc123.json"
            left.write_bytes(b'{"cut')
            os.utime(left, (old, old))
            stale.append(left)
            recent = place / ".tmp-def456.json"
            recent.write_bytes(b"{}")
            fresh.append(recent)
        kept_file = data / "standin" / "notes.json"
        kept_file.write_bytes(b"{}")
        os.utime(kept_file, (old, old))

        service = support.Service(data=str(data))
        self.addCleanup(service.close)
        self.assertEqual([path for path in stale if path.exists()], [])
        self.assertEqual([path for path in fresh if not path.exists()], [])
        self.assertTrue(kept_file.exists())


if __name__ == "__main__":
    unittest.main()
