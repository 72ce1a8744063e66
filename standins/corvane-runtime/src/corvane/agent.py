"""The next-action decider of a preparation run and the stand-in's visual model: a few fixed rules
over what the application sends, never anything made up.

The decider enters the approved answers the snapshot carries (the answers of the account's own plan),
continues through the steps of the application (Next, Continue, Save and Continue, Review; on a posting
page without fields, its Apply control), stops at
the review page without ever operating a final (submitting) or forbidden control, and hands a
question that no approved answer covers to the user instead of inventing an answer."""

import re

from . import fitting

MAX_TURNS = 100
MAX_ATTEMPTS = 2  # times the same answer is entered into one field before the field goes to the user
FIELD_ACTIONS = ("input", "select", "query_catalog")
CATALOG_CAPABILITY = "workday-catalog-query-v1"
_ADVANCE = re.compile(r"^(next|continue|save and continue|save & continue|review)(\b|$)", re.IGNORECASE)
# A posting's entry to its application in the words postings use ("Apply", "Apply now", "Apply for this
# job online", "Apply online for the position", "Apply to this role"), the same words the application's
# own entry follower takes.
_APPLY = re.compile(r"^(apply( now| online| here)?( (for|to) (this|the) (job|position|role|opening))?( now| online| here)?"
                    r"|i'?m interested|start (your |an )?application)$", re.IGNORECASE)
_CHOICE_TYPES = ("radio", "checkbox")
_NOT_FIELDS = ("button", "submit", "link", "a", "reset", "image")
_TRUE = ("yes", "true", "checked", "on", "1")


def _choice(control):
    """A radio button or check box: typed so, or reported checked or not."""
    return (control.get("type") or "").lower() in _CHOICE_TYPES or isinstance(control.get("checked"), bool)


def _usable(control):
    return not control.get("forbidden") and not control.get("final")


def _is_field(control):
    return (control.get("type") or "").lower() not in _NOT_FIELDS


def _plain(text):
    return " ".join((text or "").split()).casefold()


def _same(left, right):
    """Whether two texts are one answer: the same text in any case and spacing, or the same answer
    written another way by the application's table of equivalences ("USA" and "United States",
    "OR" and "Oregon", "01" and "January")."""
    return fitting.rank(left, right) >= 3


def _shows(shown, value):
    """Whether a field showing `shown` already holds the answer `value`, by the same table the
    application's fill and verification use: the same text, the site's fuller form of it that an
    autocomplete commits ("Portland, OR" as "Portland, Oregon, United States"), the country under
    another of its names, the level of an abbreviated degree, "Yes, I am authorized" for "Yes"."""
    return bool((shown or "").strip()) and fitting.shows(shown, value)


def _controls_of(row, controls):
    """The controls an approved answer belongs to: those bound to its field, else those with its label."""
    if row.get("field_id"):
        bound = [c for c in controls if c.get("field_id") == row["field_id"]]
        if bound:
            return bound
    return [c for c in controls if c.get("label") == row.get("label")]


def _field_action(row, controls, capabilities):
    """The action that enters the approved answer, or None when the page already shows it or no
    usable control takes it."""
    targets = [c for c in _controls_of(row, controls) if _usable(c)]
    if not targets:
        return None
    value = row["value"]
    if all(_choice(c) for c in targets):
        if len(targets) == 1 and not any(_same(o, value) for o in targets[0].get("options") or []):
            # A single check box: checked for a yes.
            want = value.strip().lower() in _TRUE
            return {"kind": "click", "target": targets[0]["id"]} if bool(targets[0].get("checked")) != want else None
        # The button that gives the answer: its own label, or its value where every button of the
        # group carries the question as its label.
        at = fitting.fit_index(value, [c.get("label") or "" for c in targets])
        at = at if at is not None else fitting.fit_index(value, [c.get("value") or "" for c in targets])
        chosen = targets[at] if at is not None else None
        if chosen is None or chosen.get("checked"):
            return None
        return {"kind": "click", "target": chosen["id"]}
    control = targets[0]
    # A list shows the text of the option whose value the answer is.
    if _shows(control.get("value"), value) or (row.get("shown") and _same(control.get("value"), row["shown"])):
        return None
    queries = control.get("catalog_queries") or []
    if queries and CATALOG_CAPABILITY in capabilities:
        return {"kind": "query_catalog", "target": control["id"], "value": value, "query": queries[0]}
    kind = "select" if control.get("options") else "input"
    return {"kind": kind, "target": control["id"], "value": value}


# "How did you hear about us?": the application matches the applicant's preference to the site's
# own (often nested) list of sources, so the choice it commits is the site's option, not the answer's
# words.
_SOURCE_QUESTION = re.compile(r"how did you (hear|learn)|referral source", re.IGNORECASE)


def _source_prompt_answered(row, controls, missing):
    """Whether the page already holds a choice for a source question: a prompt shows its choice as a
    token beside an emptied search input, which the page then no longer counts as missing."""
    if not _SOURCE_QUESTION.search(row.get("label") or ""):
        return False
    targets = [c for c in _controls_of(row, controls) if _usable(c)]
    return bool(targets) and (row.get("label") or "").casefold() not in missing


def _list_answered(row, controls, missing):
    """Whether a list answer (one item a line, as résumé skills) is in place: the application matches
    each item to the site's own catalogue and commits the site's entries as tokens, leaving out an
    item the site does not list, so a field showing tokens that the page no longer counts as missing
    holds it."""
    if "\n" not in (row.get("value") or "").strip():
        return False
    targets = [c for c in _controls_of(row, controls) if _usable(c)]
    return (bool(targets) and bool(_plain(targets[0].get("value")))
            and (row.get("label") or "").casefold() not in missing)


def _park(message):
    return {"kind": "done", "message": message, "review_status": "needs_user"}


def decide(snapshot, run):
    """The action for this snapshot. `run` is the preparation run, changed in place: its turn count
    (this decision included) and how often each answer was entered."""
    run["turns"] = int(run.get("turns", 0)) + 1
    if snapshot.get("blocked"):
        return _park(snapshot["blocked"])
    if run["turns"] > MAX_TURNS:
        return _park("The run used all of its turns.")
    controls = snapshot.get("controls") or []
    usable = [c for c in controls if _usable(c)]
    attempts = run.setdefault("attempts", {})
    refused = []
    missing = {(label or "").casefold() for label in snapshot.get("missing") or []}
    seen_labels = {}
    for row in snapshot.get("approved") or []:
        # Which field this is: its label and its place among the rows of that label. The field ids
        # are the page's tags of one scan and change when the application reads the page again.
        label = row.get("label") or ""
        place = seen_labels[label] = seen_labels.get(label, 0) + 1
        if _source_prompt_answered(row, controls, missing) or _list_answered(row, controls, missing):
            continue
        action = _field_action(row, controls, snapshot.get("capabilities") or [])
        if action is None:
            continue
        key = "%s#%d|%s" % (label, place, row["value"])
        if attempts.get(key, 0) >= MAX_ATTEMPTS:
            refused.append(row.get("label") or "a field")
            continue
        attempts[key] = attempts.get(key, 0) + 1
        action["message"] = "Enter the approved answer for %s." % (row.get("label") or "this field")
        return action
    if refused:
        return _park("The page did not take the approved answer for %s. Check it in Review." % ", ".join(refused))
    answered = {(row.get("label") or "").casefold() for row in snapshot.get("approved") or []}
    open_questions = [label for label in snapshot.get("missing") or [] if label.casefold() not in answered]
    if open_questions:
        questions = list(dict.fromkeys(open_questions))
        return _park("No approved answer is stored for: %s. Answer %s, then continue in Review."
                     % (", ".join(questions), "it" if len(questions) == 1 else "them"))
    if snapshot.get("validationError"):
        return _park("The page reports an answer it does not accept. Check this step in Review.")
    advance = next((c for c in usable if _ADVANCE.match(c.get("label") or "")), None)
    if advance is not None:
        return {"kind": "click", "target": advance["id"], "message": "Continue to the next step."}
    # A posting page, without a field of its own: its Apply control opens the application, tried twice.
    entry = next((c for c in usable if _APPLY.match(" ".join((c.get("label") or "").split()))), None)
    if entry is not None and not any(_is_field(c) for c in usable):
        key = "apply|%s|%s" % (snapshot.get("url") or "", entry.get("label"))
        if attempts.get(key, 0) < MAX_ATTEMPTS:
            attempts[key] = attempts.get(key, 0) + 1
            return {"kind": "click", "target": entry["id"], "message": "Open the application form."}
    if snapshot.get("final"):
        return {"kind": "done", "message": "The application is ready for your review."}
    return _park("No next step was found on this page.")


_CONTEXT_LINE = re.compile(r"^(Missing answers|Drafts awaiting review): (.*?)\.?$", re.M)
_VERIFICATION = re.compile(r"verif(y|ication) (code|question|challenge)|captcha", re.I)


def visual_proposal(prompt):
    """The stand-in's visual model reads the application context that comes with the screenshot, not
    the picture: while the context names missing answers or drafts awaiting review, or the page asks
    for a verification, it proposes no click and says why; otherwise it proposes the place where an
    Easy Apply dialog keeps its continuation control. The same prompt always gets the same answer."""
    waiting = ["%s: %s" % (name, value) for name, value in _CONTEXT_LINE.findall(prompt)
               if value.strip().lower() not in ("none", "none detected", "")]
    if waiting:
        output = "Thought: This step is not ready to continue (" + "; ".join(waiting) + ").\nAction: wait()"
    elif _VERIFICATION.search(prompt):
        output = "Thought: The page asks for a verification that only the applicant can give.\nAction: wait()"
    else:
        output = ("Thought: Every answer on this step is in place; the continuation control comes next.\n"
                  "Action: click(start_box='(480,520,520,560)')")
    return {"output": output, "model": "vellom-standin", "thinking_level": "low"}
