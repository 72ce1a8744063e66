"""Which of a control's options an answer is, by the application's own table of equivalences.

One answer is written many ways (a degree as "B.S. Computer Engineering", "Bachelor's Degree" or
"Undergraduate/Bachelors"; a month as "01", "January" or "Jan"; a state as "OR" or "Oregon"; a
country as "USA" or "United States of America"; a yes as "Yes, I am authorized"; a city as
"Portland, OR" or "Portland, Oregon, United States"; an amount as the range that holds it). The table is the application's
src/scripts/answer_equivalences.json, which its page scripts carry; the rules here are those of its
dom/answer_fitting.js, and the same table of cases tests both (tests/scripts/answer_fitting_cases.json).
"""

import json
import re
import unicodedata
from pathlib import Path

TABLE_PATH = Path(__file__).resolve().parents[4] / "src" / "scripts" / "answer_equivalences.json"


def key(value):
    """A text as the table compares it: lower case, without apostrophes and full stops, its white
    space collapsed."""
    text = re.sub(r"['’`.]", "", str(value if value is not None else "").lower())
    return " ".join(text.split())


def _words(value):
    return [word for word in re.split(r"[^a-z0-9]+", key(value)) if word]


def _load():
    with open(TABLE_PATH, encoding="utf-8") as handle:
        table = json.load(handle)
    return {
        "yes": {key(word) for word in table["yes"]},
        "no": {key(word) for word in table["no"]},
        "months": [key(month) for month in table["months"]],
        "number_words": [key(word) for word in table["numberWords"]],
        "month_abbreviations": table["monthAbbreviations"],
        "phrases": [{key(phrase) for phrase in group} for group in table["phrases"]],
        "states": [(key(name), key(code)) for name, code in table["states"]],
        "countries": [{key(name) for name in names} for names in table["countries"]],
        "ongoing": [key(words) for words in table["degreeOngoing"]],
        "levels": [(entry["level"], [key(word) for word in entry["words"]]) for entry in table["degreeLevels"]],
        "titles": [(key(entry["title"]), entry["level"], [key(word) for word in entry["short"]])
                   for entry in table["degreeTitles"]],
    }


TABLE = _load()

_HEAD_END = re.compile(r"\s*(?:[,;:(\u2013\u2014]|\s-\s|-\s)")


def _head(value):
    raw = str(value if value is not None else "").strip()
    head = _HEAD_END.split(raw, maxsplit=1)[0]
    return key(head), len(head) < len(raw)


def digits(value):
    """A text with its number words as digits ("2 weeks" for "Two weeks")."""
    words = TABLE["number_words"]
    return " ".join(str(words.index(word)) if word in words else word for word in _words(value))


def yes_no(value):
    head, _ = _head(value)
    if head in TABLE["yes"]:
        return "yes"
    if head in TABLE["no"]:
        return "no"
    return None


def month(value):
    """The month (1-12) a text names by number, name or abbreviation; 0 for none."""
    words = _words(value)
    if not words or len(words) > 2:
        return 0
    number = named = 0
    for word in words:
        if re.fullmatch(r"\d{1,2}", word):
            if number or not 1 <= int(word) <= 12:
                return 0
            number = int(word)
        else:
            index = next((at + 1 for at, name in enumerate(TABLE["months"])
                          if name == word or (len(word) == 3 and name.startswith(word))), 0)
            index = index or int(TABLE["month_abbreviations"].get(word, 0))
            if not index or named:
                return 0
            named = index
    if number and named and number != named:
        return 0
    return named or number


def state(value):
    """The US state code a text names ("or" for "Oregon" or "OR"), or None."""
    text = key(value)
    for name, code in TABLE["states"]:
        if text == name or (len(text) == 2 and text == code):
            return code
    return None


def phrase(value):
    """The group of phrases naming one thing that a text is ("Careers Page" and "Company Website"
    for the employer's own site)."""
    text = key(value)
    return next((at for at, names in enumerate(TABLE["phrases"]) if text in names), None)


FLAG = re.compile("[\U0001F1E6-\U0001F1FF]{2}")


def _without_dial(caption):
    bare = re.sub(r"\s*\(?\+\d{1,4}\)?$", "", caption.strip())
    return re.sub(r"^\+\d{1,4}\s+", "", re.sub(r"^\+\d{1,4}\s*\((.+)\)$", r"\1", bare))


def country(value):
    """The country a text names, also as a phone country list or a code picker's caption writes it
    ("United States +1", "+1 (United States)", "US +1 ▾", "🇺🇸 +1"): the caption's glyphs (a flag,
    an arrow) are no part of its name, and a flag alone names its country by its two letters."""
    raw = str(value if value is not None else "")
    flag = FLAG.search(raw)
    flag_code = "".join(chr(ord(mark) - 0x1F1E6 + 65) for mark in flag.group(0)) if flag else ""
    plain = "".join(" " if unicodedata.category(char) in ("So", "Sk") else char for char in FLAG.sub(" ", raw))
    text = key(_without_dial(plain) or flag_code)
    return next((at for at, names in enumerate(TABLE["countries"]) if text in names), None)


def place(value):
    """A place written "City", "City, ST", "City, State, Country" or "City, Country", or None."""
    pieces = [piece.strip() for piece in str(value if value is not None else "").split(",")]
    city = key(pieces[0])
    if not city or re.search(r"\d", city) or country(value) is not None:
        return None
    found = {"city": city, "state": None, "country": None, "pieces": len(pieces)}
    for piece in pieces[1:]:
        code, nation = state(piece), country(piece)
        if code and not found["state"] and nation is None:
            found["state"] = code
        elif nation is not None and found["country"] is None:
            found["country"] = nation
        elif not re.search(r"\b(?:county|parish)$", key(piece)):
            return None
    return found


_AMOUNT = re.compile(r"[$€£]?\s*(\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?\s*(k)?", re.IGNORECASE)
_RANGE_UNIT = re.compile(r"\s*(?:per year|a year|annually|/\s*(?:year|yr)|years?|yrs?)\.?$", re.IGNORECASE)


def amount(value):
    """An amount written "$120,000", "120000" or "120k"; None for any other text."""
    found = _AMOUNT.fullmatch(str(value if value is not None else "").strip())
    if not found:
        return None
    return int(found.group(1).replace(",", "")) * (1000 if found.group(2) else 1)


def amount_range(value):
    """(low, high) of a range option ("$120,000 - $139,999", "$150,000+", "Under $100,000"), or None."""
    text = _RANGE_UNIT.sub("", str(value if value is not None else "").strip())
    pair = re.fullmatch(r"(.+?)\s*(?:-|\u2013|\u2014|to)\s*(.+)", text, re.IGNORECASE)
    if pair and amount(pair.group(1)) is not None and amount(pair.group(2)) is not None:
        return amount(pair.group(1)), amount(pair.group(2))
    above = re.fullmatch(r"(?:over|above|more than)\s+(.+)|(.+?)\s*(?:\+|or more|and (?:above|up|over))",
                         text, re.IGNORECASE)
    if above and amount(above.group(1) or above.group(2)) is not None:
        return amount(above.group(1) or above.group(2)), float("inf")
    below = re.fullmatch(r"(?:under|below|less than|up to)\s+(.+)", text, re.IGNORECASE)
    if below and amount(below.group(1)) is not None:
        return float("-inf"), amount(below.group(1))
    return None


def degree(value):
    """(level, title or None, in progress, field or None) of the degree a text names, or None."""
    words = _words(value)
    if not words:
        return None
    singular = " %s " % " ".join(re.sub(r"^(bachelor|master|associate|doctor)s$", r"\1", word) for word in words)
    joined = " %s " % " ".join(words)
    named = [(title, level) for title, level, short in TABLE["titles"]
             if " %s " % title in singular or words[0] in short]
    # "Bachelor of Science in Nursing" is that title, not also "Bachelor of Science".
    titles = [entry for entry in named if not any(other != entry and entry[0] in other[0] for other in named)]
    if len(titles) > 1:
        return None
    field = None
    if titles:
        title, level = titles[0]
        # The field a written-out title names after "in" ("Bachelor of Science in Biology").
        plain = " %s " % " ".join(_words(re.sub(r"\([^()]*\)", " ", str(value))))
        plain = re.sub(r"\b(bachelor|master|associate|doctor)s\b", r"\1", plain)
        at = plain.find(" %s in " % title)
        if at >= 0:
            field = plain[at + len(title) + 5:].strip() or None
    else:
        levels = [level for level, names in TABLE["levels"] if any(" %s " % name in joined for name in names)]
        if len(levels) != 1:
            return None
        title, level = None, levels[0]
    ongoing = any(" %s " % words_ in joined for words_ in TABLE["ongoing"])
    return level, title, ongoing, field


_PIECE_END = re.compile(r"\s*(?:[,;:()/|\u2013\u2014]|\s-\s|-\s)\s*")


def _pieces(value):
    """A caption's pieces between its separators ("AZ" and "Arizona" of "AZ - Arizona")."""
    return [piece for piece in (key(part) for part in _PIECE_END.split(str(value if value is not None else ""))) if piece]


def _piece_is(fact, shown):
    """Whether one piece of a caption of several is the answer or the same state or country."""
    pieces = _pieces(shown)
    if len(pieces) < 2:
        return False
    wanted, code, nation = key(fact), state(fact), country(fact)
    return any(piece == wanted or (code and state(piece) == code) or (nation is not None and country(piece) == nation)
               for piece in pieces)


def _holds(fact, shown):
    """Whether a caption holds the answer, or a state's name or a country's name of several words,
    or another wording of several words of the answer's phrase ("Hollisford Careers Website" for
    "Company Website"), as whole words; a bare number and a word of three letters or fewer are no
    phrase to find."""
    phrases = [" ".join(_words(fact))]
    code = state(fact)
    if code:
        phrases.append(" ".join(_words(next(name for name, other in TABLE["states"] if other == code))))
    nation = country(fact)
    if nation is not None:
        phrases.extend(name for name in (" ".join(_words(name)) for name in TABLE["countries"][nation]) if " " in name)
    group = phrase(fact)
    if group is not None:
        phrases.extend(name for name in (" ".join(_words(name)) for name in TABLE["phrases"][group]) if " " in name)
    words = " %s " % " ".join(_words(shown))
    return any(len(phrase) > 3 and not re.fullmatch(r"[\d ]+", phrase) and " %s " % phrase in words
               for phrase in phrases)


def rank(fact, caption, value=None):
    """How well an option fits the answer: 4 the same text, 3 the same answer written another way,
    2 its level or city without what the answer adds, 1 a caption that starts with the answer or one
    of whose pieces is it ("AZ - Arizona"), 0.5 a caption that holds the answer as whole words
    ("LinkedIn Jobs"), 0 none. A degree, month or place the caption names otherwise is none."""
    wanted = key(fact)
    if not wanted:
        return 0
    if key(caption) == wanted or (value is not None and key(value) == wanted):
        return 4
    shown = caption if str(caption if caption is not None else "").strip() else value
    if not key(shown):
        return 0
    answer = yes_no(fact)
    if answer:
        return 3 if yes_no(shown) == answer else 0
    number = month(fact)
    if number and month(shown):
        return 3 if month(shown) == number else 0
    wanted_amount = amount(fact)
    span = amount_range(shown) if wanted_amount is not None else None
    if span:
        return 3 if span[0] <= wanted_amount <= span[1] else 0
    nation = country(fact)
    if nation is not None and country(shown) == nation:
        return 3
    code = state(fact)
    if code and state(shown) == code:
        return 3
    group = phrase(fact)
    if group is not None and phrase(shown) == group:
        return 3
    wanted_degree = degree(fact)
    offered = degree(shown) if wanted_degree else None
    if wanted_degree and offered:
        if wanted_degree[0] != offered[0] or wanted_degree[2] != offered[2]:
            return 0
        if not offered[1]:
            return 2 if wanted_degree[1] else 3
        if offered[1] != wanted_degree[1]:
            return 0
        # An option naming a field is the answer only when the answer names that field too.
        return 3 if not offered[3] or " %s " % offered[3] in " %s " % " ".join(_words(fact)) else 0
    wanted_place = place(fact)
    there = place(shown) if wanted_place else None
    if wanted_place and there and there["city"] == wanted_place["city"] \
            and (wanted_place["pieces"] > 1 or there["pieces"] > 1):
        if wanted_place["state"] and there["state"] and wanted_place["state"] != there["state"]:
            return 0
        if wanted_place["country"] is not None and there["country"] is not None \
                and wanted_place["country"] != there["country"]:
            return 0
        return 3 if wanted_place["state"] and there["state"] else 2
    if re.search(r"\d", digits(fact)) and digits(fact) == digits(shown):
        return 3
    # A caption naming one answer two ways, the second in parentheses ("Go (Golang)", "Amazon Web
    # Services (AWS)"), is the answer written another way when both of its names are the answer.
    twice = re.match(r"^(.+?)\s*\(([^()]+)\)$", str(shown).strip())
    if twice and rank(fact, twice.group(1)) >= 3 and rank(fact, twice.group(2)) >= 3:
        return 3
    head, rest = _head(shown)
    if (rest and head == wanted) or _piece_is(fact, shown):
        return 1
    return 0.5 if _holds(fact, shown) else 0


def fit_index(fact, options):
    """The index of the one option (a caption or a {label, value} dict) the answer is, or None."""
    best, hits = 0, []
    for index, option in enumerate(options or []):
        if isinstance(option, dict):
            caption, value = option.get("label") or option.get("text") or "", option.get("value")
        else:
            caption, value = option, None
        found = rank(fact, caption, value)
        if found > best:
            best, hits = found, [index]
        elif found == best and found > 0:
            hits.append(index)
    return hits[0] if len(hits) == 1 else None


def fit(fact, options):
    """The value of the one option the answer is, or None. Where other options share that value
    ("+1" for "+1 (US)" and "+1 (CA)"), the value does not say which option is meant: its caption
    does."""
    index = fit_index(fact, options)
    if index is None:
        return None
    option = options[index]
    if not isinstance(option, dict):
        return option
    value = option.get("value", option.get("label"))
    shared = sum(1 for other in options if isinstance(other, dict) and other.get("value", other.get("label")) == value)
    return option.get("label", value) if shared > 1 and option.get("label") else value


def shows(shown, fact):
    """Whether a control showing `shown` already holds the answer `fact`: a caption that only holds
    the answer among other words is it only when no other option does, which one text cannot tell."""
    return rank(fact, shown) >= 1
