#include "cloud/resume_file_check.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "cloud/desktop_service_error.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr std::uintmax_t kLargestResume = 4'000'000;

std::uint32_t little(std::string_view bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::string quoted(const std::filesystem::path& file) { return "“" + file.filename().string() + "”"; }

// The real file a link leads to, when it lies outside the link's own folder; empty otherwise.
std::filesystem::path linkOutOfItsFolder(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return {};
  const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(file, error).parent_path(), error);
  const auto target = std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
  if (error) return target.empty() ? file : target;
  return target.parent_path() == folder ? std::filesystem::path() : target;
}

}  // namespace

bool holdsPdf(std::string_view bytes) {
  const std::size_t start = bytes.find_first_not_of(" \t\r\n\f");
  return start != std::string_view::npos && bytes.substr(start, 5) == "%PDF-";
}

bool holdsDocx(std::string_view bytes) {
  if (bytes.size() < 22 || bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4)) return false;
  // The end of central directory record: 22 bytes and a comment of at most 65,535 after it.
  const std::size_t earliest = bytes.size() > 22 + 65535 ? bytes.size() - 22 - 65535 : 0;
  std::size_t end = std::string_view::npos;
  for (std::size_t at = bytes.size() - 22 + 1; at-- > earliest;) {
    if (bytes.substr(at, 4) == std::string_view("PK\x05\x06", 4)) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return false;
  const std::uint32_t entries = little(bytes, end + 10, 2);
  std::size_t at = little(bytes, end + 16, 4);
  bool document = false;
  bool contentTypes = false;
  for (std::uint32_t entry = 0; entry < entries; ++entry) {
    if (at + 46 > end || bytes.substr(at, 4) != std::string_view("PK\x01\x02", 4)) return false;
    const std::size_t nameLength = little(bytes, at + 28, 2);
    const std::size_t extra = little(bytes, at + 30, 2) + little(bytes, at + 32, 2);
    if (at + 46 + nameLength > end) return false;
    const std::string_view name = bytes.substr(at + 46, nameLength);
    document = document || name == "word/document.xml";
    contentTypes = contentTypes || name == "[Content_Types].xml";
    at += 46 + nameLength + extra;
  }
  return document && contentTypes;
}

std::string checkedResumeBytes(const std::filesystem::path& file) {
  if (const auto target = linkOutOfItsFolder(file); !target.empty()) {
    throw DesktopServiceError::server(quoted(file) + " is a link to " + target.string() +
                                      ", outside its folder. Choose the résumé file itself.");
  }
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
  if (sizeError || size < 1 || size > kLargestResume) {
    throw DesktopServiceError::server("Choose a PDF or DOCX smaller than 4 MB.");
  }
  const std::string extension = text::lowercased(file.extension().string());
  if (extension != ".pdf" && extension != ".docx") throw DesktopServiceError::server("Choose a PDF or DOCX résumé.");
  std::ifstream stream(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (!stream.eof() && !stream) throw DesktopServiceError::server("The résumé file could not be read.");
  if (extension == ".pdf" && !holdsPdf(bytes)) {
    throw DesktopServiceError::server(quoted(file) + " is not a PDF: its contents are another kind of file. "
                                      "Choose your résumé as a PDF or DOCX.");
  }
  if (extension == ".docx" && !holdsDocx(bytes)) {
    throw DesktopServiceError::server(quoted(file) + " is not a Word document: its contents are another kind of "
                                      "file. Choose your résumé as a PDF or DOCX.");
  }
  return bytes;
}

}  // namespace tavix
