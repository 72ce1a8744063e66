"""Atomic file writes: a temporary file in the target's folder, synced, then renamed over the
target, so a crash never leaves a half-written file behind."""

import os
import tempfile
import time
from pathlib import Path

TEMPORARY_PREFIX = ".tmp-"
# A temporary file older than this belongs to no write still running.
STALE_AFTER = 10 * 60


def write_bytes(path: Path, data: bytes, suffix=""):
    """Writes `data` to `path` with mode 0600, creating its folder with mode 0700."""
    path.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=TEMPORARY_PREFIX, suffix=suffix)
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


def remove_stale_temporaries(folder: Path, now=None):
    """Removes the temporary files in `folder` (not below it) that were last changed more than
    STALE_AFTER seconds ago: what writes left behind when the process was killed. Returns their
    paths. A missing folder has none."""
    now = time.time() if now is None else now
    removed = []
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return removed
    for entry in entries:
        if not entry.name.startswith(TEMPORARY_PREFIX):
            continue
        try:
            info = entry.stat(follow_symlinks=False)
            if now - info.st_mtime <= STALE_AFTER:
                continue
            os.unlink(entry.path)
        except OSError:
            continue
        removed.append(Path(entry.path))
    return removed
