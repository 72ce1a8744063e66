#include "cloud/keychain_refresh_token_store.h"

#include <glib.h>

#include "cloud/desktop_service_error.h"

namespace tavix {

KeychainRefreshTokenStore::KeychainRefreshTokenStore() : keychain_(std::make_shared<SecretServiceKeychain>()) {}

std::optional<std::string> KeychainRefreshTokenStore::read(const std::string& account) const {
  std::optional<std::string> token;
  try {
    token = keychain_->read(kService, account);
  } catch (const KeychainError&) {
    throw DesktopServiceError::server(kReadFailure);
  }
  // A saved value that is not text is not a token we wrote.
  if (token && !g_utf8_validate(token->data(), static_cast<gssize>(token->size()), nullptr)) {
    throw DesktopServiceError::server(kReadFailure);
  }
  return token;
}

void KeychainRefreshTokenStore::write(const std::string& token, const std::string& account) {
  try {
    keychain_->write(kService, account, token);
  } catch (const KeychainError&) {
    throw DesktopServiceError::server(kWriteFailure);
  }
}

void KeychainRefreshTokenStore::remove(const std::string& account) {
  try {
    keychain_->remove(kService, account);
  } catch (const KeychainError&) {
    throw DesktopServiceError::server(kRemoveFailure);
  }
}

}  // namespace tavix
