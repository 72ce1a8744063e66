"""Tests that the service bounds the time a request's head may take, refuses a request line without
a version with a JSON 400 like every other malformed request, and logs a client's mistakes in one
line each."""

import json
import subprocess
import unittest

import support
from http_faults import ClientFaultChecks, StandardError, reply_until_closed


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

    def test_a_request_line_without_a_version_gets_a_json_error(self):
        connection = self.connect()
        connection.sendall(b"GET /api/health\r\n")
        head, _, body = reply_until_closed(connection).partition(b"\r\n\r\n")
        self.assertRegex(head, rb"^HTTP/1\.[01] 400 ")
        self.assertIn(b"Content-Type: application/json", head)
        self.assertEqual(json.loads(body), {"error": "The request line has no HTTP version."})


if __name__ == "__main__":
    unittest.main()
