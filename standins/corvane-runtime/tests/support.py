"""Starts the stand-in exactly as the application does: -S -c bootstrap, source and site-packages."""

import glob
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import uuid
from pathlib import Path

RUNTIME = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(RUNTIME, "src")
sys.path.insert(0, SOURCE)

BOOTSTRAP = ("import runpy,sys; source=sys.argv.pop(1); packages=sys.argv.pop(1); "
             "sys.path[:0]=[source,packages]; "
             "runpy.run_module('corvane.desktop_service', run_name='__main__')")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def site_packages():
    found = sorted(glob.glob(os.path.join(RUNTIME, ".venv", "lib", "python*", "site-packages")))
    return found[0] if found else os.path.join(RUNTIME, ".venv", "lib", "python3", "site-packages")


def command(port, token, parent_pid):
    return [os.path.realpath(sys.executable), "-S", "-c", BOOTSTRAP, SOURCE, site_packages(),
            "--port", str(port), "--token", token, "--parent-pid", str(parent_pid)]


def in_process(clock):
    """Routes over a store in a new temporary folder, with the given clock; returns the routes, the
    store and the folder (to clean up)."""
    from corvane.folders import Folders
    from corvane.routes import Routes
    from corvane.store import Store
    folder = tempfile.TemporaryDirectory()
    root = Path(folder.name)
    store = Store(Folders(data=root, reviews=root / "reviews", readonly_reviews=root / "reviews",
                          tailored=root / "tailored"), clock=clock)
    return Routes(store, "test"), store, folder


class Service:
    """One running service with its own data folders, stopped by close()."""

    def __init__(self, data=None, extra_env=None, stderr=None):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = data or os.path.join(self.tmp.name, "data")
        self.reviews = os.path.join(self.data, "application-reviews", "desktop-v2", "Tavix")
        env = dict(os.environ, CORVANE_DIR=self.data, TAVIX_REVIEW_DIRECTORY=self.reviews,
                   TAVIX_READONLY_REVIEW_DIRECTORY=os.path.join(self.data, "application-reviews"),
                   CORVANE_RELEASE="test-release")
        env.pop("PYTHONPATH", None)
        env.update(extra_env or {})
        # A port found free may be taken by another program before the service binds it: the
        # service then exits with PORT_TAKEN_EXIT and is started again on another.
        for _ in range(8):
            self.port = free_port()
            self.token = uuid.uuid4().hex.upper() + uuid.uuid4().hex.upper()
            self.process = subprocess.Popen(command(self.port, self.token, os.getpid()), env=env,
                                            cwd=RUNTIME, stdin=subprocess.DEVNULL, stderr=stderr, text=True)
            if self._answers_health_checks():
                return
        self.close()
        raise RuntimeError("the service found its port taken each time it started")

    def _answers_health_checks(self):
        from corvane.desktop_service import PORT_TAKEN_EXIT
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            code = self.process.poll()
            if code == PORT_TAKEN_EXIT:
                if self.process.stderr is not None:
                    self.process.stderr.close()
                return False
            if code is not None:
                break
            try:
                if self.call("GET", "/api/health")[0] == 200:
                    return True
            except (OSError, http.client.HTTPException, ValueError):
                pass  # not listening yet, or another program answers on the port until the child exits
            time.sleep(0.05)
        self.close()
        raise RuntimeError("the service did not start")

    def call(self, method, path, body=None, token=None, raw=None, host="127.0.0.1", timeout=5):
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        request = urllib.request.Request("http://%s:%d%s" % (host, self.port, path),
                                         data=data, method=method)
        request.add_header("Authorization", "Bearer " + (self.token if token is None else token))
        request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=timeout) as reply:
                return reply.status, json.loads(reply.read() or b"null")
        except urllib.error.HTTPError as refusal:
            return refusal.code, json.loads(refusal.read() or b"null")

    def exchange(self, data):
        """Sends `data` as it is on a new connection; returns the reply's status, headers and body."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as sock:
            sock.sendall(data)
            reply = http.client.HTTPResponse(sock)
            reply.begin()
            return reply.status, reply.headers, reply.read()

    def ok(self, method, path, body=None):
        status, reply = self.call(method, path, body)
        if status != 200:
            raise AssertionError("%s %s gave %d: %r" % (method, path, status, reply))
        return reply

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.tmp.cleanup()
