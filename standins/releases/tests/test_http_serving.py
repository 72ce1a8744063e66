"""Tests that the release stand-in bounds the time a request's head may take, answers a request
line without a version with a 400, and logs a client's mistakes in one line each."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNTIME = os.path.join(os.path.dirname(os.path.dirname(HERE)), "corvane-runtime")
sys.path.insert(0, os.path.join(RUNTIME, "src"))
sys.path.insert(0, os.path.join(RUNTIME, "tests"))
from http_faults import ClientFaultChecks, StandardError  # noqa: E402

SERVER = os.path.join(os.path.dirname(HERE), "server.py")


class ReleaseClientFaultTest(ClientFaultChecks, unittest.TestCase):
    def setUp(self):
        process = subprocess.Popen([sys.executable, SERVER, "--build", "7"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.log = StandardError(process.stderr)
        self.addCleanup(self.log.close)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.wait)
        self.addCleanup(process.terminate)
        line = process.stdout.readline()
        self.assertTrue(line.startswith("LISTENING "), line)
        self.port = int(line.split()[1])


if __name__ == "__main__":
    unittest.main()
