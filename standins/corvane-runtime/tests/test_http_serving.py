"""Tests that the service bounds the time a request's head may take, answers a request line without
a version with a 400 and a close, and logs a client's mistakes in one line each."""

import subprocess
import unittest

import support
from http_faults import ClientFaultChecks, StandardError


class ServiceClientFaultTest(ClientFaultChecks, unittest.TestCase):
    def setUp(self):
        self.service = support.Service(stderr=subprocess.PIPE)
        self.log = StandardError(self.service.process.stderr)
        self.addCleanup(self.log.close)
        self.addCleanup(self.service.close)
        self.port = self.service.port
        self.authorization = b"Authorization: Bearer " + self.service.token.encode() + b"\r\n"

    def test_a_request_without_the_token_is_one_line_in_the_log(self):
        status, _ = self.service.call("GET", "/api/bootstrap", token="wrong")
        self.assertEqual(status, 401)
        line = self.log.wait_for(lambda text: "bearer token" in text)
        self.assertEqual(line, "corvane: GET /api/bootstrap: refused: missing or invalid bearer token")


if __name__ == "__main__":
    unittest.main()
