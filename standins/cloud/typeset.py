"""The layout of a tailored résumé: its lines typeset from a LaTeX source with pdflatex, as the
account's own typeset résumé is, rather than shown as flat text.

Each line keeps its words and its place; the reader of résumés (resume_text) tells what it is, and
that sets its look: the name large and bold, the contact lines centred under it, each section's
heading bold over a rule, a job's dated line and its employer bold, its bullets indented (a round
mark drawn before a bullet that has none of its own, so that the text stays the résumé's), a
school's line bold; a town on a line of its own, under a job or a school, is set as text. A line
wider than the page is set smaller, never wrapped, so that each line of the résumé stays one line
of the copy, but for a name that the résumé's heading sets over two lines (the given name above the
family name): the whole name is the name, one line.

The text is set in Helvetica (its metrics read from the URW Nimbus Sans metrics ghostscript's fonts
carry; the font is one of the fonts every PDF reader has, and not embedded) in the Windows ANSI
encoding, the one the plain copy uses, with every word space a space character and no kerns, so
that each line is one string of the page's text, spaces and all, as a reader of the PDF finds it.
The PDF's streams are left uncompressed.

`typeset(lines)` gives the typeset PDF, or raises Failure when it cannot be made (no pdflatex, no
metrics, an error or a time-out, a copy that does not read back as the lines); data.resume_pdf
then sends the plain copy instead and says why on standard error, so nothing of the résumé is lost.
"""

import os
import re
import shutil
import subprocess
import tempfile

import resume_text

PDFLATEX = "pdflatex"
AFM2TFM = "afm2tfm"
KPSEWHICH = "kpsewhich"
SECONDS = 30
METRICS_FOLDERS = ["/usr/share/fonts/type1/urw-base35", "/usr/share/fonts/urw-base35",
                   "/usr/share/ghostscript/fonts"]
# The TeX font, the metrics it is made from, and the PDF font it shows as.
FONTS = [("tvxhelv", "NimbusSans-Regular.afm", "Helvetica"), ("tvxhelvb", "NimbusSans-Bold.afm", "Helvetica-Bold")]
ENCODING = "TavixWinAnsi"


class Failure(Exception):
    """Why a résumé could not be typeset."""


# --- The fonts -------------------------------------------------------------------------------------

def _metrics_file(name):
    for folder in METRICS_FOLDERS:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            return path
    raise Failure("no metrics %s in %s" % (name, ", ".join(METRICS_FOLDERS)))


def _glyph_names():
    """{code point: [glyph names]} of pdfTeX's glyph list."""
    try:
        path = subprocess.run([KPSEWHICH, "glyphtounicode.tex"], capture_output=True, text=True,
                              timeout=SECONDS).stdout.strip()
        text = ""
        if path:
            with open(path, encoding="latin-1") as listed:
                text = listed.read()
    except (OSError, subprocess.SubprocessError) as failure:
        raise Failure("the glyph list cannot be read: %s" % failure) from None
    names = {}
    for name, code in re.findall(r"\\pdfglyphtounicode\{([^}]+)\}\{([0-9A-F]{4})\}", text):
        names.setdefault(int(code, 16), []).append(name)
    if not names:
        raise Failure("no glyph list (glyphtounicode.tex)")
    return names


def _encoding(afm_text, glyph_names):
    """The Windows ANSI encoding's 256 glyph names as the font names them (".notdef" where it has
    no glyph, and below the space)."""
    present = set(re.findall(r"^C\s+-?\d+\s*;\s*WX\s+\S+\s*;\s*N\s+(\S+)", afm_text, re.MULTILINE))
    names = []
    for code in range(256):
        try:
            char = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            char = None
        found = [name for name in glyph_names.get(ord(char), []) if name in present] if char and code >= 32 else []
        if char == " ":
            found = ["space"]
        names.append(found[0] if found else ".notdef")
    return names


def _write_fonts(folder):
    """Writes the encoding and the TeX fonts into `folder`; the pdfTeX map lines for them."""
    glyph_names = _glyph_names()
    map_lines = []
    encoding_written = False
    for tex_name, afm, pdf_name in FONTS:
        afm_path = _metrics_file(afm)
        if not encoding_written:
            with open(afm_path, encoding="latin-1") as metrics:
                names = _encoding(metrics.read(), glyph_names)
            with open(os.path.join(folder, "tvxwinansi.enc"), "w", encoding="ascii") as out:
                out.write("/%s [\n%s\n] def\n" % (ENCODING, "\n".join("/" + name for name in names)))
            encoding_written = True
        _run([AFM2TFM, afm_path, "-p", "tvxwinansi.enc", tex_name + ".tfm"], folder)
        if not os.path.isfile(os.path.join(folder, tex_name + ".tfm")):
            raise Failure("afm2tfm made no %s.tfm" % tex_name)
        map_lines.append('%s %s " %s ReEncodeFont " <tvxwinansi.enc' % (tex_name, pdf_name, ENCODING))
    return map_lines


def _run(command, folder):
    try:
        done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=SECONDS,
                              env=dict(os.environ, SOURCE_DATE_EPOCH="0", FORCE_SOURCE_DATE="1"))
    except subprocess.TimeoutExpired:
        raise Failure("%s took over %d seconds" % (os.path.basename(command[0]), SECONDS)) from None
    except OSError as failure:
        raise Failure("%s cannot run: %s" % (os.path.basename(command[0]), failure.strerror)) from None
    if done.returncode != 0:
        shown = done.stdout.decode("utf-8", "replace")
        error = next((line for line in shown.splitlines() if line.startswith("!")), shown.strip()[-200:])
        raise Failure("%s failed: %s" % (os.path.basename(command[0]), error))
    return done


# --- The source ------------------------------------------------------------------------------------

_PREAMBLE = r"""\documentclass[10pt]{article}
\usepackage[letterpaper,margin=0.75in]{geometry}
\usepackage{graphicx}
\pdfcompresslevel=0 \pdfobjcompresslevel=0
\pdfinfoomitdate=1 \pdftrailerid{} \pdfsuppressptexinfo=-1
\pdfgentounicode=1 \input{glyphtounicode}
@MAPS@
\font\resumebody=tvxhelv at 10pt
\font\resumebold=tvxhelvb at 10pt
\font\resumecontact=tvxhelv at 9.5pt
\font\resumeheadingfont=tvxhelvb at 11pt
\font\resumenamefont=tvxhelvb at 18pt
\pagestyle{empty}
\setlength{\parindent}{0pt}
\setlength{\parskip}{0pt}
% Each word space is the font's space character, so that a line is one string of text.
{\catcode`\ =\active \gdef\resumespaces{\catcode`\ =\active \def {\char32\relax}}}
% \resumeline{mark}{font}{indent}{after}{text}: one line of the résumé after the mark, set smaller
% when wider than the page. The text is read after the word spaces became characters.
\newlength\resumeroom
\newcommand\resumeline[4]{\begingroup\resumespaces\resumelinetext{#1}{#2}{#3}{#4}}
\newcommand\resumelinetext[5]{\par\noindent#1\setlength\resumeroom{\linewidth}\addtolength\resumeroom{-#3}%
  \hspace*{#3}\sbox0{#2#5}\ifdim\wd0>\resumeroom\resizebox{\resumeroom}{!}{\usebox0}\else\usebox0\fi\par
  \endgroup#4}
\newcommand\resumecentred[1]{\begingroup\resumespaces\resumecentredtext{#1}}
\newcommand\resumecentredtext[2]{\par\noindent\sbox0{#1#2}%
  \ifdim\wd0>\linewidth\resizebox{\linewidth}{!}{\usebox0}\else\makebox[\linewidth]{\usebox0}\fi\par\endgroup}
\newcommand\resumename{\resumecentred{\resumenamefont}}
\newcommand\resumecontactline{\par\vspace{2pt}\resumecentred{\resumecontact}}
\newcommand\resumeheading{\par\vspace{9pt}\resumeline{}{\resumeheadingfont}{0pt}{\vspace{2pt}\hrule height 0.6pt
  \vspace{4pt}}}
\newcommand\resumejob{\par\vspace{5pt}\resumeline{}{\resumebold}{0pt}{}}
\newcommand\resumeemployer{\resumeline{}{\resumebold}{0pt}{}}
\newcommand\resumeschool{\par\vspace{3pt}\resumeline{}{\resumebold}{0pt}{}}
\newcommand\resumetext{\resumeline{}{\resumebody}{0pt}{}}
\newcommand\resumemarked{\resumeline{}{\resumebody}{10pt}{}}
\newcommand\resumecontinued{\resumeline{}{\resumebody}{20pt}{}}
% A bullet without a mark of its own: a round mark drawn (not text) before it.
\newcommand\resumemark{\rlap{\hspace*{11pt}\pdfliteral{q 0 g 2.9 3.3 m 2.9 4.18 2.18 4.9 1.3 4.9 c 0.42 4.9 -0.3
  4.18 -0.3 3.3 c -0.3 2.42 0.42 1.7 1.3 1.7 c 2.18 1.7 2.9 2.42 2.9 3.3 c f Q}}}
\newcommand\resumepoint{\resumeline{\resumemark}{\resumebody}{20pt}{}}
\newcommand\resumegap{\par\vspace{5pt}}
"""

# TeX's own characters, and everything past ASCII, are given by their code in the font's encoding.
_SPECIAL = set("\\{}$&#^_%~")


def tex_text(line):
    """The line in the source: its characters as they are, TeX's own and those past ASCII by their
    Windows ANSI code ("?" for one the encoding lacks), since the font knows no others."""
    out = []
    for char in line:
        if char == "\t":
            char = " "
        if char in _SPECIAL or ord(char) > 126 or ord(char) < 32:
            code = char.encode("cp1252", "replace")[0] if ord(char) >= 32 else ord("?")
            out.append("\\char%d{}" % code)
        else:
            out.append(char)
    return "".join(out)


# A word of a person's name: letters, with the hyphens, apostrophes and full stops names hold.
_NAME_WORD = re.compile(r"^[^\W\d_](?:[^\W\d_]|['.\u2019-])*$")


def _name_word(word):
    return bool(_NAME_WORD.match(word)) and word[:1].isupper()


def whole_name(lines):
    """The lines with a name written over two lines at their top (a given name alone on the first
    line, the family name on the next: "Rosa" over "Montoya Vigil") joined into the one line that
    names the applicant; other lines as they are. A second line that a résumé sets under its name
    (a job title, a heading, a contact line) is left apart."""
    lines = list(lines)
    filled = [index for index, line in enumerate(lines) if line.strip()][:2]
    if len(filled) < 2:
        return lines
    first, second = (lines[index].split() for index in filled)
    placed = resume_text.layout_of(lines)
    if (len(first) == 1 and 1 <= len(second) <= 3 and all(_name_word(word) for word in first + second)
            and placed[filled[1]][1] == 0 and not resume_text.looks_like_title(lines[filled[1]])):
        return lines[:filled[0]] + [" ".join(first + second)] + lines[filled[1] + 1:]
    return lines


def source(lines, map_lines):
    """The LaTeX source of the résumé's lines, each placed as the résumé reader places it."""
    body = []
    placed = resume_text.layout_of(lines)
    marked_jobs = {job for line, _, job, role in placed if role == "detail" and resume_text.starts_with_bullet(line)}
    named, started = False, None
    for line, section, job, role in placed:
        text = tex_text(line)
        if not line.strip():
            body.append("\\resumegap")
        elif role == "heading":
            body.append("\\resumeheading{%s}" % text)
        elif section == 0:
            body.append(("\\resumecontactline{%s}" if named else "\\resumename{%s}") % text)
            named = True
        elif resume_text.names_a_place(line):
            # A town under a job or a school ("Las Cruces, NM") is no name of it.
            body.append("\\resumetext{%s}" % text)
        elif role in ("job", "company"):
            # The space above a job stands before its first line only.
            body.append(("\\resumejob{%s}" if role == "job" and job != started else "\\resumeemployer{%s}") % text)
            started = job
        elif role == "school":
            body.append("\\resumeschool{%s}" % text)
        elif role == "detail" and not resume_text.starts_with_bullet(line):
            body.append(("\\resumecontinued{%s}" if job in marked_jobs else "\\resumepoint{%s}") % text)
        elif resume_text.starts_with_bullet(line):
            body.append("\\resumemarked{%s}" % text)
        else:
            body.append("\\resumetext{%s}" % text)
    maps = "\n".join("\\pdfmapline{=%s}" % line for line in map_lines)
    # Each line of the body ends in a comment, so that its end is no space of the text.
    return _PREAMBLE.replace("@MAPS@", maps) + "\\begin{document}\n" + "".join(line + "%\n" for line in body) + \
        "\\end{document}\n"


# --- The PDF ---------------------------------------------------------------------------------------

_STREAM = re.compile(rb"stream\r?\n(.*?)endstream", re.DOTALL)
_STRING = re.compile(rb"\(((?:\\[0-7]{1,3}|\\.|[^\\()])*)\)")


# pdfTeX writes a string's spaces, parentheses and backslashes by their octal codes.
_OCTAL = re.compile(rb"\\(040|050|051|134)")
_PLAIN = {b"040": b" ", b"050": b"\\(", b"051": b"\\)", b"134": b"\\\\"}


def _plain_strings(pdf):
    """The PDF with its text strings written as the plain copy writes them: a space as a space, a
    parenthesis or backslash after a backslash. Each string is followed by the bytes it saved, as
    blanks, so that no offset or length changes."""
    def string(match):
        shown = _OCTAL.sub(lambda escape: _PLAIN[escape.group(1)], match.group(1))
        return b"(" + shown + b")" + b" " * (len(match.group(1)) - len(shown))

    def stream(match):
        return match.group(0)[:match.start(1) - match.start(0)] + _STRING.sub(string, match.group(1)) + b"endstream"

    return _STREAM.sub(stream, pdf)


def _shown(lines):
    """The lines as the reader reads a copy of them: in Windows ANSI, their spaces run together, without
    the blank ones."""
    return [" ".join(line.encode("cp1252", "replace").decode("cp1252").split()) for line in lines if line.strip()]


def typeset(lines):
    """The résumé's lines typeset as a PDF; raises Failure when that cannot be done."""
    if shutil.which(PDFLATEX) is None:
        raise Failure("%s is not installed" % PDFLATEX)
    lines = whole_name(lines)
    folder = tempfile.mkdtemp(prefix="tavix-typeset-")
    try:
        written = source(lines, _write_fonts(folder))
        with open(os.path.join(folder, "resume.tex"), "w", encoding="utf-8") as out:
            out.write(written)
        _run([PDFLATEX, "-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape", "resume.tex"], folder)
        try:
            with open(os.path.join(folder, "resume.pdf"), "rb") as made:
                pdf = _plain_strings(made.read())
        except OSError:
            raise Failure("pdflatex wrote no PDF") from None
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if resume_text.resume_lines("pdf", pdf) != _shown(lines):
        raise Failure("the typeset copy does not read back as the résumé's lines")
    return pdf
