"""Rule-based answers for the assist calls.

The plan maps each scanned form field to a value of the applicant context by keywords of its label
(and name); a field placed in the résumé's history is answered from that history entry, and a
Workday skills prompt from the résumé's skills. Fields the rules cannot answer go to the manual list for the user, each with the reason
why: no stored answer, a stored answer that no option of the field matches, a question that asks
for an example from the applicant's work history, or a sensitive question that the service never
answers. Controls that carry no answer (files, buttons, hidden inputs) are ignored.
"""

import re
from urllib.parse import urlsplit

from . import demo

# Ordered: the first rule whose pattern matches the field's label or name wins. The questions about
# sponsorship and the right to work come first: they often name the country or state they ask about.
RULES = [
    (r"sponsor", "sponsorship"),
    (r"authori[sz]ed|eligible to work|right to work", "work_authorization"),
    (r"\bfirst\s*name\b|\bgiven\s*name\b", "first_name"),
    (r"\blast\s*name\b|\bfamily\s*name\b|\bsurname\b", "last_name"),
    (r"\bfull\s*name\b|^name$|\byour\s*name\b", "full_name"),
    (r"e-?mail", "email"),
    (r"\bphone\b|\bmobile\b|\btelephone\b", "phone"),
    (r"linkedin", "linkedin"),
    (r"\bwebsite\b|\bportfolio\b", "website"),
    (r"\bzip\b|\bpostal\b", "postal_code"),
    (r"\bcity\b", "city"),
    (r"\bstate\b|\bprovince\b", "state"),
    (r"\bcountry\b", "country"),
    (r"\baddress\b", "address"),
    (r"\bsalary\b|\bcompensation\b", "salary"),
    (r"notice period|\bstart date\b|available to start", "notice_period"),
    (r"current (employer|company)", "current_company"),
    (r"current (job )?title", "current_title"),
]

# "How did you hear about us?": answered with the applicant's referral source preference, which the
# application matches to the site's own (often nested) list of sources.
REFERRAL_QUESTION = re.compile(r"how did you (hear|learn)|referral source")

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


def _lookup(field, context):
    # The label (without its required marker) and the name are also tried alone, so that a rule for
    # a whole label ("^name$") can match one of them.
    texts = [_text(field), question_key(field.get("label")), (field.get("name") or "").strip().lower()]
    for pattern, key in RULES:
        if any(re.search(pattern, text) for text in texts) and context.get(key):
            return context[key]
    return None


def _choose_option(value, options):
    wanted = value.strip().lower()
    for option in options:
        if option.get("value", "").strip().lower() == wanted:
            return option["value"]
    for option in options:
        if option.get("label", "").strip().lower() == wanted:
            return option["value"]
    for option in options:
        if wanted and wanted in option.get("label", "").lower():
            return option["value"]
    return None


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


def _derived_history_value(entry, key):
    """The dates an editor asks for that the résumé gives only in its dates text: whether the entry
    is current ("Yes" or "No"), its last year when it ended, a range's first and last years, and its
    start month ("YYYY-MM") from the start month and year the résumé names. None when the entry does
    not say."""
    dates = entry.get("dates") if isinstance(entry.get("dates"), str) else ""
    if key == "current":
        return "Yes" if _PRESENT.search(dates) else ("No" if _YEAR.search(dates) else None)
    if key == "end_date":
        years = _YEAR.findall(dates)
        return years[-1] if len(years) >= 2 and not _PRESENT.search(dates) else None
    if key in ("start_year", "end_year"):
        # A range's years ("2018 - 2021"); a lone year or a range to the present gives no end.
        years = _YEAR.findall(dates)
        if len(years) >= 2 or (years and _PRESENT.search(dates)):
            return years[0] if key == "start_year" else (None if _PRESENT.search(dates) else years[-1])
        return None
    if key == "start_date":
        month, year = entry.get("start_month"), entry.get("start_year")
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
# The job host whose city input is an address autocomplete backed by a geocoder.
GEOCODED_CITY_HOSTS = {"jobs.smartrecruiters.com"}


def _state_code(state):
    state = (state or "").strip()
    if state.upper() in US_STATE_CODES.values():
        return state.upper()
    return US_STATE_CODES.get(" ".join(state.split()).lower())


def _is_city(field):
    return _lookup_key(field) == "city"


def _city_in_state(field, value, context, url):
    """A city answered from the profile on a geocoded autocomplete names the applicant's state as
    well ("Portland, OR"), and among listed options the city in that state is taken: the same city
    name exists in several states."""
    code = _state_code(context.get("state"))
    if not code or not _is_city(field) or "," in value:
        return value
    options = field.get("options") or []
    if options:
        for option in options:
            pieces = [piece.strip().upper() for piece in (option.get("label") or "").split(",")]
            if len(pieces) > 1 and pieces[0].casefold() == value.strip().casefold() and code in pieces[1:]:
                return option["value"]
        return value
    host = urlsplit(url if isinstance(url, str) else "").hostname
    if (field.get("type") or "").lower() == "combobox" and host in GEOCODED_CITY_HOSTS:
        return f"{value}, {code}"
    return value


def _lookup_key(field):
    texts = [_text(field), question_key(field.get("label")), (field.get("name") or "").strip().lower()]
    for pattern, key in RULES:
        if any(re.search(pattern, text) for text in texts):
            return key
    return None


def _manual_reason(field, context):
    """Why the field goes to the user, or None with its answer when the rules can answer it."""
    text = _text(field)
    if SENSITIVE.search(text):
        return SENSITIVE_QUESTION, None
    if WORK_EXAMPLE.search(text):
        return MISSING_WORK_EXAMPLE, None
    value = _lookup(field, context)
    if value is None:
        return NO_ANSWER, None
    options = field.get("options") or []
    if options:
        value = _city_in_state(field, value, context, None)
        value = _choose_option(value, options)
        if value is None:
            return NO_MATCHING_OPTION, None
    return None, value


SAVED_ANSWER = "The answer you saved in Context for this question."


def question_key(text):
    """A question as saved answers are matched: any case and spacing, without the required marker
    ("*" or "✱") or colon a page's label ends with."""
    return re.sub(r"[\s*✱:]+$", "", " ".join((text or "").split()).lower())


DEMO_REASON = "Matched the question to the demo applicant's details."


FROM_HISTORY = "Taken from the same entry of the résumé's history."
FROM_SKILLS = "The skills listed on the résumé."
FROM_PREFERENCE = "The referral source you prefer to give."


def plan(body, context, saved_answers=None, history=None, is_demo=False, skills=()):
    """`saved_answers` maps questions (any case and spacing) to the answers the user saved in
    Context; a field asking one of them is planned with that answer ahead of the rules. `history`
    is the applicant's work and education history: a field placed in one of its entries (history
    section, index and key) is answered from that entry. `skills`, the résumé's skills, answer a
    skills prompt. `is_demo` marks the answers of the demo applicant as such."""
    history = history if history is not None else {"work": [], "education": []}
    saved = {question_key(question): answer for question, answer in (saved_answers or {}).items()}
    planned, manual, ignored = [], [], []
    for field in body["fields"]:
        if (field.get("type") or "").lower() in IGNORED_TYPES:
            ignored.append(_planned(field, reason="This control takes no typed answer."))
            continue
        answer = saved.get(question_key(field.get("label")))
        if answer is not None and not SENSITIVE.search(_text(field)):
            options = field.get("options") or []
            value = _choose_option(answer, options) if options else answer
            if value is not None:
                # A saved answer to "How did you hear about us?" is the applicant's referral source
                # preference for it, which the application matches to the site's list of sources.
                source = "referral source preference" if REFERRAL_QUESTION.search(_text(field)) else "context answer"
                planned.append(_planned(field, value=value, source=source, reason=SAVED_ANSWER))
                continue
        if not SENSITIVE.search(_text(field)):
            value = _history_value(field, history)
            if value is not None:
                planned.append(_planned(field, value=value, source="résumé", reason=FROM_HISTORY))
                continue
            if REFERRAL_QUESTION.search(_text(field)) and context.get("referral_source"):
                planned.append(_planned(field, value=context["referral_source"], source="referral source preference",
                                        reason=FROM_PREFERENCE))
                continue
            if (field.get("type") or "").lower() == "workday-skills" and skills:
                planned.append(_planned(field, value="\n".join(skills), source="résumé skills", reason=FROM_SKILLS))
                continue
        reason, value = _manual_reason(field, context)
        if reason is not None:
            manual.append(_planned(field, reason=reason))
        else:
            value = _city_in_state(field, value, context, body.get("url"))
            planned.append(_planned(field, value=value, source="demo applicant" if is_demo else "applicant context",
                                    reason=DEMO_REASON if is_demo else "Matched the question to your saved context."))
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

