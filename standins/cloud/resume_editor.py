"""The résumé editor, size and custom-résumé requests of the cloud stand-in.

    POST v1/jobs/resume-editor   {"job_id", "action": "load"}  -> {"editor"}
                                 {"job_id", "revision", "points": [{"id", "text"}], "action", "conditions",
                                  ["page_growth_percent"], ["use_original_spacing"]}  -> {"editor", "documents", "transfer"}
    POST v1/jobs/custom-resume   {"title", "company", "description", "conditions", "request_id"}
                                 -> {"job", "documents", "transfer"}

Everything is made from the signed-in account's own data: the editor's points are the lines of the
job's tailored résumé (read back from its PDF), or of the account's own résumé when those cannot be
read; a custom résumé is the account's own résumé under the pasted job's title. Nothing is
rewritten: "ai" saves the points as sent (a real service would retailor them with the conditions),
and "layout" only records the page settings. Each save renders a new one-page PDF of the points,
which becomes the job's tailored résumé, so a later documents download returns the edited file.
"""

import hashlib
import re

import data
import resume_text
from store import Refusal

ACTIONS = {"manual", "ai", "undo", "redo", "layout"}
LONGEST_POINT = 4000
LONGEST_CONDITIONS = 2000


def pdf_lines(pdf):
    """The text lines of a PDF (see resume_text); [] when it has none."""
    return resume_text.resume_lines("pdf", pdf or b"")


def page_count(pdf):
    return max(1, len(re.findall(rb"/Type\s*/Page(?![s\w])", pdf or b"")))


def own_resume(store, subject):
    """The account's résumé as (bytes, its lines); refused when it has none or none is readable."""
    found = store.base_resume(subject)
    if found is None:
        raise Refusal(404, "no_resume", "No résumé is saved in your Context. Upload one in Context.")
    entry, resume = found
    lines = resume_text.resume_lines(entry["kind"], resume)
    if not lines:
        raise Refusal(422, "no_text", "Your résumé has no readable text to edit.")
    return resume, lines


def tailored_record(store, subject, job_id):
    return store.state.get("tailored", {}).get(subject, {}).get(job_id)


def tailored_pdf(record):
    try:
        import base64
        return base64.b64decode(record["envelope"]["transfer"]["resume"]["content_base64"])
    except (KeyError, TypeError, ValueError):
        return b""


def first_version(store, subject, job_id, record):
    """The editor's first version of a job: the lines of its tailored résumé, the first of them as
    the heading of every point; the account's own résumé lines when the tailored PDF cannot be read."""
    lines = pdf_lines(tailored_pdf(record))
    if len(lines) < 2:
        _, lines = own_resume(store, subject)
    heading, texts = lines[0], lines[1:] or lines
    points = [{"id": "p%d" % n, "section": "Experience", "heading": heading, "text": text}
              for n, text in enumerate(texts, 1)]
    return {"points": points, "page_growth_percent": None, "use_original_spacing": None, "origin": "tailoring"}


def editor_of(store, subject, job_id):
    """The job's editor record, made on first use; refused when the job has no tailored résumé."""
    record = tailored_record(store, subject, job_id)
    if record is None:
        raise Refusal(404, "not_ready", "This job has no tailored résumé yet. Tailor it first.")
    editors = store.state.setdefault("resume_editors", {}).setdefault(subject, {})
    editor = editors.get(job_id)
    if editor is None:
        found = store.base_resume(subject)
        editor = {"versions": [first_version(store, subject, job_id, record)], "index": 0,
                  "base_pages": page_count(found[1]) if found else 1}
        editors[job_id] = editor
    return editor, record


def revision(job_id, editor):
    version = editor["versions"][editor["index"]]
    return data.etag_of({"job": job_id, "index": editor["index"], "count": len(editor["versions"]),
                         "version": version}).strip('"')[:16]


def state_of(job_id, editor, source_pdf):
    version = editor["versions"][editor["index"]]
    answer = {"job_id": job_id, "revision": revision(job_id, editor),
              "source_sha256": hashlib.sha256(source_pdf).hexdigest(),
              "version_number": editor["index"] + 1, "total_versions": len(editor["versions"]),
              "can_undo": editor["index"] > 0, "can_redo": editor["index"] + 1 < len(editor["versions"]),
              "origin": version["origin"], "points": version["points"], "base_pages": editor["base_pages"]}
    for key in ("page_growth_percent", "use_original_spacing"):
        if version[key] is not None:
            answer[key] = version[key]
    return answer


def render(record, version):
    """The job's documents after a save: a new PDF of the version's points under the old file name."""
    old = record["envelope"]
    documents = dict(old["documents"])
    name = documents.get("resume") or "Tailored.pdf"
    heading = version["points"][0]["heading"] if version["points"] else "Résumé"
    pdf = data.resume_pdf([heading] + [point["text"] for point in version["points"]])
    transfer = dict(old.get("transfer") or {})
    transfer["resume"] = data.transferred(name, pdf)
    return {"documents": documents, "transfer": transfer}, pdf


def text_field(body, key, required=True):
    value = body.get(key)
    if value is None and not required:
        return ""
    if not isinstance(value, str):
        raise Refusal(400, "invalid_request", f"Send {key} as text.")
    return value


def sent_points(body, current):
    points = body.get("points")
    if not isinstance(points, list) or not all(isinstance(p, dict) for p in points):
        raise Refusal(400, "invalid_request", "Send the points as a list of {id, text}.")
    ids = [p.get("id") for p in points]
    if ids != [p["id"] for p in current]:
        raise Refusal(409, "points_changed", "The résumé's points changed since you opened it. Reload the editor.")
    texts = [p.get("text") for p in points]
    return texts


def check_texts(texts):
    for text in texts:
        if not isinstance(text, str) or not text.strip() or len(text) > LONGEST_POINT:
            raise Refusal(400, "invalid_point", "Each résumé point needs text and may contain at most 4,000 characters.")


def resume_editor(handler, body):
    subject = handler.bearer_subject()
    job_id = text_field(body, "job_id")
    action = text_field(body, "action")
    if action != "load" and action not in ACTIONS:
        raise Refusal(400, "invalid_action", "Unknown editor action.")
    store = handler.service.store
    with handler.service.lock:
        editor, record = editor_of(store, subject, job_id)
        if action == "load":
            store.save()
            return 200, {"editor": state_of(job_id, editor, tailored_pdf(record))}
        if text_field(body, "revision") != revision(job_id, editor):
            raise Refusal(409, "stale_revision", "This résumé changed since you opened it. Reload the editor.")
        current = editor["versions"][editor["index"]]
        texts = sent_points(body, current["points"])
        conditions = text_field(body, "conditions", required=False)
        growth, spacing = body.get("page_growth_percent"), body.get("use_original_spacing")
        if growth is not None and (isinstance(growth, bool) or not isinstance(growth, int) or not 0 <= growth <= 200):
            raise Refusal(400, "invalid_request", "Enter a whole percentage from 0 to 200. Use 0 for one page.")
        if spacing is not None and not isinstance(spacing, bool):
            raise Refusal(400, "invalid_request", "Send use_original_spacing as true or false.")
        if action in ("undo", "redo"):
            step = -1 if action == "undo" else 1
            if not 0 <= editor["index"] + step < len(editor["versions"]):
                raise Refusal(409, "no_version", "There is no saved version to restore.")
            editor["index"] += step
        else:
            if action in ("manual", "ai"):
                check_texts(texts)
            if action == "ai" and (not conditions.strip() or len(conditions) > LONGEST_CONDITIONS):
                raise Refusal(400, "invalid_conditions",
                              "Enter tailoring conditions (up to 2,000 characters) before updating with AI.")
            kept = texts if action in ("manual", "ai") else [p["text"] for p in current["points"]]
            version = {"points": [dict(p, text=t) for p, t in zip(current["points"], kept)],
                       "page_growth_percent": growth if growth is not None else current["page_growth_percent"],
                       "use_original_spacing": spacing if spacing is not None else current["use_original_spacing"],
                       "origin": action}
            del editor["versions"][editor["index"] + 1:]
            editor["versions"].append(version)
            editor["index"] = len(editor["versions"]) - 1
        envelope, pdf = render(record, editor["versions"][editor["index"]])
        record["envelope"] = envelope
        store.save()
        return 200, dict(envelope, editor=state_of(job_id, editor, pdf))


def custom_resume(handler, body):
    subject = handler.bearer_subject()
    title, company = text_field(body, "title"), text_field(body, "company", required=False)
    description, conditions = text_field(body, "description"), text_field(body, "conditions", required=False)
    request_id = text_field(body, "request_id")
    if not 2 <= len(title.strip()) <= 160:
        raise Refusal(400, "invalid_title", "Enter a job title (2–160 characters).")
    if not 100 <= len(description.strip()) <= 20000:
        raise Refusal(400, "invalid_description", "Paste a job description (100–20,000 characters).")
    if len(company) > 160 or len(conditions) > 2000:
        raise Refusal(400, "invalid_request", "Company may contain up to 160 characters and conditions up to 2,000.")
    if not request_id.strip() or len(request_id) > 100:
        raise Refusal(400, "invalid_request", "Send a request_id.")
    store = handler.service.store
    with handler.service.lock:
        customs = store.state.setdefault("custom_resumes", {}).setdefault(subject, {})
        # A repeated request gets its first answer again.
        if request_id in customs:
            job_url = customs[request_id]
            return 200, dict(tailored_record(store, subject, job_url)["envelope"], job=custom_job(job_url, title, company))
        _, lines = own_resume(store, subject)
        key = hashlib.sha256((subject + "\n" + request_id).encode("utf-8")).hexdigest()[:12]
        job_url = "https://custom.tavix.example/jobs/" + key
        name = "Custom_" + key[:8] + ".pdf"
        pdf = data.resume_pdf(lines)
        envelope = {"documents": {"resume": name, "resume_name": name, "resume_is_tailored": True,
                                  "tailoring_conditions": conditions or None,
                                  "latest_tailoring_attempt": {"status": "approved", "errors": []}},
                    "transfer": {"resume": data.transferred(name, pdf)}}
        store.state.setdefault("tailored", {}).setdefault(subject, {})[job_url] = {"title": title.strip(),
                                                                                   "envelope": envelope}
        customs[request_id] = job_url
        store.save()
    return 200, dict(envelope, job=custom_job(job_url, title, company))


def custom_job(url, title, company):
    return {"id": url, "url": url, "target_url": url, "title": title.strip(), "company": company.strip(),
            "state": "tailored", "has_resume": True, "has_cover_letter": False,
            "policy": {"mode": "guided", "reason": "Custom résumé."}}


def register(routes):
    routes[("POST", "v1/jobs/resume-editor")] = resume_editor
    routes[("POST", "v1/jobs/custom-resume")] = custom_resume
