"""The stand-in's answer fitting against the application's own table of cases (the page scripts'
dom.fitChoice and dom.answerShown run the same table)."""

import json
import unittest
from pathlib import Path

import support  # noqa: F401  (puts the service's source folder on the path)
from corvane import fitting

CASES = Path(__file__).resolve().parents[3] / "tests" / "scripts" / "answer_fitting_cases.json"


class FittingTableTest(unittest.TestCase):
    def setUp(self):
        with open(CASES, encoding="utf-8") as handle:
            self.table = json.load(handle)

    def test_each_answer_fits_its_option_or_none(self):
        self.assertTrue(self.table["fit"])
        for row in self.table["fit"]:
            with self.subTest(fact=row["fact"], options=row["options"]):
                index = fitting.fit_index(row["fact"], row["options"])
                option = None if index is None else row["options"][index]
                caption = option["label"] if isinstance(option, dict) else option
                self.assertEqual(caption, row["fits"])

    def test_a_shown_equivalent_holds_the_answer(self):
        for row in self.table["shown"]:
            with self.subTest(fact=row["fact"], shown=row["shown"]):
                self.assertEqual(fitting.shows(row["shown"], row["fact"]), row["shows"])

    def test_the_value_of_a_fitted_option_is_given(self):
        options = [{"label": "Jan", "value": "1"}, {"label": "Mar", "value": "3"}]
        self.assertEqual(fitting.fit("03", options), "3")
        self.assertIsNone(fitting.fit("07", options))
        # A value that several options share does not name the one fitted: its caption does.
        codes = [{"label": "Code", "value": ""}, {"label": "+1 (US)", "value": "+1"}, {"label": "+1 (CA)", "value": "+1"}]
        self.assertEqual(fitting.fit("United States", codes), "+1 (US)")


if __name__ == "__main__":
    unittest.main()
