"""Rules of the decider that the fixture flows do not reach: a posting page without fields of its own
is opened through its Apply control, twice at most (never an Apply control on a page with fields, nor
one the page marks final); a picker that shows the approved answer in its own words (the country
under another of its names, the level of an abbreviated degree) is
left alone."""

import unittest

import support  # noqa: F401 (puts the stand-in's source on the path)
from corvane import agent


def control(id_, label, kind="button", **extra):
    return {"id": id_, "label": label, "type": kind, **extra}


POSTING = [control("0", "Apply Now", "a"), control("1", "Share", "button")]


class DeciderRulesTest(unittest.TestCase):
    def test_the_apply_control_of_a_posting_opens_the_application(self):
        cases = [
            ("Apply Now link", POSTING, "0"),
            ("I'm interested", [control("3", "I'm interested", "a")], "3"),
            ("Apply for this job button", [control("4", "Apply for this job", "submit")], "4"),
            ("Apply for this job online link", [control("7", "Apply for this job online", "a")], "7"),
            ("Apply online for the position", [control("8", "Apply online for the position", "a")], "8"),
            ("Apply to this role", [control("9", "Apply to this role", "button")], "9"),
            ("an Apply for another thing", [control("10", "Apply for a job alert", "button")], None),
            ("a page with fields", POSTING + [control("2", "Email", "email")], None),
            ("an Apply the page marks final", [control("5", "Apply", "submit", final=True)], None),
            ("no Apply at all", [control("6", "Share", "button")], None),
        ]
        for name, controls, clicked in cases:
            with self.subTest(name):
                action = agent.decide({"url": "https://careers.example/job/1", "controls": controls}, {})
                if clicked is None:
                    self.assertEqual(action.get("review_status"), "needs_user", action)
                else:
                    self.assertEqual((action["kind"], action["target"]), ("click", clicked))

    def test_an_apply_that_leads_nowhere_is_tried_twice_then_parked(self):
        run = {}
        snapshot = {"url": "https://careers.example/job/1", "controls": POSTING}
        kinds = [agent.decide(snapshot, run).get("review_status", "click") for _ in range(3)]
        self.assertEqual(kinds, ["click", "click", "needs_user"])

    def test_an_answer_the_page_does_not_take_is_entered_twice_then_parked_across_scans(self):
        # Each pass reads the page again and tags its fields anew; the same field's answer still
        # counts its earlier tries, and a second field of the same label has its own.
        run = {}

        def snapshot(scan):
            return {"url": "https://careers.example/apply", "controls": [
                control("0", "Month", "text", field_id="%s-1" % scan),
                control("1", "Month", "text", field_id="%s-2" % scan, value="06")],
                "approved": [{"field_id": "%s-1" % scan, "label": "Month", "value": "03"},
                             {"field_id": "%s-2" % scan, "label": "Month", "value": "06"}]}
        actions = [agent.decide(snapshot(scan), run) for scan in ("a", "b", "c")]
        self.assertEqual([(a["kind"], a.get("target")) for a in actions[:2]], [("input", "0"), ("input", "0")])
        self.assertEqual(actions[2].get("review_status"), "needs_user", actions[2])
        self.assertIn("Month", actions[2]["message"])

    def test_a_list_answer_the_site_committed_as_its_own_entries_is_not_entered_again(self):
        approved = [{"field_id": "f1", "label": "Type to Add Skills", "value": "Python\nGolang\nAWS"}]
        cases = [("tokens of the site's entries", "Go; Python", [], "1"),
                 ("nothing committed", "", [], "input"),
                 ("the page still counts it missing", "Go; Python", ["Type to Add Skills"], "input")]
        for name, shown, missing, expected in cases:
            with self.subTest(name):
                snapshot = {"url": "https://careers.example/apply", "missing": missing, "approved": approved,
                            "controls": [control("0", "Type to Add Skills", "text", field_id="f1", value=shown),
                                         control("1", "Save and Continue", "button")]}
                action = agent.decide(snapshot, {})
                self.assertEqual(action.get("target") if expected == "1" else action["kind"], expected, action)

    def test_an_answer_the_site_shows_in_its_own_words_is_not_entered_again(self):
        cases = [("United States", "United States of America", None), ("united kingdom", "UK", None),
                 ("United States", "Canada", "input"), ("United Kingdom", "United States", "input"),
                 # A degree menu shows the level the résumé's degree names, abbreviated or spelled out.
                 ("B.S. Computer Science", "Bachelor's Degree", None), ("MBA", "Master's Degree", None),
                 ("B.S. Computer Science", "Master's Degree", "input"), ("B.S. Computer Science", "Select One", "input"),
                 # Or the level of a degree the résumé writes out.
                 ("Bachelor of Science in Statistics", "Bachelor's Degree", None), ("BSN Nursing", "Bachelor's Degree", None),
                 ("Master of Science in Software Engineering", "Master's Degree", None),
                 ("Master of Science in Software Engineering", "Bachelor's Degree", "input"),
                 ("Bachelor of Science", "Bachelor's Degree", None), ("Master of Arts", "Masters", None),
                 ("Bachelor of Science", "Master's Degree", "input"),
                 ("Bachelor of Science", "Bachelor's Degree in progress or Master's Degree", "input"),
                 # A city a typeahead committed in its own words, the state written out; never another state's.
                 ("Portland, OR", "Portland, Oregon, United States", None),
                 ("Portland, OR", "Portland, Maine, United States", "input"),
                 ("Yes", "Yes, I am authorized", None), ("No", "Yes, I am authorized", "input")]
        for approved, shown, kind in cases:
            with self.subTest(approved=approved, shown=shown):
                snapshot = {"url": "https://careers.example/apply", "controls": [
                    control("0", "Country", "text", field_id="f1", value=shown),
                    control("1", "Next", "button")],
                    "approved": [{"field_id": "f1", "label": "Country", "value": approved}]}
                action = agent.decide(snapshot, {})
                self.assertEqual(action["kind"] == "input", kind == "input", action)
                if kind is None:
                    self.assertEqual(action["target"], "1")

    def test_a_list_showing_the_text_of_the_approved_option_is_left_alone(self):
        # A month list whose options are "01"… shown as "January"…: the approved answer is the
        # option's value, the page shows its text (or the month table says "April" is "04").
        months = ["Month", "January", "February", "March", "April"]
        cases = [("04", "April", "April", None), ("04", "April", "March", "select"),
                 ("04", None, "April", None), ("04", None, "March", "select"), ("04", "April", "Month", "select")]
        for value, shown_text, showing, kind in cases:
            with self.subTest(value=value, shown_text=shown_text, showing=showing):
                approved = {"field_id": "f1", "label": "From Month", "value": value}
                if shown_text:
                    approved["shown"] = shown_text
                snapshot = {"url": "https://careers.example/apply", "controls": [
                    control("0", "From Month", "select-one", field_id="f1", value=showing, options=months),
                    control("1", "Next", "button")], "approved": [approved]}
                action = agent.decide(snapshot, {})
                self.assertEqual(action["kind"] == "select", kind == "select", action)
                if kind is None:
                    self.assertEqual(action["target"], "1")


if __name__ == "__main__":
    unittest.main()
