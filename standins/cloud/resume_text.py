"""The text of an uploaded résumé, line by line, and its sections, jobs and skills, read by the
reader the local service's stand-in keeps (standins/corvane-runtime/src/corvane/resume_text.py and
resume_history.py), so that both stand-ins read a résumé alike: `resume_lines(kind, data)` with kind
"pdf" or "docx", `layout_of(lines)`, `history_of(lines)`, `skills_of(lines)`,
`starts_with_bullet(line)`, `names_a_place(line)`, `looks_like_title(name)` and
`matched_skills(skills, posting)`, and the demo applicant's skills.
The cloud stand-in runs from the checkout, next to that folder; only the standard library is
needed."""

import os
import sys

_RUNTIME_SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "corvane-runtime", "src")
if _RUNTIME_SOURCE not in sys.path:
    sys.path.insert(0, _RUNTIME_SOURCE)

from corvane.demo import DEMO_SKILLS  # noqa: E402,F401
from corvane.resume_history import (  # noqa: E402,F401
    history_of, layout_of, looks_like_title, matched_skills, names_a_place, skills_of, starts_with_bullet)
from corvane.resume_text import resume_lines  # noqa: E402,F401
