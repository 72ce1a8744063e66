#pragma once

// Turns the bytes of a résumé PDF into its plain text, page by page, and a LaTeX source that
// typesets that text as a one-column résumé: a fixed preamble, the first line as the name,
// recognised section headings, and experience-like sections laid out as entries with headers and
// bullet items. The source's last line records the PDF's page count ("% tavix-base-pages: N").
// A page that carries almost no text (a scan) is rendered and read by the text recogniser.
//
// Bounded: at most 32 MiB of PDF, 100 pages, 100,000 characters of text and 200,000 bytes of
// source; anything beyond, a damaged or an encrypted file, and a PDF without readable text fail
// with a DesktopServiceError::server message meant for the user. Keeps no state, touches no
// service; the files it writes are the temporary page images of recognition.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/task.h"

namespace tavix {

struct ConvertedResume {
  std::string text;    // the page texts joined with one line feed between pages, untrimmed
  std::string source;  // the LaTeX source, its page-count line last
};

class ResumeConverter {
 public:
  static constexpr std::size_t kLargestPDF = 32u << 20;
  static constexpr int kMostPages = 100;
  static constexpr std::size_t kLongestText = 100'000;
  static constexpr std::size_t kLargestSource = 200'000;
  static constexpr std::size_t kFewestPageCharacters = 40;

  static constexpr const char* kUnreadablePDF = "Choose an unencrypted résumé PDF with readable text.";
  static constexpr const char* kNoText =
      "Could not recover readable text from this PDF. Try a clearer scan or an unlocked PDF.";
  static constexpr const char* kTooLarge = "The converted résumé is too large. Choose a shorter PDF.";

  // Blocks the calling thread while pages are read and recognised. Throws DesktopServiceError, or
  // the recogniser's own error when recognition cannot run.
  [[nodiscard]] static ConvertedResume convert(std::string_view pdf);
  // The same on a pool thread; the caller's context is free meanwhile.
  [[nodiscard]] static Task<ConvertedResume> convertInBackground(std::string pdf);

  // The LaTeX source of a whole résumé text, ending with "\end{document}" and a line feed.
  [[nodiscard]] static std::string source(std::string_view text);
  // The LaTeX lines of one experience-like section, from its lines with their bullet markers.
  [[nodiscard]] static std::vector<std::string> experience(const std::vector<std::string>& lines);
  // The text with LaTeX's special characters written as commands.
  [[nodiscard]] static std::string escape(std::string_view text);
};

}  // namespace tavix
