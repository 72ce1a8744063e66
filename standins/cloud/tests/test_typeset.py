"""Tests of typesetting a résumé's lines (typeset.py): every character of the lines survives TeX, the
applicant's whole name is the name and only the résumé's own headings and names are bold, and a
résumé that cannot be typeset is sent as the plain copy, with the reason on standard error."""

import io
import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import data  # noqa: E402
import resume_text  # noqa: E402
import typeset  # noqa: E402
from test_tailoring import typeset_strings  # noqa: E402

LINES = ["Noor Haddad", "noor.haddad@example.org", "EXPERIENCE", "Chemistry Teacher, Westbrook Academy (2016 - Present)",
         "Taught chemistry to four year groups."]


class TypesetTest(unittest.TestCase):
    def test_the_characters_tex_keeps_for_itself_and_those_past_ascii_read_back_as_written(self):
        lines = LINES[:3] + ["R&D Lead, 100% Uptime Labs (2019 - Present)",
                             "\u2022 Raised $5M for C# tooling_v2 at {Caf\u00e9 Nord}, \u201cfast\u201d ~ ^ \\ \u2013 done",
                             "\u2022 Cut   costs by a third.\tTwice."]
        pdf = typeset.typeset(lines)
        self.assertEqual(resume_text.resume_lines("pdf", pdf), [" ".join(line.split()) for line in lines])
        self.assertIn(b" Cut   costs by a third. Twice.)", pdf)  # as typed, a tab as a space

    def test_the_whole_name_is_the_name_and_a_town_under_a_job_or_a_school_is_text(self):
        name, contact, heading = ("Helvetica-Bold", 17.9328), ("Helvetica", 9.4645), ("Helvetica-Bold", 10.9589)
        body, bold = ("Helvetica", 9.9626), ("Helvetica-Bold", 9.9626)
        history = ["EXPERIENCE", "Data Analyst, Mesilla Valley Water", "Las Cruces, NM", "March 2020 \u2013 Present",
                   "\u2022 Built the usage forecasts in Python.", "EDUCATION", "New Mexico State University",
                   "Las Cruces, NM", "B.S. Statistics, 2017"]
        history_set = [("EXPERIENCE",) + heading, (history[1],) + bold, ("Las Cruces, NM",) + body, (history[3],) + bold,
                       (history[4],) + body, ("EDUCATION",) + heading, (history[6],) + bold, ("Las Cruces, NM",) + body,
                       (history[8],) + bold]
        cases = [  # (what the résumé's top says, its lines above the history, how they are set)
            ("a name heading over two lines", ["Rosa", "Montoya Vigil", "Las Cruces, NM 88001", "rosa@example.com"],
             [("Rosa Montoya Vigil",) + name, ("Las Cruces, NM 88001",) + contact, ("rosa@example.com",) + contact]),
            ("a name in capitals over two lines, a blank line above it", ["", "ROSA", "MONTOYA", "rosa@example.com"],
             [("ROSA MONTOYA",) + name, ("rosa@example.com",) + contact]),
            ("a whole name over the job it seeks", ["Rosa Montoya", "Data Analyst", "rosa@example.com"],
             [("Rosa Montoya",) + name, ("Data Analyst",) + contact, ("rosa@example.com",) + contact]),
            ("a given name over a job title", ["Rosa", "Statistics Consultant", "rosa@example.com"],
             [("Rosa",) + name, ("Statistics Consultant",) + contact, ("rosa@example.com",) + contact]),
            ("a given name over the town", ["Rosa", "Las Cruces, NM"],
             [("Rosa",) + name, ("Las Cruces, NM",) + contact]),
        ]
        for case, top, expected in cases:
            with self.subTest(case):
                pdf = typeset.typeset(top + history)
                self.assertEqual(typeset_strings(pdf)[0], expected + history_set)
                self.assertEqual(resume_text.resume_lines("pdf", pdf), [text for text, _, _ in expected + history_set])

    def test_a_resume_that_cannot_be_typeset_is_sent_as_the_plain_copy_and_the_log_says_why(self):
        cases = [("no pdflatex", {"PDFLATEX": "/nonexistent/pdflatex"}, "is not installed"),
                 ("no metrics for the font", {"METRICS_FOLDERS": []}, "no metrics NimbusSans-Regular.afm"),
                 ("pdflatex fails", {"PDFLATEX": "false"}, "false failed"),
                 ("a copy that reads otherwise", {"_plain_strings": lambda pdf: pdf.replace(b"Noor", b"Nora")},
                  "does not read back")]
        for name, changed, reason in cases:
            with self.subTest(name), mock.patch.multiple(typeset, **changed):
                log = io.StringIO()
                self.assertEqual(data.resume_pdf(LINES, log=log), data.pdf_with_lines(LINES))
                self.assertIn("the résumé was not typeset (", log.getvalue())
                self.assertIn(reason, log.getvalue())
        self.assertEqual(resume_text.resume_lines("pdf", data.resume_pdf(LINES, log=io.StringIO())), LINES)


if __name__ == "__main__":
    unittest.main()
