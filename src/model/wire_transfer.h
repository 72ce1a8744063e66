#pragma once
// Documents that a service sends inline, as Base64 in JSON, when their files are not on this
// computer. TransferredDocument::cache is the only way such a file reaches the disk: it proves the
// content whole and of the claimed kind before it writes anything.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/wire_documents.h"
#include "platform/json/json.h"

namespace tavix {

// A transferred document that failed its checks; the service clients report it as a server error
// with the same text.
class DocumentIntegrityError : public std::runtime_error {
 public:
  DocumentIntegrityError() : std::runtime_error(kMessage) {}
  static constexpr const char* kMessage = "Downloaded document failed integrity verification.";
};

struct TransferredDocument {
  static constexpr std::int64_t kMaximumSize = 20'000'000;  // bytes, decimal

  std::string filename;
  std::string contentType;
  std::int64_t size = 0;
  std::string sha256;  // 64 lowercase hexadecimal digits
  std::string contentBase64;

  // Checks kind (media type and extension), size, bare file name, strict Base64, length, file
  // signature and SHA-256, then writes the content to <folder>/<sha256>/<filename> (folders 0700,
  // the file 0600, atomically, left alone when the same bytes are there) and returns that path.
  // A failed check throws DocumentIntegrityError and writes nothing; file errors are thrown as they come.
  [[nodiscard]] std::filesystem::path cache(const std::filesystem::path& folder) const;

  static TransferredDocument fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct DocumentTransferResponse {
  std::optional<TransferredDocument> resume;
  std::optional<TransferredDocument> coverLetter;

  static DocumentTransferResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

// The cloud's documents reply: the record and its files.
struct DocumentTransferEnvelope {
  DocumentsResponse documents;
  DocumentTransferResponse transfer;

  static DocumentTransferEnvelope fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix
