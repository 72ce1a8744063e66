"""Reading a job posting that the user added by its address.

The real service reads the posting on the web. The stand-in reads postings only from the fixture job
sites, through their proxy (`TAVIX_FIXTURE_SITES_PROXY`, an http://host:port address, and
`TAVIX_FIXTURE_SITES_CA`, the PEM file of the certificate the proxy's sites use), which the
application's development runs and the end-to-end tests hand down to it. Without them, or when the
page cannot be read, a posting reads as nothing and the job keeps only its address."""

import html as _html
import json
import os
import re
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
# The attributes in which pages name what an element holds: its classes, id, microdata and the hooks
# their scripts and tests find it by.
NAMING_ATTRIBUTES = ("class", "id", "itemprop", "data-automation-id", "data-test", "data-testid", "data-qa",
                     "data-ui", "data-ph-at-id")
# A label the page sets before the job's place ("Location", "Locations:", "Job Location").
PLACE_LABEL = re.compile(r"^(?:job |work |primary |office )?locations?\s*:?\s*(.*)$", re.IGNORECASE)
# The site's own words about whose careers it shows: "Acme Careers", "Careers at Acme".
CAREERS_OF = re.compile(r"^(?:(?:careers|jobs) at \S.*|.*\S (?:careers|jobs|career site))$", re.IGNORECASE)
# A requisition's id beside the place on a posting's line ("Boulder, CO · R-10240").
REQUISITION = re.compile(r"^[A-Za-z]{0,6}[-_]?\d[\w-]*$")
# A place written by the codes of its country and region before its town: "US-CO-Denver".
CODED_PLACE = re.compile(r"^[A-Z]{2}-([A-Z]{2,3})-([^\W\d_][^-]*)$")
MICRODATA_ADDRESS = ("addresslocality", "addressregion", "addresscountry")
# The states of the United States (and its capital), by code and by name, that a line of a posting
# names after its town: "Raleigh, NC", "Las Cruces, New Mexico, United States".
US_STATES = {
    "AL": "Alabama", "AK": "Alaska", "AZ": "Arizona", "AR": "Arkansas", "CA": "California", "CO": "Colorado",
    "CT": "Connecticut", "DE": "Delaware", "DC": "District of Columbia", "FL": "Florida", "GA": "Georgia",
    "HI": "Hawaii", "ID": "Idaho", "IL": "Illinois", "IN": "Indiana", "IA": "Iowa", "KS": "Kansas",
    "KY": "Kentucky", "LA": "Louisiana", "ME": "Maine", "MD": "Maryland", "MA": "Massachusetts",
    "MI": "Michigan", "MN": "Minnesota", "MS": "Mississippi", "MO": "Missouri", "MT": "Montana",
    "NE": "Nebraska", "NV": "Nevada", "NH": "New Hampshire", "NJ": "New Jersey", "NM": "New Mexico",
    "NY": "New York", "NC": "North Carolina", "ND": "North Dakota", "OH": "Ohio", "OK": "Oklahoma",
    "OR": "Oregon", "PA": "Pennsylvania", "RI": "Rhode Island", "SC": "South Carolina", "SD": "South Dakota",
    "TN": "Tennessee", "TX": "Texas", "UT": "Utah", "VT": "Vermont", "VA": "Virginia", "WA": "Washington",
    "WV": "West Virginia", "WI": "Wisconsin", "WY": "Wyoming"}
STATE_WORDS = set(US_STATES) | {name.lower() for name in US_STATES.values()}
COUNTRY_WORDS = {"united states", "united states of america", "usa", "us"}
# The lines at the top of a posting, under its heading, among which its place line is looked for.
PLACE_LINES = 4


class _Reader(HTMLParser):
    """What a posting page says of itself: its title, first headings, meta tags (og: and the
    description), its JSON-LD blocks, its microdata (the hiring organisation's name, the job's
    address), the first element named as the job's place or its company, the place a label names
    ("Location" and the text after it), the site's header that says whose careers it shows, and its
    visible text, a block a line."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title, self.heading, self.subheading, self.lines = [], [], [], [[]]
        self.meta = {}
        self.structured, self.location = [], []
        self.organization, self.company, self.labelled_place, self.careers_of = [], [], "", ""
        self.address = {}
        self.stack = []
        self._script = None  # the JSON-LD block being read
        self._location_depth = None  # the depth of the location element being read, -1 once read
        self._location_given = False  # it gives the place as an attribute
        self._company_depth = None  # the same for the element named as the company
        self._organization_depth = None  # the depth of the microdata hiring organisation, -1 once read
        self._organization_name_depth = None  # its name element being read
        self._header_depth = None  # the depth of the page's header (its banner) being read
        self._place_label = False  # a place label was read; the next text is the place
        self._subheading_read = False

    def handle_starttag(self, tag, attrs):
        named = {key: value or "" for key, value in attrs}
        itemprop = named.get("itemprop", "").lower()
        if tag == "meta" and named.get("content"):
            key = (named.get("property") or named.get("name") or "").lower()
            if key and key not in self.meta:
                self.meta[key] = named["content"]
            if itemprop in MICRODATA_ADDRESS:
                self.address.setdefault(itemprop, named["content"])
        if itemprop == "hiringorganization" and self._organization_depth is None:
            if named.get("content"):
                self.organization, self._organization_depth = [named["content"]], -1
            elif tag not in VOID:
                self._organization_depth = len(self.stack)
        elif (itemprop == "name" and self._organization_depth is not None and self._organization_depth >= 0
              and self._organization_name_depth is None):
            if named.get("content"):
                self.organization, self._organization_depth = [named["content"]], -1
            elif tag not in VOID:
                self._organization_name_depth = len(self.stack)
        if tag == "script" and named.get("type", "").lower() == "application/ld+json":
            self._script = []
        if tag in BLOCKS:
            self.lines.append([])
        if tag in VOID:
            return
        if self._location_depth is None and _names(named, tag, _is_place_name):
            self._location_depth = len(self.stack)
            # An element that gives the place as its attribute says it in its text too.
            self._location_given = bool(named.get("formattedaddress"))
            self.location = [named["formattedaddress"]] if self._location_given else []
        if self._company_depth is None and _names(named, tag, _is_company_name):
            self._company_depth = len(self.stack)
        if self._header_depth is None and not self.careers_of and (
                tag == "header" or named.get("role", "").lower() == "banner"
                or any(word.endswith("header") and not word.startswith("job")
                       for word in named.get("class", "").lower().split())):
            self._header_depth = len(self.stack)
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
        depth = len(self.stack)
        if self._location_depth is not None and self._location_depth >= 0 and depth <= self._location_depth:
            # Read once it said something: an empty one (a form's location field) leaves the next one.
            self._location_depth = -1 if _plain(self.location) else None
        if self._company_depth is not None and self._company_depth >= 0 and depth <= self._company_depth:
            self._company_depth = -1 if _plain(self.company) else None
        if self._organization_name_depth is not None and depth <= self._organization_name_depth:
            self._organization_name_depth, self._organization_depth = None, -1
        if self._organization_depth is not None and self._organization_depth >= 0 and depth <= self._organization_depth:
            self._organization_depth = -1
        if self._header_depth is not None and depth <= self._header_depth:
            self._header_depth = None
        if tag == "h2" and self.subheading:
            self._subheading_read = True
        if tag in BLOCKS:
            self.lines.append([])

    def handle_data(self, data):
        if self._script is not None:
            self._script.append(data)
            return
        if "title" in self.stack:
            self.title.append(data)
            return
        if {"script", "style", "template"}.intersection(self.stack):
            return
        if self._organization_name_depth is not None or (self._organization_depth is not None
                                                         and self._organization_depth >= 0):
            self.organization.append(data)
        text = " ".join(data.split())
        if self._header_depth is not None and text and not self.careers_of and CAREERS_OF.match(text) \
                and len(text) <= 80:
            self.careers_of = text
        if "form" in self.stack:
            return
        if self._company_depth is not None and self._company_depth >= 0:
            self.company.append(data)
        if self._location_depth is not None and self._location_depth >= 0:
            label = PLACE_LABEL.match(" ".join(data.split()))
            if not self._location_given and not (label and not label.group(1)):
                self.location.append(data + " ")  # a label inside it ("locations" over the place) is left out
            return
        if text and not self.labelled_place and not SKIPPED.intersection(self.stack):
            if self._place_label:
                self.labelled_place, self._place_label = text, False
            else:
                label = PLACE_LABEL.match(text)
                if label and label.group(1):
                    self.labelled_place = label.group(1)
                elif label:
                    self._place_label = True
        if not SKIPPED.intersection(self.stack):
            if "h1" in self.stack:
                self.heading.append(data)
                return
            if "h2" in self.stack and not self._subheading_read:
                self.subheading.append(data)  # a heading of a page without an h1 (Lever's posting headline)
            self.lines[-1].append(data)


def _names(attributes, tag, naming):
    """True for an element that its tag or one of its naming attributes' words names as `naming` says."""
    words = [tag.lower()] + [word for key in NAMING_ATTRIBUTES for word in attributes.get(key, "").lower().split()]
    return any(naming(word) for word in words)


def _is_place_name(word):
    """"location", "job-location", "job__location", "job-location-text", "jobLocation", "locations": a
    name of the job's place (not of a control that searches or filters by place)."""
    parts = [part for part in re.split(r"[-_]+", word) if part]
    return (word in ("joblocation", "joblocations") or any(part in ("location", "locations") for part in parts)) \
        and not any(part in ("search", "filter", "input", "picker", "select", "field") for part in parts)


def _is_company_name(word):
    """"company-name", "companyName", "employer", "hiringOrganization": a name of the employer."""
    return (word in ("company", "companyname", "company-name", "company_name", "employer", "employer-name",
                     "employername", "hiringorganization", "hiring-organization")
            or word.endswith("__company") or word.endswith("-company-name") or word.endswith("__company-name"))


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


def _from_page_title(page_title, heading, host_words=frozenset()):
    """(title, company) that a page title names: "Job Application for T at C", "C - T" beside a
    heading T, "T - C Careers", "T @ C", "T | C | Platform" (the platform's name, a word of the
    site's host, is no employer); empty where it names none."""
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
        if len(parts) > 2 and _names_host(parts[-1], host_words):
            parts = parts[:-1]
        if heading and heading in parts:
            others = [part for part in parts if part != heading]
            return heading, _employer(others[-1]) if others else ""
        if len(parts) >= 2:
            return " · ".join(parts[:-1]), _employer(parts[-1])
        return (parts[0] if parts else ""), ""
    return text, ""


def _employer(text):
    """"Acme" of "Acme Careers", "Acme · Careers", "Acme Jobs" or "Careers at Acme": the company
    without the site's own words."""
    for prefix in ("Careers at ", "Jobs at "):
        if text.startswith(prefix):
            text = text[len(prefix):]
    for suffix in (" Careers", " Jobs", " Career Site"):
        if text.endswith(suffix):
            return text[: -len(suffix)].strip().rstrip("·|–-:").strip()  # "Acme · Careers"
    return text.strip()


def _host_words(url):
    """The words of an address's host ("jobs", "smartrecruiters", "com"), or none without one."""
    host = urlsplit(url).hostname if url else None
    return set(re.split(r"[.-]", host.lower())) if host else set()


def _names_host(name, host_words):
    """Whether a name is the site's own, the name its host is made of ("SmartRecruiters" on
    jobs.smartrecruiters.com), rather than an employer's."""
    return "".join(name.lower().split()) in host_words


def _place_text(text):
    """A place as the page writes it, without the requisition's id beside it ("Boulder, CO · R-10240"),
    and a place written country, region and town by their codes ("US-CO-Denver") as "Denver, CO"."""
    parts = [part.strip() for part in text.split("·")]
    kept = [part for part in parts if part and not REQUISITION.match(part)]
    coded = [CODED_PLACE.match(part) for part in kept]
    return " · ".join("%s, %s" % (code.group(2), code.group(1)) if code else part for part, code in zip(kept, coded))


def _names_site(line, company):
    """Whether a line of the page names its site ("Acme · Careers"), not the job's place."""
    parts = [part.strip().lower() for part in line.split("·")]
    return bool(company) and parts[0] == company.lower() or any(part in PAGE_WORDS for part in parts)


def _reads_as_place(line):
    """Whether a line is a place and nothing else: a town and its state, by code or name, and
    perhaps the country ("Raleigh, NC", "Las Cruces, New Mexico, United States")."""
    parts = [part.strip() for part in line.split(",")]
    if parts and parts[-1].lower() in COUNTRY_WORDS:
        parts = parts[:-1]
    if len(parts) != 2 or not re.fullmatch(r"[^\W\d_][\w .'-]{0,40}", parts[0]):
        return False
    state = parts[1]
    return state in US_STATES or state.lower() in STATE_WORDS - set(US_STATES)


def _microdata_place(address):
    parts = [" ".join(address.get(key, "").split()) for key in ("addresslocality", "addressregion")]
    parts = [part for part in parts if part]
    if len(parts) < 2 and address.get("addresscountry"):
        parts.append(" ".join(address["addresscountry"].split()))
    return ", ".join(parts)


def parse(html, url=None):
    """{title, company, location, description} of a posting page; absent keys were not found. The
    page's JSON-LD JobPosting says most. The employer is then its microdata's hiring organisation,
    its og:site_name, the employer its title names, an element named as the company, or the site's
    header that says whose careers it shows; a name that is the site's own (the host's, at `url`)
    only where nothing else names one. The place is its microdata address, an
    element named as the place, or the text after a "Location" label."""
    reader = _Reader()
    reader.feed(html)
    reader.close()
    structured = _structured(reader.structured)
    heading = _plain(reader.heading) or _plain(reader.subheading)
    og_title = _plain([reader.meta.get("og:title", "")])
    host_words = _host_words(url)
    named_title, named_company = _from_page_title(_plain(reader.title), heading, host_words)
    if og_title and not named_company:
        named_title, named_company = _from_page_title(og_title, heading, host_words)
    found = dict(structured)
    title = found.get("title") or heading or named_title
    if title:
        found["title"] = title
    if "company" not in found:
        company_element = _plain(reader.company)
        if company_element.lower().startswith("at "):
            company_element = company_element[3:]  # "at Cobbleford" beside the title
        candidates = [_plain(reader.organization), _plain([reader.meta.get("og:site_name", "")]),
                      named_company if named_company != title else "", company_element, reader.careers_of]
        candidates = [_employer(name) for name in candidates if name and len(name) <= 120]
        candidates = [name for name in candidates if name]
        employers = [name for name in candidates if not _names_host(name, host_words)] or candidates
        if employers:
            found["company"] = employers[0]
    # The header's words about whose careers the site shows are no part of the posting's text.
    lines = [line for line in (_plain(parts) for parts in reader.lines) if line and line != reader.careers_of]
    if "location" not in found:
        place = (_microdata_place(reader.address) or _place_text(_plain(reader.location))
                 or _place_text(reader.labelled_place))
        if place:
            found["location"] = place
        elif lines and "·" in lines[0] and len(lines[0]) <= 120 and not _names_site(lines[0], found.get("company")):
            found["location"] = lines[0].split("·")[0].strip()  # "Remote · R-20001", "Brooklyn, NY · Hybrid"
            lines = lines[1:]
        else:
            # The line of the posting's facts under its heading that is a place ("Raleigh, NC, United
            # States" before "Posting Dates: …" and "Job Id: …").
            place_line = next((line for line in lines[:PLACE_LINES] if _reads_as_place(line)), None)
            if place_line:
                found["location"] = place_line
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
        return parse(body.decode(charset, errors="replace"), url)
    except (OSError, ValueError, UnicodeError):
        return {}
