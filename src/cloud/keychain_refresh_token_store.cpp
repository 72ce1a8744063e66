#include "cloud/keychain_refresh_token_store.h"

#include <glib.h>

#include "cloud/desktop_service_error.h"

namespace tavix {

KeychainRefreshTokenStore::KeychainRefreshTokenStore() : keychain_(std::make_shared<SecretServiceKeychain>()) {}

// Each call keeps the keychain alive until it ends, and turns its errors into the store's own.

Task<std::optional<std::string>> KeychainRefreshTokenStore::read(std::string account) const {
  const auto keychain = keychain_;
  std::optional<std::string> token;
  bool failed = false;
  try {
    token = co_await keychain->read(kService, std::move(account));
  } catch (const KeychainError&) {
    failed = true;
  }
  // A saved value that is not text is not a token we wrote.
  if (failed || (token && !g_utf8_validate(token->data(), static_cast<gssize>(token->size()), nullptr))) {
    throw DesktopServiceError::server(kReadFailure);
  }
  co_return token;
}

Task<void> KeychainRefreshTokenStore::write(std::string token, std::string account) {
  const auto keychain = keychain_;
  bool failed = false;
  try {
    co_await keychain->write(kService, std::move(account), std::move(token));
  } catch (const KeychainError&) {
    failed = true;
  }
  if (failed) throw DesktopServiceError::server(kWriteFailure);
}

Task<void> KeychainRefreshTokenStore::remove(std::string account) {
  const auto keychain = keychain_;
  bool failed = false;
  try {
    co_await keychain->remove(kService, std::move(account));
  } catch (const KeychainError&) {
    failed = true;
  }
  if (failed) throw DesktopServiceError::server(kRemoveFailure);
}

}  // namespace tavix
