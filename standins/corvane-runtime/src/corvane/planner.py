"""Rule-based answers for the assist calls.

The plan maps each scanned form field to a value of the applicant context by keywords of its label
(and name); a field placed in the résumé's history is answered from that history entry, and a
Workday skills prompt from the résumé's skills. Fields the rules cannot answer go to the manual list for the user, each with the reason
why: no stored answer, a stored answer that no option of the field matches, a question that asks
for an example from the applicant's work history, or a sensitive question that the service never
answers. Controls that carry no answer (files, buttons, hidden inputs) are ignored.
"""

import datetime
import re
from urllib.parse import urlsplit

from . import demo, fitting, topics

# Ordered: the first rule whose pattern matches the field's question wins. The questions about
# sponsorship and the right to work come first, searched anywhere in the question: they often name
# the country or state they ask about. Every other rule matches the whole question (its core, see
# _core), so that "Phone Device Type" or "Phone country code" is not the phone number and "Company
# name of your reference" is not the current company.
SEARCHED_RULES = [
    # "Are you authorized to work in the US without sponsorship?" asks for the right to work: its
    # "Yes" is the applicant's authorization, not "No" to needing sponsorship.
    (r"\bwithout\b[^?]*\bsponsor", "work_authorization"),
    (r"sponsor", "sponsorship"),
    (r"authori[sz]ed|eligible to work|right to work", "work_authorization"),
]
RULES = [
    # A preferred name is one the applicant chooses to be called by: the legal first name is not it,
    # and a question the applicant never answered is theirs (an optional one stays empty).
    (r"(?:legal )?(?:first|given) name(?:\(s\))?", "first_name"),
    (r"(?:legal )?(?:last|family) name|surname", "last_name"),
    (r"(?:full |legal |applicant |full legal )?name|legal name|first and last name", "full_name"),
    # The e-mail asked a second time to confirm it is the same e-mail.
    (r"(?:(?:confirm|re-?enter|re-?type|repeat|verify)(?: your)? )?e-?mail(?: address)?"
     r"(?: (?:again|confirmation|\(?confirm(?:ation)?\)?))?|confirm(?:ation)? (?:of )?(?:your )?e-?mail(?: address)?",
     "email"),
    (r"(?:(?:mobile|cell|home|primary|contact) )?(?:phone|telephone|mobile|cell)(?: (?:number|no\.?))?", "phone"),
    (r"linkedin(?: profile)?(?: url| link| address)?", "linkedin"),
    (r"(?:personal )?(?:website|portfolio)(?: url| link)?", "website"),
    (r"zip(?: code)?|postal code|postcode|zip ?(?:/|or) ?postal code", "postal_code"),
    (r"(?:current )?(?:city|town)(?: of residence)?|city ?/ ?town|town ?/ ?city", "city"),
    (r"state|province|state ?(?:/|or) ?province|state ?/ ?region", "state"),
    (r"country(?: of residence)?|country ?/ ?region", "country"),
    (r"(?:street |home |mailing |current )?address(?: line 1)?", "address"),
    (r"(?:current )?location|where are you (?:currently )?(?:located|based)|(?:current )?city(?:,| and) state", "location"),
    (r"(?:desired |expected )?(?:salary|compensation|pay)(?: expectations?| requirements?| range)?", "salary"),
    (r"notice period|(?:earliest |desired )?start date|when (?:can|could) you start|available to start", "notice_period"),
    (r"(?:current|most recent|present|latest) (?:company|employer)(?: name)?", "current_company"),
    (r"(?:current|most recent|present|latest) (?:job |position )?title|(?:current|most recent) (?:position|role|job)",
     "current_title"),
    (r"(?:highest )?(?:degree|degree type|type of degree|level of education|education level)"
     r"(?: (?:obtained|earned|completed|attained|achieved))?"
     r"|highest (?:level of )?education(?: completed)?", "degree"),
    # The highest degree asked in a sentence ("What is the highest level of education you have
    # completed?", "Highest educational qualification attained to date").
    (r"(?:the )?highest (?:level of |degree of )?(?:education(?:al)?(?: level| attainment| qualification)?"
     r"|degree|qualification|level of schooling)s?"
     r"(?: (?:that )?(?:you (?:have )?)?(?:obtained|earned|completed|attained|achieved|received|held|hold))?"
     r"(?: (?:to date|so far))?", "degree"),
    # The school of that degree, whichever of the résumé's schools it is.
    (r"(?:(?:the )?name of (?:the )?)?(?:school|university|college|institution)(?: name)?"
     r" (?:where|at which|from which|you (?:earned|received|obtained|completed|got)) .*\bhighest\b.*", "highest_school"),
    (r"(?:which )?(?:school|university|college)(?: name)?(?: did you attend)?(?: most recently)?", "school"),
]

# A degree's level, by how a résumé writes the degree: the answer a picker takes whose options open
# only on a click (a site's menu of levels).
DEGREE_LEVELS = [
    ("Doctorate", r"ph\.?\s?d\b|doctor|d\.?phil\b|ed\.?d\b"),
    ("Master's Degree", r"m\.?\s?(?:s|a|sc|eng|f\.?a)\b\.?|mba\b|msn\b|master"),
    ("Bachelor's Degree", r"b\.?\s?(?:s|a|sc|eng|f\.?a)\b\.?|bsn\b|bba\b|bachelor"),
    ("Associate's Degree", r"a\.?\s?(?:s|a)\b\.?|associate"),
]


def degree_level(degree):
    """The level's name of a degree as a résumé writes it ("Bachelor's Degree" for "BSN Nursing"), or None."""
    for name, written in DEGREE_LEVELS:
        if re.match(written, degree.strip(), re.IGNORECASE):
            return name
    return None


# The titles a résumé's leading degree abbreviation stands for, each with the abbreviation's ways of
# writing; a two-letter one must stand alone ("BS", "B.S.", not the start of "BSN").
DEGREE_TITLES = [
    (r"b\.?\s?s(?:c)?\.?", "Bachelor of Science"),
    (r"b\.?\s?a\.?", "Bachelor of Arts"),
    (r"b\.?\s?eng\.?", "Bachelor of Engineering"),
    (r"b\.?\s?f\.?\s?a\.?", "Bachelor of Fine Arts"),
    (r"bsn", "Bachelor of Science in Nursing"),
    (r"bba", "Bachelor of Business Administration"),
    (r"m\.?\s?s(?:c)?\.?", "Master of Science"),
    (r"m\.?\s?a\.?", "Master of Arts"),
    (r"m\.?\s?eng\.?", "Master of Engineering"),
    (r"m\.?\s?f\.?\s?a\.?", "Master of Fine Arts"),
    (r"mba", "Master of Business Administration"),
    (r"msn", "Master of Science in Nursing"),
    (r"ph\.?\s?d\.?|d\.?\s?phil\.?", "Doctor of Philosophy"),
    (r"a\.?\s?s\.?", "Associate of Science"),
    (r"a\.?\s?a\.?", "Associate of Arts"),
]


def degree_title(degree):
    """The degree written out as a list of degree names writes it, its field after "in": a leading
    abbreviation by its title ("Bachelor of Science in Computer Science" for "B.S. Computer
    Science", "Bachelor of Science in Nursing" for "BSN Nursing"), a title already written out as it
    is; None for a degree without a title (a bare level). A picker whose options open only on a click
    takes it: the application's fill finds the picker's own option for it, a name ("Bachelor of
    Science") or a level ("Bachelor's Degree")."""
    text = " ".join((degree or "").split())
    for written, title in DEGREE_TITLES:
        found = re.match(r"(?:%s)(?=[\s,]|$)" % written, text, re.IGNORECASE)
        if not found:
            continue
        field = re.sub(r"^in\s+", "", text[found.end():].strip(" ,-\u2013\u2014"), flags=re.IGNORECASE)
        if not field or (" in " in title and title.split(" in ", 1)[1].casefold() == field.casefold()):
            return title
        return "%s in %s" % (title, field)
    if re.match(r"(?:bachelor|master|doctor|associate)\s+of\s+\w", text, re.IGNORECASE):
        return text
    return None


def _degree_fitted(field, degree):
    """The answer a history entry's degree control takes for the degree as the résumé writes it: a
    picker whose options open only on a click the degree's title (see degree_title), else its level
    ("Bachelor's Degree" for "Bachelor's"); any other control what _fitted gives (the option the
    degree is, by the table of equivalences)."""
    level = degree_level(degree)
    if level and not field.get("options") and (field.get("type") or "").lower() == "combobox":
        return degree_title(degree) or level
    return _fitted(field, degree)


_REQUIRED_MARK = r"[\s*✱:]"
# The words a question is asked in around the subject a rule names.
_ASKING = re.compile(r"^(?:please )?(?:enter |provide |type |list )?(?:what is |what's |what are )?(?:your )?")
_TRAILING = re.compile(r"\s*(?:\([^()]*\)|please)$")


def _core(text):
    """The subject of a question: the question as _question_identity gives it, without any trailing
    remark in parentheses ("Email (for example name@example.com)") and the words it is asked in
    ("What is your …")."""
    text = _question_identity((text or "").replace("_", " "))
    for _ in range(3):
        text = _TRAILING.sub("", text).rstrip(" ?.:*✱")
    return _ASKING.sub("", text)


def _name_words(name):
    """A control's name as words: its last part ("job_application[first_name]" gives "first name",
    "candidate.phoneNumber" gives "phone number")."""
    parts = [part for part in re.split(r"[\[\].]", name or "") if part.strip()]
    if not parts:
        return ""
    return " ".join(re.sub(r"(?<=[a-z])(?=[A-Z])", " ", parts[-1]).replace("-", " ").replace("_", " ").split()).lower()


# A compound label names one fact in two or three of its words ("Country/Territory", "State /
# Province / Region", "Town or City"): each part is the fact itself or one of these other names of it.
COMPOUND_PARTS = {
    "country": {"territory", "region", "nation", "country of residence"},
    "state": {"province", "region", "territory", "prefecture", "state of residence"},
    "city": {"town", "locality", "municipality", "city of residence"},
}
_COMPOUND_SPLIT = re.compile(r"\s*(?:/|&|\bor\b|\band\b)\s*")


def _compound_key(core):
    """The one fact a compound label names, or None."""
    parts = [part for part in _COMPOUND_SPLIT.split(core) if part]
    if len(parts) < 2:
        return None

    def names(part):
        return {key for pattern, key in RULES if key in COMPOUND_PARTS and re.fullmatch(pattern, part)}

    named = set().union(*(names(part) for part in parts))
    if len(named) != 1:
        return None
    (key,) = named
    return key if all(key in names(part) or part in COMPOUND_PARTS[key] for part in parts) else None


def _rule_key(field):
    """The applicant fact a field asks for, or None: by its label, else (a label that no rule
    names, or none) by its name."""
    label = field.get("label") or ""
    for text in (label, field.get("name") or ""):
        lowered = " ".join(text.lower().split())
        for pattern, key in SEARCHED_RULES:
            if re.search(pattern, lowered):
                return key
        core = _core(text) if text is label else _name_words(text)
        for pattern, key in RULES:
            if re.fullmatch(pattern, core):
                return key
        compound = _compound_key(core)
        if compound:
            return compound
    return None


# "How did you hear about us?": answered with the applicant's referral source preference, which the
# application matches to the site's own (often nested) list of sources. Only a question about how
# the applicant came to the job is one: "How do you learn new technologies?" is not.
REFERRAL_QUESTION = re.compile(r"\b(?:how|where)\s+(?:did|have)\s+you\s+(?:first\s+)?"
                               r"(?:hear|learn|find|discover|come\s+across|come\s+to\s+know|see)\b"
                               r"|\b(?:application|referral|recruiting) source\b", re.IGNORECASE)
# A label that is only the source asked ("Source", "Candidate source", "Source of application").
_REFERRAL_LABEL = re.compile(r"(?:(?:application|applicant|candidate|job|lead|referral|recruiting) )?source"
                             r"(?: of (?:application|referral|applicant|candidate))?")


def _referral(text):
    """Whether a question (a label, or a label with its control's name) asks how the applicant came
    to the job."""
    return bool(REFERRAL_QUESTION.search(text or "")) or bool(_REFERRAL_LABEL.fullmatch(_core(text)))

# A question about someone other than the applicant: an emergency contact, a reference, the person who
# referred them, a supervisor, a relative. The applicant's own name, e-mail or phone is no answer to it,
# whether the label says so ("Name (Emergency Contact)", "Reference's phone") or only the control's
# name does (`references[0][email]`); it goes to the user.
SOMEONE_ELSE = re.compile(r"\b(?:emergency|next of kin|references?|referees?|referr?er|referred by|who referred|"
                          r"referring (?:employee|person)|supervisors?|manager|spouse|domestic partner|guardian|"
                          r"relatives?|recruiter)\b")
# An example given with a question names no one it asks about ("Current title (e.g. Project Manager)").
_EXAMPLE = re.compile(r"\((?:e\.?g\.?|for example|such as|i\.e\.)[^()]*\)", re.IGNORECASE)


def _about_someone_else(field, label_only=False):
    """Whether the field's question asks about another person: its label says so, or (unless
    `label_only`) its control's name does."""
    texts = [_EXAMPLE.sub(" ", field.get("label") or "")]
    if not label_only:
        name = re.sub(r"(?<=[a-z])(?=[A-Z])", " ", field.get("name") or "")
        texts.append(re.sub(r"[\[\]._\-\d]+", " ", name))
    return any(SOMEONE_ELSE.search(" ".join(text.lower().split())) for text in texts)


IGNORED_TYPES = {"file", "hidden", "submit", "button", "reset", "image", "password"}

# Questions about protected or identifying personal data: the applicant answers them on the site.
SENSITIVE = re.compile(r"social security|\bssn\b|date of birth|\bbirth ?date\b|\bgender\b|\brace\b|"
                       r"ethnic|veteran|disabilit|signature")
# Questions that want a story from the applicant's own work.
WORK_EXAMPLE = re.compile(r"\bexample\b.*\b(work|job|role|experience|career)\b|tell us about a time|"
                          r"describe a (time|situation|project)")

NO_ANSWER = "No approved answer is stored."
NO_MATCHING_OPTION = "Stored answer does not exactly match an available option."
MISSING_WORK_EXAMPLE = "Review this question and add a matching example from your work history."
SENSITIVE_QUESTION = "This question asks for sensitive personal information. Answer it on the site."


def _text(field):
    return " ".join([field.get("label") or "", field.get("name") or ""]).lower()


# The control types whose answer is one of their options (a combobox without options is a typed
# autocomplete: it takes text), and the two answers of a bare check box.
CHOICE_TYPES = {"select", "select-one", "select-multiple", "radio-group", "checkbox-group", "combobox"}
_CHECKBOX_ANSWERS = {"yes": "Yes", "no": "No"}


def _choose_option(value, options):
    """The value of the option the answer is, by the application's table of equivalences (the same
    text in any case and spacing first, then the answer written another way: "Bachelor's Degree" or
    "Undergraduate/Bachelors" for "B.S. Computer Science", "January" for "01", "Oregon" for "OR",
    "Yes, I am authorized" for "Yes"). None when no option, or more than one, is the answer."""
    return fitting.fit(value, options)


def _fitted(field, value):
    """The value a control can take for the answer: one of a choice control's options, "Yes" or
    "No" for a bare check box, the answer itself for a text control; None when the control cannot
    take it."""
    options = field.get("options") or []
    kind = (field.get("type") or "").lower()
    if options:
        return _choose_option(value, options)
    if kind == "checkbox":
        return _CHECKBOX_ANSWERS.get(value.strip().lower())
    if kind in CHOICE_TYPES - {"combobox"}:
        return None  # a list with no options takes no answer
    return value


def _planned(field, **extra):
    planned = {"id": field["id"], "label": field.get("label") or "", "type": field.get("type") or ""}
    if isinstance(field.get("required"), bool):
        planned["required"] = field["required"]
    if field.get("options"):
        planned["options"] = field["options"]
    for key in ("historySection", "historyIndex", "historyKey"):
        if field.get(key) is not None:
            planned[key] = field[key]
    planned.update(extra)
    return planned


_PRESENT = re.compile(r"\b(present|current|ongoing|now)\b", re.IGNORECASE)
_YEAR = re.compile(r"\b(?:19|20)\d{2}\b")
_UNDER_WAY = re.compile(r"\b(?:expected|anticipated|in progress|ongoing|pursuing|candidate)\b", re.IGNORECASE)


def _derived_history_value(entry, key):
    """The dates an editor asks for that the résumé gives only in its dates text: whether the entry
    is current ("Yes" or "No"), whether a school's degree was completed ("Yes" or "No"), when it ended
    (its end month, "YYYY-MM", where the résumé names one, else its last year), a range's first and last years, and its start month ("YYYY-MM") from the
    start month and year the résumé names. None when the entry does not say."""
    dates = entry.get("dates") if isinstance(entry.get("dates"), str) else ""
    if key == "current":
        return "Yes" if _PRESENT.search(dates) else ("No" if _YEAR.search(dates) else None)
    if key == "end_date":
        years = _YEAR.findall(dates)
        if len(years) < 2 or _PRESENT.search(dates):
            return None
        return _year_month(entry.get("end_month"), entry.get("end_year")) or years[-1]
    if key == "end_year" and re.fullmatch(r"(?:19|20)\d{2}", entry.get("end_date") or ""):
        return entry["end_date"]  # a school's lone year, the year it ended
    if key in ("start_year", "end_year"):
        # A range's years ("2018 - 2021"); a lone year or a range to the present gives no end.
        years = _YEAR.findall(dates)
        if len(years) >= 2 or (years and _PRESENT.search(dates)):
            return years[0] if key == "start_year" else (None if _PRESENT.search(dates) else years[-1])
        return None
    if key == "start_date":
        return _year_month(entry.get("start_month"), entry.get("start_year"))
    if key == "completed":
        # Whether a school's degree was completed: one the résumé lists with the year its studies
        # ended, a year gone by, is; one it says is still under way ("Expected May 2027", "2024 -
        # Present", a year to come) is not; one it gives no year for does not say.
        written = " ".join(entry.get(part) for part in ("dates", "degree") if isinstance(entry.get(part), str))
        if _UNDER_WAY.search(written) or _PRESENT.search(dates):
            return "No"
        years = _YEAR.findall(dates) or _YEAR.findall(entry.get("end_date") or "")
        if not years:
            return None
        return "Yes" if int(years[-1]) <= datetime.date.today().year else "No"
    return None


def _year_month(month, year):
    """"YYYY-MM" of a month and year the résumé names, else None."""
    if isinstance(month, str) and isinstance(year, str) and re.fullmatch(r"(0[1-9]|1[0-2])", month) \
            and re.fullmatch(r"(19|20)\d{2}", year):
        return "%s-%s" % (year, month)
    return None


def _history_value(field, history):
    """The résumé history's value at the field's history placement, or None."""
    entries = history.get(field.get("historySection")) if field.get("historySection") in ("work", "education") else None
    index = field.get("historyIndex")
    if not entries or not isinstance(index, int) or not 0 <= index < len(entries):
        return None
    entry = entries[index] if isinstance(entries[index], dict) else {}
    key = field.get("historyKey") or ""
    value = entry.get(key)
    if isinstance(value, str) and value:
        return value
    return _derived_history_value(entry, key)


def policy_for(url):
    parts = urlsplit(url if isinstance(url, str) else "")
    if parts.scheme not in ("http", "https") or not parts.hostname:
        return {"mode": "manual", "reason": "The address is not a web application page."}
    return {"mode": "guided", "host": parts.hostname, "reason": demo.GUIDED}


# The US states and the District of Columbia by name, for a city answered with its state.
US_STATE_CODES = {
    "alabama": "AL", "alaska": "AK", "arizona": "AZ", "arkansas": "AR", "california": "CA", "colorado": "CO",
    "connecticut": "CT", "delaware": "DE", "district of columbia": "DC", "florida": "FL", "georgia": "GA",
    "hawaii": "HI", "idaho": "ID", "illinois": "IL", "indiana": "IN", "iowa": "IA", "kansas": "KS",
    "kentucky": "KY", "louisiana": "LA", "maine": "ME", "maryland": "MD", "massachusetts": "MA",
    "michigan": "MI", "minnesota": "MN", "mississippi": "MS", "missouri": "MO", "montana": "MT",
    "nebraska": "NE", "nevada": "NV", "new hampshire": "NH", "new jersey": "NJ", "new mexico": "NM",
    "new york": "NY", "north carolina": "NC", "north dakota": "ND", "ohio": "OH", "oklahoma": "OK",
    "oregon": "OR", "pennsylvania": "PA", "rhode island": "RI", "south carolina": "SC", "south dakota": "SD",
    "tennessee": "TN", "texas": "TX", "utah": "UT", "vermont": "VT", "virginia": "VA", "washington": "WA",
    "west virginia": "WV", "wisconsin": "WI", "wyoming": "WY",
}
def _state_code(state):
    state = (state or "").strip()
    if state.upper() in US_STATE_CODES.values():
        return state.upper()
    return US_STATE_CODES.get(" ".join(state.split()).lower())


def _is_city(field):
    return _rule_key(field) == "city"


def _city_in_state(field, value, context):
    """A city answered from the profile on a lookup (a combobox whose places come only from what is
    typed) names the applicant's state as well ("Portland, OR"), and among listed options the city in
    that state is taken: the same city name exists in several states."""
    code = _state_code(context.get("state"))
    if not code or not _is_city(field) or "," in value:
        return value
    options = field.get("options") or []
    if options:
        fitted = fitting.fit("%s, %s" % (value.strip(), code), options)
        return value if fitted is None else fitted
    if (field.get("type") or "").lower() == "combobox":
        return f"{value}, {code}"
    return value


# The levels of degrees, highest first, as the table of equivalences lists them.
_LEVEL_ORDER = [level for level, _ in fitting.TABLE["levels"]]


def _highest_degree(degrees):
    """The degree of the highest level among those a résumé lists (a Master's before a Bachelor's,
    wherever each is listed), one in progress after every finished one; the first listed of those
    of one level, and the first listed when none reads as a degree."""
    def rank(at):
        reading = fitting.degree(degrees[at])
        if reading is None:
            return (2, len(_LEVEL_ORDER), at)
        level, _, ongoing, _ = reading
        return (1 if ongoing else 0, _LEVEL_ORDER.index(level) if level in _LEVEL_ORDER else len(_LEVEL_ORDER), at)
    return degrees[min(range(len(degrees)), key=rank)]


def _resume_facts(history):
    """The facts a question may ask that the résumé gives: the title and company of its current
    job (the first dated to the present), those of its most recent job (the first listed), the
    highest of its degrees, the school of that degree and the name of its first school."""
    work = [entry for entry in history.get("work") or [] if isinstance(entry, dict)]
    schools = [entry for entry in history.get("education") or [] if isinstance(entry, dict)]
    current = next((entry for entry in work if _PRESENT.search(entry.get("dates") or "")), None)
    facts = {}
    for prefix, entry in (("current", current), ("recent", work[0] if work else None)):
        for key in ("title", "company"):
            if entry and isinstance(entry.get(key), str) and entry[key]:
                facts["%s_%s" % (prefix, key)] = entry[key]
    degreed = [entry for entry in schools if isinstance(entry.get("degree"), str) and entry["degree"]]
    degrees = [entry["degree"] for entry in degreed]
    if degrees:
        facts["degree"] = _highest_degree(degrees)
        highest = degreed[degrees.index(facts["degree"])]
        if isinstance(highest.get("school"), str) and highest["school"]:
            facts["highest_school"] = highest["school"]
    if schools and isinstance(schools[0].get("school"), str) and schools[0]["school"]:
        facts["school"] = schools[0]["school"]
    return facts


# The country of the applicant's phone, asked as a phone country or its code: the applicant's own
# country, fitted to the site's list ("United States +1"), unless the phone number names another
# country's dial code.
_PHONE_COUNTRY = re.compile(r"(?:phone|mobile) (?:number )?country(?: code| / region)?|country(?: dial(?:ing)?| phone)? code")


def _phone_country(field, context):
    if not _PHONE_COUNTRY.fullmatch(_core(field.get("label") or "")):
        return None
    phone = (context.get("phone") or "").strip()
    if phone.startswith("+") and not phone.startswith("+1"):
        return None
    return context.get("country") or None


# A list's option that writes a country with its dial code: "United States of America (+1)", "+1".
_DIAL_CODE_OPTION = re.compile(r"\(\+\d{1,4}\)|^\+\d{1,4}\b|\s\+\d{1,4}$")
# A phone number of the North American plan written with its country code first.
_PLUS_ONE = re.compile(r"^\s*\+1(?!\d)[\s.-]*")


def _asks_phone_country(field):
    """Whether a control asks the phone's country or dial code: by its words ("Country Phone Code",
    "Phone country code", "Country code") or by its options, countries written with their codes."""
    core = _core(field.get("label") or "")
    if _PHONE_COUNTRY.fullmatch(core) or (re.search(r"\bphone\b", core)
                                          and re.search(r"\b(?:country|dial(?:ing)?|code)\b", core)):
        return True
    return any(_DIAL_CODE_OPTION.search((option.get("label") or "").strip()) for option in field.get("options") or [])


def _national_number(phone):
    """The applicant's number without the "+1" the country code picker beside it gives; a number of
    another country's code stays whole, since the picker is answered only for the applicant's own."""
    return _PLUS_ONE.sub("", phone, count=1) if _PLUS_ONE.match(phone) else phone


def _answer(field, context, resume_facts):
    """(the fact, its source) a rule gives the field: the applicant's context first, then the
    résumé; (None, None) when none does."""
    phone_country = _phone_country(field, context)
    if phone_country:
        return phone_country, "context"
    key = _rule_key(field)
    if key is None:
        return None, None
    if context.get(key):
        return context[key], "context"
    if key in ("current_title", "current_company"):
        # A question about the most recent job takes the latest job when none runs to the present.
        recent = "recent_" + key[len("current_"):]
        value = resume_facts.get(key) or (resume_facts.get(recent) if re.search(r"most recent|latest", _text(field))
                                          else None)
        return (value, "résumé") if value else (None, None)
    if resume_facts.get(key):
        return resume_facts[key], "résumé"
    return None, None


def _manual_reason(field, context, resume_facts):
    """Why the field goes to the user, or (None, its answer, the answer's source) when the rules
    can answer it."""
    text = _text(field)
    if SENSITIVE.search(text):
        return SENSITIVE_QUESTION, None, None
    if WORK_EXAMPLE.search(text):
        return MISSING_WORK_EXAMPLE, None, None
    if _about_someone_else(field):
        return NO_ANSWER, None, None
    value, source = _answer(field, context, resume_facts)
    if value is None:
        return NO_ANSWER, None, None
    if field.get("options"):
        value = _city_in_state(field, value, context)
    fitted = _degree_fitted(field, value) if _rule_key(field) == "degree" else _fitted(field, value)
    if fitted is None:
        return NO_MATCHING_OPTION, None, None
    return None, fitted, source


SAVED_ANSWER = "The answer you saved in Context for this question."


def question_key(text):
    """A question as saved answers are matched: any case and spacing, without the required marker
    ("*" or "✱") or colon a page's label ends with."""
    return re.sub(r"[\s*✱:]+$", "", " ".join((text or "").split()).lower())


# A trailing remark on how to answer, which leaves the question the same ("(select all that apply)");
# another remark ("(USD)") may make it another question.
_HOW_TO_ANSWER = re.compile(r"\s*\((?:optional|required|select|choose|check|tick|pick|please|if applicable)[^()]*\)$")


def _question_identity(text):
    """What makes two wordings one question: the question in any case and spacing, without required
    markers at either end, a closing question mark and a trailing remark on how to answer."""
    text = " ".join((text or "").split()).lower()
    text = re.sub(r"^%s+|%s+$" % (_REQUIRED_MARK, _REQUIRED_MARK), "", text)
    for _ in range(3):
        text = _HOW_TO_ANSWER.sub("", text).rstrip(" ?.:*✱")
    return text


def _saved_answer(field, saved):
    """The answer saved in Context for the field's question: saved under the same question (any
    case and spacing, required markers, a closing question mark or a remark in parentheses apart),
    or, for a question about how the applicant heard of the job, the answer saved for any such
    question ("How did you hear about us?" answers "How did you hear about this job?"), or the
    answer saved for another wording of the same common screening question (see topics)."""
    label = field.get("label")
    identity = _question_identity(label)
    for question, answer in saved:
        if _question_identity(question) == identity and identity:
            return answer
    if _referral(label):
        for question, answer in saved:
            if _referral(question):
                return answer
    # The same common screening question in other words ("What are your salary expectations for
    # this role?" for "What are your salary expectations?"); none when answers saved for two
    # wordings of it differ, or the saved question is about someone else, and never for a control
    # of a résumé entry (a job's "Start date" is no start of the applicant's).
    if field.get("historySection") is not None:
        return None
    answers = {answer for question, answer in saved
               if not _about_someone_else({"label": question}, label_only=True)
               and topics.same_question(question, answer, label)}
    if len(answers) != 1:
        return None
    answer = answers.pop()
    if (field.get("type") or "").lower() in ("date", "month") and not re.search(r"\d", answer):
        return None  # "Two weeks" is no date a date control takes
    return answer


DEMO_REASON = "Matched the question to the demo applicant's details."


FROM_HISTORY = "Taken from the same entry of the résumé's history."
FROM_RESUME = "Taken from the jobs and schools of your résumé."
FROM_SKILLS = "The skills listed on the résumé."
FROM_PREFERENCE = "The referral source you prefer to give."


# A list of skills to tick ("Which of these have you used?", "Technologies you are proficient in",
# "Skills"): check boxes or a list of several choices.
_SKILLS_QUESTION = re.compile(r"\b(?:skills?|technolog(?:y|ies)|tools|frameworks|programming languages|software)\b"
                              r"|\bhave you (?:used|worked with)\b|\b(?:experience|proficien\w*|familiar\w*) (?:with|in)\b")
# A list asking which of its options the applicant has worked with in other words ("Which of these
# have you run in production?", "…shipped to production with?", "Which of these languages do you
# write professionally?"), or naming languages: a list of skills when some of its options are
# skills of the résumé; a question the applicant would deny ("never") is none.
_WHICH_HAVE_YOU = re.compile(r"\bwhich (?:of )?(?:these|the following|ones?)\b.*\b(?:have|do) you\b"
                             r"|\blanguages\b")
_DENIED = re.compile(r"\b(?:not|never|no longer)\b")
_SEVERAL_TYPES = {"checkbox-group", "select-multiple"}


def _skills_box(field):
    """A token box (type an entry, press Enter: it becomes a token) that asks for skills."""
    question = _EXAMPLE.sub(" ", " ".join((field.get("label") or "").lower().split()))
    return (field.get("type") or "").lower() == "token-list" and bool(_SKILLS_QUESTION.search(question))


def _skills_list(field, skills=()):
    if (field.get("type") or "").lower() not in _SEVERAL_TYPES or not field.get("options"):
        return False
    question = _EXAMPLE.sub(" ", " ".join((field.get("label") or "").lower().split()))
    if _SKILLS_QUESTION.search(question):
        return True
    return bool(_WHICH_HAVE_YOU.search(question)) and not _DENIED.search(question) \
        and bool(_skills_ticked(field, skills))


def _skills_ticked(field, skills):
    """The values of the options that a skill of the résumé is (by the table of equivalences), in
    the options' order; the options no skill names stay unticked."""
    options = field.get("options") or []
    chosen = {fitting.fit_index(skill, options) for skill in skills or ()} - {None}
    values = []
    for at in sorted(chosen):
        option = options[at]
        values.append(option.get("value") or option.get("label") if isinstance(option, dict) else option)
    return values


def _question_group(entry):
    """The group the plan puts a question left to the user in, so that the application asks one
    question however many applications word it their own way: a common screening question by its
    topic and details (corvane/topics.py), a choice also by its choices. None for a control of a
    résumé entry, a question about someone else, a sensitive one and any other question."""
    if entry.get("historySection") is not None or entry.get("reason") in (SENSITIVE_QUESTION, MISSING_WORK_EXAMPLE):
        return None
    if _about_someone_else(entry):
        return None
    grouped = topics.group(entry.get("label") or "")
    if grouped is None:
        return None
    choices = sorted(" ".join(str(option.get("label") or "").lower().split()) for option in entry.get("options") or [])
    return grouped + ("|choices=" + "\x1f".join(choices) if choices else "")


def plan(body, context, saved_answers=None, history=None, is_demo=False, skills=()):
    """`saved_answers` maps questions (any case and spacing) to the answers the user saved in
    Context; a field asking one of them is planned with that answer ahead of the rules. `history`
    is the applicant's work and education history: a field placed in one of its entries (history
    section, index and key) is answered from that entry, and a question about the current or most
    recent job or the degree from the résumé when the context does not say. `skills`, the résumé's
    skills, answer a skills prompt. `is_demo` marks the answers of the demo applicant as such.
    Every answer for a choice control is one of its options."""
    history = history if history is not None else {"work": [], "education": []}
    context = dict(context)
    if context.get("city") and not context.get("location"):
        context["location"] = ", ".join(v for v in (context["city"], context.get("state")) if v)
    resume_facts = _resume_facts(history)
    saved = [(question, answer) for question, answer in (saved_answers or {}).items()]
    # A form that asks the phone's country code beside its number takes the number without the code.
    # The number goes without its "+1" only where a code picker beside it is set to the applicant's
    # own country; without a country of theirs, the picker keeps the site's choice and the number its code.
    phone_country_asked = bool(context.get("country")) and any(
        _asks_phone_country(field) and _rule_key(field) != "phone" for field in body["fields"])
    planned, manual, ignored = [], [], []
    for field in body["fields"]:
        if (field.get("type") or "").lower() in IGNORED_TYPES:
            ignored.append(_planned(field, reason="This control takes no typed answer."))
            continue
        answer = _saved_answer(field, saved)
        if _about_someone_else(field) and not _about_someone_else(field, label_only=True):
            # Saved for a question its label asks ("Email"), which was the applicant's own.
            answer = None
        if answer is not None and not SENSITIVE.search(_text(field)):
            value = _fitted(field, answer)
            if value is not None:
                # A saved answer to "How did you hear about us?" is the applicant's referral source
                # preference for it, which the application matches to the site's list of sources.
                source = "referral source preference" if _referral(field.get("label")) or REFERRAL_QUESTION.search(
                    _text(field)) else "context answer"
                planned.append(_planned(field, value=value, source=source, reason=SAVED_ANSWER))
                continue
        if not SENSITIVE.search(_text(field)):
            value = _history_value(field, history)
            if value is not None:
                value = _degree_fitted(field, value) if field.get("historyKey") == "degree" else _fitted(field, value)
                if value is None:
                    manual.append(_planned(field, reason=NO_MATCHING_OPTION))
                else:
                    planned.append(_planned(field, value=value, source="résumé", reason=FROM_HISTORY))
                continue
            if field.get("historySection") in ("work", "education"):
                # A control of one history entry ("Location" of a job, "Degree" of a second school)
                # is that entry's: what the applicant's current place or first school says is no answer.
                manual.append(_planned(field, reason=NO_ANSWER))
                continue
            if (_referral(field.get("label")) or REFERRAL_QUESTION.search(_text(field))) \
                    and context.get("referral_source"):
                planned.append(_planned(field, value=context["referral_source"], source="referral source preference",
                                        reason=FROM_PREFERENCE))
                continue
            if ((field.get("type") or "").lower() == "workday-skills" or _skills_box(field)) and skills:
                planned.append(_planned(field, value="\n".join(skills), source="résumé skills", reason=FROM_SKILLS))
                continue
            if _skills_list(field, skills):
                ticked = _skills_ticked(field, skills)
                if ticked:
                    planned.append(_planned(field, value="\n".join(ticked), source="résumé skills", reason=FROM_SKILLS))
                else:
                    manual.append(_planned(field, reason=NO_MATCHING_OPTION if skills else NO_ANSWER))
                continue
        reason, value, source = _manual_reason(field, context, resume_facts)
        if reason is not None:
            manual.append(_planned(field, reason=reason))
        elif source == "résumé":
            planned.append(_planned(field, value=value, source="résumé", reason=FROM_RESUME))
        elif (field.get("type") or "").lower() in ("date", "month") and not re.search(r"\d", str(value)):
            manual.append(_planned(field, reason=NO_ANSWER))  # "Two weeks" is no date a date control takes
        else:
            value = _city_in_state(field, value, context)
            if phone_country_asked and isinstance(value, str) and _rule_key(field) == "phone":
                value = _national_number(value)
            planned.append(_planned(field, value=value, source="demo applicant" if is_demo else "applicant context",
                                    reason=DEMO_REASON if is_demo else "Matched the question to your saved context."))
    for entry in manual:
        grouped = _question_group(entry)
        if grouped:
            entry["questionGroup"] = grouped
    summary = {
        "safe": len(planned),
        "manual": len(manual),
        "ignored": len(ignored),
        "work_history_count": len(history.get("work", [])),
        "education_history_count": len(history.get("education", [])),
        "resume_history": history,
    }
    return {"policy": policy_for(body.get("url")),
            "plan": {"planned": planned, "manual": manual, "ignored": ignored, "summary": summary}}


_RESUME = re.compile(r"r[eé]sum[eé]|\bcv\b|curriculum", re.IGNORECASE)
_COVER = re.compile(r"cover", re.IGNORECASE)


def choose_resume_upload(candidates):
    """The first candidate whose texts mention a résumé and not a cover letter."""
    for candidate in candidates:
        text = " ".join(candidate.values())
        if _RESUME.search(text) and not _COVER.search(text):
            return candidate.get("id") or candidate.get("field_id")
    return None

