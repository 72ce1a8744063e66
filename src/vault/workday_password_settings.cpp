#include "vault/workday_password_settings.h"

#include <algorithm>
#include <map>

#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "vault/tavix_workday_credential_store.h"

namespace tavix {

namespace WorkdayPasswordRequirements {

namespace {

constexpr std::size_t kMinimumLength = 12;

bool contains(std::string_view password, const char* pattern) {
  static thread_local std::map<const char*, text::Regex> compiled;
  auto found = compiled.find(pattern);
  if (found == compiled.end()) found = compiled.emplace(pattern, text::Regex(pattern)).first;
  return found->second.search(password);
}

}  // namespace

std::vector<Check> checks(std::string_view password) {
  return {
      {"At least 12 characters", text::graphemeCount(password) >= kMinimumLength},
      {"A lowercase character", contains(password, "[a-z]")},
      {"An uppercase character", contains(password, "[A-Z]")},
      {"An alphabetic character", contains(password, "[A-Za-z]")},
      {"A numeric character", contains(password, "[0-9]")},
      {"A special character", contains(password, "[^A-Za-z0-9\\s]")},
  };
}

bool valid(std::string_view password) {
  if (text::graphemeCount(password) > WorkdayCredential::kMaxPasswordLength) return false;
  const auto all = checks(password);
  return std::all_of(all.begin(), all.end(), [](const Check& check) { return check.met; });
}

}  // namespace WorkdayPasswordRequirements

void WorkdayPasswordSettingsModel::load(const std::string& scope) {
  password = std::string();
  visible = false;
  message = std::nullopt;
  saved_.reset();
  loadedScope_ = scope;
  try {
    saved_ = store_->read(scope, kSharedWorkdayOrigin);
    password = saved_ ? saved_->password : std::string();
  } catch (const std::exception&) {
    // A new password can still be saved over the unreadable record.
    message = std::string(kUnreadable);
  }
}

bool WorkdayPasswordSettingsModel::save(const std::string& email, const std::string& scope) {
  const std::string username = text::trimWhitespaceAndNewlines(email);
  if (!loadedScope_ || *loadedScope_ != scope) {
    message = std::string(kAccountChanged);
    return false;
  }
  if (username.find('@') == std::string::npos || !canSave()) {
    message = std::string(kRulesUnmet);
    return false;
  }
  const WorkdayCredential credential{username, password.get()};
  try {
    store_->write(credential, scope, kSharedWorkdayOrigin);
  } catch (const std::exception&) {
    message = std::string(kUnsaved);
    return false;
  }
  saved_ = credential;
  visible = false;
  message = std::string(kSaved);
  return true;
}

void WorkdayPasswordSettingsModel::clear() {
  password = std::string();
  saved_.reset();
  loadedScope_.reset();
  visible = false;
}

std::optional<std::string> vaultKeyNote(VaultKeyPlace place) {
  if (place == VaultKeyPlace::secretService) return std::nullopt;
  return "No desktop keyring is running, so the key of this encrypted storage is kept in a file beside it that "
         "only your user account can read. Start a keyring (Secret Service) to keep the key apart from the "
         "passwords.";
}

}  // namespace tavix
