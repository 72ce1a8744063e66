"""The posting of a job added by its address, as the service reads it.

The stand-in reaches no website. When CORVANE_FIXTURE_SITES names the fixture sites' folder (the one
the fixture site server serves each made-up host from, fixtures/sites/<host>/<path>), a job added by
its address is read from that folder's file for the address instead: its title and company from the
page's <title> ("Company - Title") and its description from <meta name="description">. Any other
address, or a page without them, is added untitled and without a description, as before.
"""

import html
import os
import re
from pathlib import Path
from urllib.parse import unquote, urlsplit

_TITLE = re.compile(r"<title>(.*?)</title>", re.IGNORECASE | re.DOTALL)
_DESCRIPTION = re.compile(r'<meta\s+name="description"\s+content="([^"]*)"', re.IGNORECASE)


def read(url, env=None):
    """{"title", "company", "description"} of the fixture page at `url`, or None."""
    env = os.environ if env is None else env
    root = env.get("CORVANE_FIXTURE_SITES")
    if not root:
        return None
    parts = urlsplit(url)
    host = (parts.hostname or "").lower()
    site = Path(root) / host
    page = (site / unquote(parts.path).lstrip("/")).resolve()
    # Only a file inside that host's own folder.
    if not host or site.resolve() not in page.parents or not page.is_file():
        return None
    try:
        text = page.read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError):
        return None
    title = _TITLE.search(text)
    description = _DESCRIPTION.search(text)
    if not title or not description:
        return None
    company, _, role = html.unescape(title.group(1)).strip().partition(" - ")
    if not role:
        return None
    return {"title": role.strip(), "company": company.strip(),
            "description": html.unescape(description.group(1)).strip()}
