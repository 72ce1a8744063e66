"""Atomic file writes: a temporary file in the target's folder, synced, then renamed over the
target, so a crash never leaves a half-written file behind."""

import os
import tempfile
from pathlib import Path


def write_bytes(path: Path, data: bytes, suffix=""):
    """Writes `data` to `path` with mode 0600, creating its folder with mode 0700."""
    path.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=".tmp-", suffix=suffix)
    try:
        with os.fdopen(fd, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.chmod(tmp, 0o600)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise
