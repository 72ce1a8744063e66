"""The text of an uploaded résumé, line by line, read by the reader the local service's stand-in
keeps (standins/corvane-runtime/src/corvane/resume_text.py), so that both stand-ins read a résumé
alike: `resume_lines(kind, data)` with kind "pdf" or "docx". The cloud stand-in runs from the
checkout, next to that folder; only the standard library is needed."""

import os
import sys

_RUNTIME_SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "corvane-runtime", "src")
if _RUNTIME_SOURCE not in sys.path:
    sys.path.insert(0, _RUNTIME_SOURCE)

from corvane.resume_text import resume_lines  # noqa: E402,F401
