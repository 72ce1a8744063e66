"""The text of a résumé, line by line: the strings a PDF's content streams show (plain or
Flate-compressed; literal and hex strings shown with Tj, TJ, ' and "), each decoded by the font its
page gives it (its ToUnicode character map, else its simple encoding with its Differences; fonts
kept in object streams too), the runs that stand on one baseline joined into one line; or the
paragraphs of a DOCX. Enough for the résumés word processors, LaTeX and plain-text printers write
and for the stand-ins' own PDFs; a scanned résumé, or one whose fonts give their glyphs no
characters, has no lines.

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


def _tokens(content, position=0):
    """The tokens of a content stream (or of object syntax) from `position`: (None, its bytes) for a
    string, else (the token, None)."""
    size = len(content)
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
        dictionary = before[max(0, before.rfind(b"obj") - 32):]  # with the object's number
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


# The objects of a PDF, enough to find each page's fonts: dictionaries, arrays, names, numbers,
# strings and references, read by a small recursive parser bounded in depth and tokens.

class _Ref:
    """An indirect reference ("12 0 R") to object 12."""
    __slots__ = ("number",)

    def __init__(self, number):
        self.number = number


class _Bad(Exception):
    """An object that cannot be read (cut short, too deep or too long)."""


_MAX_DEPTH = 64
_MAX_TOKENS = 200_000  # of one object
_CLOSE = object()


class _ObjectReader:
    def __init__(self, data, position):
        self._tokens = _object_tokens(data, position)
        self._ahead = []

    def next(self):
        return self._ahead.pop() if self._ahead else next(self._tokens, None)

    def push(self, token):
        self._ahead.append(token)


def _object_tokens(data, position):
    """(kind, value) tokens of object syntax: "str" with the bytes, "name" without its slash (text),
    "num", and the brackets and keywords as themselves."""
    for count, (token, string) in enumerate(_tokens(data, position)):
        if count == _MAX_TOKENS:
            raise _Bad()
        if token is None:
            yield "str", string
        elif token[:1] == b"/":
            yield "name", token[1:].decode("latin-1")
        elif _NUMBER.fullmatch(token):
            yield "num", float(token) if b"." in token else int(token)
        else:
            yield token, None


def _parse(reader, depth=0):
    token = reader.next()
    if token is None or depth > _MAX_DEPTH:
        raise _Bad()
    kind, value = token
    if kind == "num" and isinstance(value, int):
        second = reader.next()
        if second is not None and second[0] == "num" and isinstance(second[1], int):
            third = reader.next()
            if third is not None and third[0] == b"R":
                return _Ref(value)
            if third is not None:
                reader.push(third)
        if second is not None:
            reader.push(second)
        return value
    if kind in ("num", "str", "name"):
        return value
    if kind == b"<<":
        found = {}
        while True:
            key = reader.next()
            if key is None:
                raise _Bad()
            if key[0] == b">>":
                return found
            item = _parse(reader, depth + 1)
            if item is _CLOSE:
                return found
            if key[0] == "name":
                found[key[1]] = item
    if kind == b"[":
        items = []
        while True:
            item = _parse(reader, depth + 1)
            if item is _CLOSE:
                return items
            items.append(item)
    if kind in (b">>", b"]"):
        return _CLOSE
    return None  # true, false, null and other keywords


def _value(data, position=0):
    """The PDF object that starts at `position`, or None when it cannot be read."""
    try:
        value = _parse(_ObjectReader(data, position))
    except (_Bad, ValueError):
        return None
    return None if value is _CLOSE else value


class _Objects:
    """The PDF's objects by number: those written plainly and those inside object streams."""

    _OBJECT = re.compile(rb"(?<![0-9])(\d{1,10})\s+\d{1,5}\s+obj\b")

    def __init__(self, data):
        self.data = data
        self.offsets = {}  # number -> (where its value starts, where the next object starts)
        starts = [(int(match.group(1)), match.end(), match.start()) for match in self._OBJECT.finditer(data)]
        for index, (number, start, _) in enumerate(starts):
            end = starts[index + 1][2] if index + 1 < len(starts) else len(data)
            self.offsets.setdefault(number, (start, end))
        self.packed = {}   # number -> the bytes of an object kept in an object stream
        self.streams = {}  # number -> the decoded body of a stream object
        self.fonts = {}    # number -> the _Font of a font object
        self._cache = {}

    def get(self, number):
        """The object's value, read once and only from its own bytes (up to the next object)."""
        if number not in self._cache:
            self._cache[number] = None  # a reference back to an object being read ends there
            if number in self.offsets:
                start, end = self.offsets[number]
                self._cache[number] = _value(self.data[start:end])
            elif number in self.packed:
                self._cache[number] = _value(self.packed[number])
        return self._cache[number]

    def resolve(self, value):
        for _ in range(16):
            if not isinstance(value, _Ref):
                return value
            value = self.get(value.number)
        return None

    def dictionary(self, value):
        value = self.resolve(value)
        return value if isinstance(value, dict) else {}

    def unpack(self, dictionary, body):
        """Takes in the objects an object stream holds."""
        count, first = dictionary.get("N"), dictionary.get("First")
        if not isinstance(count, int) or not isinstance(first, int) or not 0 <= first <= len(body):
            return
        header = re.findall(rb"\d+", body[:first])
        pairs = [(int(header[i]), int(header[i + 1])) for i in range(0, min(len(header) - 1, 2 * count), 2)]
        for index, (number, offset) in enumerate(pairs):
            end = pairs[index + 1][1] if index + 1 < len(pairs) else len(body) - first
            self.packed.setdefault(number, body[first + offset:first + end])


# --- Fonts: what a shown string's codes stand for -----------------------------------------------

_GLYPHS = {
    "space": " ", "exclam": "!", "quotedbl": '"', "numbersign": "#", "dollar": "$", "percent": "%",
    "ampersand": "&", "quotesingle": "'", "quoteright": "\u2019", "quoteleft": "\u2018", "parenleft": "(",
    "parenright": ")", "asterisk": "*", "plus": "+", "comma": ",", "hyphen": "-", "period": ".", "slash": "/",
    "zero": "0", "one": "1", "two": "2", "three": "3", "four": "4", "five": "5", "six": "6", "seven": "7",
    "eight": "8", "nine": "9", "colon": ":", "semicolon": ";", "less": "<", "equal": "=", "greater": ">",
    "question": "?", "at": "@", "bracketleft": "[", "backslash": "\\", "bracketright": "]", "underscore": "_",
    "bar": "|", "braceleft": "{", "braceright": "}", "asciitilde": "~", "asciicircum": "^", "grave": "`",
    "endash": "\u2013", "emdash": "\u2014", "bullet": "\u2022", "periodcentered": "\u00b7", "minus": "\u2212",
    "quotedblleft": "\u201c", "quotedblright": "\u201d", "fi": "fi", "fl": "fl", "ff": "ff", "ffi": "ffi",
    "ffl": "ffl", "eacute": "\u00e9", "egrave": "\u00e8", "aacute": "\u00e1", "oacute": "\u00f3",
    "iacute": "\u00ed", "uacute": "\u00fa", "ntilde": "\u00f1", "udieresis": "\u00fc", "odieresis": "\u00f6",
    "adieresis": "\u00e4", "ccedilla": "\u00e7", "copyright": "\u00a9", "registered": "\u00ae",
}


def _glyph(name):
    if len(name) == 1 and name.isalpha():
        return name
    if name in _GLYPHS:
        return _GLYPHS[name]
    if re.fullmatch(r"uni[0-9A-F]{4}", name):
        return chr(int(name[3:], 16))
    return ""  # a glyph of no known character


def _winansi(code):
    char = bytes([code]).decode("cp1252", "replace")
    return bytes([code]).decode("latin-1") if char == "\ufffd" else char


_WINANSI = [_winansi(code) for code in range(256)]


def _cmap(data):
    """The codes a ToUnicode character map names: ({code bytes: text}, the code lengths)."""
    mapping, lengths, section, operands, array = {}, set(), None, [], None
    for token, string in _tokens(data):
        if token is None:
            if array is not None:
                array.append(string)
                continue
            operands.append(string)
        elif token == b"[":
            array = []
            continue
        elif token == b"]" and array is not None:
            operands.append(array)
            array = None
        elif token in (b"begincodespacerange", b"beginbfchar", b"beginbfrange"):
            section, operands = token, []
            continue
        else:
            section = None if token.startswith(b"end") else section
            operands = []
            continue
        if section == b"begincodespacerange" and len(operands) == 2:
            lengths.add(len(operands[0]))
        elif section == b"beginbfchar" and len(operands) == 2:
            mapping[operands[0]] = operands[1].decode("utf-16-be", "ignore")
        elif section == b"beginbfrange" and len(operands) == 3 and isinstance(operands[0], bytes):
            low, high, target = operands
            first, last = int.from_bytes(low, "big"), int.from_bytes(high or b"", "big")
            for offset in range(max(0, min(last - first + 1, 65536 - len(mapping)))):
                code = (first + offset).to_bytes(len(low), "big")
                if isinstance(target, list):
                    if offset < len(target) and isinstance(target[offset], bytes):
                        mapping[code] = target[offset].decode("utf-16-be", "ignore")
                elif target:
                    shifted = int.from_bytes(target, "big") + offset
                    mapping[code] = shifted.to_bytes(len(target), "big").decode("utf-16-be", "ignore")
        else:
            continue
        operands = []
    return mapping, (lengths & {1, 2, 3, 4}) or {1}


class _Font:
    """Decodes the strings a font shows: by its ToUnicode map, else its simple encoding (WinAnsi with
    the font's Differences); codes of no known character read as nothing, and a composite font
    without a map reads as unreadable."""

    def __init__(self, mapping=None, lengths=(1,), table=None, readable=True):
        self.mapping, self.lengths, self.table, self.readable = mapping, sorted(lengths, reverse=True), table, readable

    def text(self, data):
        if not self.readable:
            return ""
        if self.mapping is None:
            table = self.table or _WINANSI
            return "".join(table[code] for code in data)
        out, position = [], 0
        while position < len(data):
            for length in self.lengths:
                code = data[position:position + length]
                if code in self.mapping:
                    out.append(self.mapping[code])
                    position += length
                    break
            else:
                position += self.lengths[-1]
        return "".join(out)


DEFAULT_FONT = _Font()


def _font_of(objects, value):
    """The font a page's resources name, read once for every page that names it."""
    if isinstance(value, _Ref):
        if value.number not in objects.fonts:
            objects.fonts[value.number] = _read_font(objects, value)
        return objects.fonts[value.number]
    return _read_font(objects, value)


def _read_font(objects, value):
    font = objects.dictionary(value)
    to_unicode = font.get("ToUnicode")
    if isinstance(to_unicode, _Ref) and to_unicode.number in objects.streams:
        mapping, lengths = _cmap(objects.streams[to_unicode.number])
        if mapping:
            return _Font(mapping, lengths)
    if font.get("Subtype") == "Type0":
        return _Font(readable=False)  # glyph numbers without a map
    table = list(_WINANSI)
    encoding = objects.resolve(font.get("Encoding"))
    differences = encoding.get("Differences") if isinstance(encoding, dict) else None
    if isinstance(differences, list):
        code = 0
        for item in differences:
            if isinstance(item, int):
                code = item
            elif isinstance(item, str) and 0 <= code < 256:
                table[code] = _glyph(item)
                code += 1
    elif font.get("Subtype") == "Type3":
        return _Font(readable=False)
    return _Font(table=table)


def _page_fonts(objects, page):
    """The fonts of a page's resources, by resource name (inherited from its parents)."""
    for _ in range(32):
        resources = objects.dictionary(page.get("Resources"))
        if resources:
            fonts = objects.dictionary(resources.get("Font"))
            return {name: _font_of(objects, ref) for name, ref in list(fonts.items())[:64]}
        page = objects.dictionary(page.get("Parent"))
        if not page:
            break
    return {}


_PAGE = re.compile(rb"/Type\s*/Page(?![A-Za-z])")
MAX_PAGES = 64


def _fonts_by_stream(objects):
    """The fonts of each page's content streams, by the streams' object numbers, and those of every
    page together (for streams of no page found)."""
    pages = [number for number, (start, end) in objects.offsets.items()
             if _PAGE.search(objects.data, start, min(end, start + 4096))]
    pages += [number for number, body in objects.packed.items() if _PAGE.search(body, 0, 4096)]
    by_stream, everything = {}, {}
    for number in pages[:MAX_PAGES]:
        page = objects.dictionary(_Ref(number))
        if page.get("Type") != "Page":
            continue
        fonts = _page_fonts(objects, page)
        for name, font in fonts.items():
            everything.setdefault(name, font)
        contents = page.get("Contents")
        for ref in contents if isinstance(contents, list) else [contents]:
            if isinstance(ref, _Ref):
                by_stream[ref.number] = fonts
    return by_stream, everything


# --- The lines a page shows ----------------------------------------------------------------------

_NEXT_LINE = {b"T*", b"'", b'"'}
_GAP = object()  # a wide gap inside a TJ array
_NO_SPACE_BEFORE = ",.;:)]"


def stream_lines(content, fonts=None, default=DEFAULT_FONT):
    """The lines a content stream shows, as text. The next-line operators (T*, ' and ") start a line;
    a text placed by Td, TD or Tm continues the line when it stands on the same baseline (a word
    processor places a line's runs, a tab's text and a table row's cells one by one), else it starts
    one; text with no place given after a text block's start starts a line. Inside a TJ array a wide
    gap reads as a space, and so does the move between two runs of one line."""
    fonts = fonts or {}
    lines, line, line_y = [], [], None
    matrix, line_matrix = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0], [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
    leading, size, font = 0.0, 1.0, default
    operands, array, placed, moved = [], None, False, False

    def numbers(count):
        values = [v for v in operands[-count:] if isinstance(v, float)]
        return values if len(operands) >= count and len(values) == count else None

    def move(tx, ty):
        nonlocal matrix, line_matrix, moved
        a, b, c, d, e, f = line_matrix
        line_matrix = [a, b, c, d, e + tx * a + ty * c, f + tx * b + ty * d]
        matrix, moved = list(line_matrix), True

    for token, string in _tokens(content):
        if token is None:
            (array if array is not None else operands).append(string)
            continue
        if token == b"[":
            array = []
            continue
        if token == b"]":
            operands.append(array if array is not None else [])
            array = None
            continue
        if array is not None:
            if _NUMBER.fullmatch(token) and float(token) < -200:
                array.append(_GAP)
            continue
        if _NUMBER.fullmatch(token):
            operands.append(float(token))
            continue
        if token[:1] == b"/":
            operands.append(token[1:].decode("latin-1"))  # a name, as text (strings are bytes)
            continue
        shown = None
        if token == b"BT":
            matrix, line_matrix, placed, moved = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0], [1.0, 0.0, 0.0, 1.0, 0.0, 0.0], False, False
        elif token == b"Tf" and len(operands) >= 2 and isinstance(operands[-1], float):
            font = fonts.get(operands[-2], default) if isinstance(operands[-2], str) else default
            size = abs(operands[-1]) or 1.0
        elif token == b"TL" and numbers(1):
            leading = numbers(1)[0]
        elif token in (b"Td", b"TD") and numbers(2):
            tx, ty = numbers(2)
            if token == b"TD":
                leading = -ty
            move(tx, ty)
            placed = True
        elif token == b"Tm" and numbers(6):
            matrix, line_matrix, placed, moved = list(numbers(6)), list(numbers(6)), True, True
        elif token in _NEXT_LINE:
            move(0.0, -leading)
            if line:
                lines.append("".join(line))
            line, line_y, moved = [], None, False
            if token != b"T*" and operands and isinstance(operands[-1], bytes):
                shown = [operands[-1]]
        elif token == b"Tj" and operands and isinstance(operands[-1], bytes):
            shown = [operands[-1]]
        elif token == b"TJ" and operands and isinstance(operands[-1], list):
            shown = operands[-1]
        elif token == b"ET":
            placed = False
        operands = []
        if shown is None:
            continue
        text = "".join(" " if part is _GAP else font.text(part) for part in shown if isinstance(part, bytes) or part is _GAP)
        y = matrix[5]
        height = size * (abs(matrix[3]) or 1.0)
        if line and (not placed or line_y is None or abs(y - line_y) > height / 2):
            lines.append("".join(line))
            line = []
        elif line and moved and text[:1] not in _NO_SPACE_BEFORE:
            line.append(" ")
        line.append(text)
        line_y, moved = y, False
    if line:
        lines.append("".join(line))
    return lines


_OBJECT_BEFORE = re.compile(rb"(\d{1,10})\s+\d{1,5}\s+obj\b(?!.*\bobj\b)", re.S)
_SKIPPED = re.compile(rb"/Length[123]\b|/Subtype\s*/Image|/Type\s*/(?:XRef|Metadata|EmbeddedFile)\b")


def _decoded(dictionary, stream, budget):
    """The stream's body as its filter leaves it, and how much of the budget it took; None for an
    encoding not read here."""
    if b"/FlateDecode" in dictionary:
        try:
            stream = zlib.decompressobj().decompress(stream, min(MAX_STREAM, budget))
        except zlib.error:
            return None, 0
        return stream, len(stream)
    if b"/Filter" in dictionary:
        return None, 0
    return stream, 0


def pdf_lines(data):
    """The lines the PDF's content streams show, in file order, each string decoded by its font."""
    budget, objects, contents = MAX_INFLATED, _Objects(data), []
    for dictionary, stream in _streams(data):
        if budget <= 0:
            break
        if _SKIPPED.search(dictionary):
            continue  # fonts' programs, images and metadata hold no text to show
        body, used = _decoded(dictionary, stream, budget)
        budget -= used
        if body is None:
            continue
        number = _OBJECT_BEFORE.search(dictionary)
        number = int(number.group(1)) if number else None
        if re.search(rb"/Type\s*/ObjStm\b", dictionary):
            objects.unpack(_value(dictionary, dictionary.find(b"<<")) or {}, body)
        elif b"begincmap" in body:
            if number is not None:
                objects.streams[number] = body
        elif b"BT" in body:
            contents.append((number, body))
    by_stream, everything = _fonts_by_stream(objects)
    for number, body in contents:
        fonts = by_stream.get(number, everything)
        for line in stream_lines(body, fonts):
            yield line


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


# A symbol font's bullet, as a word processor's PDF maps it: a character of the private use area.
_SYMBOL_BULLETS = {code: "\u2022" for code in range(0xF020, 0xF100)}


def resume_lines(kind, data):
    """The résumé's non-empty lines (`kind` "pdf" or "docx"), white space collapsed, in reading order;
    [] when it has none. Lines without a letter or digit are left out, and so are lines of glyph
    numbers (fonts without a character map read as control characters)."""
    raw = docx_lines(data) if kind == "docx" else pdf_lines(data)
    lines = (" ".join(line.translate(_SYMBOL_BULLETS).split()) for line in raw
             if not any(ord(char) < 0x20 and char not in "\t\n\r" for char in line))
    return list(itertools.islice((line for line in lines if any(char.isalnum() for char in line)), MAX_LINES))
