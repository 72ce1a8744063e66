#pragma once

#include <optional>
#include <string>

#include "cloud/refresh_token_store.h"

namespace tavix {

// The refresh token in the desktop keychain (Secret Service): one generic-password item per
// account, under the service "com.tavix.hosted.refresh-token.v3", holding the token's UTF-8 bytes.
// Never prompts: a locked keychain is a failure, not a dialog. Stateless; usable from any thread.
class KeychainRefreshTokenStore final : public RefreshTokenStore {
 public:
  KeychainRefreshTokenStore() = default;

  // Throws DesktopServiceError::server("Could not read the saved sign-in session.").
  [[nodiscard]] std::optional<std::string> read(const std::string& account) const override;
  // Throws DesktopServiceError::server("Could not save the sign-in session in Keychain.").
  void write(const std::string& token, const std::string& account) override;
  // Throws DesktopServiceError::server("Could not remove the saved sign-in session.").
  void remove(const std::string& account) override;

  static constexpr const char* kService = "com.tavix.hosted.refresh-token.v3";
  static constexpr const char* kReadFailure = "Could not read the saved sign-in session.";
  static constexpr const char* kWriteFailure = "Could not save the sign-in session in Keychain.";
  static constexpr const char* kRemoveFailure = "Could not remove the saved sign-in session.";
};

}  // namespace tavix
