#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cloud/refresh_token_store.h"
#include "platform/keychain/keychain.h"

namespace tavix {

// The refresh token in the desktop keychain (Secret Service): one generic-password item per
// account, under the service "com.tavix.hosted.refresh-token.v3", holding the token's UTF-8 bytes.
// Never prompts: a locked keychain is a failure, not a dialog. The keychain's work runs off the
// main context (see SecretServiceKeychain).
class KeychainRefreshTokenStore final : public RefreshTokenStore {
 public:
  // The desktop keychain.
  KeychainRefreshTokenStore();
  // Another keychain (tests use an in-memory one).
  explicit KeychainRefreshTokenStore(std::shared_ptr<Keychain> keychain) : keychain_(std::move(keychain)) {}

  // Throws DesktopServiceError::server("Could not read the saved sign-in session.").
  [[nodiscard]] Task<std::optional<std::string>> read(std::string account) const override;
  // Throws DesktopServiceError::server("Could not save the sign-in session in Keychain.").
  [[nodiscard]] Task<void> write(std::string token, std::string account) override;
  // Throws DesktopServiceError::server("Could not remove the saved sign-in session.").
  [[nodiscard]] Task<void> remove(std::string account) override;

  static constexpr const char* kService = "com.tavix.hosted.refresh-token.v3";
  static constexpr const char* kReadFailure = "Could not read the saved sign-in session.";
  static constexpr const char* kWriteFailure = "Could not save the sign-in session in Keychain.";
  static constexpr const char* kRemoveFailure = "Could not remove the saved sign-in session.";

 private:
  std::shared_ptr<Keychain> keychain_;
};

}  // namespace tavix
