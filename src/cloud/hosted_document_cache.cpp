#include "cloud/hosted_document_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/crypto/sha256.h"
#include "platform/files/file_error.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"

namespace tavix {

namespace {

void removeQuietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace

bool HostedDocumentCache::Entry::filesAreValid() const {
  if (!documents.resume || !hashes.contains(*documents.resume)) return false;
  if (documents.coverLetter && !hashes.contains(*documents.coverLetter)) return false;
  for (const auto& [path, hash] : hashes) {
    std::optional<std::string> content;
    try {
      content = files::readFileIfExists(path, static_cast<std::size_t>(TransferredDocument::kMaximumSize));
    } catch (const std::exception&) {
      return false;
    }
    if (!content || content->empty() || crypto::sha256Hex(*content) != hash) return false;
  }
  return true;
}

HostedDocumentCache::Entry HostedDocumentCache::Entry::fromJson(const json::Json& object) {
  return {json::required<std::string>(object, "etag"), json::required<DocumentsResponse>(object, "documents"),
          json::required<std::map<std::string, std::string>>(object, "hashes")};
}

json::Json HostedDocumentCache::Entry::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "etag", etag);
  json::put(object, "documents", documents);
  json::put(object, "hashes", hashes);
  return object;
}

HostedDocumentCache::HostedDocumentCache(std::optional<std::filesystem::path> directory)
    : directory_(directory ? *directory : folders::caches() / "Tavix" / "DocumentValidators") {}

std::filesystem::path HostedDocumentCache::file(const std::string& scope, const std::string& key) const {
  return directory_ / (crypto::sha256Hex(scope + "\n" + key) + ".json");
}

std::optional<HostedDocumentCache::Entry> HostedDocumentCache::load(const std::string& scope,
                                                                   const std::string& key) const {
  const auto path = file(scope, key);
  try {
    const std::optional<std::string> text = files::readFileIfExists(path, kMaximumRecordSize);
    if (text) {
      Entry entry = json::decode<Entry>(json::parse(*text));
      if (!entry.etag.empty() && entry.filesAreValid()) return entry;
    }
  } catch (const std::exception&) {
    // unreadable, too large or not a record: dropped below
  }
  removeQuietly(path);
  return std::nullopt;
}

void HostedDocumentCache::store(const std::optional<std::string>& etag, const DocumentsResponse& documents,
                                const DocumentTransferResponse& transfer, const std::string& scope,
                                const std::string& key) const {
  const auto path = file(scope, key);
  if (!etag || etag->empty() || !documents.resume || !transfer.resume) {
    removeQuietly(path);
    return;
  }
  Entry entry{*etag, documents, {{*documents.resume, transfer.resume->sha256}}};
  if (documents.coverLetter && transfer.coverLetter) entry.hashes[*documents.coverLetter] = transfer.coverLetter->sha256;
  files::createDirectories(directory_, files::kPrivateFolderMode);
  const std::string text = entry.toJson().dump();
  files::writeAtomically(path, text, files::kPrivateFileMode);
  if (::chmod(path.c_str(), files::kPrivateFileMode) != 0) throw files::FileError("chmod", path, errno);
  prune();
}

void HostedDocumentCache::prune() const {
  struct Record {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
  };
  std::vector<Record> records;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".json") continue;
    std::error_code timeError;
    auto modified = std::filesystem::last_write_time(it->path(), timeError);
    if (timeError) modified = std::filesystem::file_time_type::min();
    records.push_back({it->path(), modified});
  }
  if (records.size() <= kMaximumRecords) return;
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.modified > b.modified; });
  for (std::size_t i = kMaximumRecords; i < records.size(); ++i) removeQuietly(records[i].path);
}

}  // namespace tavix
