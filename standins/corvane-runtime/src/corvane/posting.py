"""Reading a job posting that the user added by its address.

The real service reads the posting on the web. The stand-in reads postings only from the fixture job
sites, through their proxy (`TAVIX_FIXTURE_SITES_PROXY`, an http://host:port address, and
`TAVIX_FIXTURE_SITES_CA`, the PEM file of the certificate the proxy's sites use), which the
application's development runs and the end-to-end tests hand down to it. Without them, or when the
page cannot be read, a posting reads as nothing and the job keeps only its address."""

import html as _html
import json
import os
from html.parser import HTMLParser
from urllib.parse import urlsplit, urlunsplit

MAX_BYTES = 1 << 20
TIMEOUT_SECONDS = 5
SKIPPED = {"script", "style", "noscript", "template", "head", "header", "nav", "footer", "form", "button",
           "apply-link"}
BLOCKS = {"p", "div", "li", "br", "h1", "h2", "h3", "h4", "section", "article", "main", "ul", "ol", "tr"}
VOID = {"br", "img", "input", "meta", "link", "hr"}
# The last segments of an application's address whose posting is the address before them.
APPLY_SEGMENTS = {"apply", "application"}
# Parts of a page title that name the page, not the job or its employer.
PAGE_WORDS = {"apply", "application", "job application", "careers", "jobs", "job details", "workday"}
SEPARATORS = (" – ", " - ", " | ", " · ", " @ ")


class _Reader(HTMLParser):
    """What a posting page says of itself: its title, first headings, meta tags (og: and the
    description), its JSON-LD blocks, the first element named as a location, and its visible text, a
    block a line."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title, self.heading, self.subheading, self.lines = [], [], [], [[]]
        self.meta = {}
        self.structured, self.location = [], []
        self.stack = []
        self._script = None  # the JSON-LD block being read
        self._location_depth = None  # the depth of the location element being read, -1 once read
        self._subheading_read = False

    def handle_starttag(self, tag, attrs):
        named = {key: value or "" for key, value in attrs}
        if tag == "meta" and named.get("content"):
            key = (named.get("property") or named.get("name") or "").lower()
            if key and key not in self.meta:
                self.meta[key] = named["content"]
        if tag == "script" and named.get("type", "").lower() == "application/ld+json":
            self._script = []
        if tag in BLOCKS:
            self.lines.append([])
        if tag in VOID:
            return
        if self._location_depth is None and not self.location and _names_location(named):
            self._location_depth = len(self.stack)
        if tag == "a" and "apply" in named.get("href", "").lower():
            self.stack.append("apply-link")
        else:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag == "script" and self._script is not None:
            self.structured.append("".join(self._script))
            self._script = None
        if tag == "a" and "apply-link" in self.stack and "a" not in self.stack:
            tag = "apply-link"
        if tag in self.stack:
            while self.stack and self.stack.pop() != tag:
                pass
        if self._location_depth is not None and len(self.stack) <= self._location_depth:
            self._location_depth = -1  # read: the first location element only
        if tag == "h2" and self.subheading:
            self._subheading_read = True
        if tag in BLOCKS:
            self.lines.append([])

    def handle_data(self, data):
        if self._script is not None:
            self._script.append(data)
        elif "title" in self.stack:
            self.title.append(data)
        elif self._location_depth is not None and self._location_depth >= 0:
            if not {"script", "style", "form"}.intersection(self.stack):
                self.location.append(data)
        elif not SKIPPED.intersection(self.stack):
            if "h1" in self.stack:
                self.heading.append(data)
                return
            if "h2" in self.stack and not self._subheading_read:
                self.subheading.append(data)  # a heading of a page without an h1 (Lever's posting headline)
            self.lines[-1].append(data)


def _names_location(attributes):
    """True for an element that a family's posting page names as the job's place."""
    classes = attributes.get("class", "").lower().split()
    automation = attributes.get("data-automation-id", "").lower()
    return (any(name == "location" or name.endswith("__location") or name.endswith("-location") for name in classes)
            or automation == "locations" or attributes.get("itemprop", "") == "jobLocation")


def _plain(parts):
    return " ".join("".join(parts).split())


def _text_of(fragment):
    """The visible text of an HTML fragment (a JSON-LD description), a block a line."""
    if "<" not in fragment and "&lt;" in fragment:
        fragment = _html.unescape(fragment)
    if "<" not in fragment:  # plain text, a paragraph a line
        return "\n".join(line for line in (" ".join(part.split()) for part in _html.unescape(fragment).splitlines()) if line)
    reader = _Reader()
    reader.feed("<main>%s</main>" % fragment)
    reader.close()
    lines = [_plain(parts) for parts in reader.lines]
    return "\n".join(line for line in [_plain(reader.heading)] + lines if line)


def _postings(value):
    """The JobPosting objects of a JSON-LD value: itself, the members of a list or of an @graph."""
    if isinstance(value, list):
        for item in value:
            yield from _postings(item)
    elif isinstance(value, dict):
        kind = value.get("@type")
        if kind == "JobPosting" or isinstance(kind, list) and "JobPosting" in kind:
            yield value
        yield from _postings(value.get("@graph"))


def _name(value):
    """The text of a JSON-LD name, its HTML character references read ("R&amp;D" is "R&D")."""
    if isinstance(value, dict):
        value = value.get("name")
    return " ".join(_html.unescape(value).split()) if isinstance(value, str) else ""


def _place(place):
    """"Pittsburgh, PA" of a schema.org Place (or the text it is given as)."""
    if isinstance(place, str):
        return " ".join(place.split())
    if not isinstance(place, dict):
        return ""
    address = place.get("address", place)
    if isinstance(address, str):
        return " ".join(address.split())
    if not isinstance(address, dict):
        return _name(place)
    parts = [_name(address.get(key)) for key in ("addressLocality", "addressRegion")]
    parts = [part for part in parts if part]
    if len(parts) < 2 and _name(address.get("addressCountry")):
        parts.append(_name(address.get("addressCountry")))
    return ", ".join(parts) or _name(place)


def _structured(blocks):
    """{title, company, location, description} of the page's first JSON-LD JobPosting."""
    for block in blocks:
        try:
            # Pages write their descriptions' line breaks and tabs into the strings as they are.
            found = next(_postings(json.loads(block, strict=False)), None)
        except (ValueError, RecursionError):
            continue  # a damaged block, or one nested past reading, says nothing
        if found is not None:
            facts = {"title": _name(found.get("title")), "company": _name(found.get("hiringOrganization"))}
            places = found.get("jobLocation")
            places = places if isinstance(places, list) else [places] if places else []
            located = [text for text in (_place(place) for place in places) if text]
            remote = str(found.get("jobLocationType", "")).upper() == "TELECOMMUTE"
            facts["location"] = "Remote" if remote and not located else "; ".join(dict.fromkeys(located))
            if isinstance(found.get("description"), str):
                facts["description"] = _text_of(found["description"])
            return {key: value for key, value in facts.items() if value}
    return {}


def _from_page_title(page_title, heading):
    """(title, company) that a page title names: "Job Application for T at C", "C - T" beside a
    heading T, "T - C Careers", "T @ C"; empty where it names none."""
    text = page_title
    for opening in ("Job Application for ", "Apply for "):
        if text.startswith(opening) and " at " in text:
            title, company = text[len(opening):].rsplit(" at ", 1)
            return title.strip(), company.strip()
    for separator in SEPARATORS:
        if separator not in text:
            continue
        parts = [part.strip() for part in text.split(separator)]
        parts = [part for part in parts if part and part.lower() not in PAGE_WORDS]
        if heading and heading in parts:
            others = [part for part in parts if part != heading]
            return heading, _employer(others[-1]) if others else ""
        if len(parts) >= 2:
            return " · ".join(parts[:-1]), _employer(parts[-1])
        return (parts[0] if parts else ""), ""
    return text, ""


def _employer(text):
    """"Acme" of "Acme Careers", "Acme Jobs" or "Careers at Acme": the company without the site's own words."""
    for prefix in ("Careers at ", "Jobs at "):
        if text.startswith(prefix):
            text = text[len(prefix):]
    for suffix in (" Careers", " Jobs", " Career Site"):
        if text.endswith(suffix):
            return text[: -len(suffix)].strip()
    return text.strip()


def parse(html):
    """{title, company, location, description} of a posting page; absent keys were not found. The
    page's JSON-LD JobPosting says most; its og: tags, headings, title and visible text say the rest."""
    reader = _Reader()
    reader.feed(html)
    reader.close()
    structured = _structured(reader.structured)
    heading = _plain(reader.heading) or _plain(reader.subheading)
    og_title = _plain([reader.meta.get("og:title", "")])
    named_title, named_company = _from_page_title(_plain(reader.title), heading)
    if og_title and not named_company:
        named_title, named_company = _from_page_title(og_title, heading)
    found = dict(structured)
    title = found.get("title") or heading or named_title
    if title:
        found["title"] = title
    company = named_company if named_company and named_company != title else ""
    company = _plain([reader.meta.get("og:site_name", "")]) if not company else company
    if company and "company" not in found:
        found["company"] = _employer(company)
    lines = [line for line in (_plain(parts) for parts in reader.lines) if line]
    if "location" not in found:
        place = _plain(reader.location)
        if place:
            found["location"] = place
        elif lines and "·" in lines[0] and len(lines[0]) <= 120:
            found["location"] = lines[0].split("·")[0].strip()  # "Remote · R-20001"
            lines = lines[1:]
    if "description" not in found:
        if lines:
            found["description"] = "\n".join(lines)
        else:
            # A page drawn by its script: what it says for link previews and search engines.
            summary = _plain([reader.meta.get("og:description") or reader.meta.get("description", "")])
            if summary:
                found["description"] = summary
    return found


def posting_address(url):
    """The posting of an application's address ("…/job/R-1/apply", "…/apply/email", "…/application"),
    or None for an address that is no application's."""
    parts = urlsplit(url)
    segments = parts.path.split("/")
    for index, segment in enumerate(segments):
        if segment.lower() in APPLY_SEGMENTS and "/".join(segments[:index]).strip("/"):
            return urlunsplit((parts.scheme, parts.netloc, "/".join(segments[:index]), "", ""))
    return None


def read(url, env=None):
    """The posting at `url` read through the fixture sites' proxy, or {} when it cannot be read. An
    application's address is read at its posting (the application page is read when that fails)."""
    env = os.environ if env is None else env
    posting = posting_address(url)
    return (_read_page(posting, env) if posting else {}) or _read_page(url, env)


def _read_page(url, env):
    proxy, authority = env.get("TAVIX_FIXTURE_SITES_PROXY"), env.get("TAVIX_FIXTURE_SITES_CA")
    if not proxy:
        return {}
    import ssl
    import urllib.request

    class ThroughTheProxy(urllib.request.ProxyHandler):
        """Every address through the proxy: none bypasses it (as no_proxy would have it)."""

        def proxy_open(self, request, proxy, kind):
            address = urlsplit(proxy)
            request.set_proxy(address.netloc, address.scheme or kind)
            return None  # the http or https handler opens it, through the proxy (https by CONNECT)

    try:
        context = ssl.create_default_context(cafile=authority) if authority else ssl.create_default_context()
        # http and https only: a redirect to any other scheme (ftp, file) is not followed.
        opener = urllib.request.OpenerDirector()
        for handler in (ThroughTheProxy({"http": proxy, "https": proxy}), urllib.request.HTTPHandler(),
                        urllib.request.HTTPSHandler(context=context), urllib.request.HTTPRedirectHandler(),
                        urllib.request.HTTPDefaultErrorHandler(), urllib.request.HTTPErrorProcessor()):
            opener.add_handler(handler)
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
