"""Entry point: python -m corvane.desktop_service --port P --token T --parent-pid PID.

Serves on 127.0.0.1 only, refuses every request without the launch's bearer token, and exits when
the process that launched it is gone or when it receives SIGTERM.
"""

import argparse
import errno
import hmac
import json
import os
import re
import signal
import sys
import threading
import time
from urllib.parse import urlsplit

from . import atomic
from .folders import Folders
from .http_serving import IDLE_SECONDS, BoundedRequestHandler, BoundedServer
from .refusal import BadRequest
from .store import Store

MAX_BODY = 64 * 1024 * 1024
# How long a connection may stay silent: waiting for a request or the rest of its body (its head
# has a few seconds: http_serving).
IDLE_TIMEOUT = IDLE_SECONDS
_BODY_CHUNK = 64 * 1024
MAX_DEPTH = 64
_DIGITS = re.compile(r"[0-9]+")
# The exit status when the port was taken between the application's draw and the bind (the
# sysexits "temporary failure"): the application starts another copy on another port.
PORT_TAKEN_EXIT = 75
_LONE_SURROGATE = re.compile("[\ud800-\udfff]")


def _refuse_constant(name):
    raise ValueError("%s is not JSON" % name)


def parse_body(raw):
    """The request body as a JSON object: UTF-8, strict JSON (no NaN or Infinity), at most
    MAX_DEPTH levels deep, and text that is valid Unicode (no lone surrogates from \\u escapes)."""
    if not raw.strip():
        raise BadRequest("The request body must be a JSON object.")
    try:
        value = json.loads(raw.decode("utf-8"), parse_constant=_refuse_constant)
    except RecursionError:
        raise BadRequest("The request body is nested too deeply.") from None
    except (UnicodeDecodeError, ValueError):
        raise BadRequest("The request body is not valid JSON.") from None
    if not isinstance(value, dict):
        raise BadRequest("The request body must be a JSON object.")
    pending = [(value, 1)]
    while pending:
        item, depth = pending.pop()
        if isinstance(item, (dict, list)):
            if depth > MAX_DEPTH:
                raise BadRequest("The request body is nested too deeply.")
            children = item.values() if isinstance(item, dict) else item
            pending.extend((child, depth + 1) for child in children)
            if isinstance(item, dict):
                pending.extend((key, depth) for key in item)
        elif isinstance(item, str) and _LONE_SURROGATE.search(item):
            raise BadRequest("The request body holds text that is not valid Unicode.")
    return value


class Handler(BoundedRequestHandler):
    server_version = "Corvane"
    log_name = "corvane"
    protocol_version = "HTTP/1.1"
    # A reply is written as its headers and then its body: without this, the body of every reply
    # after the first on a kept-alive connection waits for the client's delayed ACK (40 ms).
    disable_nagle_algorithm = True
    timeout = IDLE_TIMEOUT  # set on the socket by StreamRequestHandler; replaced in main()

    def _reply(self, status, value):
        data = json.dumps(value).encode("ascii")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_error(self, code, message=None, explain=None):
        # Refusals of the HTTP layer itself (request line, method, headers) are JSON as well. A
        # request line without a usable version still gets a status line and headers.
        self.close_connection = True
        if self.request_version == "HTTP/0.9":
            self.request_version = "HTTP/1.0"
        self._reply(code, {"error": message or self.responses.get(code, ("Request refused.",))[0]})

    def _authorized(self):
        expected = "Bearer " + self.server.token
        given = self.headers.get("Authorization", "")
        return hmac.compare_digest(given.encode("utf-8", "replace"), expected.encode("utf-8"))

    def _content_length(self):
        given = self.headers.get_all("Content-Length") or []
        if not given:
            return 0
        if len(set(given)) != 1 or not _DIGITS.fullmatch(given[0].strip()):
            # Where the body ends is unknown, so the connection cannot carry another request.
            self.close_connection = True
            raise BadRequest("Content-Length is not a number.")
        length = int(given[0])
        if length > MAX_BODY:
            self.close_connection = True
            raise BadRequest("The request body is too large.", status=413)
        return length

    def _discard_small_body(self):
        """Reads and drops the body of a refused request when it is small, so that the refusal
        reaches the client before the connection closes; a larger one is left unread."""
        given = self.headers.get_all("Content-Length") or []
        if len(given) != 1 or not _DIGITS.fullmatch(given[0].strip()) or int(given[0]) > _BODY_CHUNK:
            return
        try:
            self.rfile.read(int(given[0]))
        except OSError:
            pass

    def _read_body(self, length):
        """Reads the body in chunks; a sender that goes silent for the idle time-out ends the
        connection instead of holding the thread."""
        parts = []
        left = length
        try:
            while left:
                chunk = self.rfile.read(min(left, _BODY_CHUNK))
                if not chunk:
                    break
                parts.append(chunk)
                left -= len(chunk)
        except TimeoutError:
            self.close_connection = True
            raise BadRequest("The request body did not arrive in time.", status=408) from None
        if left:
            self.close_connection = True
            raise BadRequest("The request body ended early.")
        return b"".join(parts)

    def _request_body(self):
        """The request's body, once its token is checked; a client that goes away meanwhile is
        left to the server's log (one line), with no reply tried."""
        # The token is checked before a byte of the body is read: a request without it costs
        # no memory, and since its body stays unread the connection cannot carry another one.
        if not self._authorized():
            self.close_connection = True
            self.log_error("refused: missing or invalid bearer token")
            self._discard_small_body()
            raise BadRequest("Missing or invalid bearer token.", status=401)
        length = self._content_length()
        return self._read_body(length) if length else b""

    def _handle(self):
        path = urlsplit(self.path).path
        try:
            raw = self._request_body()
        except BadRequest as refusal:
            return self._reply(refusal.status, {"error": str(refusal)})
        try:
            body = {} if self.command == "GET" else parse_body(raw)
            route = self.server.routes.table.get((self.command, path))
            if route is None:
                raise BadRequest("Unknown endpoint: %s %s" % (self.command, path), status=404)
            answer = 200, route(body)
        except BadRequest as refusal:
            answer = refusal.status, {"error": str(refusal)}
        except Exception as failure:  # a bug in the service: report it, keep serving
            sys.stderr.write("corvane: %s %s failed: %r\n" % (self.command, path, failure))
            answer = 500, {"error": "The local service failed: %s" % failure}
        self._reply(*answer)

    do_GET = _handle
    do_POST = _handle

    def log_message(self, fmt, *args):
        if os.environ.get("CORVANE_LOG_REQUESTS"):
            sys.stderr.write("corvane: " + (fmt % args) + "\n")


class Server(BoundedServer):
    allow_reuse_address = True
    request_queue_size = 128  # bursts of parallel requests wait in the backlog, not in SYN retries


def _parent_alive(pid, direct_child):
    if direct_child and os.getppid() != pid:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def watch_parent(server, pid, interval=0.5):
    direct_child = os.getppid() == pid

    def loop():
        while _parent_alive(pid, direct_child):
            time.sleep(interval)
        server.shutdown()
        try:
            sys.stderr.write("corvane: parent process %d is gone; exiting\n" % pid)
        except (OSError, ValueError):
            pass  # the parent's end of our standard error may be gone with it

    threading.Thread(target=loop, name="parent-watch", daemon=True).start()


def idle_timeout(env):
    """IDLE_TIMEOUT, or the positive number of seconds in CORVANE_IDLE_TIMEOUT_SECONDS."""
    try:
        given = float(env.get("CORVANE_IDLE_TIMEOUT_SECONDS", ""))
    except ValueError:
        return IDLE_TIMEOUT
    return given if 0 < given < float("inf") else IDLE_TIMEOUT


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="corvane.desktop_service")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--token", required=True)
    parser.add_argument("--parent-pid", type=int, required=True)
    args = parser.parse_args(argv)
    if not 1 <= args.port <= 65535:
        parser.error("--port must be between 1 and 65535")
    if len(args.token) < 32:
        parser.error("--token is too short")
    return args


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    folders = Folders.from_environment()
    # Temporary files of writes that a kill interrupted; recent ones may belong to another copy.
    for folder in (folders.data / "standin", folders.data / "standin" / "documents", folders.reviews):
        for removed in atomic.remove_stale_temporaries(folder):
            sys.stderr.write("corvane: removed the stale temporary file %s\n" % removed)
    Handler.timeout = idle_timeout(os.environ)
    store = Store(folders)
    try:
        server = Server(("127.0.0.1", args.port), Handler)
    except OSError as failure:
        sys.stderr.write("corvane: cannot listen on 127.0.0.1:%d: %s\n" % (args.port, failure))
        return PORT_TAKEN_EXIT if failure.errno == errno.EADDRINUSE else 2
    server.token = args.token
    # The socket listens from here on: a health check that arrives while the endpoints are still
    # being made waits in the backlog for its answer instead of being refused.
    from .gmail import Gmail
    from .routes import Routes

    server.routes = Routes(store, os.environ.get("CORVANE_RELEASE", "development"))
    Gmail(store).register(server.routes.table)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    watch_parent(server, args.parent_pid)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
