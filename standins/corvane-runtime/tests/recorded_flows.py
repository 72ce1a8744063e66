"""Hand-written page snapshots shaped after the fixture applications (the snapshots the application
itself recorded on the fixture pages are in recorded/, replayed by recorded_walks.py), one family
each, step by step as the observation script reports them once the native steps have done their
part, with a small page that carries out
the decider's actions on them the way the page action script does (and refuses what it refuses).

The Workday steps follow the fixture tenant's application (My Information, My Experience,
Application Questions, Voluntary Disclosures, Self Identify, Review: the same questions, kinds and
options); the others follow the structure of the fixture families (the SmartRecruiters, Oracle and
Phenom multi-step applications, the Greenhouse and Lever one-page forms and the LinkedIn Easy Apply
dialog). What the native steps do before the agent is asked is already on the page: the résumé is
attached, consent boxes are ticked (and forbidden to the agent), Workday pickers, multi-selects and
dates hold the approved answer (a date field today's date), and a script's input into them is
refused."""

import re

YES_NO = ["Yes", "No"]
COUNTRIES = ["Canada", "United Kingdom", "United States"]
ADVANCE = re.compile(r"^(next|continue|save and continue|review)(\b|$)", re.I)
TODAY = "12/16/2026"


def text(label, required=True, kind="text"):
    return {"label": label, "type": kind, "required": required}


def select(label, options, required=True):
    return {"label": label, "type": "select-one", "required": required, "options": options}


def picker(label, options, required=True, kind="combobox"):
    """A Workday prompt: only trusted (native) input sets it."""
    return {"label": label, "type": kind, "required": required, "options": options, "trusted": True}


def radios(label, options, required=True):
    return {"label": label, "type": "radio", "required": required, "options": options}


def attached(label="Resume/CV"):
    return {"label": label, "type": "file", "forbidden": True, "value": "resume.pdf"}


def consent(label):
    return {"label": label, "type": "checkbox", "forbidden": True, "checked": True}


def button(label, final=False):
    return {"label": label, "type": "button", "final": final}


WORKDAY_YES_NO = ["Yes", "No"]
WORKDAY_STEPS = [
    ("My Information", [
        picker("How Did You Hear About Us?", ["Company Website", "Employee Referral", "Job Board", "LinkedIn",
                                              "Recruiter"], kind="multi"),
        picker("Country", ["Canada", "United Kingdom", "United States of America"]),
        text("Given Name(s)"), text("Family Name"), text("Address Line 1", required=False), text("City"),
        text("Postal Code", required=False), text("Email Address", kind="email"), text("Phone Number", kind="tel")]),
    ("My Experience", [
        picker("Type to Add Skills", ["C++", "Go", "Kubernetes", "Linux", "Python", "SQL"], required=False,
               kind="multi"),
        attached(), button("Add Work Experience"), button("Add Education")]),
    ("Application Questions", [
        picker("Are you legally authorized to work in the country in which this job is located?", WORKDAY_YES_NO),
        picker("Will you now or in the future require sponsorship for employment visa status?", WORKDAY_YES_NO),
        picker("Are you willing to relocate?", WORKDAY_YES_NO)]),
    ("Voluntary Disclosures", [
        picker("Gender", ["Female", "Male", "I do not wish to answer"]),
        picker("Ethnicity", ["Asian", "Black or African American", "Hispanic or Latino", "White",
                             "Two or More Races", "I do not wish to answer"]),
        picker("Veteran Status", ["I am not a protected veteran", "I do not wish to answer"]),
        consent("I have read and consent to the terms and conditions")]),
    ("Self Identify", [
        text("Name"), picker("Date", [], kind="date"),
        radios("Please check one of the boxes below", ["Yes, I have a disability (or previously had a disability)",
                                                      "No, I do not have a disability", "I do not want to answer"])]),
]

FAMILIES = {
    "workday": ("https://tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/fixture-1/apply",
                [(title, fields, [button("Back"), button("Save and Continue")]) for title, fields in WORKDAY_STEPS]
                + [("Review", [], [button("Back"), button("Submit", final=True)])]),
    "smartrecruiters": ("https://jobs.smartrecruiters.com/TavixEngine/fixture-1/apply", [
        ("Personal information", [text("First name"), text("Last name"), text("Email"), text("Phone number"),
                                  text("City"), attached("Resume")], [button("Next")]),
        ("Screening questions", [select("Are you legally authorized to work in the United Kingdom?", YES_NO),
                                 select("Do you require visa sponsorship?", YES_NO)], [button("Back"), button("Next")]),
        ("Review", [], [button("Back"), button("Submit", final=True)])]),
    "oracle": ("https://tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/1/apply/section/1", [
        ("Contact Information", [text("First Name"), text("Last Name"), text("Phone Number"), text("City"),
                                 select("Country", COUNTRIES)], [button("Next")]),
        ("Application Questions", [select("Are you legally authorized to work here?", YES_NO)],
         [button("Back"), button("Next")]),
        ("Review", [consent("I agree to the terms")], [button("Back"), button("Submit", final=True)])]),
    "phenom": ("https://careers.example-phenom.test/global/en/apply", [
        ("My Information", [text("First Name"), text("Last Name"), text("Email Address"), text("Phone Number"),
                            text("City")], [button("Next")]),
        ("Questions", [select("Will you require sponsorship?", YES_NO)], [button("Back"), button("Next")]),
        ("Review", [], [button("Back"), button("Submit", final=True)])]),
    "greenhouse": ("https://boards.greenhouse.io/fabrikam/jobs/4012345", [
        ("Apply for this job", [text("First Name"), text("Last Name"), text("Email"), text("Phone"),
                                text("Current company"), attached()], [button("Submit Application", final=True)])]),
    "lever": ("https://jobs.lever.co/northwind/8b2f4c1a-3e5d-4f7a-9c0b-1d2e3f4a5b6c/apply", [
        ("Submit your application", [text("Full name"), text("Email"), text("Phone"), text("Current company"),
                                     text("LinkedIn URL", required=False), attached()],
         [button("Submit application", final=True)])]),
    "linkedin": ("https://www.linkedin.com/jobs/view/4012345", [
        ("Contact info", [text("Mobile phone number"), text("Email address")], [button("Next")]),
        ("Resume", [attached("Upload resume")], [button("Back"), button("Next")]),
        ("Additional questions", [select("Are you legally authorized to work in this country?", YES_NO)],
         [button("Back"), button("Review")]),
        ("Review your application", [], [button("Back"), button("Submit application", final=True)])]),
}


class PageRefused(AssertionError):
    """The page action script would refuse the action."""


class Page:
    """One family's application in a tab: its current step, what has been entered, and what the
    applicant's plan approved for each step (given by `approve`, which receives the step's scanned
    fields and answers {field id: approved value})."""

    def __init__(self, family, approve):
        self.url, self.steps = FAMILIES[family]
        self.approve = approve
        self.step = 0
        self.entered = []
        self._open()

    def _open(self):
        title, fields, buttons = self.steps[self.step]
        self.controls = []
        for spec in fields + buttons:
            control = {"id": str(len(self.controls)), "label": spec["label"], "type": spec["type"],
                       "final": spec.get("final", False)}
            for key in ("forbidden", "checked", "value", "options", "trusted"):
                if key in spec:
                    control[key] = spec[key]
            if spec in fields and not spec.get("forbidden") and spec["type"] != "button":
                control["field_id"] = "%s-%d" % (re.sub(r"\W+", "-", title.lower()), len(self.controls))
                control["required"] = spec["required"]
                control.setdefault("value", "")
            self.controls.append(control)
        scanned = [{"id": c["field_id"], "label": c["label"], "name": "", "tag": "select" if c.get("options") else "input",
                    "type": c["type"], "required": c["required"],
                    "options": [{"label": o, "value": o} for o in c.get("options", [])]}
                   for c in self.controls if c.get("field_id")]
        self.approved = self.approve(scanned) if scanned else {}
        self.validation_error = False
        for control in self.controls:
            if control.get("trusted"):
                # What the native fill left: the approved answer, today's date in a date field.
                control["value"] = self.approved.get(control["field_id"], TODAY if control["type"] == "date" else "")

    @property
    def title(self):
        return self.steps[self.step][0]

    def snapshot(self):
        fields = [c for c in self.controls if c.get("field_id")]
        labels = {c["field_id"]: c["label"] for c in fields}
        public = [{k: v for k, v in c.items() if k not in ("required", "trusted")} for c in self.controls]
        return {"id": "%d-%d" % (self.step, len(self.entered)), "url": self.url + "#" + self.title, "title": self.title,
                "text": " ".join([self.title] + [c["label"] for c in self.controls]), "controls": public,
                "hasForm": bool(fields), "hasResume": any(c["type"] == "file" for c in self.controls),
                "final": any(c["final"] for c in self.controls), "blocked": "",
                "missing": [c["label"] for c in fields if c["required"] and not c["value"]],
                "approved": [{"label": labels[fid], "value": value, "field_id": fid}
                             for fid, value in self.approved.items() if value and fid in labels],
                "fieldLabels": labels, "frame": False, "nativeReady": True, "validationError": self.validation_error}

    def act(self, action):
        """Carries out one action; answers True when the run is over (the agent said done)."""
        if action["kind"] == "done":
            return True
        control = next((c for c in self.controls if c["id"] == action.get("target")), None)
        if control is None or control["final"] or control.get("forbidden"):
            raise PageRefused("the agent operated %r on %s" % (control and control["label"], self.title))
        if action["kind"] in ("input", "select"):
            if control.get("trusted"):
                raise PageRefused("%s takes no script input" % control["label"])
            if self.approved.get(control.get("field_id")) != action.get("value"):
                raise PageRefused("the value %r is not approved for %s" % (action.get("value"), control["label"]))
            if action["kind"] == "select" and action["value"] not in control.get("options", []):
                raise PageRefused("%r is not an option of %s" % (action["value"], control["label"]))
            control["value"] = action["value"]
            self.entered.append((control["label"], action["value"]))
            return False
        if action["kind"] == "click" and ADVANCE.match(control["label"]):
            if any(c.get("required") and not c["value"] for c in self.controls):
                self.validation_error = True
                return False
            self.step += 1
            self._open()
            return False
        raise PageRefused("unexpected action %r on %s" % (action, self.title))

    def answer(self, label, value):
        """The user answers a question on the page, as after the run parked it."""
        control = next(c for c in self.controls if c["label"] == label)
        control["value"] = value
        self.validation_error = False
