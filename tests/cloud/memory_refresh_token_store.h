// A refresh-token store in memory for the cloud suites, counting its calls and able to fail.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/desktop_service_error.h"
#include "cloud/refresh_token_store.h"

namespace tavix::test {

class MemoryRefreshTokenStore final : public RefreshTokenStore {
 public:
  std::optional<std::string> read(const std::string& account) const override {
    std::lock_guard guard(mutex_);
    ++reads;
    if (failReads) throw DesktopServiceError::server("Could not read the saved sign-in session.");
    const auto found = tokens_.find(account);
    return found == tokens_.end() ? std::nullopt : std::optional(found->second);
  }
  void write(const std::string& token, const std::string& account) override {
    std::lock_guard guard(mutex_);
    ++writes;
    if (failWrites) throw DesktopServiceError::server("Could not save the sign-in session in Keychain.");
    tokens_[account] = token;
  }
  void remove(const std::string& account) override {
    std::lock_guard guard(mutex_);
    if (failRemoves) throw DesktopServiceError::server("Could not remove the saved sign-in session.");
    tokens_.erase(account);
  }

  mutable std::atomic<int> reads{0};
  std::atomic<int> writes{0};
  std::atomic<bool> failReads{false}, failWrites{false}, failRemoves{false};

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> tokens_;
};

}  // namespace tavix::test
