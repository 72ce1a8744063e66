/*
 * Turns the bytes of a PDF résumé into plain text and a LaTeX document built from that text.
 * convert checks the size and looks for encryption, collects the text page by page, sends pages
 * with too few letters and digits through rendering and text recognition, then hands the joined
 * text to source. source cleans the text into lines, takes the first as the title and routes the
 * others by the section they stand under; experience groups job and project lines into headers and
 * bullet lists. Document text passes through escape exactly once on its way into the LaTeX, so
 * commands are added only around text already escaped. convertInBackground runs the same work on a
 * pool thread.
 */
#include "resume/resume_converter.h"

#include <cairo.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <poppler.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "recognition/screenshot_text.h"

namespace tavix {

namespace {

// Keys must be lower case, since sectionOf lower-cases the line before the lookup. The values are
// more than titles: source compares them literally to choose how a section is laid out, so
// renaming "Technical Skills" here alone would send skills to the default layout.
const std::map<std::string, std::string>& headings() {
  static const std::map<std::string, std::string> table = {
      {"summary", "Professional Summary"},
      {"professional summary", "Professional Summary"},
      {"experience", "Experience"},
      {"work experience", "Experience"},
      {"professional experience", "Experience"},
      {"employment history", "Experience"},
      {"career history", "Experience"},
      {"work history", "Experience"},
      {"relevant experience", "Experience"},
      {"professional background", "Experience"},
      {"internships", "Experience"},
      {"research experience", "Experience"},
      {"education", "Education"},
      {"skills", "Technical Skills"},
      {"technical skills", "Technical Skills"},
      {"technical expertise", "Technical Skills"},
      {"core competencies", "Technical Skills"},
      {"competencies", "Technical Skills"},
      {"key skills", "Technical Skills"},
      {"skill set", "Technical Skills"},
      {"projects", "Projects"},
      {"academic projects", "Projects"},
      {"personal projects", "Projects"},
      {"selected projects", "Projects"},
      {"certifications", "Certifications"},
      {"awards", "Awards"},
      {"publications", "Publications"},
  };
  return table;
}

// The white space after the marker is part of the match, so withoutBullet can cut by the match's
// length: "2) Led a team" becomes "Led a team".
const text::Regex& bulletMarker() {
  static const text::Regex pattern("^(?:[•●▪◦‣⁃∙\\x{F0B7}\\-*]|\\d+[.)])\\s*");
  return pattern;
}
// A whole number from 1900 to 2099: "2019" in "May 2019" counts, "20195" does not because of the
// word boundaries.
const text::Regex& yearPattern() {
  static const text::Regex pattern("\\b(?:19|20)\\d{2}\\b");
  return pattern;
}
// Whole words in either case: "Senior ENGINEER" matches, "Engineering" does not.
const text::Regex& rolePattern() {
  static const text::Regex pattern(
      "(?i)\\b(engineer|developer|analyst|manager|intern|consultant|designer|specialist|assistant|director|"
      "researcher)\\b");
  return pattern;
}

// Serves both as a section title and as the state that source tests to send lines to experience.
constexpr const char* kResumeContent = "Resume Content";
// Two characters, the LaTeX line break. source removes exactly two when it reopens a finished
// skills line, so the lengths must agree.
constexpr const char* kLineBreak = "\\\\";

// The section a heading line starts, or none: colons at both ends removed, lower case, exact match.
std::optional<std::string> sectionOf(const std::string& line) {
  std::string_view key = line;
  while (!key.empty() && key.front() == ':') key.remove_prefix(1);
  while (!key.empty() && key.back() == ':') key.remove_suffix(1);
  auto found = headings().find(text::lowercased(key));
  if (found == headings().end()) return std::nullopt;
  return found->second;
}

bool startsWithBullet(const std::string& line) { return bulletMarker().search(line); }

// The line without its leading bullet marker and the white space after it.
std::string withoutBullet(const std::string& line) {
  if (auto match = bulletMarker().firstMatch(line)) return line.substr(match->text.size());
  return line;
}

// Covers LF, VT, FF, CR, NEL and the Unicode line and paragraph separators. linesOf must test this
// before general white space, because these characters are white space too and would otherwise
// collapse into a space.
bool isNewline(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The non-empty lines of the text, each with its runs of white space collapsed to one space and
// trimmed.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  bool pendingSpace = false;
  // Ends the current line. An empty one is skipped, so CR LF, which gets here twice, yields one
  // line. The clear is needed after the move, which leaves the string in an unspecified state;
  // dropping the pending space trims the end of the line.
  auto finish = [&] {
    if (!current.empty()) lines.push_back(std::move(current));
    current.clear();
    pendingSpace = false;
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    // Advances i past one character and makes c negative for ill-formed UTF-8, so the loop always
    // moves on; such bytes are replaced by U+FFFD below.
    U8_NEXT(bytes, i, length, c);
    if (isNewline(c)) {
      finish();
    } else if (c >= 0 && u_isUWhiteSpace(c)) {
      // A space is only noted here and written when another visible character follows. At the
      // start of a line current is empty, so leading white space leaves nothing.
      pendingSpace = !current.empty();
    } else {
      if (pendingSpace) current.push_back(' ');
      pendingSpace = false;
      if (c < 0) {
        current.append("\xEF\xBF\xBD");
      } else {
        current.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      }
    }
  }
  finish();
  return lines;
}

// Breaks go between lines, not after the last. Each line is escaped before the break is added,
// otherwise the break itself would be escaped into visible backslashes.
std::string joinEscaped(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += kLineBreak;
    joined += ResumeConverter::escape(lines[i]);
  }
  return joined;
}

// Counts code points in the Unicode letter and number categories. Punctuation, spaces, combining
// marks and ill-formed bytes do not count, so a page whose text layer holds only rules or dots
// still comes out near zero.
std::size_t letterOrNumberCount(std::string_view text) {
  std::size_t count = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) ++count;
  }
  return count;
}

// An encryption dictionary anywhere in the file: also one that opens without a password.
bool isEncrypted(std::string_view pdf) {
  // The name must end right after "/Encrypt", or the search goes on: "/Encrypt 12 0 R" counts,
  // "/EncryptMetadata" does not. A match at the very end of the data counts as well.
  for (std::size_t at = pdf.find("/Encrypt"); at != std::string_view::npos; at = pdf.find("/Encrypt", at + 1)) {
    const std::size_t after = at + 8;
    if (after >= pdf.size()) return true;
    const char next = pdf[after];
    if (next == ' ' || next == '\r' || next == '\n' || next == '\t' || next == '/' || next == '<' || next == '[' ||
        (next >= '0' && next <= '9')) {
      return true;
    }
  }
  return false;
}

struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};

std::string pageFailure(int number) {
  return "Could not read résumé page " + std::to_string(number) + ". Try a clearer PDF.";
}

// The page rendered at most 2.5 times its size and 2200 points on its longer side, read by the
// recogniser; its lines in the recogniser's order.
std::string recognizedPageText(PopplerPage* page, int number) {
  double width = 0;
  double height = 0;
  poppler_page_get_size(page, &width, &height);
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes,
  // before the division below.
  if (!(width > 0) || !(height > 0)) throw DesktopServiceError::server(pageFailure(number));
  // A 612 by 792 page would allow 2200 / 792 = 2.78, so 2.5 wins and the image is 1530 by 1980
  // pixels. A 1000 by 2000 page gets 1.1, giving 1100 by 2200.
  const double scale = std::min(2.5, 2200.0 / std::max(width, height));
  const int pixelsWide = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int pixelsHigh = std::max(1, static_cast<int>(std::lround(height * scale)));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelsWide, pixelsHigh), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw DesktopServiceError::server(pageFailure(number));
  {
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    // The new surface starts out black and a PDF page need not paint its own background, so dark
    // text would vanish without this white fill.
    cairo_set_source_rgb(context.get(), 1, 1, 1);
    cairo_paint(context.get());
    cairo_scale(context.get(), scale, scale);
    poppler_page_render(page, context.get());
  }
  cairo_surface_flush(surface.get());
  gchar* path = nullptr;
  const int descriptor = g_file_open_tmp("tavix-resume-page-XXXXXX.png", &path, nullptr);
  if (descriptor < 0) throw DesktopServiceError::server(pageFailure(number));
  // Only the unique name is needed; cairo and the recogniser each open the file by path.
  close(descriptor);
  std::unique_ptr<gchar, decltype(&g_free)> owned(path, g_free);
  // Deletes the temporary image on return and also when writing or recognition throws. Declared
  // after the owner of path, it is destroyed first, while the name it points to is still
  // allocated.
  struct Removal {
    const char* file;
    ~Removal() { g_remove(file); }
  } removal{path};
  if (cairo_surface_write_to_png(surface.get(), path) != CAIRO_STATUS_SUCCESS) {
    throw DesktopServiceError::server(pageFailure(number));
  }
  std::string joined;
  for (const auto& piece : recognition::recognizedPieces(path)) {
    if (piece.text.empty()) continue;
    if (!joined.empty()) joined.push_back('\n');
    joined += piece.text;
  }
  return joined;
}

}  // namespace

// Works in one pass over the input, so the backslashes and braces it writes are not escaped again:
// "R&D_50%" becomes "R\&D\_50\%". Calling it twice on the same text would corrupt it.
std::string ResumeConverter::escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Every special character is ASCII, and no byte of a longer UTF-8 sequence is.
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\textbackslash{}"; break;
      case '&': out += "\\&"; break;
      case '%': out += "\\%"; break;
      case '$': out += "\\$"; break;
      case '#': out += "\\#"; break;
      case '_': out += "\\_"; break;
      case '{': out += "\\{"; break;
      case '}': out += "\\}"; break;
      case '~': out += "\\textasciitilde{}"; break;
      case '^': out += "\\textasciicircum{}"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::vector<std::string> ResumeConverter::experience(const std::vector<std::string>& lines) {
  std::vector<std::string> output;
  if (lines.empty()) return output;
  const bool hasBullets = std::any_of(lines.begin(), lines.end(), startsWithBullet);
  std::vector<std::string> headers;
  std::vector<std::string> items;
  // Writes one entry: the collected headers, then its items as a list. Without items it does
  // nothing and keeps the headers, so a title line followed by a separate date line ends up in one
  // heading.
  auto flush = [&] {
    if (items.empty()) return;
    output.push_back("\\resumeSubheading{" + joinEscaped(headers) + "}{}{}{}");
    output.push_back("\\begin{itemize}");
    for (const auto& item : items) output.push_back("  \\resumeItem{" + escape(item) + "}");
    output.push_back("\\resumeItemListEnd");
    headers.clear();
    items.clear();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Tested before the header rules, so a bulleted line mentioning a year or a role stays an
    // item.
    if (startsWithBullet(line)) {
      items.push_back(withoutBullet(line));
      continue;
    }
    const std::size_t length = text::graphemeCount(line);
    const bool year = yearPattern().search(line);
    const bool role = rolePattern().search(line);
    const bool bar = line.find('|') != std::string::npos;
    bool datedNext = false;
    for (std::size_t next = i + 1; next <= i + 2 && next < lines.size(); ++next) {
      if (!startsWithBullet(lines[next]) && yearPattern().search(lines[next])) datedNext = true;
    }
    // "Acme Corp, 2019 - 2021" is a header as a short line with a year; "Software Engineer" is one
    // when either of the next two lines is unbulleted and has a year; "Acme | Berlin" is one for
    // its bar. The length limits keep long sentences out.
    const bool header = length < 180 && ((year && (bar || role || length < 65)) || (role && datedNext) ||
                                         (bar && length < 120 && !line.ends_with(".")));
    if (header) {
      flush();
      headers.push_back(line);
    } else if (items.empty()) {
      // In a bulleted text, a plain line before the first bullet still belongs to the heading,
      // such as a location. Without bullets it is the first item.
      if (hasBullets) {
        headers.push_back(line);
      } else {
        items.push_back(line);
      }
    } else if (hasBullets || !items.back().ends_with(".")) {
      items.back() += " " + line;
    } else {
      items.push_back(line);
    }
  }
  flush();
  // Headers that never received an item are kept as plain lines instead of being lost.
  if (!headers.empty()) output.push_back(joinEscaped(headers) + kLineBreak);
  return output;
}

std::string ResumeConverter::source(std::string_view text) {
  const std::vector<std::string> lines = linesOf(text);
  std::vector<std::string> output = {
      "\\documentclass[10pt,letterpaper]{article}",
      "\\usepackage[margin=0.65in]{geometry}",
      "\\usepackage{enumitem}",
      "\\usepackage[hidelinks]{hyperref}",
      "\\usepackage{xcolor}",
      "\\usepackage{titlesec}",
      "\\definecolor{tavixnavy}{HTML}{0A1020}",
      "\\titleformat{\\section}{\\large\\bfseries\\color{tavixnavy}}{}{0pt}{}",
      "\\titlespacing*{\\section}{0pt}{8pt}{3pt}",
      "\\setlist[itemize]{leftmargin=14pt,itemsep=1pt,topsep=2pt,parsep=0pt}",
      "\\setlength{\\emergencystretch}{3em}",
      "\\clubpenalty=10000",
      "\\widowpenalty=10000",
      "\\setlength{\\parindent}{0pt}",
      "\\pagestyle{empty}",
      "\\newcommand{\\resumeSubheading}[4]{#1}",
      "\\newcommand{\\resumeItem}[1]{\\item #1}",
      "\\newcommand{\\resumeItemListEnd}{\\end{itemize}}",
      "\\begin{document}",
  };
  output.push_back("{\\LARGE\\bfseries " + escape(lines.empty() ? std::string() : lines.front()) + "}" + kLineBreak);

  // Without an Experience or Projects heading, no heading is recognised at all: the lines after
  // the title go under one general section and are laid out by experience.
  const bool recogniseHeadings = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    auto section = sectionOf(line);
    return section == "Experience" || section == "Projects";
  });
  std::string section;
  std::vector<std::string> pending;
  auto flushExperience = [&] {
    if (pending.empty()) return;
    for (auto& line : experience(pending)) output.push_back(std::move(line));
    pending.clear();
  };
  if (!recogniseHeadings) {
    section = kResumeContent;
    output.push_back(std::string("\\section{") + kResumeContent + "}");
  }
  // Starts at 1 because the first line is already the title. Until the first heading, section is
  // empty, so contact lines take the default branch and keep one line each.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (recogniseHeadings) {
      if (auto heading = sectionOf(line)) {
        // Must come before the new section is written, or the collected entries would land under
        // the wrong heading.
        flushExperience();
        section = *heading;
        output.push_back("\\section{" + section + "}");
        continue;
      }
    }
    const std::string body = withoutBullet(line);
    if (section == "Experience" || section == "Projects" || section == kResumeContent) {
      // Keeps the bullet marker, unlike the other branches, because experience needs it to tell
      // items from headers.
      pending.push_back(line);
    } else if (section == "Technical Skills") {
      std::vector<std::string> pieces;
      const std::size_t colon = body.find(':');
      if (colon == std::string::npos) {
        if (!body.empty()) pieces.push_back(body);
      } else {
        if (colon > 0) pieces.push_back(body.substr(0, colon));
        if (colon + 1 < body.size()) pieces.push_back(body.substr(colon + 1));
      }
      const bool labelled = pieces.size() == 2;
      const std::string label = labelled ? pieces[0] : "Skills";
      const std::string value = labelled ? pieces[1] : body;
      // A line without a label continues the previous skills line: after "Languages: C++, Java",
      // the line "Python" is appended to it. Only skills lines start with this command, since
      // escape rewrites backslashes in the text, and each ends with the break that is cut off
      // here. A new section heading in between prevents joining across sections.
      if (pieces.size() == 1 && output.back().starts_with("\\textbf{")) {
        std::string& last = output.back();
        last.resize(last.size() - 2);
        last += " " + escape(value) + kLineBreak;
      } else {
        output.push_back("\\textbf{" + escape(label) + ":} " + escape(value) + kLineBreak);
      }
    } else if (section == "Professional Summary") {
      // No line break is added, so wrapped summary lines flow together as one paragraph.
      output.push_back(escape(body));
    } else {
      output.push_back(escape(body) + kLineBreak);
    }
  }
  flushExperience();
  output.push_back("\\end{document}");
  std::string joined;
  for (const auto& line : output) {
    joined += line;
    joined.push_back('\n');
  }
  return joined;
}

ConvertedResume ResumeConverter::convert(std::string_view pdf) {
  if (pdf.size() > kLargestPDF || isEncrypted(pdf)) throw DesktopServiceError::server(kUnreadablePDF);
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(g_bytes_new(pdf.data(), pdf.size()), g_bytes_unref);
  GError* failure = nullptr;
  std::unique_ptr<PopplerDocument, ObjectDeleter> document(poppler_document_new_from_bytes(bytes.get(), nullptr, &failure));
  // The error's details are dropped; whether a document came back decides the outcome.
  if (failure != nullptr) g_error_free(failure);
  if (!document) throw DesktopServiceError::server(kUnreadablePDF);
  const int pageCount = poppler_document_get_n_pages(document.get());
  if (pageCount > kMostPages) throw DesktopServiceError::server(kUnreadablePDF);

  std::string joined;
  for (int index = 0; index < pageCount; ++index) {
    // Keeps the last line of one page from running into the first line of the next.
    if (index > 0) joined.push_back('\n');
    std::unique_ptr<PopplerPage, ObjectDeleter> page(poppler_document_get_page(document.get(), index));
    if (!page) continue;
    std::string pageText;
    if (gchar* extracted = poppler_page_get_text(page.get())) {
      pageText = extracted;
      g_free(extracted);
    }
    if (letterOrNumberCount(pageText) < kFewestPageCharacters) pageText = recognizedPageText(page.get(), index + 1);
    joined += pageText;
  }
  // Also catches a document with no pages, whose joined text is empty.
  if (text::isBlank(joined) || text::graphemeCount(joined) > kLongestText) throw DesktopServiceError::server(kNoText);
  // source ends with a line feed, so this stands on its own line as a LaTeX comment. The size
  // check below is still needed after the text limit, because escaping grows the text: one "~"
  // becomes 17 bytes.
  std::string latex = source(joined) + "% tavix-base-pages: " + std::to_string(pageCount) + "\n";
  if (latex.size() > kLargestSource) throw DesktopServiceError::server(kTooLarge);
  return {std::move(joined), std::move(latex)};
}

// The closure owns the PDF bytes, so the view that convert takes stays valid for as long as the
// pool thread works on it.
Task<ConvertedResume> ResumeConverter::convertInBackground(std::string pdf) {
  // The work is a named local, not a temporary inside the co_await (GCC 12 destroys such a
  // temporary wrongly).
  auto work = [pdf = std::move(pdf)] { return convert(pdf); };
  co_return co_await runOnThreadPool(std::move(work));
}

}  // namespace tavix
