"""Tailoring makes each account's résumé for a job from that account's own résumé text: the tailored
PDF, read back, holds only the account's own lines; an account without readable text is refused."""

import base64
import io
import json
import os
import re
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_server  # noqa: E402

# The résumés the local stand-in's tests keep, each written by another tool, and the reader of
# their sections.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "corvane-runtime", "tests"))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import resume_table  # noqa: E402
import resume_text  # noqa: E402

PASSWORD = "correct horse"
JOB_URL = "http://jobs.lever.co/northwind/8b2f4c1a"
JOB = {"title": "Data Engineer", "company": "Northwind", "skills": ["Kafka", "PostgreSQL"],
       "full_description": "Northwind needs a data engineer to run Kafka pipelines into PostgreSQL and keep the "
                           "warehouse healthy; on-call duty once a month."}

# Two applicants with nothing in common but their trade. Noor's résumé is a compressed PDF written
# with TJ arrays, as word processors write them; Bram's is a DOCX.
NOOR = ["Noor Haddad", "noor.haddad@example.org", "EXPERIENCE", "Chemistry Teacher, Westbrook Academy (2016 - Present)",
        "Taught chemistry to four year groups.", "Streamed lab sensor readings through Kafka.",
        "Kept the school's PostgreSQL gradebook healthy."]
BRAM = ["Bram Okafor", "Ran the night shift at a bakery cooperative.", "Moved the ledger from paper to PostgreSQL."]


def compressed_pdf(lines):
    shown = " ".join("[(%s) -40 (%s)] TJ 0 -14 Td" % (line[:len(line) // 2], line[len(line) // 2:]) for line in lines)
    stream = zlib.compress(("BT /F1 11 Tf 72 720 Td %s ET" % shown).encode("latin-1"))
    return (b"%PDF-1.5\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" +
            b"4 0 obj\n<< /Length " + str(len(stream)).encode() + b" /Filter /FlateDecode >>\nstream\n" + stream +
            b"\nendstream\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n")


def docx(lines):
    paragraphs = "".join("<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % line for line in lines)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr("[Content_Types].xml", "<Types/>")
        archive.writestr("word/document.xml", '<w:document xmlns:w="http://schemas.openxmlformats.org/'
                         'wordprocessingml/2006/main"><w:body>%s</w:body></w:document>' % paragraphs)
    return buffer.getvalue()


def shown_lines(pdf):
    """The lines a tailored PDF shows, as the résumé reader reads its text, one baseline a line."""
    return resume_text.resume_lines("pdf", pdf)


def typeset_strings(pdf):
    """(text, PDF font, size) of each text string a pdfTeX page shows, in the order its content sets
    them; and the number of rules (stroked lines) and drawn round marks among them."""
    fonts = {}
    for resources in re.findall(rb"/Font\s*<<([^>]*)>>", pdf):
        for name, number in re.findall(rb"/(F\d+) (\d+) 0 R", resources):
            base = re.search(rb"\b%s 0 obj\s*<<\s*/Type /Font.*?/BaseFont /([\w-]+)" % number, pdf, re.DOTALL)
            fonts[name] = base.group(1).decode() if base else None
    shown, font, size = [], None, None
    for set_font, set_size, array in re.findall(rb"/(F\d+) ([\d.]+) Tf|\[((?:\((?:\\.|[^\\)])*\)|[^\]])*)\]TJ", pdf):
        if set_font:
            font, size = fonts.get(set_font), float(set_size)
            continue
        text = b"".join(re.findall(rb"\(((?:\\.|[^\\)])*)\)", array))
        text = re.sub(rb"\\([0-7]{3}|.)", lambda m: bytes([int(m.group(1), 8)]) if m.group(1).isdigit() else m.group(1),
                      text).decode("cp1252")
        shown.append((text, font, size))
    return shown, len(re.findall(rb" m [\d.]+ 0 l S", pdf)), len(re.findall(rb"c f Q", pdf))


class TailoringTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.cloud = test_server.StandIn(self.folder.name, "--tailoring-seconds", "0")
        self.cloud.call("POST", "test/config", {"signup_session": True})

    def tearDown(self):
        self.cloud.stop()
        self.folder.cleanup()

    def account(self, email, resume=None):
        _, reply = self.cloud.call("POST", "v1/auth/sign-up", {"email": email, "password": PASSWORD})
        token = reply["session"]["access_token"]
        if resume is not None:
            filename, content_type, content = resume
            request = urllib.request.Request("http://127.0.0.1:%d/v1/documents?filename=%s" % (self.cloud.port, filename),
                                             data=content, method="POST")
            request.add_header("Content-Type", content_type)
            request.add_header("Authorization", "Bearer " + token)
            with urllib.request.urlopen(request, timeout=10) as response:
                document = json.loads(response.read())
            self.cloud.call("POST", "v1/context/resume/" + document["id"], {"conversion_failed": True}, token)
        return token

    def get(self, path, token):
        request = urllib.request.Request("http://127.0.0.1:%d/%s" % (self.cloud.port, path))
        request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def tailor(self, token):
        return self.cloud.call("POST", "v1/jobs/tailor", {"job_id": JOB_URL, "job": JOB}, token)

    def test_each_account_gets_a_resume_made_only_of_its_own_lines(self):
        cases = [("noor@example.org", ("Noor-CV.pdf", "application/pdf", compressed_pdf(NOOR)), NOOR, BRAM),
                 ("bram@example.org", ("Bram.docx", "application/vnd.openxmlformats-officedocument."
                                       "wordprocessingml.document", docx(BRAM)), BRAM, NOOR)]
        tokens = {email: self.account(email, resume) for email, resume, _, _ in cases}
        for email, _, own, other in cases:
            with self.subTest(email):
                status, envelope = self.tailor(tokens[email])
                self.assertEqual(status, 200, envelope)
                pdf = base64.b64decode(envelope["transfer"]["resume"]["content_base64"])
                lines = shown_lines(pdf)
                self.assertEqual(sorted(lines), sorted(own))
                self.assertEqual(lines[0], own[0])
                theirs = {word for line in other for word in line.split()} - {word for line in own for word in line.split()}
                self.assertFalse(theirs & set(" ".join(lines).split()))
                # The job's documents are this account's tailored copy from now on; its LaTeX source
                # carries the same lines.
                status, body = self.get("v1/application-documents?job_id=" + urllib.parse.quote(JOB_URL, safe=""),
                                        tokens[email])
                self.assertEqual((status, json.loads(body)), (200, envelope))
                status, source = self.get("v1/jobs/tailored-source?job_id=" + urllib.parse.quote(JOB_URL, safe=""),
                                          tokens[email])
                self.assertEqual(status, 200)
                for line in own:
                    self.assertIn(line, source.decode())
                # Tailoring again gives the same file.
                self.assertEqual(self.tailor(tokens[email]), (200, envelope))
        # A job's bullets that name the job's keywords come first under it; nothing is rewritten.
        _, envelope = self.tailor(tokens["noor@example.org"])
        lines = shown_lines(base64.b64decode(envelope["transfer"]["resume"]["content_base64"]))
        self.assertEqual(lines, NOOR[:4] + [NOOR[6], NOOR[5], NOOR[4]])
        # The changes name each bullet whose place now holds another of its job's, before and after.
        changes = envelope["documents"]["tailoring_changes"]
        self.assertEqual([(c["role"], c["company"], c["bullet_number"], c["original"], c["tailored"])
                          for c in changes["experience_changes"]],
                         [("Chemistry Teacher", "Westbrook Academy", 1, NOOR[4], NOOR[6]),
                          ("Chemistry Teacher", "Westbrook Academy", 3, NOOR[6], NOOR[4])])
        self.assertEqual((changes["experience_change_count"], changes["skill_category_change_count"]), (2, 0))
        # A résumé whose lines already stand in the job's order reports no change.
        token = self.account("ines@example.org", ("Ines-CV.pdf", "application/pdf",
                                                  compressed_pdf(NOOR[:4] + [NOOR[6], NOOR[5], NOOR[4]])))
        _, envelope = self.tailor(token)
        self.assertEqual(envelope["documents"]["tailoring_changes"]["experience_changes"], [])
        self.assertEqual(envelope["documents"]["tailoring_changes"]["experience_change_count"], 0)

    def test_tailoring_keeps_every_line_in_its_section_and_each_bullet_under_its_own_job(self):
        # A job whose keywords are spread over the résumés' skills lines, header and later bullets.
        job = {"title": "Analyst", "skills": ["Python", "SQL", "Tableau", "Kafka", "SolidWorks", "Telemetry"],
               "full_description": "Columbus team: cut month-end reporting hours, plan rider trips, certify rotors "
                                   "by fatigue study, train new graduates on telemetry monitors, Epic EHR."}

        def sections(lines):
            """Each line's section and job, and its text for every line that is not a job's bullet;
            the bullets of each job as a sorted list."""
            fixed, bullets = [], {}
            for line, section, job_number, role in resume_text.layout_of(lines):
                if role == "detail":
                    fixed.append((section, job_number, "bullet"))
                    bullets.setdefault(job_number, []).append(line)
                else:
                    fixed.append((section, job_number, line))
            return fixed, {number: sorted(found) for number, found in bullets.items()}

        for number, name in enumerate(resume_table.RESUMES):
            with self.subTest(name):
                data = resume_table.resume_bytes(name)
                token = self.account("tailored%d@example.org" % number, (name, resume_table.content_type(name), data))
                status, envelope = self.cloud.call("POST", "v1/jobs/tailor", {"job_id": JOB_URL, "job": job}, token)
                self.assertEqual(status, 200, envelope)
                original = resume_text.resume_lines("docx" if name.endswith(".docx") else "pdf", data)
                tailored = resume_text.resume_lines("pdf", base64.b64decode(
                    envelope["transfer"]["resume"]["content_base64"]))
                self.assertEqual(sections(tailored), sections(original))
                self.assertEqual(tailored[:2], original[:2])  # the name, and the contact line under it
                # The job's keywords did reorder the first job's bullets.
                self.assertNotEqual(tailored, original)
                changes = envelope["documents"]["tailoring_changes"]["experience_changes"]
                self.assertEqual({(c["role"], c["company"]) for c in changes},
                                 {(entry["title"], entry["company"]) for entry in resume_table.RESUMES[name][1]["work"][:1]})

    def test_the_tailored_copy_is_typeset_in_a_resumes_layout_and_an_edit_keeps_it(self):
        # Each line one string of text, spaces and all, as a reader of the page's text finds it; the
        # name large and bold, the heading bold over a rule, the job's line bold, its bullets marked.
        lines = NOOR[:4] + ["- Taught chemistry to four year groups.", "and ran the lab.",
                            "- Kept the school's PostgreSQL gradebook healthy.", "EDUCATION",
                            "Westbrook University - B.S. Chemistry (2016)"]
        body, bold = ("Helvetica", 9.9626), ("Helvetica-Bold", 9.9626)
        token = self.account("noor@example.org", ("Noor-CV.pdf", "application/pdf", compressed_pdf(lines)))
        status, envelope = self.tailor(token)
        self.assertEqual(status, 200, envelope)
        pdf = base64.b64decode(envelope["transfer"]["resume"]["content_base64"])
        shown, rules, marks = typeset_strings(pdf)
        self.assertEqual(shown, [("Noor Haddad", "Helvetica-Bold", 17.9328), ("noor.haddad@example.org", "Helvetica", 9.4645),
                                 ("EXPERIENCE", "Helvetica-Bold", 10.9589), (lines[3],) + bold,
                                 (lines[6],) + body, (lines[4],) + body, (lines[5],) + body,
                                 ("EDUCATION", "Helvetica-Bold", 10.9589), (lines[8],) + bold])
        self.assertEqual((rules, marks), (2, 0))  # the bullets carry their own marks
        for text, _, _ in shown:
            written = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
            self.assertIn(("(%s)" % written).encode("cp1252"), pdf)
        self.assertIn(b"/Producer (pdfTeX", pdf)
        self.assertEqual(self.tailor(token), (200, envelope))
        # The editor's save typesets its points in the same layout; a bullet without a mark gets one drawn.
        self.cloud.call("POST", "v1/jobs/resume-editor", {"job_id": JOB_URL, "action": "load"}, token)
        _, loaded = self.cloud.call("POST", "v1/jobs/resume-editor", {"job_id": JOB_URL, "action": "load"}, token)
        points = [dict(p) for p in loaded["editor"]["points"]]
        points[3]["text"] = "Taught chemistry to five year groups."
        status, saved = self.cloud.call("POST", "v1/jobs/resume-editor", {
            "job_id": JOB_URL, "revision": loaded["editor"]["revision"], "action": "manual", "conditions": "",
            "points": [{"id": p["id"], "text": p["text"]} for p in points]}, token)
        self.assertEqual(status, 200, saved)
        shown, rules, marks = typeset_strings(base64.b64decode(saved["transfer"]["resume"]["content_base64"]))
        self.assertEqual(shown[0], ("Noor Haddad", "Helvetica-Bold", 17.9328))
        self.assertEqual(shown[4], ("Taught chemistry to five year groups.",) + body)
        self.assertEqual((rules, marks), (2, 0))

    def test_the_base_source_is_made_from_the_accounts_own_resume(self):
        token = self.account("noor@example.org", ("Noor-CV.pdf", "application/pdf", compressed_pdf(NOOR)))
        status, source = self.get("v1/context/resume/source", token)
        self.assertEqual(status, 200)
        self.assertIn("\\section*{Noor Haddad}", source.decode())
        self.assertIn("\\item Taught chemistry to four year groups.", source.decode())

    def test_an_account_without_readable_text_gets_a_refusal_and_nothing_is_kept(self):
        cases = [("no résumé", None, 404, "no_resume"),
                 ("a scan without text", ("scan.pdf", "application/pdf", b"%PDF-1.4\n%\xff\xfe image only\n"),
                  422, "no_resume_text"),
                 ("glyph numbers without a character map", ("cid.pdf", "application/pdf",
                  b"%PDF-1.4\n1 0 obj\n<< /Length 40 >>\nstream\nBT <00240045> Tj (\\000G\\000H) Tj ET\nendstream\n"),
                  422, "no_resume_text"),
                 ("a DOCX without paragraphs", ("cv.docx", "application/vnd.openxmlformats-officedocument."
                                                "wordprocessingml.document", docx([])), 422, "no_resume_text")]
        for number, (name, resume, status, code) in enumerate(cases):
            with self.subTest(name):
                token = self.account("applicant%d@example.org" % number, resume)
                answer = self.tailor(token)
                self.assertEqual((answer[0], answer[1]["code"]), (status, code))
                self.assertTrue(answer[1]["detail"])
                self.assertEqual(self.get("v1/jobs/tailored-source?job_id=" + urllib.parse.quote(JOB_URL, safe=""),
                                          token)[0], 404)
                self.assertEqual(self.get("v1/context/resume/source", token)[0], 404)

    def test_tailored_copies_of_an_older_stand_in_are_dropped_and_new_ones_kept(self):
        token = self.account("noor@example.org", ("Noor-CV.pdf", "application/pdf", compressed_pdf(NOOR)))
        _, envelope = self.tailor(token)
        documents = "v1/application-documents?job_id=" + urllib.parse.quote(JOB_URL, safe="")
        self.cloud.stop()
        self.cloud = test_server.StandIn(self.folder.name)
        self.assertEqual(json.loads(self.get(documents, token)[1]), envelope)
        # An older stand-in kept every account's "tailored" résumé made from the demo applicant's
        # bullets, and knew nothing of the mark that tailoring is made from the account's own résumé.
        self.cloud.stop()
        path = os.path.join(self.folder.name, "state.json")
        with open(path, encoding="utf-8") as f:
            state = json.load(f)
        del state["tailoring_from_own_resume"]
        with open(path, "w", encoding="utf-8") as f:
            json.dump(state, f)
        self.cloud = test_server.StandIn(self.folder.name)
        status, body = self.get(documents, token)
        self.assertEqual((status, json.loads(body)["documents"]["resume_name"]), (200, "Noor-CV.pdf"))
        self.assertEqual(self.get("v1/jobs/tailored-source?job_id=" + urllib.parse.quote(JOB_URL, safe=""), token)[0],
                         404)

    def test_bad_tailoring_requests_are_refused(self):
        token = self.account("noor@example.org", ("Noor-CV.pdf", "application/pdf", compressed_pdf(NOOR)))
        cases = [("no job id", {"job": JOB}), ("blank job id", {"job_id": " ", "job": JOB}),
                 ("job id not text", {"job_id": 7, "job": JOB}), ("no job", {"job_id": JOB_URL}),
                 ("job not an object", {"job_id": JOB_URL, "job": "Data Engineer"})]
        for name, body in cases:
            with self.subTest(name):
                status, reply = self.cloud.call("POST", "v1/jobs/tailor", body, token)
                self.assertEqual((status, reply["code"]), (400, "invalid_request"))
        self.assertEqual(self.get("v1/jobs/tailored-source?job_id=" + urllib.parse.quote(JOB_URL, safe=""), token)[0],
                         404)
        self.assertEqual(self.cloud.call("POST", "v1/jobs/tailor", {"job_id": JOB_URL, "job": JOB})[0], 401)

    def wait_for_tailorings(self, running):
        """Waits until `running` tailorings are under way at once, by the stand-in's own count."""
        deadline = time.monotonic() + 10
        while self.cloud.call("GET", "test/stats")[1]["tailoring"]["running"] != running:
            self.assertLess(time.monotonic(), deadline, "the stand-in never ran %d tailorings at once" % running)
            time.sleep(0.02)

    def test_tailorings_run_side_by_side_and_other_requests_are_served_meanwhile(self):
        # Two accounts' tailorings that would take a minute each: both are under way at once, and the
        # account's other requests are answered while they wait. Then the made-up time is taken away
        # and each gets its own résumé.
        accounts = {"noor@example.org": ("Noor-CV.pdf", NOOR), "bram@example.org": ("Bram-CV.pdf", BRAM)}
        tokens = {email: self.account(email, (name, "application/pdf", compressed_pdf(lines)))
                  for email, (name, lines) in accounts.items()}
        self.cloud.call("POST", "test/config", {"tailoring_ms": 60000})
        answers = {}
        threads = [threading.Thread(target=lambda e=email: answers.update({e: self.tailor(tokens[e])}))
                   for email in accounts]
        for thread in threads:
            thread.start()
        try:
            self.wait_for_tailorings(2)
            status, me = self.cloud.call("GET", "v1/me", token=tokens["noor@example.org"])
            self.assertEqual((status, me["email"]), (200, "noor@example.org"))
            self.assertEqual(answers, {})
        finally:
            self.cloud.call("POST", "test/config", {"tailoring_ms": 0})
            for thread in threads:
                thread.join(timeout=10)
        for email, (_, lines) in accounts.items():
            with self.subTest(email):
                status, envelope = answers[email]
                self.assertEqual(status, 200)
                pdf = base64.b64decode(envelope["transfer"]["resume"]["content_base64"])
                self.assertEqual(sorted(shown_lines(pdf)), sorted(lines))
        self.assertEqual(self.cloud.call("GET", "test/stats")[1]["tailoring"], {"running": 0, "most_at_once": 2})

    def test_a_custom_resume_and_its_editor_read_a_docx_resume(self):
        token = self.account("bram@example.org", ("Bram-CV.docx", "application/vnd.openxmlformats-officedocument."
                                                  "wordprocessingml.document", docx(BRAM)))
        request = {"title": "Ledger Clerk", "company": "Acme", "description": JOB["full_description"] * 2,
                   "conditions": "", "request_id": "B1"}
        status, reply = self.cloud.call("POST", "v1/jobs/custom-resume", request, token)
        self.assertEqual(status, 200, reply)
        self.assertEqual(shown_lines(base64.b64decode(reply["transfer"]["resume"]["content_base64"])), BRAM)
        status, reply = self.cloud.call("POST", "v1/jobs/resume-editor", {"job_id": reply["job"]["url"],
                                                                         "action": "load"}, token)
        self.assertEqual((status, [p["text"] for p in reply["editor"]["points"]]), (200, BRAM[1:]))


if __name__ == "__main__":
    unittest.main()
