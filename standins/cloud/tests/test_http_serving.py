"""Tests that the cloud stand-in bounds the time a request's head may take, answers a request line
without a version with a 400, and logs a client's mistakes in one line each."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
RUNTIME = os.path.join(os.path.dirname(os.path.dirname(HERE)), "corvane-runtime")
sys.path.insert(0, os.path.join(RUNTIME, "src"))
sys.path.insert(0, os.path.join(RUNTIME, "tests"))
from http_faults import ClientFaultChecks, StandardError, reset  # noqa: E402
from test_server import StandIn  # noqa: E402


class CloudClientFaultTest(ClientFaultChecks, unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.cloud = StandIn(folder.name, stderr=subprocess.PIPE)
        self.log = StandardError(self.cloud.process.stderr)
        self.addCleanup(self.log.close)
        self.addCleanup(self.cloud.stop)
        self.port = self.cloud.port

    def test_a_client_gone_mid_body_is_one_line_in_the_log(self):
        connection = self.connect()
        connection.sendall(b"POST /v1/auth/sign-in HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n"
                           b"Expect: 100-continue\r\n\r\n")
        # The stand-in read the head and waits for the body; the client sends a part and is killed.
        self.assertTrue(connection.recv(1024).startswith(b"HTTP/1.1 100"))
        connection.sendall(b'{"email"')
        reset(connection)
        line = self.log.wait_for(lambda text: "went away" in text or "Traceback" in text or "failed" in text)
        self.assertIn("went away", line or "", self.log.text())


if __name__ == "__main__":
    unittest.main()
