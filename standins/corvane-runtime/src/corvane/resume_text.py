"""The text of a résumé, line by line: the strings a PDF's content streams show (plain or
Flate-compressed; literal and hex strings shown with Tj, TJ, ' and "), or the paragraphs of a DOCX.
Enough for the résumés people export from word processors and for the stand-ins' own PDFs; a
scanned résumé, or one whose text hides behind fonts of its own encoding, has no lines.

Both stand-ins read résumés with this module: the local service's from its own source folder, the
cloud's through standins/cloud/resume_text.py. Standard library only.

Every step reads its input once, front to back: no file, however made (a stream without its end,
a string that never closes, a compressed stream that inflates without end), keeps a reader busy for
longer than a pass over its bytes. The bytes inflated and the lines read are bounded.
"""

import io
import itertools
import re
import zlib

MAX_LINES = 400
MAX_STREAM = 8 * 1024 * 1024  # the bytes inflated from one stream, or of a DOCX's document part
MAX_INFLATED = 32 * 1024 * 1024  # the bytes inflated from all of a PDF's streams

# --- PDF ------------------------------------------------------------------------------------------

_STREAM_KEYWORD = re.compile(rb"(?<![A-Za-z])stream(?:\r\n|\n|\r)")
_LENGTH = re.compile(rb"/Length\s+(\d+)(?!\s+\d+\s+R)")
_END_AFTER_LENGTH = re.compile(rb"\s*endstream")
# One token of a content stream, each alternative linear: a literal string's opening parenthesis (its
# end is found by _string_body), a hex string, a dictionary's bracket, white space, comments and stray
# delimiters (skipped), an array's bracket, a name, a number or an operator.
_TOKEN = re.compile(rb"(?P<string>\()|<(?P<hex>[0-9A-Fa-f\s]*)>|<<|>>|(?P<skip>\s+|%[^\r\n]*|[)<>])"
                    rb"|[\[\]{}]|/[^\s()<>\[\]{}/%]*|[^\s()<>\[\]{}/%]+")
_STRING_PART = re.compile(rb"[^()\\]*(?:\\.[^()\\]*)*", re.S)
_ESCAPE = re.compile(rb"\\(\r\n|[0-7]{1,3}|.)", re.S)
_ESCAPES = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"b": b"\b", b"f": b"\f", b"\r\n": b"", b"\r": b"", b"\n": b""}
_NUMBER = re.compile(rb"[-+]?(?:\d+\.?\d*|\.\d+)")
_INLINE_IMAGE_END = re.compile(rb"\sEI(?![^\s])")
_LINE_ENDS = {b"T*", b"Td", b"TD", b"Tm", b"ET"}


def _unescaped(match):
    code = match.group(1)
    if b"0" <= code[:1] <= b"7":
        return bytes([int(code, 8) & 0xFF])
    return _ESCAPES.get(code, code)  # an unknown escape stands for its character


def _string_body(content, start):
    """(the body, the index past the string) of the literal string whose body starts at `start`
    (after its "("): balanced parentheses nest, escaped ones do not count; a string never closed
    runs to the end."""
    depth, position = 1, start
    while True:
        position = _STRING_PART.match(content, position).end()
        if position >= len(content):
            return content[start:], position
        char = content[position:position + 1]
        position += 1
        if char == b"(":
            depth += 1
        elif char == b")":
            depth -= 1
            if depth == 0:
                return content[start:position - 1], position
        # else a lone backslash at the very end: the next step ends the string


def _tokens(content):
    """The content stream's tokens: (None, its bytes) for a string, else (the token, None)."""
    position, size = 0, len(content)
    while position < size:
        match = _TOKEN.match(content, position)
        position = match.end()
        if match.group("string"):
            body, position = _string_body(content, position)
            yield None, _ESCAPE.sub(_unescaped, body)
        elif match.group("hex") is not None:
            digits = re.sub(rb"\s", b"", match.group("hex"))
            yield None, bytes.fromhex((digits + b"0" * (len(digits) % 2)).decode("ascii"))
        elif match.group("skip") is None:
            token = match.group(0)
            if token == b"ID":  # an inline image's data, up to its EI, is no text
                end = _INLINE_IMAGE_END.search(content, position)
                position = end.end() if end else size
            else:
                yield token, None


def stream_lines(content):
    """The lines a content stream shows, as bytes: a line ends at every line move and text block end;
    inside a TJ array a wide gap reads as a space."""
    line, operands, in_array = [], [], False
    for token, string in _tokens(content):
        if token is None:
            operands.append(string)
        elif token == b"[":
            in_array, operands = True, []
        elif token == b"]":
            in_array = False
        elif in_array:
            if _NUMBER.fullmatch(token) and float(token) < -200:
                operands.append(b" ")
        elif token in (b"Tj", b"TJ"):
            line.extend(operands)
            operands = []
        elif token in (b"'", b'"'):
            yield b"".join(line)
            line, operands = operands, []
        elif token in _LINE_ENDS:
            yield b"".join(line)
            line, operands = [], []
        elif token[:1] != b"/" and not _NUMBER.fullmatch(token) and token not in (b"<<", b">>"):
            operands = []  # another operator consumed them
    yield b"".join(line)


def _streams(data):
    """(dictionary, raw body) of each of the PDF's streams, in file order. A stream's dictionary is
    read back to its object's start; its body ends where its /Length says when "endstream" follows
    there, else at the next "endstream", else (a file cut short) at the file's end."""
    position = 0
    while True:
        keyword = _STREAM_KEYWORD.search(data, position)
        if keyword is None:
            return
        before = data[max(0, keyword.start() - 2048):keyword.start()]
        dictionary = before[max(0, before.rfind(b"obj")):]
        start, end = keyword.end(), -1
        length = _LENGTH.search(dictionary)
        if length:
            after = start + int(length.group(1))
            marker = _END_AFTER_LENGTH.match(data, after) if after <= len(data) else None
            if marker:
                end, position = after, marker.end()
        if end < 0:
            end = data.find(b"endstream", start)
            if end < 0:
                end = len(data)
            position = end + len(b"endstream")
        yield dictionary, data[start:end]


def pdf_lines(data):
    """The lines the PDF's content streams show, in file order, as text (Latin-1, byte for byte)."""
    budget = MAX_INFLATED
    for dictionary, stream in _streams(data):
        if budget <= 0:
            return
        if b"/FlateDecode" in dictionary:
            try:
                stream = zlib.decompressobj().decompress(stream, min(MAX_STREAM, budget))
            except zlib.error:
                continue
            budget -= len(stream)
        elif b"/Filter" in dictionary:
            continue  # an image, or an encoding not read here
        if b"BT" in stream:
            for line in stream_lines(stream):
                yield line.decode("latin-1")


# --- DOCX -----------------------------------------------------------------------------------------

_WORD = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
_PARAGRAPH, _TEXT, _TAB, _BREAKS = _WORD + "p", _WORD + "t", _WORD + "tab", (_WORD + "br", _WORD + "cr")


def docx_lines(data):
    """The DOCX's paragraphs in document order, a tab as a tab and a line break as a new line. A
    paragraph inside another (a text box) is a paragraph of its own, after the one that holds it."""
    import zipfile
    from xml.etree import ElementTree
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            if archive.getinfo("word/document.xml").file_size > MAX_STREAM:
                return []
            root = ElementTree.fromstring(archive.read("word/document.xml"))
    except (zipfile.BadZipFile, KeyError, ElementTree.ParseError, OSError, RuntimeError, ValueError):
        return []
    paragraphs = []
    # Depth first without recursion: (the children left, the parts of the paragraph they are in).
    stack = [(iter(root), None)]
    while stack:
        children, parts = stack[-1]
        child = next(children, None)
        if child is None:
            stack.pop()
            continue
        if child.tag == _PARAGRAPH:
            parts = []
            paragraphs.append(parts)
            stack.append((iter(child), parts))
        elif parts is None:
            stack.append((iter(child), None))
        elif child.tag == _TEXT:
            parts.append(child.text or "")
        elif child.tag == _TAB:
            parts.append("\t")
        elif child.tag in _BREAKS:
            parts.append("\n")
        else:
            stack.append((iter(child), parts))
    return [line for parts in paragraphs for line in "".join(parts).split("\n")]


# --- Lines ----------------------------------------------------------------------------------------

def kind_of(filename):
    """"docx" for a file name ending in .docx (any case), else "pdf"."""
    return "docx" if filename.lower().endswith(".docx") else "pdf"


def resume_lines(kind, data):
    """The résumé's non-empty lines (`kind` "pdf" or "docx"), white space collapsed, in reading order;
    [] when it has none. Lines without a letter or digit are left out, and so are lines of glyph
    numbers (fonts without a character map read as control characters)."""
    raw = docx_lines(data) if kind == "docx" else pdf_lines(data)
    lines = (" ".join(line.split()) for line in raw
             if not any(ord(char) < 0x20 and char not in "\t\n\r" for char in line))
    return list(itertools.islice((line for line in lines if any(char.isalnum() for char in line)), MAX_LINES))
