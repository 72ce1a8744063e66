"""The fixture applications as the application itself observed them: recorded/<family>.json holds,
for each step a person walked, the step's field scan, the observation snapshot and the fields whose
widgets take only a person's input (the browser tests that walk the fixture pages write these files
and fail when the pages no longer produce them).

RecordedPage replays one recording in the way the application meets it: on arrival at a step the
native steps have done their part (a widget that takes only a person's input holds the plan's
approved answer, or stays empty when there is none; the résumé is attached), and the page carries
out the decider's actions the way the page action script does, refusing what it refuses: a final
or forbidden control, a script's value in a person-only widget, a value the plan did not approve.
A click on a step's Next goes on to the next recorded step only when no required answer is missing."""

import copy
import json
import os
import re

from recorded_flows import ADVANCE, PageRefused

RECORDED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recorded")

# The keys of a snapshot the application sends with a decision.
SENT = ("url", "title", "text", "blocked", "final", "hasForm", "hasResume", "fieldLabels", "frame", "nativeReady")


def recorded_families():
    return sorted(name[:-len(".json")] for name in os.listdir(RECORDED) if name.endswith(".json"))


class RecordedPage:
    def __init__(self, family, approve):
        with open(os.path.join(RECORDED, family + ".json"), encoding="utf-8") as recording:
            self.steps = json.load(recording)["steps"]
        self.approve = approve
        self.step = 0
        self.turn = 0
        self.entered = []
        self._open()

    @property
    def recorded(self):
        return self.steps[self.step]

    @property
    def title(self):
        return self.recorded["snapshot"]["title"]

    @property
    def url(self):
        return self.steps[0]["snapshot"]["url"]

    @property
    def at_review(self):
        return self.step == len(self.steps) - 1

    def _open(self):
        recorded = self.recorded
        self.controls = [{k: v for k, v in c.items() if v is not None} for c in copy.deepcopy(recorded["snapshot"]["controls"])]
        # The app drives these natively: the page's person-only widgets and the pickers drawn as buttons.
        self.person_only = set(recorded["person_only"]) | {
            c["field_id"] for c in self.controls if c.get("field_id") and c.get("type") == "button"}
        fields = [dict(f, options=f.get("options") or []) for f in recorded["fields"]]
        self.approved = self.approve(fields) if fields else {}
        self.validation_error = False
        for control in self.controls:
            if control.get("field_id") in self.person_only:
                control["value"] = self.approved.get(control["field_id"], "")
            elif control.get("type") == "file":
                control["value"] = "resume.pdf"  # the résumé stage attached it

    def _group(self, control):
        if not control.get("field_id"):
            return [control]
        return [c for c in self.controls if c.get("field_id") == control["field_id"]]

    def _answered(self, control):
        if _choice(control):
            return any(c.get("checked") for c in self._group(control))
        return any(c.get("value") for c in self._group(control))

    def missing(self):
        labels = self.recorded["snapshot"]["fieldLabels"]
        still = []
        for label in self.recorded["snapshot"]["missing"]:
            owners = [c for c in self.controls if c.get("label") == label or labels.get(c.get("field_id", "")) == label]
            if not any(self._answered(c) for c in owners):
                still.append(label)
        return still

    def snapshot(self):
        self.turn += 1
        recorded = self.recorded["snapshot"]
        labels = recorded["fieldLabels"]
        sent = {key: recorded[key] for key in SENT if key in recorded}
        sent.update(id="%d-%d" % (self.step, self.turn), controls=copy.deepcopy(self.controls), missing=self.missing(),
                    validationError=self.validation_error,
                    approved=[{"label": labels[fid], "value": value, "field_id": fid}
                              for fid, value in self.approved.items() if value and fid in labels])
        return sent

    def act(self, action):
        """Carries out one action; answers True when the run is over (the decider said done)."""
        if action["kind"] == "done":
            return True
        control = next((c for c in self.controls if c["id"] == action.get("target")), None)
        if control is None or control.get("final") or control.get("forbidden"):
            raise PageRefused("the decider operated %r on %s" % (control and control.get("label"), self.title))
        approved = self.approved.get(control.get("field_id"))
        if action["kind"] in ("input", "select"):
            if control.get("field_id") in self.person_only:
                raise PageRefused("%s takes only a person's input" % control["label"])
            if approved is None or approved != action.get("value"):
                raise PageRefused("the value %r is not approved for %s" % (action.get("value"), control["label"]))
            if action["kind"] == "select" and action["value"] not in control.get("options", []):
                raise PageRefused("%r is not an option of %s" % (action["value"], control["label"]))
            if _choice(control):  # a radio group's select checks the button of that value
                self._check(control, action["value"])
            else:
                control["value"] = action["value"]
            self.entered.append((control["label"], action["value"]))
            return False
        if action["kind"] == "click" and _choice(control) and control.get("field_id"):
            if approved is None:
                raise PageRefused("no approved answer chooses %s" % control["label"])
            if len(self._group(control)) > 1:
                if not (_same(control.get("value"), approved) or _same(control.get("label"), approved)):
                    raise PageRefused("%s does not give the approved %r" % (control["label"], approved))
                for other in self._group(control):
                    other["checked"] = other is control
            else:
                control["checked"] = not control.get("checked")
            self.entered.append((control["label"], approved))
            return False
        if action["kind"] == "click" and ADVANCE.match(control.get("label") or ""):
            if self.missing():
                self.validation_error = True
                return False
            if self.at_review:
                raise PageRefused("the review page has no next step")
            self.step += 1
            self._open()
            return False
        raise PageRefused("unexpected action %r on %s" % (action, self.title))

    def answer(self, label, value):
        """The user answers a question on the page, as after the run parked it."""
        labels = self.recorded["snapshot"]["fieldLabels"]
        owners = [c for c in self.controls if c.get("label") == label or labels.get(c.get("field_id", "")) == label]
        for control in owners:
            if control.get("type") == "checkbox":
                control["checked"] = value.strip().lower() in ("yes", "true", "checked")
            elif _choice(control):
                self._check(control, value)
            else:
                control["value"] = value
        self.validation_error = False

    def _check(self, control, value):
        """Checks the radio button of the group that gives `value` (its value or its own label)."""
        group = self._group(control)
        chosen = [c for c in group if _same(c.get("value"), value) or _same(c.get("label"), value)]
        if len(chosen) != 1:
            raise PageRefused("%r is not one choice of %s" % (value, control["label"]))
        for member in group:
            member["checked"] = member is chosen[0]


def _choice(control):
    """A radio button or check box: the observation reports whether it is checked."""
    return "checked" in control


def _same(left, right):
    return re.sub(r"\s+", " ", left or "").strip().casefold() == re.sub(r"\s+", " ", right or "").strip().casefold()
