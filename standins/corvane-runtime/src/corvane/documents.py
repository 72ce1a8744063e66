"""The applicant's documents: the demo base résumé, a small PDF written into the data folder."""

from pathlib import Path

from . import atomic

BASE_RESUME_NAME = "Avery-Quinn-Resume.pdf"


def _pdf(lines):
    """A one-page PDF that shows `lines` (ASCII), with a correct cross-reference table; the same
    lines always give the same bytes."""
    text = "BT /F1 12 Tf 72 720 Td 16 TL " + " ".join(
        "(%s) '" % line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") for line in lines) + " ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text.encode("ascii")),
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    table = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    return bytes(out)


def base_resume_bytes(context, history):
    lines = [context.get("full_name", ""), context.get("email", ""), context.get("phone", ""), ""]
    for entry in history.get("work", []):
        lines.append("%s, %s (%s)" % (entry.get("title", ""), entry.get("company", ""), entry.get("dates", "")))
    for entry in history.get("education", []):
        lines.append("%s, %s (%s)" % (entry.get("degree", ""), entry.get("school", ""), entry.get("dates", "")))
    return _pdf(lines)


def write_file(path: Path, data: bytes):
    """Writes `data` atomically with mode 0600 (folder 0700); an equal file is left alone."""
    try:
        if path.read_bytes() == data:
            return
    except OSError:
        pass
    atomic.write_bytes(path, data)
