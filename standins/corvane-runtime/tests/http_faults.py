"""Checks of the HTTP serving the stand-ins share (corvane/http_serving.py), for each stand-in's own
tests: a subclass of ClientFaultChecks that is also a unittest.TestCase starts its stand-in in
setUp with its standard error in a StandardError (closed after the stand-in ended) and sets
`self.port`, `self.log` and `self.authorization` (a header line, or b"")."""

import socket
import struct
import threading
import time

from corvane.http_serving import HEAD_SECONDS

# Longer than a head may take, shorter than the time a connection may stay silent (30 s): a
# connection closed within it was closed for its head.
CLOSE_WITHIN = HEAD_SECONDS + 10


class StandardError:
    """The lines a process writes to its standard error, read as they come."""

    def __init__(self, stream):
        self.lines = []
        self._changed = threading.Condition()
        self._stream = stream
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        with self._stream:
            for line in self._stream:
                with self._changed:
                    self.lines.append(line.rstrip("\n"))
                    self._changed.notify_all()

    def close(self):
        """Waits for the rest, once the process has ended."""
        self._reader.join(30)

    def wait_for(self, predicate, timeout=30):
        """The first line for which predicate holds, waiting up to `timeout` seconds for it."""
        with self._changed:
            self._changed.wait_for(lambda: any(predicate(line) for line in self.lines), timeout)
            return next((line for line in self.lines if predicate(line)), None)

    def text(self):
        with self._changed:
            return "\n".join(self.lines)


def reset(connection):
    """Closes `connection` with a reset rather than in order, as a killed client leaves it."""
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    connection.close()


def reply_until_closed(connection):
    """Every byte the peer sends on `connection` until it closes it (or its time-out passes)."""
    received = b""
    try:
        while True:
            chunk = connection.recv(4096)
            if not chunk:
                return received
            received += chunk
    except (socket.timeout, ConnectionResetError):
        return received


def closed_without_reply(connection):
    """Whether the peer closes `connection` without sending a byte (within its time-out)."""
    try:
        return connection.recv(1024) == b""
    except socket.timeout:
        return False
    except ConnectionResetError:
        return True


class ClientFaultChecks:
    """What every stand-in does with a client's faults."""

    authorization = b""

    def connect(self):
        connection = socket.create_connection(("127.0.0.1", self.port), timeout=CLOSE_WITHIN)
        self.addCleanup(connection.close)
        return connection

    def unfinished_head(self):
        return b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n" + self.authorization

    def test_heads_without_their_blank_line_are_closed(self):
        connections = [self.connect() for _ in range(50)]
        for connection in connections:
            connection.sendall(self.unfinished_head())
        deadline = time.monotonic() + CLOSE_WITHIN
        closed = []
        for connection in connections:
            connection.settimeout(max(0.1, deadline - time.monotonic()))
            closed.append(closed_without_reply(connection))
        self.assertEqual(closed, [True] * len(connections))

    def test_a_head_that_trickles_in_is_closed_at_its_deadline(self):
        connection = self.connect()
        connection.sendall(self.unfinished_head())
        closed = False
        # One header line every half second: each read is quick, but the head never ends.
        for line in range(int(CLOSE_WITHIN * 2)):
            try:
                connection.sendall(b"X-Slow-%d: y\r\n" % line)
            except (BrokenPipeError, ConnectionResetError):
                closed = True
                break
            time.sleep(0.5)
        self.assertTrue(closed or closed_without_reply(connection), "the head kept its connection")

    def test_a_request_line_without_a_version_is_refused_with_400(self):
        connection = self.connect()
        connection.sendall(b"GET /api/health\r\n")
        reply = reply_until_closed(connection)
        self.assertRegex(reply[:16], rb"^HTTP/1\.[01] 400 ")
        self.assertIn(b"\r\n\r\n", reply)
        self.assertIsNotNone(self.log.wait_for(lambda line: "HTTP/0.9" in line))

    def test_a_client_gone_mid_head_is_one_line_in_the_log(self):
        connection = self.connect()
        connection.sendall(self.unfinished_head())
        reset(connection)
        self.assertIsNotNone(self.log.wait_for(lambda line: "went away" in line or "Traceback" in line))
        # The stand-in still answers, and by then it has logged all it will of the reset.
        healthy = self.connect()
        healthy.sendall(b"GET /api/health HTTP/1.0\r\n" + self.authorization + b"\r\n")
        self.assertTrue(healthy.recv(1024).startswith(b"HTTP/1."))
        self.assertNotIn("Traceback", self.log.text())
        self.assertEqual(len([line for line in self.log.lines if "went away" in line]), 1, self.log.text())
