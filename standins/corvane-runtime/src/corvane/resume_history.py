"""The work and education history of the signed-in account's own résumé.

The text is read by resume_text (a PDF's content streams or a DOCX's paragraphs). The history is
read from the common plain layouts:

- a section starts at a heading line: EXPERIENCE, WORK EXPERIENCE, PROFESSIONAL EXPERIENCE,
  EMPLOYMENT (HISTORY), WORK HISTORY or EDUCATION, in any case, with or without a colon, or one
  worded otherwise ("Relevant Experience", "Career History", "Education and Training", "Core
  Competencies"); another common heading (SKILLS, SUMMARY, PROJECTS, CERTIFICATIONS, …) ends it;
- a job is a line with a date range, "YYYY - YYYY", "YYYY - Present", "Month YYYY - Month YYYY" or
  "MM/YYYY - …", in parentheses or not, and before it the title, the company and the place, apart
  by commas, " | ", " - " or " at ": "Data Engineer, Columbia Freight Analytics, Portland, OR
  (2021 - Present)". The place is a town and its state's code or "Remote", after the company on
  its line or on a line of its own under the job ("Albany, NY"), and is the job's location. A dated line that names only the title takes the company from the next line
  (or, when the next line is the title, "Company  March 2021 - Present", the title; "Company, Madison,
  WI  Aug 2022 - present" over the title is the company and its town).
  The names may also stand above the dated line, as word processors' templates place them: the
  employer above "Title  March 2021 - Present", or the title and the employer (on one line or two)
  above a line of dates alone; the words job titles hold tell which name is the title.
  Bullet lines after it (and lines that continue them) are its description;
- a school is a line with the school and the degree, in either order, and a year or a range:
  "Oregon State University - B.S. Computer Science (2018)". A line with only the degree completes
  the school line before it.

Anything else is skipped. A résumé without such sections, or whose text cannot be read (a scanned
one, one with fonts that hide their characters), has an empty history.

The skills are the items of a SKILLS or TECHNICAL SKILLS section, apart by commas, semicolons, bars
or bullets, one or more to a line; a line's label ("Languages: Go, Python") is left out.
"""

import copy
import re
import threading
from collections import OrderedDict

from . import resume_text

MAX_ENTRIES = 32  # the editors number their entries from 0 to 31


def empty():
    return {"work": [], "education": []}


# --- History -------------------------------------------------------------------------------------

_WORK_HEADINGS = {"EXPERIENCE", "WORK EXPERIENCE", "PROFESSIONAL EXPERIENCE", "EMPLOYMENT", "EMPLOYMENT HISTORY",
                  "WORK HISTORY"}
_EDUCATION_HEADINGS = {"EDUCATION"}
_SKILLS_HEADINGS = {"SKILLS", "TECHNICAL SKILLS"}
_OTHER_HEADINGS = {"SKILLS", "TECHNICAL SKILLS", "SUMMARY", "PROFESSIONAL SUMMARY", "PROFILE", "OBJECTIVE", "PROJECTS",
                   "CERTIFICATIONS", "CERTIFICATES", "AWARDS", "HONORS", "PUBLICATIONS", "LANGUAGES", "INTERESTS",
                   "REFERENCES", "VOLUNTEERING", "VOLUNTEER EXPERIENCE", "CONTACT", "ACTIVITIES"}
_BULLET = re.compile(r"^[\u2022\u00b7\u25aa\u2023\u25e6\u25cf\u2013\u2014\x95*-]\s*")
_MONTH_NAMES = ("jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec")
_MONTH = (r"(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sept?(?:ember)?"
          r"|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?")
_POINT = r"(?:\b(%s)\s+|\b(0?[1-9]|1[0-2])/)?\b((?:19|20)\d{2})\b" % _MONTH
_DATES = re.compile(r"\(?\s*%s(?:\s*(?:-|\u2013|\u2014|\bto\b)\s*(?:%s|\b(present|current|now|today)\b))?\s*\)?"
                    % (_POINT, _POINT), re.IGNORECASE)
_SEPARATOR = re.compile(r"\s*,\s*|\s+(?:--|[|\u00b7\u2013\u2014-])\s+|\s+at\s+|\t")
_DEGREE = re.compile(
    r"^(?:[BMA]\.?\s?(?:S|A|Sc|Eng|F\.?A)\.?|BSN|MSN|BBA|MBA|Ph\.?\s?D\.?|BSc|MSc|Bachelor(?:'s)?|Master(?:'s)?|Associate(?:'s)?"
    r"|Doctor(?:ate)?|Diploma|Certificate)(?=[\s,]|$)(?:\s+(?:of|in)\s+(?:Science|Arts|Engineering|Fine Arts"
    r"|Business Administration)\b)?(?:\s*(?:in\b|of\b|[,:-]))?\s*(.*)$", re.IGNORECASE)
_SCHOOL = re.compile(r"\b(university|college|institute|school|academy|polytechnic)\b", re.IGNORECASE)


def starts_with_bullet(line):
    """Whether the line starts with a bullet mark ("•", "-", "*", …)."""
    return bool(_BULLET.match(line))


def _heading_text(line):
    return " ".join(line.rstrip(":").split()).upper()


# A heading worded otherwise ("Relevant Experience", "Education and Training", "Core Competencies",
# "Career History"): a short line of no digits or punctuation that ends in a section's noun and
# names the section's subject. Its kind is the first subject it names, in this order.
_WORDED_HEADING_END = re.compile(r"\b(?:EXPERIENCES?|HISTORY|EMPLOYMENT|BACKGROUND|EDUCATION|TRAINING|SKILLS"
                                 r"|COMPETENCIES|PROFICIENCIES|EXPERTISE|ABILITIES|QUALIFICATIONS|CERTIFICATIONS"
                                 r"|CERTIFICATES|COURSEWORK|LICENSES|INTERNSHIPS)$")
_WORDED_HEADING_KINDS = [
    ("other", re.compile(r"\bVOLUNTEER")),
    ("education", re.compile(r"\b(?:EDUCATION|ACADEMIC)\b")),
    ("skills", re.compile(r"\b(?:SKILLS|COMPETENCIES|PROFICIENCIES|EXPERTISE)\b")),
    ("work", re.compile(r"\b(?:EXPERIENCES?|EMPLOYMENT|CAREER HISTORY|WORK HISTORY)\b")),
]


def _worded_heading(text):
    """"work", "education" or "skills" for a heading worded otherwise, "other" for a volunteering
    one, else None."""
    if not 1 < len(text.split()) <= 4 or re.search(r"[\d,.;:|()]", text) or not _WORDED_HEADING_END.search(text):
        return None
    return next((kind for kind, subject in _WORDED_HEADING_KINDS if subject.search(text)), None)


def _is_skills_heading(text):
    return text in _SKILLS_HEADINGS or _worded_heading(text) == "skills"


# Inside a skills section, whose items may end as a heading does ("User Experience"), only a worded
# heading that says it starts a section of another subject is one.
_SECTION_WORD = re.compile(r"\b(?:WORK|PROFESSIONAL|RELEVANT|CAREER|EMPLOYMENT|HISTORY|EDUCATION|ACADEMIC|VOLUNTEER)\b")


def _heading(line, in_skills=False, worded=True):
    """"work", "education" or "other" for a heading line, else None; with `worded`, also for a
    heading worded otherwise than the common ones (_worded_heading)."""
    text = _heading_text(line)
    if text in _WORK_HEADINGS:
        return "work"
    if text in _EDUCATION_HEADINGS:
        return "education"
    if text in _OTHER_HEADINGS:
        return "other"
    kind = None if not worded or _BULLET.match(line) else _worded_heading(text)
    if in_skills and kind and not _SECTION_WORD.search(text):
        return None
    return "other" if kind == "skills" else kind


def _month(name, number):
    if name:
        return "%02d" % (_MONTH_NAMES.index(name[:3].lower()) + 1)
    return "%02d" % int(number) if number else None


def _dates(line):
    """(the line without its dates, the dates' keys) for the line's last date or date range, else
    (line, None)."""
    found = None
    for found in _DATES.finditer(line):
        pass
    if found is None:
        return line, None
    s_name, s_number, s_year, e_name, e_number, e_year, present = found.groups()
    start = found.group(0).strip().strip("()").strip()
    start_text = re.split(r"\s*(?:-|\u2013|\u2014|\bto\b)\s*", start, maxsplit=1, flags=re.IGNORECASE)
    keys = {"dates": " - ".join(start_text)}
    month = _month(s_name, s_number)
    if month:
        keys.update(start_month=month, start_year=s_year)
    elif e_year or present:
        keys["start_year"] = s_year  # a range's first year is when it began; a lone year may be its end
    if e_year:
        keys["end_year"] = e_year
        end_month = _month(e_name, e_number)
        if end_month:
            keys["end_month"] = end_month
    if e_year or present:
        keys["end"] = e_year
    rest = (line[:found.start()] + " " + line[found.end():]).strip(" ,|\u00b7\u2013\u2014-")
    return rest, keys


def _parts(text):
    return [part for part in _SEPARATOR.split(text) if part.strip(" .")]


# The US states', DC's and the territories' postal codes: a job's place is a town and one of them.
_STATE_CODES = frozenset(
    "AL AK AZ AR CA CO CT DE DC FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO MT NE NV NH NJ NM NY NC ND OH OK "
    "OR PA RI SC SD TN TX UT VT VA WA WV WI WY PR GU VI AS MP".split())
_REMOTE = re.compile(r"^remote$", re.IGNORECASE)


def _split_place(parts, keep=1):
    """(the names, the place) of a job's parts that end in its place, a town and its state's code
    ("Albany", "NY") or "Remote", when at least `keep` names stand before it; else (parts, None)."""
    parts = [part.strip() for part in parts]
    if len(parts) >= keep + 2 and parts[-1].rstrip(".") in _STATE_CODES and not parts[-2][:1].isdigit():
        return parts[:-2], "%s, %s" % (parts[-2], parts[-1].rstrip("."))
    if len(parts) >= keep + 1 and _REMOTE.match(parts[-1]):
        return parts[:-1], "Remote"
    return parts, None


def _place_alone(line):
    """The place a line names on its own ("Albany, NY", "Remote"), else None."""
    names, place = _split_place(_parts(line), keep=0)
    return None if names else place


def names_a_place(line):
    """Whether the line names only a place, a town and its state's code or "Remote": a job's or a
    school's town on a line of its own."""
    return _place_alone(line) is not None


def _job(line):
    rest, dates = _dates(line)
    if dates is None or "end" not in dates:
        return None
    parts, place = _split_place(_parts(rest), keep=2)
    if not place:
        # "Employer, Madison, WI  Aug 2022 - present" with the title on the line under it: one name
        # and its town; a title before a state's code alone ("Engineer, Acme, CA") keeps its company.
        named, named_place = _split_place(parts, keep=1)
        if named_place and len(named) == 1 and not _looks_like_title(named[0]):
            parts, place = named, named_place
    if not parts:
        return None
    dates.pop("end")
    title, company = parts[0], parts[1] if len(parts) > 1 else None
    if company and _looks_like_title(company) and not _looks_like_title(title):
        title, company = company, title  # "Company - Title  dates"
    entry = {"title": title}
    if company:
        entry["company"] = company
    if place:
        entry["location"] = place
    entry.update(dates)
    return entry


# Words a job title holds and a company's name seldom does: which of a job's two names is its title,
# on a line of their own or before the job's dates on one line.
_TITLE_WORD = re.compile(
    r"\b(?:engineer|developer|programmer|analyst|scientist|architect|manager|director|lead|head|president|officer"
    r"|supervisor|coordinator|specialist|consultant|advisor|associate|assistant|intern|administrator|technician"
    r"|designer|nurse|physician|therapist|pharmacist|teacher|instructor|accountant|representative|clerk|editor"
    r"|writer|owner|founder)s?\b", re.IGNORECASE)


def _looks_like_title(name):
    return bool(_TITLE_WORD.search(name))


def looks_like_title(name):
    """Whether a name holds a word job titles hold ("Engineer", "Nurse", "Manager")."""
    return _looks_like_title(name)


# A line that ends as a sentence does ("Cut the reporting to four hours."), not as a name may
# ("Acme Inc."): a bullet whose mark a word processor keeps in its numbering, no job's name.
_SENTENCE_END = re.compile(r"(?<!\binc)(?<!\bco)(?<!\bcorp)(?<!\bltd)(?<!\bllc)(?<!\bplc)\.$", re.IGNORECASE)


def _job_heading(lines, index):
    """The lines of a job's heading that start at `index` in a work section, where its names stand
    above its dated line: the company (or the title) on a line of its own above "Title  March 2021 -
    Present", or the title and company above a line of dates alone. (the number of lines above the
    dated line, the job's entry) when the lines from `index` are such a heading, else None."""
    for above in (1, 2):
        if index + above >= len(lines):
            return None
        names = lines[index:index + above]
        if any(not line.strip() or _BULLET.match(line) or _line_heading(line, False) or _dates(line)[1] or line[:1].islower()
               or _SENTENCE_END.search(line.rstrip()) for line in names) or _place_alone(names[0]):
            return None  # a place on a line of its own first is the place of the job above
        dated = lines[index + above]
        if _BULLET.match(dated):
            return None
        rest, dates = _dates(dated)
        if dates is None:
            continue
        if "end" not in dates:
            return None
        # A place alone beside the dates ("Albany, NY | Jan 2021 - Present") is the job's, its names above.
        place = _place_alone(rest)
        on_dated = []
        if not place:
            on_dated, place = _split_place(_parts(rest))
        if len(on_dated) > 1:
            return None  # the dated line names the job itself
        after = lines[index + above + 1] if index + above + 1 < len(lines) else ""
        if (on_dated or place) and after.strip() and not (_BULLET.match(after) or _line_heading(after, False)
                                                          or _dates(after)[1] or _place_alone(after)):
            # "Title  dates" above its company, or "Remote | dates" above the job's names: the line
            # above is no part of the job.
            return None
        parts = []
        for line in names:
            named, named_place = _split_place(_parts(line), keep=0)
            parts.append(named)
            place = place or named_place
        found = [part[0] for part in parts if part] + ([parts[0][1]] if above == 1 and len(parts[0]) > 1 else [])
        if on_dated:
            # "Company" above "Title  dates", or "Title" above "Company  dates".
            title, company = on_dated[0], found[0] if found else None
            if company and _looks_like_title(company) and not _looks_like_title(title):
                title, company = company, title
        elif found:
            title, company = found[0], found[1] if len(found) > 1 else None
            if company and _looks_like_title(company) and not _looks_like_title(title):
                title, company = company, title
        else:
            return None
        dates.pop("end")
        entry = {"title": title}
        if company:
            entry["company"] = company
        if place:
            entry["location"] = place
        entry.update(dates)
        return above, entry
    return None


def _names_line(line):
    """Whether a line can be a job's names: no bullet, heading, dates or place, and not written as a
    sentence is."""
    return bool(line.strip()) and not (_BULLET.match(line) or _line_heading(line, False) or _dates(line)[1]
                                       or line[:1].islower() or _SENTENCE_END.search(line.rstrip())
                                       or _place_alone(line))


def _ends_entry(line):
    """Whether a line can follow a job's heading: a bullet, a heading, another dated line, a blank."""
    return not line.strip() or bool(_BULLET.match(line) or _line_heading(line, False) or _dates(line)[1])


def _job_below(lines, index):
    """The job whose heading a line of its dates alone starts, its names below ("Mar 2021 - Present"
    over "Portland, OR" over "Senior Data Analyst, Cascade Ridge Utilities"), as a column of dates
    beside the entries sets them: (the number of lines below the dated line, the job's entry), else
    None. The names (one line, or the title over the company) are followed by the job's bullets, a
    heading, the next job's dates or the end."""
    rest, dates = _dates(lines[index])
    if dates is None or "end" not in dates or rest.strip():
        return None
    below, place = index + 1, None
    if below < len(lines) and _place_alone(lines[below]):
        place, below = _place_alone(lines[below]), below + 1
    if below >= len(lines) or not _names_line(lines[below]):
        return None
    names = [lines[below]]
    if below + 1 < len(lines) and _names_line(lines[below + 1]) and (
            below + 2 >= len(lines) or _ends_entry(lines[below + 2])):
        names.append(lines[below + 1])  # the title over the company
    after = below + len(names)
    if after < len(lines) and not _ends_entry(lines[after]):
        return None
    parts = _parts(names[0]) if len(names) == 1 else [names[0].strip(), names[1].strip()]
    named, named_place = _split_place(parts, keep=1)
    place = place or named_place
    title, company = named[0], named[1] if len(named) > 1 else None
    if company and _looks_like_title(company) and not _looks_like_title(title):
        title, company = company, title
    dates.pop("end")
    entry = {"title": title}
    if company:
        entry["company"] = company
    if place:
        entry["location"] = place
    entry.update(dates)
    return after - index - 1, entry


_STATE_CODE = re.compile(r"^[A-Z]{2}$")


def _is_place(parts, index):
    """Whether parts[index] is a town, followed by its state's code ("Portland", "OR")."""
    return index + 1 < len(parts) and bool(_STATE_CODE.match(parts[index + 1].strip(" .")))


def _school(line):
    """The school, degree, field and dates a line of the education section names (any of them)."""
    rest, dates = _dates(line)
    found = {}
    if _place_alone(rest):
        return None  # the school's town on a line of its own
    parts = _parts(rest)
    for index, part in enumerate(parts):
        degree = _DEGREE.match(part)
        if degree and "degree" not in found:
            found["degree"] = part
            if degree.group(1):
                found["field_of_study"] = degree.group(1).strip(" ,")
        elif "school" not in found and (_SCHOOL.search(part) or not found):
            found["school"] = part
        elif parts[index - 1] == found.get("degree") and "field_of_study" not in found and not _is_place(parts, index):
            # "Bachelor of Science, Computer Science": the field apart from its degree.
            found["field_of_study"] = part
    if not found and not dates:
        return None
    if dates:
        if "end" not in dates:
            # A lone date ("May 2017", "2017") is when the school ended, never when it began.
            month = dates.pop("start_month", None)
            year = dates.pop("start_year", None)
            dates["end_date"] = dates["dates"][-4:]
            if month:
                dates.update(end_month=month, end_year=year)
        dates.pop("end", None)
        found.update(dates)
    return found


def _line_heading(line, in_skills):
    """(kind, heading text, the rest) for a heading line: a line that is a heading, or one that
    starts a section with its content ("Skills: Python, SQL"); inside a skills section a label such
    as "Languages: Go" is a label of skills, no heading. None for any other line."""
    kind = _heading(line, in_skills)
    if kind:
        return kind, _heading_text(line), ""
    label, colon, rest = line.partition(":")
    kind = _heading(label, worded=False) if colon and rest.strip() else None
    if kind and not (in_skills and kind == "other"):
        return kind, _heading_text(label), rest.strip()
    return None


def _headed(lines):
    """(heading, text) for each line: a heading gives (kind, heading text) and no text, and its
    content on the same line, if any, follows as a line of its own; any other line gives (None,
    the line)."""
    in_skills = False
    for line in lines:
        heading = _line_heading(line, in_skills)
        if heading is None:
            yield None, line
            continue
        in_skills = _is_skills_heading(heading[1])
        yield heading[:2], None
        if heading[2]:
            yield None, heading[2]


def _placed(lines):
    """(line, section, job, role, read) for each line: section counts the headings met so far (0
    before the first), job numbers the jobs of the work sections from 0 (None outside a job), role
    is "heading", "job" (the dated line of a job), "company" (a job's company on a line of its own,
    with its place or not), "place" (a job's place on a line of its own: "Albany, NY"), "detail" (a bullet or the text under a job), "school" (a line of an education entry) or "text",
    and read is what a job's or a school's line names."""
    lines = list(lines)
    section, kind, job, has_company, has_place, jobs, in_skills = 0, None, None, False, False, 0, False
    heading_left = 0  # the lines of a job's heading still to come, its dated line included
    for index, line in enumerate(lines):
        heading = _line_heading(line, in_skills)
        if heading:
            section, kind, job, in_skills = section + 1, heading[0], None, _is_skills_heading(heading[1])
            yield line, section, None, "heading", None
            continue
        role, read = "text", None
        if kind == "work" and heading_left:
            heading_left -= 1
            yield line, section, job, "job", None
            continue
        if kind == "work":
            bullet = _BULLET.match(line)
            above = None if bullet else _job_heading(lines, index)
            read = None if bullet else (above[1] if above else _job(line))
            if above:
                heading_left = above[0]
            elif not bullet and not read:
                below = _job_below(lines, index)
                if below:
                    heading_left, read = below
            if read:
                job, jobs, has_company, has_place, role = jobs, jobs + 1, "company" in read, "location" in read, "job"
            elif job is not None and not bullet and not has_place and _place_alone(line):
                has_place, role = True, "place"
            elif job is not None and not bullet and not has_company:
                has_company, has_place, role = True, has_place or bool(_split_place(_parts(line))[1]), "company"
            elif job is not None:
                role = "detail"
        elif kind == "education" and not _BULLET.match(line):
            read = _school(line)
            role = "school" if read else "text"
        yield line, section, job, role, read


def layout_of(lines):
    """Each line's place in the résumé, (line, section, job, role), as _placed reads it: what a
    tailoring keeps in place."""
    return [placed[:4] for placed in _placed(lines)]


def history_of(lines):
    """The résumé's history {"work": [...], "education": [...]} from its lines, with the keys the
    planner answers history fields from."""
    history = empty()
    entry = None
    dates_above = None  # a school's dates on a line of their own above its names
    for line, _, _, role, read in _placed(lines):
        if role == "heading" or (role == "job" and read):
            entry = None
        if role == "job" and read:
            entry = read
            if len(history["work"]) < MAX_ENTRIES:
                history["work"].append(entry)
        elif role == "company":
            parts, place = _split_place(_parts(line))
            company = parts[0] if parts else line
            if place:
                entry["location"] = place
            if _looks_like_title(company) and not _looks_like_title(entry["title"]):
                # "Company  March 2021 - Present" above the title, as a word processor's tab sets it.
                entry["title"], company = company, entry["title"]
            entry["company"] = company
        elif role == "place":
            entry["location"] = _place_alone(line)
        elif role == "detail":
            bullet = _BULLET.match(line)
            text = line[bullet.end():] if bullet else line
            entry["description"] = (entry.get("description", "") + " " + text).strip()
        elif role == "school" and not ({"school", "degree", "field_of_study"} & set(read)):
            # A line of dates alone: the dates of the school above that has none, else of the next.
            if entry is not None and "dates" not in entry and entry in history["education"]:
                entry.update(read)
            else:
                dates_above = read
        elif role == "school":
            if dates_above and "school" in read:
                read = {**dates_above, **read}
                dates_above = None
            if entry is not None and "school" not in read and "degree" not in entry:
                entry.update({k: v for k, v in read.items() if k not in entry})
            elif len(history["education"]) < MAX_ENTRIES:
                entry = read
                history["education"].append(entry)
    history["education"] = [e for e in history["education"] if e.get("school")]
    return history


# --- Skills ----------------------------------------------------------------------------------------

_SKILL_SEPARATOR = re.compile(r"\s*[,;|\u2022\u00b7]\s*")
_SKILL_LABEL = re.compile(r"^[A-Za-z][\w &/+-]{0,40}:\s*")
MAX_SKILLS = 64
LONGEST_SKILL = 60


def skills_of(lines):
    """The résumé's skills, in its order, each once (compared ignoring case)."""
    skills, seen, inside = [], set(), False
    for heading, line in _headed(lines):
        if heading:
            inside = _is_skills_heading(heading[1])
            continue
        if not inside:
            continue
        text = _SKILL_LABEL.sub("", _BULLET.sub("", line.strip()))
        for item in _SKILL_SEPARATOR.split(text):
            item = item.strip().rstrip(".").strip()
            if not item or len(item) > LONGEST_SKILL or item.lower() in seen or len(skills) == MAX_SKILLS:
                continue
            seen.add(item.lower())
            skills.append(item)
    return skills


# --- The skills a posting matches ------------------------------------------------------------------

def _named_in(skill, text):
    """Whether `text` names the skill as a word: in any case, but a name of one or two letters ("Go",
    "R", "C") only as the applicant spells it, since such words are also plain words ("ready to go")."""
    short = len(skill) <= 2
    return re.search(r"(?<![\w+#.])%s(?![\w+#])" % re.escape(skill), text, 0 if short else re.IGNORECASE) is not None


def matched_skills(skills, posting):
    """The applicant's skills that a posting matches, spelled as the applicant spells them: those
    among the posting's own skills, in the posting's order, then the applicant's other skills that
    its title or description names as words. Each once, compared ignoring case."""
    mine = {}
    for skill in skills:
        if isinstance(skill, str) and skill.strip():
            mine.setdefault(skill.strip().lower(), skill.strip())
    found = {}
    for skill in posting.get("skills") or []:
        if isinstance(skill, str) and skill.strip().lower() in mine:
            found.setdefault(skill.strip().lower(), mine[skill.strip().lower()])
    text = " ".join(posting.get(key) for key in ("title", "description", "full_description")
                    if isinstance(posting.get(key), str))
    for key, skill in mine.items():
        if key not in found and _named_in(skill, text):
            found[key] = skill
    return list(found.values())


# --- Per account and résumé ------------------------------------------------------------------------

_cache = OrderedDict()
_cache_lock = threading.Lock()
CACHED = 16


def facts_of_resume(account, name, data):
    """(history, skills) of `account`'s résumé (`name`, `data`), read once per account and résumé;
    copies, so that no answer changes what is kept."""
    import hashlib
    key = (account, hashlib.sha256(data).hexdigest())
    with _cache_lock:
        if key in _cache:
            _cache.move_to_end(key)
            return copy.deepcopy(_cache[key])
    lines = resume_text.resume_lines(resume_text.kind_of(name), data)
    facts = (history_of(lines), skills_of(lines))
    with _cache_lock:
        _cache[key] = facts
        while len(_cache) > CACHED:
            _cache.popitem(last=False)
    return copy.deepcopy(facts)

