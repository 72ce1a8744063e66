// Tests of the PDF-to-LaTeX converter: résumé PDFs made here with cairo (a text layer, or only an
// image of the text, as a scanner makes) turn into LaTeX whose words are the PDF's words; the line
// rules of the source; and the refusals of a damaged, encrypted, empty, too long or too large PDF.
#include "resume/resume_converter.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <poppler.h>

#include <cstring>
#include <functional>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "cloud/desktop_service_error.h"
#include "platform/async/spawn.h"

namespace tavix {
namespace {

// The recogniser's thread pool spins while it waits: on a machine busy with other work one page took
// minutes instead of seconds. One thread, set before the recogniser is first loaded, keeps the cases
// that recognise a page quick; what they check does not depend on it.
const bool kOneRecognitionThread = setenv("OMP_THREAD_LIMIT", "1", /*overwrite=*/0) == 0;

// Cairo hands over the PDF in pieces, so each call appends to the std::string behind `closure`. A
// status other than success would put the surface into an error state and end the output.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The first baseline is at y = 60 and each later one is 1.6 times the font size lower, with no
// wrapping and no page break. At size 10 the step is 16 units, so 40 lines end at 60 + 39 * 16 =
// 684, still on a page 792 high.
void drawLines(cairo_t* context, const std::vector<std::string>& lines, double size) {
  cairo_set_source_rgb(context, 0, 0, 0);
  cairo_select_font_face(context, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(context, size);
  double y = 60;
  for (const auto& line : lines) {
    // Showing text moves the current point to the end of that text, so every line needs its own
    // move back to the left edge.
    cairo_move_to(context, 50, y);
    cairo_show_text(context, line.c_str());
    y += size * 1.6;
  }
}

// A letter-size PDF, one page per list of lines, each page with a text layer; or, with `scanned`,
// each page only an image of its lines.
std::string makePDF(const std::vector<std::vector<std::string>>& pages, bool scanned = false, int width = 612,
                    int height = 792) {
  // The surface keeps a pointer to this string and writes through it until it is finished, so the
  // string must outlive the surface.
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &pdf, width, height);
  cairo_t* context = cairo_create(surface);
  for (const auto& lines : pages) {
    if (scanned) {
      // The image has two pixels per page unit in each direction and is placed at half scale
      // below, so the page keeps its size while the letters gain detail. A 320 by 150 page becomes
      // a 640 by 300 image, and size 14 text is drawn 28 pixels high.
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * 2, height * 2);
      cairo_t* painter = cairo_create(image);
      // A new RGB24 image is all zero, which is black. Without the white fill the black text would
      // not show.
      cairo_set_source_rgb(painter, 1, 1, 1);
      cairo_paint(painter);
      cairo_scale(painter, 2, 2);
      drawLines(painter, lines, 14);
      cairo_destroy(painter);
      // Save and restore confine the half scale to this page. Otherwise it would multiply from
      // page to page and shrink the later images.
      cairo_save(context);
      cairo_scale(context, 0.5, 0.5);
      cairo_set_source_surface(context, image, 0, 0);
      cairo_paint(context);
      cairo_restore(context);
      cairo_surface_destroy(image);
    } else {
      drawLines(context, lines, 10);
    }
    // The page is emitted even when its list of lines is empty, which is how a blank page is made.
    cairo_show_page(context);
  }
  cairo_destroy(context);
  // Finishing writes the end of the PDF through appendTo, so it has to happen before `pdf` is
  // returned. A document cut off earlier would lack its closing part.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return pdf;
}

// The words poppler reads in a PDF, bullet markers left out.
std::vector<std::string> words(const std::string& text) {
  // Splitting at white space makes the comparison blind to line breaks and indentation. The lone
  // dash of "2019 - 2024" is dropped as well as a bullet, which does no harm as long as both sides
  // of a comparison go through this function.
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    if (word != "•" && word != "-") found.push_back(word);
  }
  return found;
}

// Reads the text layer with poppler directly, giving the tests a reference that does not pass
// through the converter. A PDF that poppler cannot open gives an empty string, and so do pages
// without text once words() has split the result.
std::string pdfText(const std::string& pdf) {
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(g_bytes_new(pdf.data(), pdf.size()), g_bytes_unref);
  PopplerDocument* document = poppler_document_new_from_bytes(bytes.get(), nullptr, nullptr);
  std::string text;
  for (int i = 0; document && i < poppler_document_get_n_pages(document); ++i) {
    PopplerPage* page = poppler_document_get_page(document, i);
    gchar* pageText = poppler_page_get_text(page);
    // The line feed keeps the last word of one page from running into the first word of the next.
    text += std::string(pageText ? pageText : "") + "\n";
    g_free(pageText);
    g_object_unref(page);
  }
  if (document) g_object_unref(document);
  return text;
}

// The words a reader of the typeset LaTeX sees: the body without the preamble, the commands, the
// braces and the page-count comment, with the escapes read back.
std::vector<std::string> latexWords(const std::string& source) {
  // The 16 is the length of \begin{document}. Cutting at \end{document} below also drops the
  // page-count comment, which comes after it.
  std::string body = source.substr(source.find("\\begin{document}") + 16);
  body = body.substr(0, body.find("\\end{document}"));
  // The title the converter gives a text without headings is none of the PDF's words.
  if (const auto at = body.find("\\section{Resume Content}"); at != std::string::npos) body.erase(at, 24);
  // The pairs are applied from first to last, and the order matters. \resumeItemListEnd must go
  // before its own prefix \resumeItem, or "ListEnd" would stay behind as a word. Escaped braces
  // wait as the bytes 1 and 2 while the plain LaTeX braces are blanked, then turn back: \{2022\}
  // comes out as {2022}, whereas \textbf{Languages:} leaves just "Languages:".
  const std::pair<const char*, const char*> readBack[] = {
      {"\\textbackslash{}", "\\"}, {"\\textasciitilde{}", "~"}, {"\\textasciicircum{}", "^"},
      {"\\&", "&"}, {"\\%", "%"}, {"\\$", "$"}, {"\\#", "#"}, {"\\_", "_"}, {"\\{", "\x01"}, {"\\}", "\x02"},
      {"\\LARGE\\bfseries", " "}, {"\\resumeSubheading", " "}, {"\\resumeItemListEnd", " "},
      {"\\resumeItem", " "}, {"\\begin{itemize}", " "}, {"\\textbf", " "}, {"\\section", " "},
      {"}{}{}{}", " "}, {"\\\\", " "}, {"{", " "}, {"}", " "}, {"\x01", "{"}, {"\x02", "}"}};
  for (const auto& [from, to] : readBack) {
    // The search goes on behind the inserted text, so a replacement is not matched again by the
    // same pair.
    for (std::size_t at = body.find(from); at != std::string::npos; at = body.find(from, at + std::strlen(to))) {
      body.replace(at, std::strlen(from), to);
    }
  }
  return words(body);
}

// One inner list per page. The number of lists is also the page count expected at the end of the
// source.
struct ResumeFixture {
  const char* name;
  std::vector<std::vector<std::string>> pages;
};

// GoogleTest finds this overload through the namespace of the type and prints the short name when
// a case fails, instead of the raw bytes of the struct.
void PrintTo(const ResumeFixture& c, std::ostream* out) { *out << c.name; }

class ResumeConverterFixturesTest : public ::testing::TestWithParam<ResumeFixture> {};

// Both the plain text and the LaTeX must hold the same words in the same order as poppler's
// reading, so a lost, doubled or moved word fails. The exact ending also proves that nothing
// follows the page count.
TEST_P(ResumeConverterFixturesTest, TheLatexSaysWhatThePdfSays) {
  const std::string pdf = makePDF(GetParam().pages);
  const ConvertedResume converted = blockOn(ResumeConverter::convertInBackground(pdf));
  EXPECT_EQ(words(converted.text), words(pdfText(pdf)));
  EXPECT_EQ(latexWords(converted.source), words(pdfText(pdf)));
  const std::string last = "\\end{document}\n% tavix-base-pages: " + std::to_string(GetParam().pages.size()) + "\n";
  EXPECT_TRUE(converted.source.ends_with(last)) << converted.source;
}

// The first résumé spans two pages, uses both bullet markers and contains characters that LaTeX
// treats specially, such as &, %, _, #, $ and braces. The second has an Education heading but none
// for experience, so latexWords must take out the title that the converter adds.
INSTANTIATE_TEST_SUITE_P(
    Resumes, ResumeConverterFixturesTest,
    ::testing::Values(
        ResumeFixture{"sections_roles_and_bullets",
                      {{"Ada Lovelace", "ada@example.com | +44 20 7946 0000", "Professional Summary",
                        "Backend developer with ten years of payments work.", "Experience",
                        "Senior Engineer | Northwind | 2019 - 2024", "• Built the billing APIs in Go & Java.",
                        "• Cut the batch runtime by 40% with a queue.", "Engineer | Contoso | 2015 - 2019",
                        "• Kept the deploy_scripts working.", "Technical Skills", "Languages: Go, Java, SQL",
                        "Databases: PostgreSQL, Redis", "Education", "BSc Computer Science, 2015"},
                       {"Projects", "Ledger | open source | 2021", "- A double-entry ledger in #Rust for $0 budgets.",
                        "Certifications", "Cloud Practitioner {2022}"}}},
        ResumeFixture{"no_experience_heading",
                      {{"Grace Hopper", "Education", "Yale University, PhD Mathematics 1934",
                        "Navy reserve; compilers; COBOL design.", "Wrote the first compiler manual."}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResumeConverterTest, AScannedPageIsReadByTheRecogniser) {
  const std::string pdf =
      makePDF({{"Katherine Johnson", "Research Mathematician", "Computed orbital trajectories"}}, /*scanned=*/true,
              /*width=*/320, /*height=*/150);
  // With no text layer present, the words found below can have come only from the image.
  ASSERT_TRUE(words(pdfText(pdf)).empty()) << "the page has no text layer";
  const ConvertedResume converted = ResumeConverter::convert(pdf);
  EXPECT_NE(converted.text.find("Katherine Johnson"), std::string::npos) << converted.text;
  EXPECT_NE(converted.text.find("orbital trajectories"), std::string::npos) << converted.text;
  EXPECT_NE(converted.source.find("{\\LARGE\\bfseries Katherine Johnson}\\\\"), std::string::npos);
}

// A PDF with an encryption dictionary (an owner password only: it would open without one).
std::string encryptedPDF() {
  // Only the trailer is altered: no string or stream is enciphered. An insertion after the trailer
  // keyword lies behind the objects and the cross-reference table, so the byte offsets recorded in
  // the table still hold.
  std::string pdf = makePDF({{"Encrypted résumé text that is long enough to be read as a page."}});
  const std::size_t trailer = pdf.rfind("trailer");
  const std::size_t open = pdf.find("<<", trailer);
  pdf.insert(open + 2, " /Encrypt << /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >> ");
  return pdf;
}

std::vector<std::vector<std::string>> pagesOf(int count) {
  return std::vector<std::vector<std::string>>(
      static_cast<std::size_t>(count), {"A page of a very long résumé with enough letters to be read directly."});
}

// `pdf` is a function so that a large document is built when its own case runs, not while the test
// parameters are being registered.
struct RefusalCase {
  const char* name;
  std::function<std::string()> pdf;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class ResumeConverterRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// FAIL is reached only if the conversion returns normally. An exception of another type is not
// caught here, and GoogleTest reports it as a failure too.
TEST_P(ResumeConverterRefusalTest, RefusesWithTheUsersMessage) {
  const std::string pdf = GetParam().pdf();
  try {
    blockOn(ResumeConverter::convertInBackground(pdf));
    FAIL() << "converted";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::server);
    EXPECT_EQ(error.message(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bad, ResumeConverterRefusalTest,
    ::testing::Values(
        RefusalCase{"not_a_pdf", [] { return std::string("PK\x03\x04 a word document"); }, ResumeConverter::kUnreadablePDF},
        RefusalCase{"no_bytes", [] { return std::string(); }, ResumeConverter::kUnreadablePDF},
        RefusalCase{"damaged", [] { return makePDF(pagesOf(1)).substr(0, 300); }, ResumeConverter::kUnreadablePDF},
        RefusalCase{"encrypted", encryptedPDF, ResumeConverter::kUnreadablePDF},
        RefusalCase{"two_hundred_pages", [] { return makePDF(pagesOf(200)); }, ResumeConverter::kUnreadablePDF},
        RefusalCase{"fifty_megabytes",
                    [] {
                      // The filler is a PDF comment, which runs to the end of its line. It holds
                      // 50 * 1,048,576 = 52,428,800 letters, so the file exceeds 50 MiB before the
                      // real content is counted.
                      std::string pdf = makePDF(pagesOf(1));
                      pdf.insert(pdf.find("\n") + 1, "%" + std::string(50u << 20, 'x') + "\n");
                      return pdf;
                    },
                    ResumeConverter::kUnreadablePDF},
        RefusalCase{"empty_page", [] { return makePDF({{}}); }, ResumeConverter::kNoText},
        RefusalCase{"too_much_source",
                    [] {
                      // Little text, but each backslash is sixteen bytes of LaTeX.
                      std::vector<std::string> page(40, std::string(40, '\\') + " word");
                      // 20 pages of 40 lines with 40 backslashes each make 32,000 backslashes, or
                      // 512,000 bytes of LaTeX. The page count stays well below the hundred
                      // accepted further down, so the size of the source decides.
                      return makePDF(std::vector<std::vector<std::string>>(20, page));
                    },
                    ResumeConverter::kTooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

// Together with the refused two hundred pages this brackets the page limit: a hundred must still
// pass.
TEST(ResumeConverterTest, AHundredPagesAreAccepted) {
  const ConvertedResume converted = ResumeConverter::convert(makePDF(pagesOf(100)));
  EXPECT_TRUE(converted.source.ends_with("\\end{document}\n% tavix-base-pages: 100\n"));
}

// -- the line rules of the source -------------------------------------------------------------------

std::vector<std::string> bodyLines(const std::string& source) {
  // The 17 is \begin{document} and its line feed. The expected lists end with \end{document}, so
  // source() on its own must add no page count.
  std::vector<std::string> lines;
  std::istringstream in(source.substr(source.find("\\begin{document}\n") + 17));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct SourceCase {
  const char* name;
  std::string text;
  std::vector<std::string> body;  // the lines after \begin{document}
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class ResumeSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ResumeSourceTest, LaysOutTheLines) { EXPECT_EQ(bodyLines(ResumeConverter::source(GetParam().text)), GetParam().body); }

// The cases fix how a line's place decides its role. Lines before the first bullet become a
// subheading, and an unmarked line after a bullet continues it, so "item one" and "continued" form
// one item. A header with no bullets after it stays a plain line. Under Skills, "Languages: Go"
// opens a group, while "Rust" and the bare "SQL:" join the group before them. U+2028 ends a line
// just as CR LF does.
INSTANTIATE_TEST_SUITE_P(
    Rules, ResumeSourceTest,
    ::testing::Values(
        SourceCase{"first_line_is_the_name_even_a_heading",
                   "EXPERIENCE\nWork Experience:\nDeveloper | Acme | 2020 - 2023\nBerlin | Acme GmbH\n• Built A.\n• Built B.",
                   {"{\\LARGE\\bfseries EXPERIENCE}\\\\", "\\section{Experience}",
                    "\\resumeSubheading{Developer | Acme | 2020 - 2023\\\\Berlin | Acme GmbH}{}{}{}",
                    "\\begin{itemize}", "  \\resumeItem{Built A.}", "  \\resumeItem{Built B.}", "\\resumeItemListEnd",
                    "\\end{document}"}},
        SourceCase{"only_education_is_resume_content",
                   "Ada\nEducation\nBSc 2015\nfirst.\nsecond",
                   {"{\\LARGE\\bfseries Ada}\\\\", "\\section{Resume Content}", "\\resumeSubheading{}{}{}{}",
                    "\\begin{itemize}", "  \\resumeItem{Education}", "\\resumeItemListEnd",
                    "\\resumeSubheading{BSc 2015}{}{}{}", "\\begin{itemize}", "  \\resumeItem{first.}",
                    "  \\resumeItem{second}", "\\resumeItemListEnd", "\\end{document}"}},
        SourceCase{"experience_at_employer_is_no_heading",
                   "Ada\nExperience at Acme\nProjects\nwraps\n- item one\ncontinued\nTrailing header | 2024",
                   {"{\\LARGE\\bfseries Ada}\\\\", "Experience at Acme\\\\", "\\section{Projects}",
                    "\\resumeSubheading{wraps}{}{}{}", "\\begin{itemize}", "  \\resumeItem{item one continued}",
                    "\\resumeItemListEnd", "Trailing header | 2024\\\\", "\\end{document}"}},
        SourceCase{"skills_groups_and_wrapped_lines",
                   "Ada\nExperience\nSkills\nGo_lang\nLanguages: Go, Java 100%\nRust\nSQL:\nSummary\nOne line\nand the next",
                   {"{\\LARGE\\bfseries Ada}\\\\", "\\section{Experience}", "\\section{Technical Skills}",
                    "\\textbf{Skills:} Go\\_lang\\\\", "\\textbf{Languages:}  Go, Java 100\\% Rust SQL:\\\\",
                    "\\section{Professional Summary}", "One line", "and the next", "\\end{document}"}},
        SourceCase{"white_space_collapsed_and_escapes", "  Ada   ~Lovelace^ \u2028Experience\r\n\\ & $ # { }",
                   {"{\\LARGE\\bfseries Ada \\textasciitilde{}Lovelace\\textasciicircum{}}\\\\",
                    "\\section{Experience}", "\\resumeSubheading{}{}{}{}", "\\begin{itemize}",
                    "  \\resumeItem{\\textbackslash{} \\& \\$ \\# \\{ \\}}", "\\resumeItemListEnd",
                    "\\end{document}"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix
