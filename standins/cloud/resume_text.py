"""The text of an uploaded résumé, line by line: the strings that a PDF's content streams show
(plain or Flate-compressed, with Tj, TJ, ' and " operators), or the paragraphs of a DOCX. Enough
for the résumés that people export from word processors and for the stand-in's own PDFs; a
scanned résumé, or one whose text is hidden behind custom font encodings, has no lines."""

import io
import re
import zipfile
import zlib
from xml.etree import ElementTree

MAX_LINES = 400
MAX_STREAM = 8 * 1024 * 1024
_STREAM = re.compile(rb"<<(.*?)>>\s*stream\r?\n(.*?)\r?\nendstream", re.S)
_TOKEN = re.compile(rb"\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|\[|\]|/[^\s/\[\]()<>]+|[^\s\[\]()<>/]+", re.S)
_ESCAPES = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"b": b"\b", b"f": b"\f", b"(": b"(", b")": b")", b"\\": b"\\"}
_WORD_NS = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def _literal(token):
    """The bytes of a PDF literal string token "(...)"."""
    body, out, index = token[1:-1], bytearray(), 0
    while index < len(body):
        char = body[index:index + 1]
        if char != b"\\":
            out += char
            index += 1
            continue
        following = body[index + 1:index + 2]
        octal = re.match(rb"[0-7]{1,3}", body[index + 1:index + 4])
        if octal:
            out.append(int(octal.group(0), 8) & 0xFF)
            index += 1 + len(octal.group(0))
        else:
            out += _ESCAPES.get(following, following)
            index += 2
    return bytes(out)


def _shown(token):
    if token.startswith(b"("):
        return _literal(token)
    if token.startswith(b"<"):
        digits = re.sub(rb"\s", b"", token[1:-1])
        try:
            return bytes.fromhex((digits + b"0" * (len(digits) % 2)).decode("ascii"))
        except ValueError:
            return b""
    return b""


def _text_lines(content):
    """The lines a content stream shows: a new line at every line move and text block end."""
    lines, current, operands = [], [], []
    in_array = False
    for token in _TOKEN.findall(content):
        if token == b"[":
            in_array, operands = True, []
        elif token == b"]":
            in_array = False
        elif token[:1] in (b"(", b"<"):
            operands.append(_shown(token))
        elif in_array:
            # A number inside a TJ array: a wide gap reads as a space.
            try:
                if float(token) < -200:
                    operands.append(b" ")
            except ValueError:
                pass
        elif token in (b"Tj", b"TJ"):
            current.extend(operands)
            operands = []
        elif token in (b"'", b'"'):
            lines.append(b"".join(current))
            current, operands = list(operands), []
        elif token in (b"T*", b"Td", b"TD", b"ET", b"Tm"):
            lines.append(b"".join(current))
            current, operands = [], []
        elif token[:1] != b"/":
            try:
                float(token)
            except ValueError:
                operands = []
    lines.append(b"".join(current))
    return [line.decode("latin-1") for line in lines]


def pdf_lines(data):
    lines = []
    for dictionary, stream in _STREAM.findall(data[:64 * 1024 * 1024]):
        if b"/FlateDecode" in dictionary:
            try:
                stream = zlib.decompressobj().decompress(stream, MAX_STREAM)
            except zlib.error:
                continue
        elif b"/Filter" in dictionary:
            continue  # an image or another encoding the stand-in does not read
        if b"BT" not in stream:
            continue
        lines.extend(_text_lines(stream))
    return lines


def docx_lines(data):
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            document = archive.read("word/document.xml")
        root = ElementTree.fromstring(document)
    except (zipfile.BadZipFile, KeyError, ElementTree.ParseError, OSError):
        return []
    return ["".join(node.text or "" for node in paragraph.iter(_WORD_NS + "t"))
            for paragraph in root.iter(_WORD_NS + "p")]


def resume_lines(kind, data):
    """The résumé's non-empty lines, white space collapsed, in reading order; [] when it has none."""
    raw = pdf_lines(data) if kind == "pdf" else docx_lines(data)
    lines = []
    for line in raw:
        # Glyph numbers of fonts without a character map read as control characters: not text.
        if any(ord(char) < 0x20 and char not in "\t\n\r" for char in line):
            continue
        line = " ".join(line.split())
        if line and any(char.isalnum() for char in line):
            lines.append(line)
    return lines[:MAX_LINES]
