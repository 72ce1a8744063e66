"""The HTTP serving the stand-ins share (this service, and the cloud and release stand-ins, which
import it from here): how long a client may take over a request's head, what a request line
without a version gets, and how a client's mistake is logged.

A connection may stay silent for `timeout` seconds (waiting for a request, or within its body).
Once the first byte of a request has come, the rest of its head (the request line, the headers and
the blank line after them) must follow within HEAD_SECONDS, however slowly it trickles in;
otherwise the connection is closed. A request line without a version (HTTP/0.9, which has no
headers and no status line) is refused like every other malformed request: status 400 with the
handler's own error body, then the connection closed. A client that went away, sent nothing in time
or broke off is logged in one line, never with a traceback; a fault of the stand-in itself keeps
its traceback.
"""

import io
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HEAD_SECONDS = 5.0
IDLE_SECONDS = 30.0

# What a client's mistake raises while its connection is read or written.
CLIENT_FAULTS = (ConnectionError, TimeoutError)


class _PacedReader(io.RawIOBase):
    """The connection's bytes, each read waiting no longer than the handler allows at that moment."""

    def __init__(self, connection, allowed):
        super().__init__()
        self._connection = connection
        self._allowed = allowed

    def readable(self):
        return True

    def readinto(self, buffer):
        self._connection.settimeout(self._allowed())
        return self._connection.recv_into(buffer)


class BoundedRequestHandler(BaseHTTPRequestHandler):
    """A request handler whose request heads are bounded in time; `log_name` prefixes its log lines."""

    timeout = IDLE_SECONDS
    head_seconds = HEAD_SECONDS
    log_name = "standin"

    def setup(self):
        super().setup()
        self._head_deadline = None
        self.rfile.close()  # the reader made by the base class; this one keeps to the deadlines
        self.rfile = io.BufferedReader(_PacedReader(self.connection, self._read_timeout))

    def _read_timeout(self):
        if self._head_deadline is None:
            return self.timeout
        left = self._head_deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request's head took longer than %g seconds" % self.head_seconds)
        return min(left, self.timeout) if self.timeout else left

    def handle_one_request(self):
        try:
            arrived = self.rfile.peek(1)
        except CLIENT_FAULTS as fault:
            self.close_connection = True
            if isinstance(fault, TimeoutError):
                return  # an idle connection, closed as it is meant to be
            return self.log_error("the client went away: %s", fault)
        if not arrived:
            self.close_connection = True
            return
        self._head_deadline = time.monotonic() + self.head_seconds
        try:
            super().handle_one_request()
        finally:
            self._head_deadline = None

    def parse_request(self):
        words = str(self.raw_requestline, "iso-8859-1").split()
        if len(words) == 2:
            self.requestline = " ".join(words)
            self.command, self.path = words
            self.close_connection = True
            self.request_version = "HTTP/1.0"  # a reply with its status line and headers
            self.log_error("a request line without a version (HTTP/0.9) was refused")
            self.send_error(400, "The request line has no HTTP version.")
            return False
        parsed = super().parse_request()
        # The head has arrived: the body and the reply keep to the idle time.
        self._head_deadline = None
        self.connection.settimeout(self.timeout)
        return parsed

    def log_error(self, fmt, *args):
        # The base class calls this for a request whose head timed out ("Request timed out: ...").
        request = "%s %s" % (getattr(self, "command", None) or "-", getattr(self, "path", None) or "-")
        sys.stderr.write("%s: %s: %s\n" % (self.log_name, request.split("?")[0], fmt % args))


class BoundedServer(ThreadingHTTPServer):
    """A threading server whose handler threads end with the process, logging a client's mistake in
    one line."""

    daemon_threads = True

    def handle_error(self, request, client_address):
        fault = sys.exc_info()[1]
        if not isinstance(fault, CLIENT_FAULTS):
            return super().handle_error(request, client_address)
        name = getattr(self.RequestHandlerClass, "log_name", "standin")
        sys.stderr.write("%s: the client at port %s went away: %s\n" % (name, client_address[1], fault))
