"""Reading a job posting that the user added by its address.

The real service reads the posting on the web. The stand-in reads postings only from the fixture job
sites, through their proxy (`TAVIX_FIXTURE_SITES_PROXY`, an http://host:port address, and
`TAVIX_FIXTURE_SITES_CA`, the PEM file of the certificate the proxy's sites use), which the
application's development runs and the end-to-end tests hand down to it. Without them, or when the
page cannot be read, a posting reads as nothing and the job keeps only its address."""

import os
from html.parser import HTMLParser

MAX_BYTES = 1 << 20
TIMEOUT_SECONDS = 5
SKIPPED = {"script", "style", "noscript", "template", "head", "header", "nav", "footer", "form", "button",
           "apply-link"}
BLOCKS = {"p", "div", "li", "br", "h1", "h2", "h3", "h4", "section", "article", "main", "ul", "ol", "tr"}


class _Reader(HTMLParser):
    """The page's title, its first heading and its visible text, a block a line."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title, self.heading, self.lines = [], [], [[]]
        self.summary = ""
        self.stack = []

    def handle_starttag(self, tag, attrs):
        named = dict(attrs)
        if tag == "meta" and (named.get("name") or "").lower() == "description" and named.get("content"):
            self.summary = named["content"]
        if tag in BLOCKS:
            self.lines.append([])
        if tag == "a" and "apply" in (dict(attrs).get("href") or "").lower():
            self.stack.append("apply-link")
        elif tag not in ("br", "img", "input", "meta", "link", "hr"):
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag == "a" and "apply-link" in self.stack and "a" not in self.stack:
            tag = "apply-link"
        if tag in self.stack:
            while self.stack and self.stack.pop() != tag:
                pass
        if tag in BLOCKS:
            self.lines.append([])

    def handle_data(self, data):
        if "title" in self.stack:
            self.title.append(data)
        elif not SKIPPED.intersection(self.stack):
            if "h1" in self.stack:
                self.heading.append(data)
            else:
                self.lines[-1].append(data)


def _plain(parts):
    return " ".join(" ".join(parts).split())


def parse(html):
    """{title, company, location, description} of a posting page; absent keys were not found."""
    reader = _Reader()
    reader.feed(html)
    reader.close()
    page_title = _plain(reader.title)
    title = _plain(reader.heading) or page_title
    lines = [line for line in (_plain(parts) for parts in reader.lines) if line]
    found = {}
    if title:
        found["title"] = title
    for separator in (" – ", " - ", " | ", " · "):
        if separator in page_title:
            first, company = (part.strip() for part in page_title.rsplit(separator, 1))
            if not _plain(reader.heading) and first:
                found["title"] = title = first  # "Platform Engineer - Acme Careers" without a heading
            if company and company != title:
                # "Senior Engineer - Acme Careers": the company without the site's own word.
                for suffix in (" Careers", " Jobs"):
                    company = company[: -len(suffix)] if company.endswith(suffix) else company
                found["company"] = company
            break
    if lines:
        first = lines[0]
        if "·" in first and len(first) <= 120:
            found["location"] = first.split("·")[0].strip()
            lines = lines[1:]
        if lines:
            found["description"] = "\n".join(lines)
    if "description" not in found and _plain([reader.summary]):
        # A page drawn by its script: its summary for search engines is all it says without running.
        found["description"] = _plain([reader.summary])
    return found


def read(url, env=None):
    """The posting at `url` read through the fixture sites' proxy, or {} when it cannot be read."""
    env = os.environ if env is None else env
    proxy, authority = env.get("TAVIX_FIXTURE_SITES_PROXY"), env.get("TAVIX_FIXTURE_SITES_CA")
    if not proxy:
        return {}
    import ssl
    import urllib.request

    try:
        context = ssl.create_default_context(cafile=authority) if authority else ssl.create_default_context()
        opener = urllib.request.build_opener(
            urllib.request.ProxyHandler({"http": proxy, "https": proxy}),
            urllib.request.HTTPSHandler(context=context))
        with opener.open(urllib.request.Request(url, headers={"Accept": "text/html"}), timeout=TIMEOUT_SECONDS) as reply:
            if reply.status != 200 or "html" not in (reply.headers.get("Content-Type") or ""):
                return {}
            body = reply.read(MAX_BYTES + 1)
            if len(body) > MAX_BYTES:
                return {}
            charset = reply.headers.get_content_charset() or "utf-8"
        return parse(body.decode(charset, errors="replace"))
    except (OSError, ValueError, UnicodeError):
        return {}
