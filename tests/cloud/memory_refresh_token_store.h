// A refresh-token store in memory for the cloud suites, counting its calls and able to fail or to
// hold its saves until the test lets them go.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "cloud/desktop_service_error.h"
#include "cloud/refresh_token_store.h"

namespace tavix::test {

// Main context only, like the token session that uses it.
class MemoryRefreshTokenStore final : public RefreshTokenStore {
 public:
  Task<std::optional<std::string>> read(std::string account) const override {
    ++reads;
    if (failReads) throw DesktopServiceError::server("Could not read the saved sign-in session.");
    co_return saved(account);
  }
  Task<void> write(std::string token, std::string account) override {
    ++writes;
    if (writeGate) {
      auto gate = *writeGate;
      co_await gate;
    }
    if (failWrites) throw DesktopServiceError::server("Could not save the sign-in session in Keychain.");
    tokens_[account] = token;
  }
  Task<void> remove(std::string account) override {
    if (failRemoves) throw DesktopServiceError::server("Could not remove the saved sign-in session.");
    tokens_.erase(account);
    co_return;
  }

  // The test's own access, not counted.
  [[nodiscard]] std::optional<std::string> saved(const std::string& account) const {
    const auto found = tokens_.find(account);
    return found == tokens_.end() ? std::nullopt : std::optional(found->second);
  }
  void save(const std::string& token, const std::string& account) { tokens_[account] = token; }

  mutable int reads = 0;
  int writes = 0;
  bool failReads = false, failWrites = false, failRemoves = false;
  // When set, every save waits for it before it lands.
  std::optional<Continuation<void>> writeGate;

 private:
  std::map<std::string, std::string> tokens_;
};

}  // namespace tavix::test
