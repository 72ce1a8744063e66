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
PAGE_WORDS = {"apply", "application", "job application", "careers", "jobs", "job details", "workday",
              "career opportunities"}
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
REQUISITION = re.compile(r"^(?:(?:job|req|requisition|posting)\s*(?:id|no\.?|number|#)?\s*[:#]?\s*)?"
                         r"[A-Za-z]{0,6}[-_]?\d[\w-]*$", re.IGNORECASE)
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
# The page's words before its title ("Career Opportunities: Data Engineer", "Apply: Data Engineer")
# and a requisition's number after it ("Data Engineer (4471)", "(R-10240)"): the site's, not the job's.
SITE_PREFIX = re.compile(r"^(?:apply|career opportunities|job opportunities|job openings|open positions|current openings"
                         r"|careers|jobs|job details|job)\s*:\s+", re.IGNORECASE)
REQUISITION_SUFFIX = re.compile(r"\s*[(\[](?:(?:req(?:uisition)?|job)\.?\s*(?:id|no\.?|#)?\s*[:#]?\s*)?"
                                r"(?:[A-Z]{1,6}[-_]?)?\d{3,}(?:-\d+)?[)\]]$", re.IGNORECASE)
# The scripts a page carries its own state in: plain scripts (`window.__appData = {…}`) and JSON data
# blocks (`<script type="application/json" id="__NEXT_DATA__">`).
STATE_SCRIPT_TYPES = {"", "text/javascript", "application/javascript", "module", "application/json"}
# An assignment of a page's state in its script: `window.__appData = {`, `var state = [`.
STATE_ASSIGNMENT = re.compile(r"(?:^|[;\s(,])(?:window\.|self\.|globalThis\.|var\s+|let\s+|const\s+)?"
                              r"[A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*\s*=\s*(?=[{\[])")
MAX_STATE_DEPTH = 64
STATE_STEPS = 200_000  # the steps a page's scripts may take to read
STRING_ENDS = {quote: re.compile(r"((?:[^%s\\\n]|\\[\s\S])*)%s" % (quote, quote)) for quote in "'\""}
STRING_ENDS["`"] = re.compile(r"((?:[^`\\]|\\[\s\S])*)`")
STRING_ESCAPE = re.compile(r"\\(u[0-9a-fA-F]{4}|x[0-9a-fA-F]{2}|[\s\S])")
CODE_MARKS = re.compile(r"[\"'`{}\[\](),]")
SPACE = re.compile(r"(?:\s+|//[^\n]*|/\*[\s\S]*?(?:\*/|$))*")
STATE_STARTS = 64  # the literals of a page's scripts read at most
# The names a page's state gives a posting's facts and the employer it belongs to, read without
# their case and word breaks ("jobTitle", "job_post_location", "company_name", "orgName").
STATE_TITLE = re.compile(r"(?:job|jobpost|jobposting|posting|position)?title")
STATE_PLACE = re.compile(r"\w*(?:location|locations|locationname|locationtext)")
STATE_COMPANY = re.compile(r"\w*(?:company|companyname|orgname|organizationname|organisationname|employer|employername"
                           r"|hiringorganization|organization)")
STATE_DESCRIPTION = re.compile(r"\w*(?:description|descriptionhtml)")
# The lines at the top of a posting, under its heading, among which its place line is looked for.
PLACE_LINES = 4
# A heading that opens the application under the posting ("Apply for this job", "Apply now",
# "Submit your application"): what follows it is the application's, not the posting's text.
APPLICATION_HEADING = re.compile(r"^(?:apply(?: now| here| online)?(?: for this (?:job|position|role|opening))?"
                                 r"|submit (?:your|an) application|(?:your |job )?application(?: form)?)[.!:]?$",
                                 re.IGNORECASE)
# The words by which a page names a notice about its cookies or the visitor's consent, in an
# element's naming attributes or its accessible name ("cookie-consent", "Cookie banner", "gdpr-bar",
# "Privacy preferences"): a notice over the page, no part of the posting.
NOTICE_WORDS = re.compile(r"cookie|consent|gdpr|privacy[-_ ]?(?:banner|notice|preferences|settings|center|centre)",
                          re.IGNORECASE)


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
        self.states = []  # the page's other inline scripts: the state its own script draws it from
        self._state = None  # the one being read
        self._location_depth = None  # the depth of the location element being read, -1 once read
        self._location_given = False  # it gives the place as an attribute
        self._company_depth = None  # the same for the element named as the company
        self._organization_depth = None  # the depth of the microdata hiring organisation, -1 once read
        self._organization_name_depth = None  # its name element being read
        self._header_depth = None  # the depth of the page's header (its banner) being read
        self._notice_depth = None  # the depth of a cookie or consent notice being passed over
        self._subheading_line = None  # the line where the h2-h4 being read began
        self.application_line = None  # the line where the application's own heading began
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
        elif tag == "script" and not named.get("src") and named.get("type", "").lower() in STATE_SCRIPT_TYPES:
            self._state = []
        if tag in BLOCKS:
            self.lines.append([])
        if tag in ("h2", "h3", "h4") and self._subheading_line is None:
            self._subheading_line = len(self.lines) - 1
        if tag in VOID:
            return
        if self._notice_depth is None and _is_notice(named):
            self._notice_depth = len(self.stack)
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
        if tag == "script" and self._state is not None:
            self.states.append("".join(self._state))
            self._state = None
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
        if self._notice_depth is not None and depth <= self._notice_depth:
            self._notice_depth = None
        if tag == "h2" and self.subheading:
            self._subheading_read = True
        if tag in ("h2", "h3", "h4") and self._subheading_line is not None:
            words = _plain([part for line in self.lines[self._subheading_line:] for part in line])
            if self.application_line is None and APPLICATION_HEADING.match(words):
                self.application_line = self._subheading_line
            self._subheading_line = None
        if tag in BLOCKS:
            self.lines.append([])

    def handle_data(self, data):
        if self._script is not None:
            self._script.append(data)
            return
        if self._state is not None:
            self._state.append(data)
            return
        if "title" in self.stack:
            self.title.append(data)
            return
        if {"script", "style", "template"}.intersection(self.stack) or self._notice_depth is not None:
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


def _is_notice(attributes):
    """Whether an element is a notice about the page's cookies or the visitor's consent, by how the
    page names it: its classes, id and hooks, or its accessible name."""
    words = " ".join(attributes.get(name, "") for name in NAMING_ATTRIBUTES + ("aria-label",))
    return bool(NOTICE_WORDS.search(words))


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


class _Unreadable(Exception):
    """A value of a script that is code rather than data (a call, a function, a name)."""


class _Literal:
    """Reads the data a script writes as a literal (JSON, or JavaScript's object and array literals:
    bare or quoted keys, single or double quotes, trailing commas); a value that is code reads as
    absent, its neighbours still read."""

    ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}

    def __init__(self, text, at, budget):
        self.text, self.at, self.budget = text, at, budget  # budget: [the steps left for the page, …]

    def _space(self):
        self.at = SPACE.match(self.text, self.at).end()

    def value(self, depth=0):
        if depth > MAX_STATE_DEPTH:
            raise _Unreadable()
        self._spend()
        self._space()
        if self.at >= len(self.text):
            raise _Unreadable()
        char = self.text[self.at]
        if char == "{":
            return self._object(depth)
        if char == "[":
            return self._array(depth)
        if char in "'\"":
            return self._string()
        if char == "`":
            text = self._string()
            if "${" in text:
                raise _Unreadable()
            return text
        number = re.compile(r"-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?(?![\w$.(])").match(self.text, self.at)
        if number:
            self.at = number.end()
            return float(number.group()) if any(c in number.group() for c in ".eE") else int(number.group())
        word = re.compile(r"(true|false|null|undefined)(?![\w$.(\[])").match(self.text, self.at)
        if word:
            self.at = word.end()
            return {"true": True, "false": False}.get(word.group(1))
        raise _Unreadable()

    def _spend(self):
        self.budget[0] -= 1
        if self.budget[0] < 0:
            raise _Unreadable()

    def _string(self):
        quote = self.text[self.at]
        self._spend()
        end = STRING_ENDS[quote].match(self.text, self.at + 1)
        if not end:
            raise _Unreadable()
        self.at = end.end()
        return STRING_ESCAPE.sub(lambda found: self._escaped(found.group(1)), end.group(1))

    def _escaped(self, code):
        if code[0] in "ux" and len(code) > 1:
            return chr(int(code[1:], 16))
        return self.ESCAPES.get(code, "" if code == "\n" else code)

    def _skip(self):
        """Past a value that is code: to the comma or closing bracket that ends it."""
        depth = 0
        while True:
            self._spend()
            found = CODE_MARKS.search(self.text, self.at)
            if not found:
                return False
            self.at, char = found.start(), found.group()
            if char in "'\"`":
                try:
                    self._string()
                except _Unreadable:
                    return False
                continue
            if char in "{[(":
                depth += 1
            elif char in "}])":
                if depth == 0:
                    return True
                depth -= 1
            elif depth == 0:
                return True  # a comma
            self.at += 1

    def _member(self, depth):
        start = self.at
        try:
            return self.value(depth + 1)
        except _Unreadable:
            self.at = start
            if not self._skip():
                raise
            return None

    def _object(self, depth):
        self.at += 1
        found = {}
        while True:
            self._space()
            if self.at >= len(self.text):
                raise _Unreadable()
            if self.text[self.at] == "}":
                self.at += 1
                return found
            if self.text[self.at] in "'\"":
                key = self._string()
            else:
                name = re.compile(r"[A-Za-z_$][\w$]*|\d+").match(self.text, self.at)
                if not name:
                    raise _Unreadable()
                key, self.at = name.group(), name.end()
            self._space()
            if not self.text.startswith(":", self.at):
                raise _Unreadable()  # a method or a shorthand: code
            self.at += 1
            value = self._member(depth)
            if value is not None:
                found.setdefault(key, value)
            self._space()
            if self.text.startswith(",", self.at):
                self.at += 1
            elif not self.text.startswith("}", self.at):
                raise _Unreadable()

    def _array(self, depth):
        self.at += 1
        found = []
        while True:
            self._space()
            if self.at >= len(self.text):
                raise _Unreadable()
            if self.text[self.at] == "]":
                self.at += 1
                return found
            value = self._member(depth)
            if value is not None:
                found.append(value)
            self._space()
            if self.text.startswith(",", self.at):
                self.at += 1
            elif not self.text.startswith("]", self.at):
                raise _Unreadable()


def _state_values(scripts):
    """The data a page's scripts carry: a JSON block whole, and each literal a script assigns, within
    a page's budget of steps (a page of code reads as carrying none past it)."""
    budget = [STATE_STEPS, STATE_STARTS]
    for script in scripts:
        text = script.strip()
        starts = [0] if text[:1] in "{[" else []
        starts += [found.end() for found in STATE_ASSIGNMENT.finditer(text)]
        for start in starts:
            budget[1] -= 1
            if budget[0] <= 0 or budget[1] < 0:
                return
            try:
                yield _Literal(text, start, budget).value()
            except (_Unreadable, RecursionError):
                continue


def _state_text(value):
    """A fact as a page's state gives it: a text, a named thing ({"name": …}), or a list of them."""
    if isinstance(value, list):
        return "; ".join(dict.fromkeys(text for text in (_state_text(item) for item in value) if text))
    if isinstance(value, dict):
        return _place(value) if "address" in value else _name(value)
    return " ".join(value.split()) if isinstance(value, str) else ""


def _state_keys(found, names):
    """The keys of a state's object that `names` matches, read without their case and word breaks."""
    return [key for key in found if isinstance(key, str) and names.fullmatch(re.sub(r"[-_\s]", "", key.lower()))]


def _first_of(found, names):
    return next((text for text in (_state_text(found[key]) for key in _state_keys(found, names)) if text), "")


def _state_posting(value, ancestors=(), depth=0):
    """(posting, the objects it lies in, nearest first) of the first object of a page's state that
    is a posting: a title beside its place, its employer or its description."""
    if depth > MAX_STATE_DEPTH:
        return None
    if isinstance(value, dict):
        title = next((value[key] for key in _state_keys(value, STATE_TITLE) if isinstance(value[key], str)
                      and value[key].strip()), "")
        if title and any(_first_of(value, names) for names in (STATE_PLACE, STATE_COMPANY, STATE_DESCRIPTION)):
            return value, ancestors
        children = value.values()
    elif isinstance(value, list):
        children = value
    else:
        return None
    inside = ((value,) + ancestors) if isinstance(value, dict) else ancestors
    for child in children:
        found = _state_posting(child, inside, depth + 1)
        if found:
            return found
    return None


def _from_state(scripts):
    """{title, company, location, description} of the posting in the state a page's script draws it
    from (`window.__appData = {"organization": {"name": …}, "posting": {"title": …}}`)."""
    for value in _state_values(scripts):
        found = _state_posting(value)
        if not found:
            continue
        job, ancestors = found
        facts = {"title": _first_of(job, STATE_TITLE), "location": _first_of(job, STATE_PLACE)}
        facts["company"] = next((name for name in (_first_of(holder, STATE_COMPANY) for holder in (job,) + ancestors)
                                 if name), "")
        description = next((job[key] for key in _state_keys(job, STATE_DESCRIPTION) if isinstance(job[key], str)
                            and job[key].strip()), "")
        if description:
            facts["description"] = _text_of(description)
        return {key: text for key, text in facts.items() if text}
    return {}


def _from_page_title(page_title, heading, host_words=frozenset()):
    """(title, company, place) that a page title names: "Job Application for T at C", "C - T" beside a
    heading T, "T - C Careers", "T @ C", "T | C | Platform" (the platform's name, a word of the
    site's host, is no employer), "T in Raleigh, NC | Careers at C" (the place in the title's words),
    "Career Opportunities: T (4471)" (the site's words and the requisition's number are no part of
    the title); empty where it names none."""
    text = page_title
    for opening in ("Job Application for ", "Apply for "):
        if text.startswith(opening) and " at " in text:
            title, company = text[len(opening):].rsplit(" at ", 1)
            title, place = _title_and_place(title.strip())
            return title, company.strip(), place
    if any(separator in text for separator in SEPARATORS):
        # "T - Raleigh | C": every separator the title uses parts it.
        parts = [part.strip() for part in re.split("|".join(map(re.escape, SEPARATORS)), text)]
        parts = [part for part in parts if part and part.lower() not in PAGE_WORDS]
        if len(parts) > 2 and _names_host(parts[-1], host_words):
            parts = parts[:-1]
        place = ""
        for index, part in enumerate(parts):
            parts[index], said = _title_and_place(part)
            place = place or said
        if heading and heading in parts:
            others = [part for part in parts if part != heading]
            return heading, _employer(others[-1]) if others else "", place
        if len(parts) >= 2:
            return " · ".join(parts[:-1]), _employer(parts[-1]), place
        return (parts[0] if parts else ""), "", place
    if text.lower() in PAGE_WORDS:
        return "", "", ""  # "Jobs": the page's name, not the job's
    title, place = _title_and_place(text)
    return title, "", place


def _title_and_place(text):
    """(title, place) of a page title's words for the job: "Data Engineer in Raleigh, NC" is the job
    and where it is; the site's words before it and the requisition's number after it are neither."""
    text = REQUISITION_SUFFIX.sub("", SITE_PREFIX.sub("", text)).strip()
    title, among, place = text.rpartition(" in ")
    if among and title.strip() and _reads_as_place(place):
        return title.strip(), place.strip()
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


def _place_among(line):
    """The place of a line of a posting's facts: the first of them that reads as a place ("Raleigh, NC
    (Hybrid)" of "Engineering · Raleigh, NC (Hybrid) · Full time"), else the first ("Remote · R-20001",
    "Brooklyn, NY · Hybrid")."""
    parts = [part.strip() for part in line.split("·") if part.strip()]
    return next((part for part in parts if _reads_as_place(re.sub(r"\s*\([^)]*\)$", "", part))), parts[0])


def _microdata_place(address):
    parts = [" ".join(address.get(key, "").split()) for key in ("addresslocality", "addressregion")]
    parts = [part for part in parts if part]
    if len(parts) < 2 and address.get("addresscountry"):
        parts.append(" ".join(address["addresscountry"].split()))
    return ", ".join(parts)


def parse(html, url=None):
    """{title, company, location, description} of a posting page; absent keys were not found. The
    page's JSON-LD JobPosting says most. The title is then its heading, the posting in the state its
    script draws it from, or its page title. The employer is its microdata's hiring organisation,
    that state's employer, its og:site_name, the employer its title names, an element named as the
    company, or the site's header that says whose careers it shows; a name that is the site's own
    (the host's, at `url`) only where nothing else names one. The place is its microdata address,
    an element named as the place, the text after a "Location" label, the state's place, a line of
    the posting's facts under its heading, or the place its page title names."""
    reader = _Reader()
    reader.feed(html)
    reader.close()
    structured = _structured(reader.structured)
    state = _from_state(reader.states)
    heading = _plain(reader.heading) or _plain(reader.subheading)
    og_title = _plain([reader.meta.get("og:title", "")])
    host_words = _host_words(url)
    named_title, named_company, named_place = _from_page_title(_plain(reader.title), heading, host_words)
    if og_title and not named_company:
        og_named = _from_page_title(og_title, heading, host_words)
        named_title, named_company, named_place = og_named[0] or named_title, og_named[1], og_named[2] or named_place
    found = dict(structured)
    title = found.get("title") or heading or state.get("title") or named_title
    if title:
        found["title"] = title
    if "company" not in found:
        company_element = _plain(reader.company)
        if company_element.lower().startswith("at "):
            company_element = company_element[3:]  # "at Cobbleford" beside the title
        candidates = [_plain(reader.organization), state.get("company", ""),
                      _plain([reader.meta.get("og:site_name", "")]),
                      named_company if named_company != title else "", company_element, reader.careers_of]
        candidates = [_employer(name) for name in candidates if name and len(name) <= 120]
        candidates = [name for name in candidates if name]
        employers = [name for name in candidates if not _names_host(name, host_words)] or candidates
        if employers:
            found["company"] = employers[0]
    # The header's words about whose careers the site shows are no part of the posting's text.
    # Nor is the application under the posting, from its own heading on.
    posting_lines = reader.lines if reader.application_line is None else reader.lines[:reader.application_line]
    lines = [line for line in (_plain(parts) for parts in posting_lines) if line and line != reader.careers_of]
    if "location" not in found:
        place = (_microdata_place(reader.address) or _place_text(_plain(reader.location))
                 or _place_text(reader.labelled_place) or state.get("location"))
        if place:
            found["location"] = place
        elif lines and "·" in lines[0] and len(lines[0]) <= 120 and not _names_site(lines[0], found.get("company")):
            found["location"] = _place_among(lines[0])  # "Remote · R-20001", "Engineering · Raleigh, NC · Full time"
            lines = lines[1:]
        else:
            # The line of the posting's facts under its heading that is a place ("Raleigh, NC, United
            # States" before "Posting Dates: …" and "Job Id: …"), else the place the page title names.
            place_line = next((line for line in lines[:PLACE_LINES] if _reads_as_place(line)), None) or named_place
            if place_line:
                found["location"] = place_line
    if "description" not in found:
        text = "\n".join(lines)
        if len(state.get("description", "")) > len(text):
            # A page its script draws from its state shows little but "Loading…" before it runs.
            found["description"] = state["description"]
        elif lines:
            found["description"] = text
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
