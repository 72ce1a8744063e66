// Items of the desktop's secret store (the Secret Service) addressed by service and account, reached
// synchronously. The vault keeps its key there and the older sign-in store its items; tests hand in
// their own. Failures are KeychainError: `unavailable` when no secret service runs, `locked` when
// reaching an item would need an unlock prompt, which is never shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/keychain/keychain.h"

namespace tavix {

class SecretItems {
 public:
  virtual ~SecretItems() = default;
  [[nodiscard]] virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
  virtual void write(const std::string& service, const std::string& account, const std::string& secret) = 0;
  virtual void remove(const std::string& service, const std::string& account) = 0;
  [[nodiscard]] virtual std::vector<std::string> accounts(const std::string& service) = 0;
};

// The session's Secret Service through libsecret, looked up without prompting.
class DesktopSecretItems final : public SecretItems {
 public:
  [[nodiscard]] std::optional<std::string> read(const std::string& service, const std::string& account) override;
  void write(const std::string& service, const std::string& account, const std::string& secret) override;
  void remove(const std::string& service, const std::string& account) override;
  [[nodiscard]] std::vector<std::string> accounts(const std::string& service) override;
};

}  // namespace tavix
