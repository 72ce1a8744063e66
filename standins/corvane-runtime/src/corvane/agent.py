"""The next-action decider of a preparation run: a few fixed rules over the page snapshot."""

import re

MAX_TURNS = 100
_CONTINUE = re.compile(r"^\s*(next|continue|save and continue|review)\b", re.IGNORECASE)


def _usable(control):
    return isinstance(control, dict) and not control.get("forbidden") and not control.get("final")


def decide(snapshot, turns):
    """Returns the action for this snapshot; `turns` already counts this decision."""
    blocked = snapshot.get("blocked") or ""
    if blocked:
        return {"kind": "done", "message": blocked, "review_status": "needs_user"}
    if turns > MAX_TURNS:
        return {"kind": "done", "message": "The run used all of its turns.",
                "review_status": "needs_user"}
    controls = [c for c in snapshot.get("controls") or [] if _usable(c)]
    by_field = {c.get("field_id"): c for c in controls if c.get("field_id")}
    for row in snapshot.get("approved") or []:
        control = by_field.get(row.get("field_id"))
        if control is None:
            control = next((c for c in controls if c.get("label") == row.get("label")), None)
        if control is not None and (control.get("value") or "") != row.get("value"):
            kind = "select" if control.get("options") else "input"
            return {"kind": kind, "target": control["id"], "value": row["value"],
                    "message": "Enter the approved answer for " + row.get("label", "") + "."}
    if snapshot.get("final"):
        if snapshot.get("missing"):
            return {"kind": "done", "message": "Some required questions need you.",
                    "review_status": "needs_user"}
        return {"kind": "done", "message": "The application is ready for your review."}
    for control in controls:
        if _CONTINUE.match(control.get("label") or ""):
            return {"kind": "click", "target": control["id"],
                    "message": "Continue to the next step."}
    return {"kind": "done", "message": "No next step was found on this page.",
            "review_status": "needs_user"}
