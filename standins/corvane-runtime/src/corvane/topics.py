"""The common screening topics a saved answer serves in any wording.

Sites word one question many ways ("What are your salary expectations?", "Desired compensation for
this role", "What are your annual base salary expectations (USD)?"). A question belongs to a topic by
its meaning words; two questions are one when they share the topic and every detail that would make
the answer another one: whether a salary is the current or the expected one and for which period,
the currency, the country or place named, the numbers it names ("a range of $100,000 to $120,000"),
whether it is answered yes or no, and a negation. A question of two topics, or of a topic whose details one wording leaves out where the
other says them, is no match: the answer stays empty rather than be guessed.
"""

import re

# Each topic by the words that carry its meaning, searched in the question lower-cased. A question
# matching two topics asks two things and has no topic, except that work "without sponsorship" is
# a topic of its own (its "Yes" is the right to work, not a need of sponsorship).
TOPICS = [
    ("salary", r"\b(?:salary|salaries|compensation|remuneration|pay|wages?|pay rate|rate of pay|(?:hourly|day|daily) rate|ctc)\b"),
    ("start", r"\bnotice period\b|\bhow much notice\b|\b(?:weeks?|days?|months?)'? notice\b"
              r"|\bnotice (?:do|must|would|will) you\b|\b(?:can|could|would) you (?:start|join|begin)\b"
              # a start date by itself ("Start date", "Start date month") is a job's in a history
              r"|\b(?:earliest|desired|preferred|possible|expected|anticipated|proposed|potential|available) start(?:ing)? date\b"
              r"|\bavailab\w* (?:to|for) (?:start|join|begin)\b|\bearliest (?:date|start|availability)\b"
              r"|\b(?:joining|availability) date\b"),
    ("relocation", r"\brelocat\w*"),
    ("work_without_sponsorship", r"\bwithout\b[^?]*\bsponsor"),
    ("sponsorship", r"\bsponsor\w*"),
    ("work_authorization", r"\bauthori[sz]\w* to (?:work|be employed)\b|\beligib\w* (?:to|for) (?:work|employment)\b"
                           r"|\bright to work\b|\blegally (?:able|allowed|permitted|entitled) to work\b"
                           r"|\bwork (?:permit|authori[sz]ation)\b"),
    ("adult", r"\b(?:18|eighteen) (?:years )?(?:of age|or older|years or older)\b|\bat least (?:18|eighteen)\b"
              r"|\bage of (?:18|eighteen|majority)\b|\blegal (?:working )?age\b"),
    ("background_check", r"\bbackground (?:check|screening|investigation)s?\b"),
    ("drug_test", r"\bdrug (?:test|screen)\w*"),
]
_TOPICS = [(name, re.compile(pattern)) for name, pattern in TOPICS]

# An example given with a question says nothing it asks ("(e.g., H-1B)").
_EXAMPLE = re.compile(r"\((?:e\.?g\.?|for example|such as|i\.e\.)[^()]*\)")

# The sides of a topic that make its answer another one, each said or not by a question: a salary
# the applicant has or one they ask for; relocation itself or help with it; sponsorship needed now
# or also later. Notice period and start date are one topic: "Two weeks" answers "When can you start?".
ASPECTS = {
    "salary": [("current", r"\b(?:current(?:ly)?|present|existing|most recent|last|previous|prior)\b"),
               ("expected", r"\b(?:expect\w*|desired?|requir\w*|looking for|seeking|target|asking|anticipat\w*"
                            r"|would you|minimum|acceptable|ideal|for (?:this|the) (?:role|position|job|opportunity))\b")],
    "relocation": [("assistance", r"\b(?:assist\w*|package|support|help|cover\w*|reimburs\w*|paid|expenses?|costs?)\b")],
    "sponsorship": [("future", r"\bfuture\b")],
}
ASPECTS = {name: [(aspect, re.compile(pattern)) for aspect, pattern in aspects] for name, aspects in ASPECTS.items()}
# The period a salary is paid for; a salary of no period is a year's.
_PERIODS = [("hour", r"\bhour(?:ly)?\b|\bper hr\b|/ ?hr\b"), ("day", r"\bdaily\b|\bper day\b|\bday rate\b"),
            ("week", r"\bweekly\b|\bper week\b"), ("month", r"\bmonth(?:ly)?\b"),
            ("year", r"\bannual(?:ly)?\b|\byearly\b|\bper (?:year|annum)\b|\ba year\b")]
_PERIODS = [(name, re.compile(pattern)) for name, pattern in _PERIODS]
# A currency named by its code, its name or its sign; a bare "$" is the US dollar.
_CURRENCIES = [("cad", r"\bcad\b|\bc\$|\bca\$|canadian dollars?"), ("aud", r"\baud\b|\ba\$|\bau\$|australian dollars?"),
               ("usd", r"\busd\b|\bus\$|\bus dollars?\b|(?<![a-z])\$"), ("eur", r"\beur\b|€|\beuros?\b"),
               ("gbp", r"\bgbp\b|£|\bpounds?(?: sterling)?\b"), ("inr", r"\binr\b|₹|\brupees?\b"),
               ("jpy", r"\bjpy\b|¥|\byen\b"), ("chf", r"\bchf\b|\bswiss francs?\b")]
_CURRENCIES = [(name, re.compile(pattern)) for name, pattern in _CURRENCIES]
# The place a question names: where the applicant would work, relocate or live.
_PLACE = re.compile(r"\b(?:work|working|employment|employed|relocat\w*|live|reside|based)\b(?:\s+\w+){0,3}?\s+"
                    r"(?:in|to|within|into)\s+(?:the\s+)?([a-z][a-z .'&-]*?)\s*(?=[?,;:()/]|$|\b(?:for|without|with|now"
                    r"|at|on|if|and|or|as|under|from|by|when|in|should|who)\b)")
_PLACE_NAMES = {"us": "united states", "u.s": "united states", "u.s.": "united states", "usa": "united states",
                "u.s.a": "united states", "u.s.a.": "united states", "united states of america": "united states",
                "america": "united states", "uk": "united kingdom", "u.k": "united kingdom", "u.k.": "united kingdom",
                "great britain": "united kingdom", "britain": "united kingdom"}
# Numbers asked about ("up to 25%", "18 years"); a digit inside a word ("H-1B") is none.
_NUMBER = re.compile(r"(?<![\w.-])\d+(?:[.,]\d+)*(?![\w-])")
# A question answered yes or no ("Are you…", "Can you start…") asks another thing than one answered by
# a value ("What is your notice period?", "Desired salary") of the same topic.
_YES_NO = re.compile(r"^[\W_]*(?:are|is|do|does|did|will|would|can|could|have|has|should|may|shall)\b")
_NEGATION = re.compile(r"\b(?:not|never|unable|unwilling|cannot|can't|won't|don't|doesn't|isn't|aren't|wouldn't)\b")


def _words(text):
    return " ".join((text or "").replace("’", "'").split()).lower()


# Where one sentence of a question ends and the next begins: after ".", "?" or "!" and a space, but
# not after an abbreviation's single letter ("U.S. citizen", "N.C.").
_SENTENCE_END = re.compile(r"(?<![\s.][a-z])(?<=[.?!])\s+")


def _asked(text):
    """The part of a question that asks (its sentences of a topic) and the rest, which tells of the
    role ("This role is hybrid in Raleigh, NC. Would you be willing to relocate?"); the whole text
    when no one sentence has a topic."""
    sentences = [part for part in _SENTENCE_END.split(text) if part.strip()]
    asking = [part for part in sentences if any(pattern.search(part) for _, pattern in _TOPICS)]
    if not asking or len(asking) == len(sentences):
        return text, ""
    return " ".join(asking), " ".join(part for part in sentences if part not in asking)


def topic(question):
    """The topic a question asks about, or None when it asks none of them or more than one."""
    text = _EXAMPLE.sub(" ", _words(question))
    found = {name for name, pattern in _TOPICS if pattern.search(text)}
    if "work_without_sponsorship" in found:
        found -= {"sponsorship", "work_authorization"}
    return found.pop() if len(found) == 1 else None


def _details(question, answer=""):
    """What besides its topic makes a question's answer another one."""
    text, told = _asked(_EXAMPLE.sub(" ", _words(question)))
    details = {"numbers": frozenset(_NUMBER.findall(text)),
               "negated": len(_NEGATION.findall(text)) % 2 == 1, "yes_no": bool(_YES_NO.match(text))}
    places = {_PLACE_NAMES.get(place.strip(" ."), place.strip(" .")) for place in _PLACE.findall(text)}
    if topic(question) == "relocation":
        # Relocating to the place the question says the role is in is relocating for the role
        # ("This role sits with our Denver team. Are you open to relocating to Denver, CO?").
        places = {place for place in places if not re.search(r"\b%s\b" % re.escape(place), told)}
    details["places"] = frozenset(places - {""})
    # A currency the question names, else the one its answer is written in.
    currencies = {name for name, pattern in _CURRENCIES if pattern.search(text)}
    if not currencies and answer:
        currencies = {name for name, pattern in _CURRENCIES if pattern.search(_words(answer))}
    details["currencies"] = frozenset(currencies)
    asked = topic(question)
    details["aspects"] = frozenset(aspect for aspect, pattern in ASPECTS.get(asked, ()) if pattern.search(text))
    if asked == "salary":
        periods = {name for name, pattern in _PERIODS if pattern.search(text)}
        details["periods"] = frozenset(periods or {"year"})
    return details


def same_question(saved_question, saved_answer, question):
    """Whether the answer saved for `saved_question` answers `question`: both ask one topic and no
    detail of one differs from the other's. A currency the field asks must be the saved question's
    or its answer's; a salary's time (current or expected) must be said alike by both."""
    asked = topic(question)
    if asked is None or topic(saved_question) != asked:
        return False
    saved, wanted = _details(saved_question, saved_answer), _details(question)
    if wanted["currencies"] and saved["currencies"] != wanted["currencies"]:
        return False
    return all(saved[key] == wanted[key] for key in saved if key != "currencies")


def group(question):
    """The name of the group of questions that one answer serves: the topic and every detail that
    would make the answer another one, written out; two wordings of one question ("Desired salary",
    "What are your salary expectations?") have the same group. None for a question of no topic or of
    two."""
    asked = topic(question)
    if asked is None:
        return None
    parts = [asked]
    for key, value in sorted(_details(question).items()):
        shown = ",".join(sorted(str(item) for item in value)) if isinstance(value, frozenset) else str(value).lower()
        parts.append("%s=%s" % (key, shown))
    return "topic:" + ";".join(parts)
