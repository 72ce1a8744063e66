"""The stand-in's context data beyond accounts: deterministic tailoring of the base résumé (typeset
in a résumé's layout by typeset.py), the résumé's LaTeX sources, and the job catalog. Everything is computed from the request and the
account's stored state, so the same request always gets the same answer."""

import base64
import hashlib
import json
import re
import sys

import resume_text
import typeset

# The demo applicant's résumé lines: its name and contact line, then its current job (the demo
# history's first) with its bullets.
DEMO_RESUME_LINES = ["Avery Quinn", "avery.quinn@example.com · Denver, CO", "EXPERIENCE",
                     "Software Engineer, Adventure Works (2021 - Present)",
                     "Mentored two interns through their first releases.",
                     "Built internal APIs for the billing platform.", "Led the migration of batch jobs to a queue.",
                     "Maintained the deployment scripts."]

def etag_of(body):
    return '"' + hashlib.sha256(json.dumps(body, sort_keys=True).encode("utf-8")).hexdigest()[:32] + '"'


def pdf_with_lines(lines):
    """A small, valid one-page PDF showing the lines, in the font's WinAnsi encoding (which has the
    typographic dashes, quotes and bullets résumés use; another character shows as "?")."""
    text = " ".join("(%s) Tj T*" % line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
                    for line in lines)
    stream = "BT /F1 11 Tf 14 TL 72 720 Td %s ET" % text
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>",
               "<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (number, body)).encode("cp1252", "replace")
    start = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    out += b"".join(("%010d 00000 n \n" % offset).encode() for offset in offsets)
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, start)).encode()
    return out


def resume_pdf(lines, log=None):
    """The résumé's lines typeset in the layout of a typeset résumé (typeset.py); when that cannot be
    made, the plain copy, with a line on standard error that says why."""
    try:
        return typeset.typeset(lines)
    except typeset.Failure as failure:
        (log or sys.stderr).write("cloud-standin: the résumé was not typeset (%s); its plain copy is sent.\n" % failure)
        return pdf_with_lines(lines)


def transferred(filename, data, content_type="application/pdf"):
    return {"filename": filename, "content_type": content_type, "size": len(data),
            "sha256": hashlib.sha256(data).hexdigest(), "content_base64": base64.b64encode(data).decode("ascii")}


# Words that say nothing about a job; the rest of its title, skills and description are its keywords.
STOP_WORDS = set("""a an and are as at be by for from has have in is it its of on or our the this to we will with
you your who what which their they than that these those into over per via can may must all any our us about across
role job team work working years year experience apply including include new using use""".split())
_WORD = re.compile(r"[a-z0-9][a-z0-9+#.]*[a-z0-9+#]|[a-z0-9]")


def words(text):
    """The text's words that say something, lower case, a plural's final "s" dropped."""
    found = []
    for word in _WORD.findall(text.lower()):
        if len(word) > 3 and word.endswith("s") and not word.endswith("ss"):
            word = word[:-1]
        if word not in STOP_WORDS:
            found.append(word)
    return found


def job_keywords(job):
    """The job's keywords, in the order they first appear: its title, skills and description."""
    parts = [job.get("title"), " ".join(s for s in job.get("skills") or [] if isinstance(s, str)),
             job.get("full_description"), job.get("description")]
    return list(dict.fromkeys(words(" ".join(p for p in parts if isinstance(p, str)))))


def _bullets(placed):
    """A job's bullets as runs of its detail lines: a line that starts with a bullet mark begins a
    bullet and the lines after it continue it; a job whose lines have no marks has a line a bullet."""
    marked = any(resume_text.starts_with_bullet(line) for line, *_ in placed)
    bullets = []
    for item in placed:
        if not bullets or not marked or resume_text.starts_with_bullet(item[0]):
            bullets.append([])
        bullets[-1].append(item)
    return bullets


def job_bullets(lines):
    """{job number: (the job's entry, the positions of its bullets' lines, bullet by bullet)} of the
    résumé's work sections, as the résumé reader places each line."""
    history = resume_text.history_of(lines)["work"]
    details = {}
    for position, (line, _, job, role) in enumerate(resume_text.layout_of(lines)):
        if role == "detail" and job is not None:
            details.setdefault(job, []).append((line, position))
    return {job: (history[job] if job < len(history) else {}, [[p for _, p in bullet] for bullet in _bullets(placed)])
            for job, placed in details.items()}


def tailored_lines(lines, keywords):
    """The résumé's own lines for the job: within each job, its bullets ordered by how many of the
    job's keywords they hold, most first, ties in their own order. Every other line keeps its place,
    so each line stays in its section and each bullet under its own job, and the contact lines under
    the name. Nothing is rewritten or added."""
    wanted = set(keywords)
    ordered = list(lines)
    for _, bullets in job_bullets(lines).values():
        slots = [position for bullet in bullets for position in bullet]
        ranked = sorted(bullets, key=lambda bullet: -len(wanted & set(words(" ".join(lines[p] for p in bullet)))))
        for slot, position in zip(slots, [position for bullet in ranked for position in bullet]):
            ordered[slot] = lines[position]
    return ordered


def reorder_changes(lines, ordered):
    """The changes a tailoring made, one per bullet whose place now holds another of the job's own
    bullets: its job, its number in the job, the bullet the résumé had there and the one the
    tailored résumé has."""
    changes = []
    for job, (entry, bullets) in sorted(job_bullets(lines).items()):
        for number, bullet in enumerate(bullets, 1):
            before = " ".join(lines[p] for p in bullet)
            after = " ".join(ordered[p] for p in bullet)
            if before != after:
                changes.append({"role_id": "experience-%d" % job, "role": entry.get("title", ""),
                                "company": entry.get("company", ""), "bullet_number": number,
                                "original": before, "tailored": after})
    return {"experience_change_count": len(changes), "skill_category_change_count": 0,
            "experience_changes": changes, "technical_skill_changes": []}


def tailoring(job_id, job, lines):
    """The tailored résumé of a job, made from the account's own résumé lines; the same lines and job
    always give the same file. Its score is the share of the job's keywords the résumé holds."""
    keywords = job_keywords(job)
    ordered = tailored_lines(lines, keywords)
    held = set(words(" ".join(lines)))
    score = round(100 * sum(1 for word in keywords if word in held) / len(keywords)) if keywords else 0
    data = resume_pdf(ordered)
    name = "Tailored_" + hashlib.sha256(job_id.encode("utf-8")).hexdigest()[:8] + ".pdf"
    documents = {"resume": name, "resume_name": name, "resume_is_tailored": True,
                 "latest_tailoring_attempt": {"status": "approved", "score": score, "errors": []},
                 "tailoring_changes": reorder_changes(lines, ordered)}
    return {"documents": documents, "transfer": {"resume": transferred(name, data)}}


_LATEX_SPECIAL = {"\\": r"\textbackslash{}", "&": r"\&", "%": r"\%", "$": r"\$", "#": r"\#", "_": r"\_",
                  "{": r"\{", "}": r"\}", "~": r"\textasciitilde{}", "^": r"\textasciicircum{}"}


def latex_escape(text):
    return "".join(_LATEX_SPECIAL.get(char, char) for char in text)


def latex_source(lines):
    """A one-column LaTeX résumé of the lines: the applicant's whole name as the heading (a name the
    résumé writes over two lines is one), the others as items."""
    lines = typeset.whole_name(lines)
    items = "\n".join("  \\item " + latex_escape(line) for line in lines[1:])
    return ("\\documentclass{article}\n\\begin{document}\n\\section*{%s}\n\\begin{itemize}\n%s\n\\end{itemize}\n"
            "\\end{document}\n" % (latex_escape(lines[0]) if lines else "", items))


def envelope_lines(kept):
    """The lines of a kept tailored résumé's PDF as it stands now (after any edit); [] without one."""
    try:
        pdf = base64.b64decode(kept["envelope"]["transfer"]["resume"]["content_base64"], validate=True)
    except (KeyError, TypeError, ValueError):
        return []
    return resume_text.resume_lines("pdf", pdf)


def tailored_source(job_id, lines):
    return "% Job: " + job_id + "\n" + latex_source(lines)


# The demo applicant's résumé, the one the local service's demo data names.
DEMO_RESUME_NAME = "Avery-Quinn-Resume.pdf"


def demo_resume():
    """The demo applicant's base résumé: its name and a small PDF of its lines."""
    return DEMO_RESUME_NAME, pdf_with_lines(DEMO_RESUME_LINES)
