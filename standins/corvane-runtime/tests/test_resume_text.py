"""Tests of reading a résumé's lines out of a PDF or a DOCX, the reader both stand-ins use."""

import io
import unittest
import zipfile
import zlib

import support  # noqa: F401  (puts the service's source folder on the path)
from corvane import documents, resume_text

WORD = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def plain_pdf(*contents, length=None):
    """A PDF whose content streams are `contents`, uncompressed, each with its true /Length (or `length`)."""
    out = b"%PDF-1.4\n"
    for number, content in enumerate(contents, 1):
        size = len(content) if length is None else length
        out += b"%d 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (number, size, content)
    return out + b"%%EOF\n"


def compressed_pdf(content):
    """A PDF whose one content stream is Flate-compressed, as word processors write them."""
    data = zlib.compress(content)
    return (b"%PDF-1.5\n1 0 obj\n<< /Length " + str(len(data)).encode() + b" /Filter /FlateDecode >>\nstream\n"
            + data + b"\nendstream\nendobj\n%%EOF\n")


def zipfile_of(parts):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, text in parts.items():
            archive.writestr(name, text)
    return out.getvalue()


def docx_of(body):
    return zipfile_of({"word/document.xml": '<w:document xmlns:w="%s"><w:body>%s</w:body></w:document>' % (WORD, body)})


def docx(paragraphs):
    return docx_of("".join('<w:p><w:r><w:t>%s</w:t></w:r></w:p>' % text for text in paragraphs))


class ResumeTextTest(unittest.TestCase):
    def test_the_lines_of_pdfs_and_docx_files_and_none_of_unreadable_ones(self):
        cases = [
            ("the stand-in's own PDF", "cv.pdf", documents._pdf(["EDUCATION", "Reed College (2016)"]),
             ["EDUCATION", "Reed College (2016)"]),
            ("a compressed stream with a kerned TJ array and escapes", "cv.pdf",
             compressed_pdf(b"BT /F1 11 Tf 72 700 Td [(Work)-20( )(History)] TJ 0 -14 Td "
                            b"[(Analyst)-400(\\(2019 - 2020\\))] TJ ET"),
             ["Work History", "Analyst (2019 - 2020)"]),
            ("hex strings, spaced, in lower case and with an odd digit", "cv.pdf",
             plain_pdf(b"BT <4A6F2053 65 656b6572> Tj T* [<4C656564>-300<73>] TJ T* <41424> Tj ET"),
             ["Jo Seeker", "Leed s", "AB@"]),
            ("balanced parentheses, octal escapes and a line continued inside a string", "cv.pdf",
             plain_pdf(b"BT (Lead (remote) role) Tj T* (Caf\\351 \\050Lyon\\051) Tj T* (Data \\\nEngineer) Tj ET"),
             ["Lead (remote) role", "Caf\u00e9 (Lyon)", "Data Engineer"]),
            ("the ' and \" operators each start a line; comments and marked content show nothing", "cv.pdf",
             plain_pdf(b"BT (One) Tj (Two) ' 1 2 (Three) \" % (not shown) Tj\n/Span <</ActualText (x)>> BDC EMC ET"),
             ["One", "Two", "Three"]),
            ("an inline image's data is no text", "cv.pdf",
             plain_pdf(b"BT (Before) Tj ET BI /W 4 /H 1 /BPC 8 /CS /G ID \x00(Tj)\xff Tj EI BT (After) Tj ET"),
             ["Before", "After"]),
            ("a stream that names endstream in its text, measured by its /Length", "cv.pdf",
             plain_pdf(b"BT (Wrote the endstream parser) Tj ET"), ["Wrote the endstream parser"]),
            ("a wrong /Length: the stream ends at its endstream", "cv.pdf",
             plain_pdf(b"BT (First) Tj ET", b"BT (Second) Tj ET", length=3), ["First", "Second"]),
            ("more lines than are read", "cv.pdf", documents._pdf(["Line %d" % n for n in range(450)]),
             ["Line %d" % n for n in range(resume_text.MAX_LINES)]),
            ("a DOCX", "CV.DOCX", docx(["EXPERIENCE", "", "Nurse, Providence, Portland, OR (2015 - 2019)"]),
             ["EXPERIENCE", "Nurse, Providence, Portland, OR (2015 - 2019)"]),
            ("a DOCX's tabs, line breaks and text box", "cv.docx",
             docx_of('<w:p><w:r><w:t>Analyst</w:t><w:tab/><w:t>2019 - 2020</w:t><w:br/><w:t>Acme</w:t>'
                     '<w:pict><w:txbxContent><w:p><w:r><w:t>Boxed</w:t></w:r></w:p></w:txbxContent></w:pict>'
                     '</w:r></w:p>'),
             ["Analyst 2019 - 2020", "Acme", "Boxed"]),
            ("a scanned PDF: only an image stream", "scan.pdf",
             b"%PDF-1.4\n1 0 obj\n<< /Filter /DCTDecode /Length 4 >>\nstream\n\xff\xd8\xff\xe0\nendstream\n", []),
            ("glyph numbers without a character map", "cv.pdf",
             compressed_pdf(b"BT <00230041004C> Tj ET"), []),
            ("a damaged compressed stream", "cv.pdf", b"%PDF-1.5\n<< /Filter /FlateDecode >>\nstream\nBT x\nendstream", []),
            ("a DOCX that is not a zip", "cv.docx", b"PK\x03\x04 cut short", []),
            ("a DOCX without its document", "cv.docx", zipfile_of({"word/other.xml": "<x/>"}), []),
            ("a DOCX whose document is not XML", "cv.docx", zipfile_of({"word/document.xml": "<w:document"}), []),
        ]
        for name, filename, data, lines in cases:
            with self.subTest(name):
                self.assertEqual(resume_text.resume_lines(resume_text.kind_of(filename), data), lines)

    def test_files_made_to_stall_a_reader_are_read_in_one_pass(self):
        # Each would keep a reader that searches again from every start busy for hours; read in one
        # pass, each gives the text it holds.
        cases = [
            ("a large stream without its endstream, full of dictionaries and stream keywords",
             b"%PDF-1.4\n1 0 obj\n<< /Length 99 >>\nstream\nBT (Cut short) Tj ET\n" + b"<< /A 1 >> stream\n" * 20000,
             ["Cut short"]),
            ("a string that never closes",
             plain_pdf(b"BT (Open) Tj (" + b"(" * 100000), ["Open"]),
            ("hex strings that never close",
             plain_pdf(b"BT (Hex) Tj " + b"<0a" * 50000), ["Hex"]),
            ("an inline image without its end",
             plain_pdf(b"BT (Image) Tj ET BI ID " + b"(Tj " * 50000), ["Image"]),
            ("page objects whose dictionaries never close, each naming every other as its parent",
             b"%PDF-1.4\n" + b"".join(b"%d 0 obj << /Type /Page /Parent %d 0 R /Resources [ (" % (n, n + 1)
                                     for n in range(20000)) + plain_pdf(b"BT (Pages) Tj ET")[9:], ["Pages"]),
            ("a compressed stream that inflates far beyond what is read",
             compressed_pdf(b"BT (Top) Tj ET " + b" " * (2 * resume_text.MAX_STREAM)), ["Top"]),
        ]
        for name, data, lines in cases:
            with self.subTest(name):
                self.assertEqual(resume_text.resume_lines("pdf", data), lines)


if __name__ == "__main__":
    unittest.main()
