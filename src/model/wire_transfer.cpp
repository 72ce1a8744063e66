/*
 * Turns inline documents from JSON into files on disk, and converts the transfer types to and from
 * JSON. The fromJson functions only copy fields, so nothing about a document is proven until
 * cache() runs. There the metadata is checked first, then the decoded bytes are held against the
 * claimed size, signature and digest, and only after that is the file system touched.
 */
#include "model/wire_transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/files/file_error.h"
#include "platform/files/files.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;

namespace {

constexpr const char* kPDFType = "application/pdf";
constexpr const char* kWordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// The length test keeps the iterator arithmetic inside text: "a" against ".pdf" returns false
// before 4 would be subtracted from the end of a 1-character string.
bool endsWithIgnoringCase(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      // tolower is undefined for most negative values, which a plain char can hold
                      // for non-ASCII bytes, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

bool beginsWith(const crypto::Bytes& bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

std::filesystem::path TransferredDocument::cache(const std::filesystem::path& folder) const {
  // Media type and extension must agree: "a.PDF" sent as PDF passes, "a.docx" sent as PDF throws.
  // The media type itself is compared exactly. At most one flag can be true, so pdf alone picks
  // the signature below.
  const bool pdf = contentType == kPDFType && endsWithIgnoringCase(filename, ".pdf");
  const bool word = contentType == kWordType && endsWithIgnoringCase(filename, ".docx");
  if (!pdf && !word) throw DocumentIntegrityError();
  if (size <= 0 || size > kMaximumSize) throw DocumentIntegrityError();
  // The name becomes the last path component, so "../a.pdf" must not pass. The backslash needs its
  // own test because POSIX paths treat it as an ordinary character.
  if (filename.find('/') != std::string::npos || filename.find('\\') != std::string::npos ||
      std::filesystem::path(filename).filename().string() != filename) {
    throw DocumentIntegrityError();
  }
  const std::optional<crypto::Bytes> content = crypto::base64Decode(contentBase64);
  // size counts decoded bytes, not Base64 characters: "JVBERi0=" decodes to the 5 bytes "%PDF-",
  // so 5 passes and 8 throws.
  if (!content || static_cast<std::int64_t>(content->size()) != size) throw DocumentIntegrityError();
  if (!beginsWith(*content, pdf ? std::string_view("%PDF-") : std::string_view("PK\x03\x04", 4))) {
    throw DocumentIntegrityError();
  }
  // This must stay ahead of the path building: once it matches, sha256 is known to be a computed
  // digest and can name a folder.
  if (crypto::sha256Hex(*content) != sha256) throw DocumentIntegrityError();

  // A folder per digest keeps two documents with the same filename but different content from
  // overwriting each other.
  const std::filesystem::path documentFolder = folder / sha256;
  files::createDirectories(documentFolder, files::kPrivateFolderMode);
  const std::filesystem::path file = documentFolder / filename;
  std::optional<std::string> existing;
  try {
    existing = files::readFileIfExists(file, static_cast<std::size_t>(kMaximumSize));
  } catch (const files::FileError&) {
    existing.reset();  // unreadable: replaced below
  }
  const bool same = existing && existing->size() == content->size() &&
                    std::equal(content->begin(), content->end(), existing->begin(),
                               [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  if (!same) files::writeAtomically(file, std::span<const std::uint8_t>(*content), files::kPrivateFileMode);
  // Runs for an unchanged file too, so a cached copy whose mode was altered gets the private mode
  // back.
  if (::chmod(file.c_str(), files::kPrivateFileMode) != 0) {
    throw files::FileError("chmod", file, errno);
  }
  return file;
}

TransferredDocument TransferredDocument::fromJson(const Json& object) {
  TransferredDocument document;
  document.filename = required<std::string>(object, "filename");
  document.size = required<std::int64_t>(object, "size");
  document.sha256 = required<std::string>(object, "sha256");
  document.contentType = required<std::string>(object, "content_type");
  document.contentBase64 = required<std::string>(object, "content_base64");
  return document;
}

Json TransferredDocument::toJson() const {
  Json object = Json::object();
  put(object, "filename", filename);
  put(object, "size", size);
  put(object, "sha256", sha256);
  put(object, "content_type", contentType);
  put(object, "content_base64", contentBase64);
  return object;
}

DocumentTransferResponse DocumentTransferResponse::fromJson(const Json& object) {
  // Braces fill the members in declaration order; swapping the two in the struct would still
  // compile and exchange the documents.
  return {optional<TransferredDocument>(object, "resume"), optional<TransferredDocument>(object, "cover_letter")};
}

Json DocumentTransferResponse::toJson() const {
  Json object = Json::object();
  put(object, "resume", resume);
  put(object, "cover_letter", coverLetter);
  return object;
}

DocumentTransferEnvelope DocumentTransferEnvelope::fromJson(const Json& object) {
  return {required<DocumentsResponse>(object, "documents"), required<DocumentTransferResponse>(object, "transfer")};
}

Json DocumentTransferEnvelope::toJson() const {
  Json object = Json::object();
  put(object, "documents", documents);
  put(object, "transfer", transfer);
  return object;
}

}  // namespace tavix
