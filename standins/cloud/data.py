"""The stand-in's context data beyond accounts: deterministic tailoring of the base résumé, the
résumé's LaTeX sources, and the job catalog. Everything is computed from the request and the
account's stored state, so the same request always gets the same answer."""

import base64
import hashlib
import json

# The demo résumé's experience bullets; tailoring rewrites the first few for the job's title.
DEMO_BULLETS = [
    ("exp-1", "Senior Engineer", "Northwind", "Built internal APIs for the billing platform."),
    ("exp-1", "Senior Engineer", "Northwind", "Led the migration of batch jobs to a queue."),
    ("exp-2", "Engineer", "Contoso", "Maintained the deployment scripts."),
]

def etag_of(body):
    return '"' + hashlib.sha256(json.dumps(body, sort_keys=True).encode("utf-8")).hexdigest()[:32] + '"'


def pdf_with_lines(lines):
    """A small, valid one-page PDF showing the lines."""
    text = " ".join("(%s) Tj T*" % line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
                    for line in lines)
    stream = "BT /F1 11 Tf 14 TL 72 720 Td %s ET" % text
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>",
               "<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (number, body)).encode("latin-1", "replace")
    start = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    out += b"".join(("%010d 00000 n \n" % offset).encode() for offset in offsets)
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, start)).encode()
    return out


def transferred(filename, data, content_type="application/pdf"):
    return {"filename": filename, "content_type": content_type, "size": len(data),
            "sha256": hashlib.sha256(data).hexdigest(), "content_base64": base64.b64encode(data).decode("ascii")}


def tailored_bullet(original, title):
    return original.rstrip(".") + ", as asked of a " + title + "."


def tailoring(job_id, job):
    """The tailored résumé of a job: the first two demo bullets rewritten for its title, the third
    kept. The same job always gets the same file."""
    title = (job.get("title") or "").strip() or "the role"
    changes, lines = [], ["Tailored for " + title]
    for number, (role_id, role, company, original) in enumerate(DEMO_BULLETS, 1):
        rewritten = tailored_bullet(original, title) if number <= 2 else original
        lines.append(rewritten)
        if rewritten != original:
            changes.append({"role": role, "company": company, "original": original, "tailored": rewritten,
                            "role_id": role_id, "bullet_number": number})
    data = pdf_with_lines(lines)
    name = "Tailored_" + hashlib.sha256(job_id.encode("utf-8")).hexdigest()[:8] + ".pdf"
    documents = {"resume": name, "resume_name": name, "resume_is_tailored": True,
                 "latest_tailoring_attempt": {"status": "approved", "score": 92, "errors": []},
                 "tailoring_changes": {"experience_change_count": len(changes), "skill_category_change_count": 0,
                                       "experience_changes": changes, "technical_skill_changes": []}}
    return {"documents": documents, "transfer": {"resume": transferred(name, data)}}


def latex_source(title, bullets):
    items = "\n".join("  \\item " + bullet for bullet in bullets)
    return "\\documentclass{article}\n\\begin{document}\n\\section*{%s}\n\\begin{itemize}\n%s\n\\end{itemize}\n" \
           "\\end{document}\n" % (title, items)


def tailored_source(job_id, title):
    bullets = [tailored_bullet(original, title) if n <= 2 else original
               for n, (_, _, _, original) in enumerate(DEMO_BULLETS, 1)]
    return "% Job: " + job_id + "\n" + latex_source("Tailored for " + title, bullets)


# The demo applicant's résumé, the one the local service's demo data names.
DEMO_RESUME_NAME = "Avery-Quinn-Resume.pdf"


def demo_resume():
    """The demo applicant's base résumé: its name and a small PDF of the demo bullets."""
    return DEMO_RESUME_NAME, pdf_with_lines(["Avery Quinn"] + [original for _, _, _, original in DEMO_BULLETS])


def base_source():
    return latex_source("Résumé", [original for _, _, _, original in DEMO_BULLETS])
