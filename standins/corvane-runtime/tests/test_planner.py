"""Tests of the answer planner and the next-action rules, without a server."""

import unittest

import support  # noqa: F401  (puts the service's source folder on the path)
from corvane import agent, demo, planner


def field(fid, label, kind="text", options=None, name=""):
    return {"id": fid, "label": label, "name": name, "tag": "input", "type": kind,
            "required": False, "options": options or []}


class PlannerTest(unittest.TestCase):
    def test_labels_map_to_context_values(self):
        cases = [
            ("Email address", demo.DEMO_CONTEXT["email"]),
            ("Last name", "Quinn"),
            ("Mobile phone", demo.DEMO_CONTEXT["phone"]),
            ("LinkedIn profile", demo.DEMO_CONTEXT["linkedin"]),
            ("Are you legally authorized to work in the US?", "Yes"),
            ("ZIP / Postal code", "80202"),
        ]
        for label, value in cases:
            with self.subTest(label):
                plan = planner.plan({"url": "http://x.example/", "fields": [field("a", label)]},
                                    demo.DEMO_CONTEXT)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value])

    def test_a_choice_without_a_matching_option_goes_to_the_user(self):
        options = [{"label": "Maybe", "value": "m"}]
        plan = planner.plan({"url": "http://x.example/",
                             "fields": [field("a", "Need sponsorship?", "select", options)]},
                            demo.DEMO_CONTEXT)["plan"]
        self.assertEqual([p["id"] for p in plan["manual"]], ["a"])
        self.assertEqual(plan["manual"][0]["reason"], "No approved answer is stored.")

    def test_history_fields_keep_their_history_keys(self):
        f = dict(field("h", "Company"), historySection="work", historyIndex=0, historyKey="company")
        plan = planner.plan({"url": "http://x.example/", "fields": [f]}, demo.DEMO_CONTEXT)["plan"]
        entry = (plan["planned"] + plan["manual"])[0]
        self.assertEqual((entry["historySection"], entry["historyIndex"], entry["historyKey"]),
                         ("work", 0, "company"))

    def test_policy_of_an_address_that_is_not_a_web_page_is_manual(self):
        self.assertEqual(planner.policy_for("file:///etc/passwd")["mode"], "manual")
        self.assertEqual(planner.policy_for("https://a.example/x")["host"], "a.example")


class AgentTest(unittest.TestCase):
    def snapshot(self, **extra):
        base = {"blocked": "", "final": False, "missing": [], "approved": [], "controls": []}
        base.update(extra)
        return base

    def test_rules(self):
        next_button = {"id": "3", "label": "Save and Continue", "type": "button", "final": False}
        submit = {"id": "4", "label": "Submit", "type": "button", "final": True}
        box = {"id": "1", "label": "Email", "type": "text", "final": False, "field_id": "f-email"}
        cases = [
            ("blocked", self.snapshot(blocked="Sign in on this application page, then retry.",
                                      controls=[next_button]), "done"),
            ("approved value first", self.snapshot(
                controls=[next_button, box],
                approved=[{"label": "Email", "value": "a@b.example", "field_id": "f-email"}]), "input"),
            ("continue", self.snapshot(controls=[submit, next_button]), "click"),
            ("final page", self.snapshot(final=True, controls=[submit]), "done"),
            ("nothing to do", self.snapshot(), "done"),
        ]
        for name, snapshot, kind in cases:
            with self.subTest(name):
                self.assertEqual(agent.decide(snapshot, 1)["kind"], kind)
        self.assertEqual(agent.decide(self.snapshot(controls=[next_button]), 101)["kind"], "done")


if __name__ == "__main__":
    unittest.main()
