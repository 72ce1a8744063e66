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
            # A confirmation of the e-mail takes the same e-mail.
            ("Confirm your email*", demo.DEMO_CONTEXT["email"]),
            ("Re-enter e-mail", demo.DEMO_CONTEXT["email"]),
            ("E-mail again", demo.DEMO_CONTEXT["email"]),
            ("Verify email address", demo.DEMO_CONTEXT["email"]),
            ("Email (confirm)", demo.DEMO_CONTEXT["email"]),
            ("Last name", "Quinn"),
            ("Name", demo.DEMO_CONTEXT["full_name"]),
            ("Name*", demo.DEMO_CONTEXT["full_name"]),  # a required field's label as pages mark it
            ("Mobile phone", demo.DEMO_CONTEXT["phone"]),
            ("LinkedIn profile", demo.DEMO_CONTEXT["linkedin"]),
            ("Are you legally authorized to work in the US?", "Yes"),
            # The country a work question names is not its answer.
            ("Are you legally authorized to work in this country?", "Yes"),
            ("Will you require sponsorship to work in this state?", demo.DEMO_CONTEXT["sponsorship"]),
            # The right to work asked with the sponsorship it goes without.
            ("Are you legally authorized to work in the United States without the need for visa sponsorship?",
             demo.DEMO_CONTEXT["work_authorization"]),
            ("Can you work in the US without employer sponsorship?", demo.DEMO_CONTEXT["work_authorization"]),
            ("Will you now or in the future require visa sponsorship to work without restriction?",
             demo.DEMO_CONTEXT["sponsorship"]),
            ("ZIP / Postal code", "80202"),
            # A compound label names one fact in several of its words.
            ("Country/Territory*", demo.DEMO_CONTEXT["country"]),
            ("State / Province / Region", demo.DEMO_CONTEXT["state"]),
            ("Town or City", demo.DEMO_CONTEXT["city"]),
        ]
        for label, value in cases:
            with self.subTest(label):
                plan = planner.plan({"url": "http://x.example/", "fields": [field("a", label)]},
                                    demo.DEMO_CONTEXT)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value])

    def test_a_city_names_the_applicants_state_where_the_same_city_exists_in_several(self):
        context = dict(demo.DEMO_CONTEXT, city="Portland", state="Oregon")
        portlands = [{"label": "Portland, ME, United States", "value": "pme"},
                     {"label": "Portland, OR, United States", "value": "por"}]
        cases = [
            ("a geocoded autocomplete", "https://jobs.smartrecruiters.com/Acme/1/apply/", field("c", "City*", "combobox"),
             "Portland, OR"),
            ("the listed options", "https://x.example/", field("c", "City", "select", portlands), "por"),
            ("another site's lookup", "https://acme.fa.us2.oraclecloud.com/", field("c", "Town or City*", "combobox"),
             "Portland, OR"),
            # A typed city gets the city alone.
            ("a text field", "https://jobs.smartrecruiters.com/Acme/1/apply/", field("c", "City"), "Portland"),
        ]
        for name, url, asked, value in cases:
            with self.subTest(name):
                plan = planner.plan({"url": url, "fields": [asked]}, context)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value])
        # Without a state the profile knows, the city stays as it is.
        plan = planner.plan({"url": "https://jobs.smartrecruiters.com/Acme/1/apply/",
                             "fields": [field("c", "City*", "combobox")]}, dict(context, state=""))["plan"]
        self.assertEqual([p.get("value") for p in plan["planned"]], ["Portland"])

    def test_answers_saved_in_context_come_before_the_rules(self):
        saved = {"  phone ": "+1 720 555 0199", "Favourite colour": "Teal", "Gender": "Female",
                 "Need sponsorship?": "No"}
        # A page marks a required question with a trailing star; the saved answer still matches.
        fields = [field("p", "Phone"), field("c", "Favourite  Colour*"), field("g", "Gender"),
                  field("s", "Need sponsorship?", "select", [{"label": "No", "value": "n"}]),
                  field("f", "First name")]
        plan = planner.plan({"url": "http://x.example/", "fields": fields}, demo.DEMO_CONTEXT, saved)["plan"]
        self.assertEqual([(p["id"], p["value"], p["reason"]) for p in plan["planned"]],
                         [("p", "+1 720 555 0199", planner.SAVED_ANSWER), ("c", "Teal", planner.SAVED_ANSWER),
                          ("s", "n", planner.SAVED_ANSWER),
                          ("f", "Avery", "Matched the question to your saved context.")])
        # A sensitive question is never answered for the user, saved answer or not.
        self.assertEqual([p["id"] for p in plan["manual"]], ["g"])

    def test_a_saved_answer_to_the_referral_question_is_the_referral_source_preference(self):
        saved = {"How Did You Hear About Us?*": "Company Website", "Favourite colour": "Teal"}
        fields = [field("r", "How Did You Hear About Us?*"), field("c", "Favourite colour"),
                  field("o", "How did you hear about us?", "combobox",
                        [{"label": "Job Board", "value": "1"}, {"label": "Company Website", "value": "2"}])]
        plan = planner.plan({"url": "http://x.example/", "fields": fields}, demo.DEMO_CONTEXT, saved)["plan"]
        self.assertEqual([(p["id"], p["value"], p["source"]) for p in plan["planned"]],
                         [("r", "Company Website", "referral source preference"), ("c", "Teal", "context answer"),
                          ("o", "2", "referral source preference")])

    def test_each_field_lands_in_its_list_with_its_reason(self):
        sponsorship = [{"label": "Maybe", "value": "m"}]
        cases = [
            ("answered", field("a", "First name"), "planned", "Matched the question to your saved context."),
            ("an example in the label is no work example",
             field("a", "Email (for example name@example.com)"), "planned",
             "Matched the question to your saved context."),
            ("nothing stored", field("a", "Favourite colour"), "manual", "No approved answer is stored."),
            ("no matching option", field("a", "Need sponsorship?", "select", sponsorship), "manual",
             "Stored answer does not exactly match an available option."),
            ("a time at work", field("a", "Tell us about a time you led a team"), "manual",
             "Review this question and add a matching example from your work history."),
            ("an example before a context keyword",
             field("a", "Give an example of work you did for your current company"), "manual",
             "Review this question and add a matching example from your work history."),
            ("sensitive", field("a", "Gender", "select", [{"label": "Prefer not to say", "value": "x"}]),
             "manual", "This question asks for sensitive personal information. Answer it on the site."),
            ("sensitive by name", field("a", "Number", name="ssn"), "manual",
             "This question asks for sensitive personal information. Answer it on the site."),
            ("file", field("a", "Resume", "file"), "ignored", "This control takes no typed answer."),
            ("password", field("a", "Password", "password"), "ignored", "This control takes no typed answer."),
        ]
        for name, form_field, where, reason in cases:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]},
                                    demo.DEMO_CONTEXT)["plan"]
                self.assertEqual([(where, "a", reason)],
                                 [(key, p["id"], p["reason"]) for key in ("planned", "manual", "ignored")
                                  for p in plan[key]])
                self.assertEqual((plan["summary"]["safe"], plan["summary"]["manual"], plan["summary"]["ignored"]),
                                 tuple(int(where == key) for key in ("planned", "manual", "ignored")))

    def test_history_fields_keep_their_history_keys(self):
        f = dict(field("h", "Company"), historySection="work", historyIndex=0, historyKey="company")
        plan = planner.plan({"url": "http://x.example/", "fields": [f]}, demo.DEMO_CONTEXT)["plan"]
        entry = (plan["planned"] + plan["manual"])[0]
        self.assertEqual((entry["historySection"], entry["historyIndex"], entry["historyKey"]),
                         ("work", 0, "company"))

    def test_history_placements_and_skills_are_answered_from_the_resume(self):
        def placed(fid, label, section, index, key, kind="text"):
            return dict(field(fid, label, kind), historySection=section, historyIndex=index, historyKey=key)
        # A third job, one whose résumé dates name their months.
        history = dict(demo.DEMO_HISTORY, work=demo.DEMO_HISTORY["work"] + [
            {"title": "Intern", "company": "Contoso", "dates": "June 2016 - February 2018", "start_month": "06",
             "start_year": "2016", "end_month": "02", "end_year": "2018"}],
            # A school the résumé dates by its lone year, the year it ended.
            education=demo.DEMO_HISTORY["education"] + [{"school": "Pima Community College", "dates": "2012",
                                                         "end_date": "2012"},
                                                        # A degree still under way, and a school of no dates.
                                                        {"school": "Arizona State University", "degree": "M.S. Data Science",
                                                         "dates": "Expected May 2027", "end_date": "2027"},
                                                        {"school": "Coursera"}])
        yes_no = [{"label": "Yes", "value": "Y"}, {"label": "No", "value": "N"}]
        cases = [
            ("start month", placed("m", "Month", "work", 0, "start_month"), ("planned", "03", "résumé")),
            ("description", placed("d", "Role Description", "work", 0, "description", "textarea"),
             ("planned", demo.DEMO_HISTORY["work"][0]["description"], "résumé")),
            ("field of study", placed("f", "Field of Study", "education", 0, "field_of_study"),
             ("planned", "Computer Science", "résumé")),
            ("entry the résumé lacks", placed("x", "Month", "work", 5, "start_month"),
             ("manual", None, None)),
            ("key the entry lacks", placed("y", "Month", "work", 1, "start_month"), ("manual", None, None)),
            ("a role to the present is current", placed("c", "I currently work here", "work", 0, "current", "checkbox"),
             ("planned", "Yes", "résumé")),
            ("a role that ended is not", placed("c", "I currently work here", "work", 1, "current", "checkbox"),
             ("planned", "No", "résumé")),
            ("the year a role ended", placed("e", "To", "work", 1, "end_date"), ("planned", "2021", "résumé")),
            ("the month a role ended where the résumé names it", placed("e", "To", "work", 2, "end_date"),
             ("planned", "2018-02", "résumé")),
            ("no end for a current role", placed("e", "To", "work", 0, "end_date"), ("manual", None, None)),
            ("the year studies ended", placed("e", "To", "education", 0, "end_date"), ("planned", "2018", "résumé")),
            ("a start month the résumé names", placed("s", "From", "work", 0, "start_date"),
             ("planned", "2021-03", "résumé")),
            ("no start month", placed("s", "From", "work", 1, "start_date"), ("manual", None, None)),
            ("a range's first year", placed("y", "Year", "work", 1, "start_year"), ("planned", "2018", "résumé")),
            ("a range's last year", placed("y", "Year", "work", 1, "end_year"), ("planned", "2021", "résumé")),
            ("no last year to the present", placed("y", "Year", "work", 0, "end_year"), ("manual", None, None)),
            ("a school's lone year is its last", placed("y", "End date year", "education", 1, "end_year"),
             ("planned", "2012", "résumé")),
            # "Degree Completed?": a degree listed with the year its studies ended is completed.
            ("a school's range of years is completed", dict(placed("c", "Degree Completed?", "education", 0, "completed", "radio-group"), options=yes_no),
             ("planned", "Y", "résumé")),
            ("a school's lone year is completed", dict(placed("c", "Degree Completed?", "education", 1, "completed", "radio-group"), options=yes_no),
             ("planned", "Y", "résumé")),
            ("an expected degree is not", dict(placed("c", "Degree Completed?", "education", 2, "completed", "radio-group"), options=yes_no),
             ("planned", "N", "résumé")),
            ("a school of no dates does not say", dict(placed("c", "Degree Completed?", "education", 3, "completed", "radio-group"), options=yes_no),
             ("manual", None, None)),
            # An entry's control is answered from that entry only.
            ("a job's place is not where the applicant lives", placed("l", "Location", "work", 0, "location"),
             ("manual", None, None)),
            ("a second school's degree is not the first's", placed("d", "Degree", "education", 1, "degree"),
             ("manual", None, None)),
            # A picker whose options open on a click takes the degree written out (the fill finds the
            # picker's own option for it, a name or a level); a text box the degree as written.
            ("a degree picker takes the degree written out", placed("d", "Degree", "education", 0, "degree", "combobox"),
             ("planned", "Bachelor of Science in Computer Science", "résumé")),
            ("a degree box takes the degree as written", placed("d", "Degree", "education", 0, "degree"),
             ("planned", "B.S. Computer Science", "résumé")),
            ("skills prompt", field("s", "Type to Add Skills", "workday-skills"),
             ("planned", "Python\nGolang\nAWS", "résumé skills")),
            # A token box of skills takes every skill of the résumé, one token each; a token box
            # asking for something else is the user's.
            ("skills token box", field("s", "Skills", "token-list"), ("planned", "Python\nGolang\nAWS", "résumé skills")),
            ("another token box", field("s", "Preferred office locations", "token-list"), ("manual", None, None)),
            # A box for a date takes a date: the notice the applicant gives is none.
            ("a start date box", field("d", "Earliest start date", "date"), ("manual", None, None)),
            ("referral question", field("r", "How did you hear about us?", options=[{"label": "Job Board", "value": "1"}]),
             ("planned", "Company careers site", "referral source preference")),
            ("a question on finding a fault is no referral question",
             field("r", "How would you find and fix a memory leak?"), ("manual", None, None)),
        ]
        for name, form_field, expected in cases:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, demo.DEMO_CONTEXT,
                                    history=history, is_demo=True, skills=demo.DEMO_SKILLS)["plan"]
                entries = [(key, p.get("value"), p.get("source")) for key in ("planned", "manual") for p in plan[key]]
                self.assertEqual(entries, [expected])
        # A list of skills to tick takes the résumé's skills it offers, and only those.
        offered = [{"label": "Java", "value": "j"}, {"label": "Python", "value": "p"}, {"label": "AWS", "value": "a"},
                   {"label": "Rust", "value": "r"}]
        languages = [{"label": "Java", "value": "j"}, {"label": "Python", "value": "p"}, {"label": "Go", "value": "g"},
                     {"label": "Rust", "value": "r"}]
        skill_cases = [
            ("check boxes", field("k", "Which of these have you used?", "checkbox-group", offered), "p\na"),
            ("a list of several choices", field("k", "Technical skills", "select-multiple", offered), "p\na"),
            ("none of them", field("k", "Which of these tools have you used?", "checkbox-group", offered[:1]), None),
            ("a list of another kind", field("k", "Which of these offices could you work from?", "checkbox-group",
                                             offered), None),
            # Asked in other words, a list is one of skills by the résumé's skills among its options.
            ("which of these the applicant ran", field("k", "Which of these have you run in production? "
                                                            "(check all that apply)", "checkbox-group", offered),
             "p\na"),
            ("a skill named another way", field("k", "Which of the following have you shipped to production with?",
                                                "select-multiple", [{"label": "Go", "value": "g"},
                                                                    {"label": "Amazon Web Services", "value": "w"},
                                                                    {"label": "Rust", "value": "r"}]), "g\nw"),
            ("which of these the applicant never used", field("k", "Which of these have you never used?",
                                                             "checkbox-group", offered), None),
            ("which of these the applicant uses", field("k", "Which of these languages do you write professionally? "
                                                             "(Select all that apply)", "checkbox-group", languages),
             "p\ng"),
            ("languages of several choices", field("k", "Languages", "select-multiple", languages), "p\ng"),
            ("which of these places the applicant prefers", field("k", "Which of these offices do you prefer?",
                                                                  "checkbox-group", offered[:1]), None),
        ]
        for name, form_field, value in skill_cases:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, {}, history=history,
                                    skills=demo.DEMO_SKILLS)["plan"]
                self.assertEqual([(p["value"], p["source"]) for p in plan["planned"]],
                                 [(value, "résumé skills")] if value else [])
                self.assertEqual([p["id"] for p in plan["manual"]], [] if value else ["k"])
        # Without résumé skills a skills prompt is the user's.
        plan = planner.plan({"url": "http://x.example/", "fields": [field("s", "Skills", "workday-skills")]},
                            demo.DEMO_CONTEXT)["plan"]
        self.assertEqual([p["id"] for p in plan["manual"]], ["s"])

    def test_a_rule_answers_only_the_whole_question_it_names(self):
        # An applicant in Ohio whose profile names no current job: the résumé's jobs answer it.
        context = {"full_name": "Dana Harper", "first_name": "Dana", "last_name": "Harper", "phone": "(614) 555-0148",
                   "email": "dana.harper@example.net", "city": "Columbus", "state": "OH"}
        devices = [{"label": "Mobile", "value": "m"}, {"label": "Home", "value": "h"}]
        codes = [{"label": "United States (+1)", "value": "US"}, {"label": "Canada (+1)", "value": "CA"}]
        cases = [
            ("a phone number", field("a", "Mobile phone number*"), "(614) 555-0148"),
            ("a phone number by the control's name", field("a", "", name="candidate.phoneNumber"), "(614) 555-0148"),
            # Both are pickers whose options the page lists only once opened.
            ("a phone's device type is not the number", field("a", "Phone Device Type*", "combobox"), None),
            ("a phone's country code is not the number", field("a", "Phone country code*", "combobox"), None),
            ("nor when its options are listed", field("a", "Phone Device Type", "select", devices), None),
            ("nor a country code's", field("a", "Phone country code", "select", codes), None),
            # With the applicant's country, the phone's country is that country as the list writes it.
            ("the phone's country in the list's words", field("a", "Phone country code", "select", codes,
                                                              name="country"), "US"),
            ("the phone's country in the list's words, asked as Workday asks it",
             field("a", "Country Phone Code*", "combobox"), "United States"),
            ("the legal name", field("a", "Legal Name*"), "Dana Harper"),
            ("a legal first name", field("a", "Legal first name"), "Dana"),
            ("a preferred first name the applicant never gave", field("a", "Preferred First Name"), None),
            ("a preferred name", field("a", "Preferred name"), None),
            ("the company of a reference is not the current company", field("a", "Company name of your reference"),
             None),
            ("an e-mail address asked in words", field("a", "What is your email address?"), "dana.harper@example.net"),
            ("the current location", field("a", "Current Location*"), "Columbus, OH"),
            ("where the applicant lives", field("a", "Where are you currently located?"), "Columbus, OH"),
        ]
        for name, form_field, value in cases:
            with self.subTest(name):
                asked = dict(context, country="United States") if "the list's words" in name else context
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, asked)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value] if value else [])

    def test_the_phone_beside_its_own_country_code_is_the_national_number(self):
        codes = [{"label": "United States of America (+1)", "value": "US"}, {"label": "Ireland (+353)", "value": "IE"}]
        phone = field("p", "Phone Number*", "tel")
        cases = [  # (what the form holds beside the phone, the applicant's phone, the phone typed)
            ("a phone country code picker", [field("c", "Country Phone Code*", "select", codes)], "+1 503 555 0147",
             "503 555 0147"),
            ("a country code picker named by its words", [field("c", "Phone country code", "combobox")],
             "+1 (503) 555-0147", "(503) 555-0147"),
            ("a list of countries with their dial codes", [field("c", "Country", "select", codes)], "+1-503-555-0147",
             "503-555-0147"),
            ("no country code: the whole number", [field("c", "Country", "select",
                                                         [{"label": "United States", "value": "US"}])],
             "+1 503 555 0147", "+1 503 555 0147"),
            ("a number of another country's code, which the picker is not set to", [
                field("c", "Country Phone Code*", "select", codes)], "+353 1 555 0147", "+353 1 555 0147"),
            ("a number written without its code", [field("c", "Country Phone Code*", "select", codes)],
             "503 555 0147", "503 555 0147"),
        ]
        for name, beside, number, typed in cases:
            with self.subTest(name):
                context = {"full_name": "Rosalind Okonkwo-Vance", "phone": number, "country": "United States"}
                plan = planner.plan({"url": "http://x.example/", "fields": [phone] + beside}, context)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"] if p["id"] == "p"], [typed])
        # No country of the applicant's to set the picker to: it keeps the site's own choice, and the
        # number keeps its code.
        context = {"full_name": "Rosalind Okonkwo-Vance", "phone": "+1 503 555 0147"}
        plan = planner.plan({"url": "http://x.example/", "fields": [phone, field("c", "Country Phone Code*", "select",
                                                                                   codes)]}, context)["plan"]
        self.assertEqual([p.get("value") for p in plan["planned"] if p["id"] == "p"], ["+1 503 555 0147"])

    def test_a_question_about_someone_else_is_left_to_the_applicant(self):
        context = {"full_name": "Dana Harper", "first_name": "Dana", "last_name": "Harper", "phone": "(614) 555-0148",
                   "email": "dana.harper@example.net", "city": "Columbus", "state": "OH"}
        history = {"work": [{"title": "Senior Data Analyst", "company": "Buckeye Freight Systems",
                             "dates": "March 2021 - Present"}], "education": []}
        # The applicant saved their own e-mail and an emergency contact's name under those questions.
        saved = {"Email": "dana.applies@example.net", "Emergency contact name": "Pat Harper",
                 "How did you hear about us?": "LinkedIn"}
        cases = [
            ("the label names the emergency contact", field("a", "Name (Emergency Contact)*"), None),
            ("an emergency contact's phone", field("a", "Emergency Contact Phone"), None),
            ("a reference's e-mail named only by the control", field("a", "Email", name="references[0][email]"), None),
            ("a reference's phone", field("a", "Phone", name="references[1][phone]"), None),
            ("a reference's name by a camel-cased control", field("a", "Full name", name="referenceName2"), None),
            ("a reference's phone in its label", field("a", "Reference's phone"), None),
            ("the person who referred the applicant", field("a", "Name", name="referrer_name"), None),
            ("a supervisor's e-mail", field("a", "E-mail", name="supervisor.email"), None),
            ("the emergency contact's name, saved for that question", field("a", "Emergency Contact Name*"),
             "Pat Harper"),
            # The applicant's own questions keep their answers.
            ("the applicant's name", field("a", "Name", name="candidate[name]"), "Dana Harper"),
            ("the applicant's saved e-mail", field("a", "Email", name="applicant.email"), "dana.applies@example.net"),
            ("an example that names a manager", field("a", "Current title (e.g. Project Manager)"),
             "Senior Data Analyst"),
            ("how the applicant heard of the job", field("a", "How did you hear about us?", name="referralSource"),
             "LinkedIn"),
        ]
        for name, form_field, value in cases:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, context, saved,
                                    history=history)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value] if value else [])
                if value is None:
                    self.assertEqual([p["reason"] for p in plan["manual"]], [planner.NO_ANSWER])

    def test_a_degree_is_written_out_by_its_title(self):
        cases = [
            ("an abbreviation and its field", "B.S. Computer Science", "Bachelor of Science in Computer Science"),
            ("an abbreviation without dots", "BS", "Bachelor of Science"),
            ("a title that names its field", "BSN Nursing", "Bachelor of Science in Nursing"),
            ("a field after a comma", "M.S., Data Science", "Master of Science in Data Science"),
            ("a field after in", "BA in History", "Bachelor of Arts in History"),
            ("a doctorate", "Ph.D. Physics", "Doctor of Philosophy in Physics"),
            ("a title written out", "Bachelor of Science in Statistics", "Bachelor of Science in Statistics"),
            ("a bare level has no title", "Bachelor's", None),
            ("no degree", "Computer Science", None),
        ]
        for name, degree, title in cases:
            with self.subTest(name):
                self.assertEqual(planner.degree_title(degree), title)

    def test_the_current_job_and_degree_come_from_the_resume_when_the_context_does_not_say(self):
        history = {"work": [{"title": "Senior Data Analyst", "company": "Buckeye Freight Systems",
                             "dates": "March 2021 - Present"},
                            {"title": "Data Analyst", "company": "Scioto Health Partners", "dates": "2017 - 2021"}],
                   "education": [{"school": "The Ohio State University", "degree": "Bachelor of Science in Statistics"}]}
        ended = {"work": [dict(history["work"][1])], "education": []}
        two_degrees = {"work": [], "education": [{"school": "Ohio University", "degree": "B.S. Statistics"},
                                                 {"school": "Kent State University", "degree": "M.S. Data Science"}]}
        studying = {"work": [], "education": [{"school": "Ohio University", "degree": "Ph.D. Statistics (in progress)"},
                                              {"school": "Kent State University", "degree": "Master's Degree"}]}
        levels = [{"label": "High School", "value": "h"}, {"label": "Bachelor's Degree", "value": "b"},
                  {"label": "Master's Degree", "value": "m"}, {"label": "Doctorate", "value": "d"}]
        degrees = [{"label": "Bachelor of Science in Statistics", "value": "bs"}, {"label": "Other", "value": "o"}]
        cases = [
            ("the most recent title", history, field("a", "Most Recent Job Title*"), ("Senior Data Analyst", "résumé")),
            ("the most recent company", history, field("a", "Most Recent Company"), ("Buckeye Freight Systems", "résumé")),
            ("the current company", history, field("a", "Current company"), ("Buckeye Freight Systems", "résumé")),
            ("the current title", history, field("a", "Current title"), ("Senior Data Analyst", "résumé")),
            ("the degree", history, field("a", "Degree Type", "select", degrees), ("bs", "résumé")),
            ("the degree's level from a list of levels", history, field("a", "Highest degree obtained*", "select", [
                {"label": "Select One", "value": ""}, {"label": "Master's Degree", "value": "m"},
                {"label": "Bachelor's Degree (In Progress)", "value": "bp"}, {"label": "Bachelor's Degree", "value": "b"}]),
             ("b", "résumé")),
            ("the degree written out in a picker", history, field("a", "Highest degree obtained", "combobox"),
             ("Bachelor of Science in Statistics", "résumé")),
            ("the degree as written", history, field("a", "Degree"), ("Bachelor of Science in Statistics", "résumé")),
            ("the school attended most recently", history, field("a", "Which university did you attend most recently?"),
             ("The Ohio State University", "résumé")),
            ("the latest job that ended is the most recent", ended, field("a", "Most recent employer"),
             ("Scioto Health Partners", "résumé")),
            ("but no current company", ended, field("a", "Current employer"), None),
            ("the profile's own current company comes first", history, field("a", "Current company"),
             ("Northwind", "applicant context")),
            # The highest level of education is the highest degree, wherever the résumé lists it.
            ("the highest of two degrees from a list of levels", two_degrees,
             field("a", "Highest level of education*", "select", levels), ("m", "résumé")),
            ("the highest of two degrees from radios", two_degrees,
             field("a", "What is your highest level of education?", "radio-group", levels), ("m", "résumé")),
            ("the highest of two degrees in a picker of levels", two_degrees,
             field("a", "Highest Education Level", "combobox"), ("Master of Science in Data Science", "résumé")),
            ("a degree in progress is below a finished one", studying,
             field("a", "Highest level of education", "select", levels), ("m", "résumé")),
            ("the highest degree completed from a list of levels", two_degrees,
             field("a", "Highest degree completed", "select", levels), ("m", "résumé")),
            ("the highest level asked in a sentence", two_degrees,
             field("a", "What is the highest level of education you have completed?", "select", levels),
             ("m", "résumé")),
            ("the highest qualification attained", two_degrees,
             field("a", "Highest educational qualification attained to date", "select", levels), ("m", "résumé")),
            # The school of the highest degree is that degree's, not the first the résumé lists.
            ("the school of the highest degree", two_degrees,
             field("a", "School where you earned your highest degree"), ("Kent State University", "résumé")),
            ("the institution of the highest degree", two_degrees,
             field("a", "Name of the institution at which you completed your highest level of education"),
             ("Kent State University", "résumé")),
        ]
        for name, resume_history, form_field, expected in cases:
            with self.subTest(name):
                context = {"current_company": "Northwind"} if "profile" in name else {}
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, context,
                                    history=resume_history)["plan"]
                self.assertEqual([(p["value"], p["source"]) for p in plan["planned"]], [expected] if expected else [])

    def test_an_answer_for_a_choice_control_is_one_of_its_options(self):
        none_of_these = [{"label": "None of the above", "value": "n"}, {"label": "Not applicable", "value": "na"}]
        yes_no = [{"label": "Yes, I am authorized", "value": "y"}, {"label": "No", "value": "n"}]
        degrees = [{"label": "Bachelor's Degree", "value": "b"}, {"label": "Master's Degree", "value": "m"}]
        placed = dict(field("d", "Degree", "select", degrees), historySection="education", historyIndex=0,
                      historyKey="degree")
        graduate = [{"label": "Master's Degree", "value": "m"}, {"label": "Doctorate", "value": "d"}]
        unheld = dict(placed, options=graduate)
        cases = [
            ("an answer inside an option's words is not that option",
             field("a", "Will you require sponsorship?", "select", none_of_these), None),
            ("an option that starts with the answer", field("a", "Are you authorized to work in the US?", "radio-group",
                                                            yes_no), "y"),
            ("a list without options takes no answer", field("a", "Email", "select-one"), None),
            ("a check box takes only yes or no", field("a", "Email", "checkbox"), None),
            # A lookup takes text: the city in its state, which tells it from the same name elsewhere.
            ("a typed autocomplete takes text", field("a", "City", "combobox"), "Denver, CO"),
            # The résumé's "B.S. Computer Science" is the level the list offers, and no level it does not.
            ("a résumé entry's degree takes its level", placed, "b"),
            ("a level named after a qualifier", dict(placed, options=[
                {"label": "High School/GED", "value": "hs"}, {"label": "Undergraduate/Bachelors", "value": "ug"},
                {"label": "Graduate/Masters", "value": "g"}]), "ug"),
            # The résumé's start month "03" is the month a list names.
            ("a month by its name", dict(field("m", "Start date month", "select", [
                {"label": "February", "value": "February"}, {"label": "March", "value": "March"}]),
                historySection="work", historyIndex=0, historyKey="start_month"), "March"),
            ("a résumé entry's value that no option is", unheld, None),
        ]
        for name, form_field, value in cases:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, demo.DEMO_CONTEXT,
                                    history=demo.DEMO_HISTORY)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value] if value else [])
                if value is None:
                    self.assertEqual([p["reason"] for p in plan["manual"]], [planner.NO_MATCHING_OPTION])

    def test_a_saved_answer_serves_its_question_in_other_words(self):
        saved = {"How did you hear about us?": "LinkedIn", "Desired salary": "95000"}
        sources = [{"label": "Indeed", "value": "1"}, {"label": "LinkedIn", "value": "2"}]
        cases = [
            ("this job", field("a", "How did you hear about this job?"), "LinkedIn"),
            ("this opportunity, one or more", field("a", "How did you hear about this opportunity? (select all that apply)",
                                                    "checkbox-group", sources), "2"),
            ("a leading star and a note", field("a", "* How did you hear about us? If not applicable, write N/A"),
             "LinkedIn"),
            ("where the applicant found the job", field("a", "Where did you find this posting?"), "LinkedIn"),
            ("this position", field("a", "How did you hear about this position?*"), "LinkedIn"),
            ("how the applicant found the job", field("a", "How did you find this job?"), "LinkedIn"),
            ("a label that is only the source", field("a", "Source*", "select", sources), "2"),
            ("the candidate's source", field("a", "Candidate source"), "LinkedIn"),
            ("a source that is no referral", field("a", "Open source contributions"), None),
            ("a compound label of two facts", field("a", "Country / Phone"), None),
            ("a remark on how to answer", field("a", "Desired Salary (optional)*"), "95000"),
            ("a remark that asks another question", field("a", "Desired Salary (EUR)"), None),
            ("another question", field("a", "How many years of SQL do you have?"), None),
            # Asked how or where, but not how the applicant came to the job.
            ("how the applicant learns", field("a", "How do you learn new technologies?"), None),
            ("where the applicant finds satisfaction", field("a", "Where do you find the most satisfaction at work?"),
             None),
        ]
        for name, form_field, value in cases:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, {}, saved)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value] if value else [])

    def test_a_saved_screening_answer_serves_the_same_topic_reworded_and_no_other(self):
        saved = {"What are your salary expectations?*": "$120,000", "What is your notice period?*": "Two weeks",
                 "Are you willing to relocate?*": "No",
                 "Are you legally authorized to work in the US?": "Yes",
                 "Will you now or in the future require sponsorship?": "No",
                 "Your reference's current salary": "$90,000"}
        ranges = [{"label": "$100,000 - $119,999", "value": "a"}, {"label": "$120,000 - $139,999", "value": "b"}]
        yes_no = [{"label": "Yes", "value": "1"}, {"label": "No", "value": "0"}]
        cases = [
            ("salary for this role", field("a", "What are your salary expectations for this role?*"), "$120,000"),
            ("desired compensation", field("a", "Desired compensation"), "$120,000"),
            ("annual base in the answer's currency, fitted to a range",
             field("a", "What are your annual base salary expectations (USD)? *", "select", ranges), "b"),
            ("salary requirements", field("a", "Salary requirements"), "$120,000"),
            ("the current salary is another question", field("a", "What is your current salary?"), None),
            ("a salary that says neither", field("a", "Salary"), None),
            ("a yes-or-no question on the salary", field("a", "Is the salary range for this role acceptable to you?"), None),
            ("a salary range the question names", field("a", "What are your salary expectations within $100,000-$130,000?"),
             None),
            ("another currency", field("a", "Expected salary (EUR)"), None),
            ("an hourly rate", field("a", "What is your expected hourly rate?"), None),
            ("a monthly salary", field("a", "Expected monthly salary"), None),
            ("a start for the notice", field("a", "When can you start?"), "Two weeks"),
            ("how much notice", field("a", "How much notice do you need to give your current employer?"), "Two weeks"),
            ("a start asked yes or no", field("a", "Can you start within two weeks?"), None),
            ("a date control takes no period", field("a", "Earliest start date", "date"), None),
            ("a job's start date", field("a", "Start date"), None),
            ("a résumé entry's control", dict(field("a", "When can you start?"), historySection="work", historyIndex=0),
             None),
            ("relocation reworded", field("a", "Would you be open to relocating for this position?", "select", yes_no),
                "0"),
            ("relocation assistance is another question", field("a", "Will you require relocation assistance?"), None),
            ("relocation to a named place", field("a", "Are you willing to relocate to Austin, TX?"), None),
            # A sentence before the question tells where the role is: relocating there is for the role.
            ("relocation after a sentence on the role", field("a", "This role is hybrid in Raleigh, NC. Would you be "
                                                                   "willing to relocate?*", "select", yes_no), "0"),
            ("relocation to the place the role is in", field("a", "This role sits with our Denver team. Are you open "
                                                                  "to relocating to Denver, CO?✱", "select", yes_no),
             "0"),
            ("relocation to another place than the role's",
             field("a", "This role sits with our Denver team. Are you open to relocating to Austin, TX?"), None),
            ("a remark on relocation before another question",
             field("a", "Our office relocates to Denver next year. Is that a problem for you?"), None),
            ("work authorisation reworded", field("a", "Are you legally authorized to work in the United States?*"),
             "Yes"),
            ("work authorisation of another country", field("a", "Are you authorized to work in Canada?"), None),
            ("work without sponsorship is not the sponsorship answer",
             field("a", "Are you able to work in the US without sponsorship?"), None),
            ("sponsorship reworded, example apart",
             field("a", "Will you now, or in the future, require sponsorship for employment visa status (e.g., H-1B)?"),
             "No"),
            ("sponsorship of now only", field("a", "Do you currently require visa sponsorship?"), None),
            ("a negated wording", field("a", "Are you not willing to relocate?"), None),
            ("two topics at once", field("a", "Are you willing to relocate, and what are your salary expectations?"),
             None),
            ("the privacy notice is no notice period", field("a", "I have read the privacy notice", "checkbox"), None),
            ("an unrelated question", field("a", "How many years of C do you have?"), None),
        ]
        for name, form_field, value in cases:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": [form_field]}, {}, saved)["plan"]
                self.assertEqual([p.get("value") for p in plan["planned"]], [value] if value else [])

    def test_wordings_of_one_question_left_to_the_user_share_a_group(self):
        ranges = [{"label": "$100,000 - $119,999", "value": "a"}, {"label": "$120,000 - $139,999", "value": "b"}]
        # Each question's group is compared with that of the first question of its row.
        rows = [
            ("an expected salary in three wordings", [field("a", "What are your salary expectations?*"),
                                                      field("b", "Desired salary"), field("c", "Salary Requirement")],
             True),
            ("an expected yearly salary", [field("a", "Desired salary"),
                                           field("b", "What is your expected annual salary?")], True),
            ("a current salary is another question", [field("a", "Desired salary"),
                                                      field("b", "What is your current salary?")], False),
            ("another currency", [field("a", "Desired salary"), field("b", "Desired salary (EUR)")], False),
            ("an hourly rate", [field("a", "Desired salary"), field("b", "What is your expected hourly rate?")], False),
            ("a choice of ranges is another question",
             [field("a", "Desired salary"), field("b", "Desired salary", "select", ranges)], False),
            ("the notice period reworded", [field("a", "What is your notice period?"),
                                            field("b", "When can you start?")], True),
        ]
        for name, fields, same in rows:
            with self.subTest(name):
                plan = planner.plan({"url": "http://x.example/", "fields": fields}, {}, {})["plan"]
                groups = [entry.get("questionGroup") for entry in plan["manual"]]
                self.assertEqual(len(groups), len(fields))
                self.assertIsNotNone(groups[0])
                for grouped in groups[1:]:
                    self.assertEqual(grouped == groups[0], same, groups)
        # No group for a question of no common topic, one about someone else or a résumé entry's.
        plan = planner.plan({"url": "http://x.example/", "fields": [
            field("a", "How many years of C do you have?"), field("b", "Your reference's current salary"),
            dict(field("c", "When can you start?"), historySection="work", historyIndex=0)]}, {}, {})["plan"]
        self.assertEqual([entry.get("questionGroup") for entry in plan["manual"]], [None, None, None])

    def test_two_saved_wordings_with_different_answers_answer_neither(self):
        saved = {"What are your salary expectations?": "$120,000", "Desired salary": "$130,000"}
        plan = planner.plan({"url": "http://x.example/", "fields": [field("a", "Expected compensation")]}, {},
                            saved)["plan"]
        self.assertEqual(plan["planned"], [])
        self.assertEqual([p["id"] for p in plan["manual"]], ["a"])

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
        forbidden_next = {"id": "5", "label": "Next", "type": "button", "final": False, "forbidden": True}
        box = {"id": "1", "label": "Email", "type": "text", "final": False, "field_id": "f-email"}
        email = [{"label": "Email", "value": "a@b.example", "field_id": "f-email"}]
        menu = {"id": "6", "label": "Country", "type": "select-one", "final": False, "field_id": "f-c",
                "options": ["Canada", "Peru"]}
        yes = {"id": "7", "label": "Yes", "type": "radio", "final": False, "field_id": "f-auth"}
        no = {"id": "8", "label": "No", "type": "radio", "final": False, "field_id": "f-auth", "checked": True}
        consent = {"id": "9", "label": "I agree", "type": "checkbox", "final": False, "field_id": "f-ok"}
        prompt = {"id": "10", "label": "School", "type": "text", "final": False, "field_id": "f-s",
                  "catalog_queries": ["Leeds"]}
        cases = [
            ("blocked", self.snapshot(blocked="Sign in on this application page, then retry.",
                                      controls=[next_button]), ("done", None, None)),
            ("approved value first", self.snapshot(controls=[next_button, box], approved=email),
             ("input", "1", "a@b.example")),
            ("approved value matched by label", self.snapshot(controls=[dict(box, field_id=None)], approved=[
                {"label": "Email", "value": "a@b.example"}]), ("input", "1", "a@b.example")),
            ("a value already shown", self.snapshot(controls=[dict(box, value=" A@B.example"), next_button],
                                                    approved=email), ("click", "3", None)),
            ("a city the site's autocomplete qualified", self.snapshot(controls=[
                {"id": "4", "label": "City", "type": "text", "value": "Chicago, IL, United States", "field_id": "f-city"},
                next_button], approved=[{"label": "City", "value": "Chicago", "field_id": "f-city"}]),
             ("click", "3", None)),
            ("another city that starts alike", self.snapshot(controls=[
                {"id": "4", "label": "City", "type": "text", "value": "Chicagoland", "field_id": "f-city"},
                next_button], approved=[{"label": "City", "value": "Chicago", "field_id": "f-city"}]),
             ("input", "4", "Chicago")),
            # A source prompt shows the site's own option as a token beside its emptied search box.
            ("a source prompt the page holds answered", self.snapshot(controls=[
                {"id": "4", "label": "How did you hear about us?*", "type": "text", "value": "", "field_id": "f-src"},
                next_button], approved=[{"label": "How did you hear about us?*", "value": "LinkedIn",
                                         "field_id": "f-src"}]), ("click", "3", None)),
            ("a source prompt the page counts missing", self.snapshot(controls=[
                {"id": "4", "label": "How did you hear about us?*", "type": "text", "value": "", "field_id": "f-src"},
                next_button], missing=["How did you hear about us?*"], approved=[
                {"label": "How did you hear about us?*", "value": "LinkedIn", "field_id": "f-src"}]),
             ("input", "4", "LinkedIn")),
            ("a selection list", self.snapshot(controls=[menu], approved=[
                {"label": "Country", "value": "Peru", "field_id": "f-c"}]), ("select", "6", "Peru")),
            ("a radio button", self.snapshot(controls=[yes, no], approved=[
                {"label": "Authorized?", "value": "Yes", "field_id": "f-auth"}]), ("click", "7", None)),
            ("a check box", self.snapshot(controls=[consent], approved=[
                {"label": "I agree", "value": "Yes", "field_id": "f-ok"}]), ("click", "9", None)),
            ("a catalog prompt", self.snapshot(controls=[prompt], capabilities=["workday-catalog-query-v1"], approved=[
                {"label": "School", "value": "University of Leeds", "field_id": "f-s"}]),
             ("query_catalog", "10", "University of Leeds")),
            ("a question without an approved answer", self.snapshot(controls=[next_button], missing=["Years of Go"]),
             ("done", None, None)),
            ("the page rejects an answer", self.snapshot(controls=[next_button], validationError=True),
             ("done", None, None)),
            ("continue", self.snapshot(controls=[submit, next_button]), ("click", "3", None)),
            ("a review step before the final one", self.snapshot(final=True, controls=[
                submit, {"id": "2", "label": "Review", "type": "button", "final": False}]), ("click", "2", None)),
            ("final page", self.snapshot(final=True, controls=[submit]), ("done", None, None)),
            ("a forbidden Next", self.snapshot(controls=[forbidden_next]), ("done", None, None)),
            ("nothing to do", self.snapshot(), ("done", None, None)),
        ]
        for name, snapshot, (kind, target, value) in cases:
            with self.subTest(name):
                action = agent.decide(snapshot, {"turns": 0})
                self.assertEqual((action["kind"], action.get("target"), action.get("value")), (kind, target, value))
                if kind == "done":
                    self.assertEqual(action.get("review_status"), None if name == "final page" else "needs_user")
        parked = agent.decide(self.snapshot(controls=[next_button], missing=["Years of Go", "Email"], approved=email),
                              {"turns": 0})
        self.assertIn("Years of Go", parked["message"])
        self.assertNotIn("Email", parked["message"])
        self.assertEqual(agent.decide(self.snapshot(controls=[next_button]), {"turns": 100})["kind"], "done")

    def test_the_visual_proposal_reads_the_application_context(self):
        context = "Task: progress through this Easy Apply form.\nDrafts awaiting review: %s.\nMissing answers: %s.\n"
        cases = [("ready", context % ("none", "none detected"), True),
                 ("a missing answer", context % ("none", "Years of Go"), False),
                 ("a draft", context % ("Cover note", "none detected"), False),
                 ("a verification", context % ("none", "none detected") + "Enter the verification code.", False)]
        for name, prompt, clicks in cases:
            with self.subTest(name):
                output = agent.visual_proposal(prompt)["output"]
                self.assertEqual("click(start_box=" in output, clicks, output)

    def test_an_answer_the_page_does_not_take_goes_to_the_user(self):
        run = {"turns": 0}
        page = self.snapshot(controls=[{"id": "1", "label": "Phone", "type": "tel", "final": False}],
                             approved=[{"label": "Phone", "value": "+1 555"}])
        kinds = [agent.decide(page, run)["kind"] for _ in range(3)]
        self.assertEqual(kinds, ["input", "input", "done"])
        self.assertEqual(run["turns"], 3)


if __name__ == "__main__":
    unittest.main()


class FitScoreTest(unittest.TestCase):
    """Fit scores are whole numbers from 0 to 10, as the application reads and filters them."""

    def test_the_demo_queue_and_the_scored_jobs_are_on_the_ten_point_scale(self):
        routes, store, folder = support.in_process(clock=lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        scores = [j["fit_score"] for j in routes.bootstrap({})["jobs"] if "fit_score" in j]
        self.assertEqual(scores, [9, 7, 8])
        for number in range(4):
            routes.add_job({"url": "https://jobs.example/%d/%s" % (number, "x" * number)})
        unscored = [j["id"] for j in store.jobs() if j.get("fit_score") is None]
        reply = routes.score_batch({"batch_size": 10, "first_batch": True})
        scored = [j["fit_score"] for j in store.jobs() if j["id"] in unscored]
        self.assertEqual((reply["scored"], len(scored)), (6, 6))
        self.assertTrue(all(isinstance(s, int) and 0 <= s <= 10 for s in scored), scored)
        self.assertEqual(reply["high_scores"], sum(1 for s in scored if s >= 8))

    def test_a_queue_written_with_scores_out_of_a_hundred_is_rescaled(self):
        routes, store, folder = support.in_process(clock=lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        with store.editing_jobs() as jobs:
            for job, score in zip(jobs, (86, 74, 100, 7)):
                job["fit_score"] = score
        self.assertEqual([j["fit_score"] for j in routes.bootstrap({})["jobs"][:4]], [9, 7, 10, 7])
        self.assertEqual([j["fit_score"] for j in store.jobs()[:4]], [9, 7, 10, 7])


class DemoQueueTest(unittest.TestCase):
    def test_jobs_stay_recent_whatever_the_date(self):
        # The app hides jobs posted more than 20 days ago by default; fixed dates would empty the
        # demo queue some weeks after they were written.
        import datetime
        for now in (datetime.datetime(2026, 12, 14, 5, tzinfo=datetime.timezone.utc),
                    datetime.datetime(2031, 3, 1, 23, 59, tzinfo=datetime.timezone.utc)):
            for job in demo.demo_jobs(now):
                posted = datetime.datetime.fromisoformat(job["posted_at"]).replace(tzinfo=datetime.timezone.utc)
                found = datetime.datetime.fromisoformat(job["discovered_at"].replace("Z", "+00:00"))
                self.assertLess(now - posted, datetime.timedelta(days=20), job["id"])
                self.assertLessEqual(posted, found)
                self.assertLess(found, now)
