#pragma once
// The record of the last documents the cloud delivered for each account scope and document key,
// with the entity tag of that delivery, kept across launches so that the next download can be
// conditional. A record is handed back only while the files it names are present and hash to what
// was downloaded. One small JSON file per scope and key under Tavix/DocumentValidators in the
// user's caches (folder 0700, files 0600, written atomically), pruned to the newest 128.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "model/wire_documents.h"
#include "model/wire_transfer.h"
#include "platform/json/json.h"

namespace tavix {

class HostedDocumentCache {
 public:
  static constexpr std::size_t kMaximumRecordSize = 2'000'000;
  static constexpr std::size_t kMaximumRecords = 128;

  struct Entry {
    std::string etag;
    DocumentsResponse documents;
    std::map<std::string, std::string> hashes;  // local file path -> SHA-256 as downloaded

    // Every document file is present, not empty and has the recorded SHA-256.
    [[nodiscard]] bool filesAreValid() const;
    static Entry fromJson(const json::Json& object);
    [[nodiscard]] json::Json toJson() const;
  };

  // Without a folder: Tavix/DocumentValidators in the user's caches. Nothing is created here.
  explicit HostedDocumentCache(std::optional<std::filesystem::path> directory = std::nullopt);

  // The valid record of the scope and key; anything else is deleted and gives nothing. Never throws.
  [[nodiscard]] std::optional<Entry> load(const std::string& scope, const std::string& key) const;
  // Records a download; without an entity tag or a résumé it deletes the record instead. Throws the
  // file system's or the encoder's error.
  void store(const std::optional<std::string>& etag, const DocumentsResponse& documents,
             const DocumentTransferResponse& transfer, const std::string& scope, const std::string& key) const;

  [[nodiscard]] std::filesystem::path file(const std::string& scope, const std::string& key) const;
  [[nodiscard]] const std::filesystem::path& directory() const noexcept { return directory_; }

 private:
  void prune() const;
  std::filesystem::path directory_;
};

}  // namespace tavix
