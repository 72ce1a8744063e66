"""Tests of reading the work and education history out of an account's own résumé."""

import unittest

import support  # noqa: F401  (puts the service's source folder on the path)
from corvane import documents, resume_history, resume_text
from resume_table import RESUMES, resume_bytes

ILSE_LINES = [
    "Ilse Marten", "ilse.marten@example.org", "",
    "EXPERIENCE",
    "Data Engineer, Columbia Freight Analytics, Portland, OR (2021 - Present)",
    "- Built the shipment data pipelines in Python and SQL.",
    "Backend Developer, Willamette Software, Salem, OR (2018 - 2021)",
    "EDUCATION",
    "Oregon State University - B.S. Computer Science (2018)",
    "SKILLS",
    "Python, SQL; Airflow",
]
ILSE_SKILLS = ["Python", "SQL", "Airflow"]
ILSE_HISTORY = {
    "work": [
        {"title": "Data Engineer", "company": "Columbia Freight Analytics", "location": "Portland, OR",
         "dates": "2021 - Present", "start_year": "2021", "description": "Built the shipment data pipelines in Python and SQL."},
        {"title": "Backend Developer", "company": "Willamette Software", "location": "Salem, OR", "dates": "2018 - 2021",
         "start_year": "2018", "end_year": "2021"},
    ],
    "education": [
        {"school": "Oregon State University", "degree": "B.S. Computer Science",
         "field_of_study": "Computer Science", "dates": "2018", "end_date": "2018"},
    ],
}
EMPTY = {"work": [], "education": []}


class HistoryTest(unittest.TestCase):
    def test_layouts_read_into_the_planners_history_keys(self):
        cases = [
            ("entries in parentheses after commas, a bullet as the description", ILSE_LINES, ILSE_HISTORY),
            ("bars, month names, a heading with a colon and a wrapped bullet",
             ["Work Experience:", "Analyst | Rose City Logistics | Salem, OR | March 2018 \u2013 June 2021",
              "\u2022 Forecast the weekly freight volumes", "for twelve depots.", "Skills", "Python"],
             {"work": [{"title": "Analyst", "company": "Rose City Logistics", "location": "Salem, OR",
                        "dates": "March 2018 - June 2021",
                        "start_month": "03", "start_year": "2018", "end_month": "06", "end_year": "2021",
                        "description": "Forecast the weekly freight volumes for twelve depots."}],
              "education": []}),
            ("the title with its dates, the company on the next line, numeric months",
             ["PROFESSIONAL EXPERIENCE", "Site Reliability Engineer 09/2020 - Present", "Fabrikam, Remote"],
             {"work": [{"title": "Site Reliability Engineer", "company": "Fabrikam", "location": "Remote",
                        "dates": "09/2020 - Present",
                        "start_month": "09", "start_year": "2020"}], "education": []}),
            ("the degree first, a range, and a degree completing the school line before it",
             ["Education", "Bachelor of Science in Biology, Reed College, Portland, OR (2012 - 2016)",
              "Portland State University", "MBA, 2019"],
             {"work": [], "education": [
                 {"school": "Reed College", "degree": "Bachelor of Science in Biology", "field_of_study": "Biology",
                  "dates": "2012 - 2016", "start_year": "2012", "end_year": "2016"},
                 {"school": "Portland State University", "degree": "MBA", "dates": "2019", "end_date": "2019"}]}),
            ("a section ended by another heading keeps its entries out",
             ["PROJECTS", "Freight Map, Personal (2020 - 2021)", "EXPERIENCE",
              "Intern, Tailspin Toys (2017 - 2017)", "CERTIFICATIONS", "AWS Certified, Amazon (2022 - 2025)"],
             {"work": [{"title": "Intern", "company": "Tailspin Toys", "dates": "2017 - 2017",
                       "start_year": "2017", "end_year": "2017"}], "education": []}),
            # A word processor's template: each name on a line of its own above the dates, or the
            # employer above "Title  dates"; a job's bullets stay its own.
            ("the title and company above a line of dates alone",
             ["Work History", "Senior Data Analyst", "Buckeye Freight Systems", "March 2021 \u2013 Present",
              "\u2022 Built the weekly demand forecast.", "Data Analyst", "Scioto Health Partners",
              "June 2017 \u2013 February 2021", "\u2022 Kept the claims dashboards current."],
             {"work": [{"title": "Senior Data Analyst", "company": "Buckeye Freight Systems",
                        "dates": "March 2021 - Present", "start_month": "03", "start_year": "2021",
                        "description": "Built the weekly demand forecast."},
                       {"title": "Data Analyst", "company": "Scioto Health Partners",
                        "dates": "June 2017 - February 2021", "start_month": "06", "start_year": "2017",
                        "end_month": "02", "end_year": "2021", "description": "Kept the claims dashboards current."}],
              "education": []}),
            ("the employer and place above the title and its dates",
             ["EXPERIENCE", "Miami Valley Medical Center, Dayton, OH", "Registered Nurse\tJan 2019 - Present",
              "\u2022 Charge nurse for a cardiac unit.", "Kettering Family Clinic, Kettering, OH",
              "Staff Nurse\tAug 2015 - Dec 2018", "\u2022 Ran the vaccination days."],
             {"work": [{"title": "Registered Nurse", "company": "Miami Valley Medical Center", "location": "Dayton, OH",
                        "dates": "Jan 2019 - Present", "start_month": "01", "start_year": "2019",
                        "description": "Charge nurse for a cardiac unit."},
                       {"title": "Staff Nurse", "company": "Kettering Family Clinic", "location": "Kettering, OH",
                        "dates": "Aug 2015 - Dec 2018",
                        "start_month": "08", "start_year": "2015", "end_month": "12", "end_year": "2018",
                        "description": "Ran the vaccination days."}],
              "education": []}),
            ("the employer with its dates, the title on the next line",
             ["EXPERIENCE", "Buckeye Freight Systems March 2021 - Present", "Senior Data Analyst",
              "\u2022 Built the weekly demand forecast."],
             {"work": [{"title": "Senior Data Analyst", "company": "Buckeye Freight Systems",
                        "dates": "March 2021 - Present", "start_month": "03", "start_year": "2021",
                        "description": "Built the weekly demand forecast."}], "education": []}),
            ("the company and title on one line above the dates, the title second",
             ["Employment", "Three Rivers Bank | Software Engineer", "08/2018 - 02/2021"],
             {"work": [{"title": "Software Engineer", "company": "Three Rivers Bank", "dates": "08/2018 - 02/2021",
                        "start_month": "08", "start_year": "2018", "end_month": "02", "end_year": "2021"}],
              "education": []}),
            ("the company and title joined by a double hyphen above the town and the dates, a blank line between",
             ["PROFESSIONAL EXPERIENCE", "Prairie Freight Systems -- Senior Site Reliability Engineer",
              "Cheyenne, WY | Jan 2021 - Present", "- Ran the Kubernetes fleet.", "",
              "Bitterroot Payments -- Systems Engineer", "Laramie, WY | Aug 2017 - Dec 2020", "EDUCATION",
              "University of Wyoming -- B.S. Computer Science, 2017"],
             {"work": [{"title": "Senior Site Reliability Engineer", "company": "Prairie Freight Systems",
                        "location": "Cheyenne, WY", "dates": "Jan 2021 - Present", "start_month": "01",
                        "start_year": "2021", "description": "Ran the Kubernetes fleet."},
                       {"title": "Systems Engineer", "company": "Bitterroot Payments", "location": "Laramie, WY",
                        "dates": "Aug 2017 - Dec 2020", "start_month": "08", "start_year": "2017",
                        "end_month": "12", "end_year": "2020"}],
              "education": [{"school": "University of Wyoming", "degree": "B.S. Computer Science",
                             "field_of_study": "Computer Science", "dates": "2017", "end_date": "2017"}]}),
            ("headings worded otherwise end the section before them",
             ["Relevant Experience", "Senior Data Analyst, Buckeye Freight Systems (2021 - Present)",
              "- Built the weekly demand forecast.", "Academic Background",
              "The Ohio State University - B.S. Statistics (2017)", "Skills & Abilities", "Python, SQL",
              "Career History", "Data Analyst, Scioto Health Partners (2017 - 2021)", "Education and Training",
              "Columbus State Community College - A.S. Accounting (2015)", "Volunteer Experience",
              "Tutor, Columbus Library (2014 - 2016)"],
             {"work": [{"title": "Senior Data Analyst", "company": "Buckeye Freight Systems", "dates": "2021 - Present",
                        "start_year": "2021", "description": "Built the weekly demand forecast."},
                       {"title": "Data Analyst", "company": "Scioto Health Partners", "dates": "2017 - 2021",
                        "start_year": "2017", "end_year": "2021"}],
              "education": [{"school": "The Ohio State University", "degree": "B.S. Statistics",
                             "field_of_study": "Statistics", "dates": "2017", "end_date": "2017"},
                            {"school": "Columbus State Community College", "degree": "A.S. Accounting",
                             "field_of_study": "Accounting", "dates": "2015", "end_date": "2015"}]}),
            ("the field apart from its degree on the line under the school, a town after a degree no field",
             ["EDUCATION", "University of Vermont - Burlington, VT", "Bachelor of Science, Computer Science, 2017",
              "Reed College, B.A., Portland, OR, 2012"],
             {"work": [], "education": [
                 {"school": "University of Vermont", "degree": "Bachelor of Science",
                  "field_of_study": "Computer Science", "dates": "2017", "end_date": "2017"},
                 {"school": "Reed College", "degree": "B.A.", "dates": "2012", "end_date": "2012"}]}),
            ("the company before the title on the dated line, a school with its graduation month",
             ["EXPERIENCE", "Cascade Analytics - Senior Data Engineer   03/2019 - now", "- Built the feeds.",
              "Data Analyst - Harbor Health   06/2016 - 02/2019", "EDUCATION", "Reed College, B.A. Economics, May 2017",
              "Lewis & Clark College, B.S. Mathematics, 2014"],
             {"work": [{"title": "Senior Data Engineer", "company": "Cascade Analytics", "dates": "03/2019 - now",
                        "start_month": "03", "start_year": "2019", "description": "Built the feeds."},
                       {"title": "Data Analyst", "company": "Harbor Health", "dates": "06/2016 - 02/2019",
                        "start_month": "06", "start_year": "2016", "end_month": "02", "end_year": "2019"}],
              "education": [{"school": "Reed College", "degree": "B.A. Economics", "field_of_study": "Economics",
                             "dates": "May 2017", "end_date": "2017", "end_month": "05", "end_year": "2017"},
                            {"school": "Lewis & Clark College", "degree": "B.S. Mathematics",
                             "field_of_study": "Mathematics", "dates": "2014", "end_date": "2014"}]}),
            ("each entry's dates and town above its names, as a column of dates beside the entries sets them",
             ["Experience", "Mar 2021 \u2013 Present", "Portland, OR", "Senior Data Analyst, Cascade Ridge Utilities",
              "\u2022 Built the demand forecast.", "Jun 2018 \u2013 Feb 2021", "Salem, OR", "Data Analyst",
              "Willamette Valley Health Partners", "\u2022 Cut the turnaround.", "Education", "Sep 2014 \u2013 Jun 2018",
              "Corvallis, OR", "Bachelor of Science in Statistics, Oregon State University", "Skills", "SQL"],
             {"work": [{"title": "Senior Data Analyst", "company": "Cascade Ridge Utilities", "location": "Portland, OR",
                        "dates": "Mar 2021 - Present", "start_month": "03", "start_year": "2021",
                        "description": "Built the demand forecast."},
                       {"title": "Data Analyst", "company": "Willamette Valley Health Partners", "location": "Salem, OR",
                        "dates": "Jun 2018 - Feb 2021", "start_month": "06", "start_year": "2018", "end_year": "2021",
                        "end_month": "02", "description": "Cut the turnaround."}],
              "education": [{"school": "Oregon State University", "degree": "Bachelor of Science in Statistics",
                             "field_of_study": "Statistics", "dates": "Sep 2014 - Jun 2018", "start_month": "09",
                             "start_year": "2014", "end_year": "2018", "end_month": "06"}]}),
            ("a line of dates alone between a job's bullets and a line of text is no job",
             ["EXPERIENCE", "Data Engineer, Acme (2019 - Present)", "- Built the reporting", "2020 - 2021",
              "led the migration of the warehouse."],
             {"work": [{"title": "Data Engineer", "company": "Acme", "dates": "2019 - Present", "start_year": "2019",
                        "description": "Built the reporting 2020 - 2021 led the migration of the warehouse."}],
              "education": []}),
            ("no sections", ["Jo Seeker", "Leeds", "Data Engineer, Acme (2020 - Present)"], EMPTY),
            ("sections without dated entries", ["EXPERIENCE", "Many things.", "EDUCATION", "- Self-taught"], EMPTY),
            ("no text", [], EMPTY),
        ]
        for name, lines, history in cases:
            with self.subTest(name):
                self.assertEqual(resume_history.history_of(lines), history)

    def test_a_jobs_town_and_state_or_remote_is_its_location(self):
        cases = [
            ("dashes, the town after the employer",
             ["EXPERIENCE", "Senior Data Engineer - Cobalt Labs - Albany, NY  Jan 2020 - Present"],
             [("Senior Data Engineer", "Cobalt Labs", "Albany, NY")]),
            ("a line of the town alone under each job, its bullets still its description",
             ["EXPERIENCE", "Senior Data Engineer, Cobalt Labs (2020 - Present)", "Albany, NY", "- Ran the lake.",
              "Data Engineer | Hudson Analytics | 2017 - 2020", "Remote", "Troy, NY"],
             [("Senior Data Engineer", "Cobalt Labs", "Albany, NY"), ("Data Engineer", "Hudson Analytics", "Remote")]),
            ("the town between the names and the dates alone",
             ["Work History", "Cobalt Labs", "Albany, NY", "March 2021 - Present", "Senior Data Engineer"],
             [("Senior Data Engineer", "Cobalt Labs", "Albany, NY")]),
            ("the town on the employer's line under the title and dates",
             ["EXPERIENCE", "Staff Nurse 08/2015 - 12/2018", "Kettering Family Clinic, Kettering, OH"],
             [("Staff Nurse", "Kettering Family Clinic", "Kettering, OH")]),
            ("a state's code without a town is no place, nor a country's code",
             ["EXPERIENCE", "Engineer, Acme, CA (2019 - 2020)", "Engineer, Contoso, Leeds, UK (2017 - 2019)"],
             [("Engineer", "Acme", None), ("Engineer", "Contoso", None)]),
            ("the employer and its town before the dates, the title on the line under them",
             ["Experience", "Badger State Distribution, Madison, WI Aug 2022 \u2013 present", "Senior Supply Chain Analyst",
              "\u2022 Cut the freight spend.", "Lakeshore Foods Cooperative, Milwaukee, WI May 2019 \u2013 Jul 2022",
              "Inventory Planning Analyst"],
             [("Senior Supply Chain Analyst", "Badger State Distribution", "Madison, WI"),
              ("Inventory Planning Analyst", "Lakeshore Foods Cooperative", "Milwaukee, WI")]),
            ("no place", ["EXPERIENCE", "Intern, Tailspin Toys (2017 - 2017)", "- Sorted the parts."],
             [("Intern", "Tailspin Toys", None)]),
        ]
        for name, lines, jobs in cases:
            with self.subTest(name):
                work = resume_history.history_of(lines)["work"]
                self.assertEqual([(job["title"], job.get("company"), job.get("location")) for job in work], jobs)
        placed = resume_history.history_of(cases[1][1])["work"]
        self.assertEqual(placed[0].get("description"), "Ran the lake.")

    def test_a_place_and_dates_above_the_names_leave_the_job_before_its_last_line(self):
        for last in ("Tools: Python, Go", "Reporting Pipeline"):
            with self.subTest(last):
                work = resume_history.history_of(
                    ["EXPERIENCE", "Data Engineer, Acme (2019 - Present)", "- Built the reporting", last,
                     "Remote | 2017 - 2019", "Data Analyst, Beta"])["work"]
                self.assertEqual(work[0]["description"], "Built the reporting " + last)
                self.assertEqual(work[1]["title"], "Data Analyst")

    def test_entries_beyond_what_the_editors_number_are_left_out(self):
        lines = ["EXPERIENCE"] + ["Role %d, Company %d (2000 - 2001)" % (n, n) for n in range(40)]
        work = resume_history.history_of(lines)["work"]
        self.assertEqual((len(work), work[-1]["title"]), (resume_history.MAX_ENTRIES, "Role 31"))


class SkillsTest(unittest.TestCase):
    def test_the_skills_sections_items_in_order_each_once(self):
        cases = [
            ("commas and semicolons", ILSE_LINES, ILSE_SKILLS),
            ("labelled lines, bullets and bars, a repeat in another case",
             ["Technical Skills:", "Languages: Go, Python", "\u2022 Cloud: AWS | Kubernetes", "- python"],
             ["Go", "Python", "AWS", "Kubernetes"]),
            ("another heading ends the section; skills named elsewhere are no skills",
             ["SUMMARY", "Go and Python for ten years.", "SKILLS", "C++, CI/CD.", "EDUCATION", "Reed College, 2010"],
             ["C++", "CI/CD"]),
            ("an item too long to be a skill is left out",
             ["SKILLS", "Rust, " + "a sentence that runs on far longer than the name of any skill could", "Go"],
             ["Rust", "Go"]),
            ("a heading with its items on the same line, and a section after it",
             ["Skills: Go, Java", "Languages: English", "CERTIFICATIONS", "BLS"], ["Go", "Java", "English"]),
            ("no skills section", ["EXPERIENCE", "Intern, Tailspin Toys (2017 - 2017)"], []),
            # An item of a skills section is no heading, though it ends as one does.
            ("a heading worded otherwise, one item a line", ["Core Competencies", "User Experience",
                                                             "Customer Experience", "Excel"],
             ["User Experience", "Customer Experience", "Excel"]),
        ]
        for name, lines, skills in cases:
            with self.subTest(name):
                self.assertEqual(resume_history.skills_of(lines), skills)

    def test_at_most_so_many_skills_are_read(self):
        lines = ["SKILLS", ", ".join("Skill %d" % n for n in range(100))]
        skills = resume_history.skills_of(lines)
        self.assertEqual((len(skills), skills[-1]), (resume_history.MAX_SKILLS, "Skill 63"))


class ResumeTableTest(unittest.TestCase):
    def test_each_tools_resume_gives_its_jobs_school_and_skills(self):
        for name, (tool, says) in RESUMES.items():
            with self.subTest(name, tool=tool):
                lines = resume_text.resume_lines(resume_text.kind_of(name), resume_bytes(name))
                self.assertEqual(lines[:2], [says["name"], says["contact"]])
                self.assertEqual(resume_history.history_of(lines), {"work": says["work"], "education": says["education"]})
                self.assertEqual(resume_history.skills_of(lines), says["skills"])


class MatchedSkillsTest(unittest.TestCase):
    def test_the_applicants_skills_that_a_posting_names(self):
        mine = ["Go", "c++", "SQL", "Docker", "Epic EHR"]
        cases = [
            ("the posting's skills in its order, spelled as the applicant spells them",
             {"skills": ["SQL", "C++", "Python"]}, ["SQL", "c++"]),
            ("the applicant's skills its text names as words",
             {"title": "Go developer", "description": "Ship Docker images; Epic EHR a plus."}, ["Go", "Docker", "Epic EHR"]),
            ("a skill inside another word is not named",
             {"description": "Google Cloud, PostgreSQL, ongoing Dockerfile work, going to C++17"}, []),
            ("a posting of nothing the applicant knows", {"skills": ["Kafka"], "description": "Kafka streams."}, []),
            ("a short skill's name as a plain word is not the skill",
             {"description": "Ready to go on day one; you own the go-live of each sql report."}, ["SQL"]),
        ]
        for name, posting, matched in cases:
            with self.subTest(name):
                self.assertEqual(resume_history.matched_skills(mine, posting), matched)
        self.assertEqual(resume_history.matched_skills([], {"skills": ["Go"]}), [])


class PerAccountTest(unittest.TestCase):
    def test_each_account_gets_the_history_of_its_own_resume_and_a_change_is_read_again(self):
        ilse = documents._pdf(ILSE_LINES)
        other = documents._pdf(["EXPERIENCE", "Welder, Contoso Metals (2010 - 2012)"])
        self.assertEqual(resume_history.facts_of_resume("account-ilse", "Ilse.pdf", ilse)[0], ILSE_HISTORY)
        self.assertEqual(resume_history.facts_of_resume("account-ilse", "Ilse.pdf", ilse)[1], ILSE_SKILLS)
        self.assertEqual(resume_history.facts_of_resume("account-bo", "Bo.pdf", other)[0]["work"][0]["title"], "Welder")
        self.assertEqual(resume_history.facts_of_resume("account-bo", "Bo.pdf", other)[1], [])
        self.assertEqual(resume_history.facts_of_resume("account-cy", "Cy.pdf", b"%PDF-1.4 scanned")[0], EMPTY)
        # A new résumé of the same account is read afresh; what an answer changes is not kept.
        self.assertEqual(resume_history.facts_of_resume("account-ilse", "Ilse.pdf", other)[0]["work"][0]["title"], "Welder")
        resume_history.facts_of_resume("account-ilse", "Ilse.pdf", ilse)[0]["work"].clear()
        self.assertEqual(resume_history.facts_of_resume("account-ilse", "Ilse.pdf", ilse)[0], ILSE_HISTORY)


if __name__ == "__main__":
    unittest.main()
