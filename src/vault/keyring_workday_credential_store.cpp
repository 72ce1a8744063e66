/*
 * Keeps each sign-in as one secret, with scope and origin joined into its account name, and turns
 * keychain failures into DesktopServiceError messages. A missing secret service counts as an empty
 * store when reading, removing or listing, but write() reports it as a failure.
 */
#include "vault/keyring_workday_credential_store.h"

#include <set>

#include "cloud/desktop_service_error.h"

namespace tavix {

namespace {

// sites() recovers the origin by cutting "scope|" off the front, so both must keep the same
// format.
std::string accountOf(const std::string& scope, const std::string& origin) { return scope + "|" + origin; }

bool noSecretService(const KeychainError& error) { return error.kind() == KeychainError::Kind::unavailable; }

}  // namespace

std::optional<WorkdayCredential> KeyringWorkdayCredentialStore::read(const std::string& scope,
                                                                    const std::string& origin) {
  std::optional<std::string> data;
  try {
    data = items_->read(kService, accountOf(scope, origin));
  } catch (const KeychainError& error) {
    if (noSecretService(error)) return std::nullopt;
    // A locked keyring ends here, so the caller cannot mistake it for a sign-in that was never
    // saved.
    throw DesktopServiceError::server(kUnreadable);
  }
  if (!data) return std::nullopt;
  try {
    auto credential = WorkdayCredential::fromJson(*data);
    // One that decodes but is not valid falls through to the same error as one that does not
    // decode.
    if (credential.valid()) return credential;
  } catch (const std::exception&) {
    // Not a credential: the item stays until it is removed.
  }
  throw DesktopServiceError::server(kUnreadable);
}

void KeyringWorkdayCredentialStore::write(const WorkdayCredential& credential, const std::string& scope,
                                          const std::string& origin) {
  if (!credential.valid()) throw DesktopServiceError::server(kInvalid);
  try {
    items_->write(kService, accountOf(scope, origin), credential.json());
  } catch (const KeychainError&) {
    throw DesktopServiceError::server(kUnsaved);
  }
}

void KeyringWorkdayCredentialStore::remove(const std::string& scope, const std::string& origin) {
  try {
    items_->remove(kService, accountOf(scope, origin));
  } catch (const KeychainError& error) {
    // Without a secret service there is nothing to delete, so the removal counts as done.
    if (!noSecretService(error)) throw DesktopServiceError::server(kUnremoved);
  }
}

std::vector<std::string> KeyringWorkdayCredentialStore::sites(const std::string& scope) {
  std::vector<std::string> accounts;
  try {
    accounts = items_->accounts(kService);
  } catch (const KeychainError& error) {
    if (noSecretService(error)) return {};
    throw DesktopServiceError::server(kUnlisted);
  }
  const std::string prefix = scope + "|";
  std::set<std::string> origins;
  for (const auto& account : accounts) {
    if (account.size() > prefix.size() && account.compare(0, prefix.size(), prefix) == 0) {
      origins.insert(account.substr(prefix.size()));
    }
  }
  return {origins.begin(), origins.end()};
}

}  // namespace tavix
