#include "vault/workday_account_terms_store.h"

#include <sys/stat.h>

#include <cerrno>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform/json/foundation_writer.h"
#include "platform/json/json.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr std::int64_t kReceiptVersion = 1;
constexpr std::size_t kMaxReceiptBytes = 64 * 1024;

std::vector<std::string> signed_(std::vector<std::string> agreements, const std::string& context) {
  agreements.push_back(context);
  return agreements;
}

}  // namespace

WorkdayAccountTermsStore::WorkdayAccountTermsStore(std::optional<std::filesystem::path> directory,
                                                   CredentialSiteRule credentialSite)
    : directory_(directory ? *directory : folders::applicationSupport() / "Tavix" / "WorkdayAccountTerms"),
      credentialSite_(credentialSite) {}

std::string WorkdayAccountTermsStore::listHash(const std::vector<std::string>& texts) {
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& text : texts) list.push_back(text);
  return crypto::sha256Hex(json::dumpFoundation(list));
}

std::filesystem::path WorkdayAccountTermsStore::receiptPath(const std::string& scope, const std::string& origin,
                                                            const std::string& username) const {
  const auto site = credentialSite_ != nullptr ? credentialSite_(origin) : std::nullopt;
  if (scope.empty() || username.empty() || !site || *site != origin) throw DesktopServiceError::invalidResponse();
  const std::string user = text::lowercased(text::trimWhitespaceAndNewlines(username));
  return directory_ / (listHash({scope, origin, user}) + ".json");
}

bool WorkdayAccountTermsStore::approved(const std::string& scope, const std::string& origin,
                                        const std::string& username, const std::vector<std::string>& agreements,
                                        const std::string& context) {
  if (agreements.empty() || context.empty()) return false;
  const auto contents = files::readFileIfExists(receiptPath(scope, origin, username), kMaxReceiptBytes, true);
  if (!contents) return false;
  const json::Json receipt = json::parse(*contents);
  const auto version = json::required<std::int64_t>(receipt, "version");
  const auto signature = json::required<std::string>(receipt, "signature");
  return version == kReceiptVersion && signature == listHash(signed_(agreements, context));
}

void WorkdayAccountTermsStore::approve(const std::string& scope, const std::string& origin,
                                       const std::string& username, const std::vector<std::string>& agreements,
                                       const std::string& context) {
  if (agreements.empty() || context.empty()) return;
  const auto path = receiptPath(scope, origin, username);
  files::createDirectories(directory_, files::kPrivateFolderMode);
  if (::chmod(directory_.c_str(), files::kPrivateFolderMode) != 0) {
    throw files::FileError("Could not protect", directory_, errno);
  }
  json::OrderedJson receipt = json::OrderedJson::object();
  receipt["version"] = kReceiptVersion;
  receipt["signature"] = listHash(signed_(agreements, context));
  files::writeAtomically(path, json::dumpFoundation(receipt), files::kPrivateFileMode);
}

}  // namespace tavix
