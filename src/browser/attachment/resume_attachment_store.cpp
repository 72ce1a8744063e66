/*
 * Keeps one small JSON file per pair of scope and job URL, and hands a receipt back only to a
 * caller who names the same hash and file name. Saving and loading derive the path through the
 * same function, so both must be given identical strings. Both also apply the same validity check:
 * an invalid receipt is an error when saving but counts as none when loading. The only state is
 * the folder path; nothing is cached, so each load goes to disk.
 */
#include "browser/attachment/resume_attachment_store.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/file_error.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr std::uintmax_t kLargestReceipt = 16'383;

// Upper-case digits are refused because `load` compares hashes as plain text, where "AB" and "ab"
// differ.
bool isLowercaseSha256(const std::string& hash) {
  return hash.size() == 64 &&
         std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A lone trailing "/" passes, while a longer path, user info, a query or a fragment fails; a port
// is not examined.
bool isBareHttpsOrigin(const std::string& origin) {
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                    &g_uri_unref);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  const char* path = g_uri_get_path(uri.get());
  const std::string pathText = path ? path : "";
  return scheme && std::string(scheme) == "https" && host && *host && !g_uri_get_userinfo(uri.get()) &&
         !g_uri_get_query(uri.get()) && !g_uri_get_fragment(uri.get()) && (pathText.empty() || pathText == "/");
}

}  // namespace

// Lengths count graphemes, not bytes, so an accented letter in a file name counts once however it
// is encoded.
bool ResumeAttachmentStore::Receipt::valid() const {
  const std::size_t nameLength = text::graphemeCount(name);
  const std::size_t identityLength = text::graphemeCount(identity);
  return nameLength > 0 && nameLength <= 240 && name.find_first_of("/\\") == std::string::npos &&
         isLowercaseSha256(hash) && isBareHttpsOrigin(origin) && identityLength > 0 && identityLength <= 4'096;
}

ResumeAttachmentStore::Receipt ResumeAttachmentStore::Receipt::fromJson(const json::Json& object) {
  return {json::required<std::string>(object, "name"), json::required<std::string>(object, "hash"),
          json::required<std::string>(object, "origin"), json::required<std::string>(object, "identity")};
}

json::Json ResumeAttachmentStore::Receipt::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "name", name);
  json::put(object, "hash", hash);
  json::put(object, "origin", origin);
  json::put(object, "identity", identity);
  return object;
}

ResumeAttachmentStore::ResumeAttachmentStore(std::optional<std::filesystem::path> directory)
    : directory_(directory ? std::move(*directory) : folders::applicationSupport() / "Tavix" / "ResumeAttachments") {}

std::filesystem::path ResumeAttachmentStore::file(const std::string& scope, const std::string& jobURL) const {
  // The scope and the job URL on two lines; a scope never holds a line feed.
  const std::string key = scope + "\n" + jobURL;
  // Hashing gives a fixed-length name without slashes, whatever characters the URL contains.
  return directory_ / (crypto::sha256Hex(std::string_view(key)) + ".json");
}

std::optional<ResumeAttachmentStore::Receipt> ResumeAttachmentStore::load(const std::string& scope,
                                                                          const std::string& jobURL,
                                                                          const std::string& hash,
                                                                          const std::string& name) const {
  const std::filesystem::path path = file(scope, jobURL);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    // No file is the ordinary case of a first upload; other errors are thrown, so that an
    // unreadable receipt is not mistaken for none.
    if (error == std::errc::no_such_file_or_directory) return std::nullopt;
    throw std::filesystem::filesystem_error("Could not read the résumé upload receipt", path, error);
  }
  if (size > kLargestReceipt) return std::nullopt;
  const std::optional<std::string> text = files::readFileIfExists(path);
  // The size is tested again because the file can be replaced or removed between the size query
  // and the read.
  if (!text || text->size() > kLargestReceipt) return std::nullopt;
  const Receipt receipt = json::decodeText<Receipt>(*text);
  // After the résumé is renamed or edited, the old receipt no longer matches; it stays on disk
  // until `save` replaces it.
  if (!receipt.valid() || receipt.hash != hash || receipt.name != name) return std::nullopt;
  return receipt;
}

void ResumeAttachmentStore::save(const Receipt& receipt, const std::string& scope, const std::string& jobURL) const {
  // Checked before any disk access, so a refused receipt leaves the stored one untouched.
  if (!receipt.valid() || scope.empty() || jobURL.empty()) throw DesktopServiceError::invalidResponse();
  files::createDirectories(directory_, files::kPrivateFolderMode);
  // A folder made earlier with wider rights is narrowed: the receipts are this account's alone.
  if (!files::tightenMode(directory_, files::kPrivateFolderMode)) {
    throw files::FileError("Could not set the mode of", directory_, errno);
  }
  files::writeAtomically(file(scope, jobURL), receipt.toJson().dump(), files::kPrivateFileMode);
}

}  // namespace tavix
