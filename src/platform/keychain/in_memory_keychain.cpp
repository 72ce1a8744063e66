/*
 * Backs the keychain interface with a map under one mutex: read, write and remove take the lock,
 * let an injected failure throw, then touch the items, so a failing call changes nothing.
 */
#include "platform/keychain/keychain.h"

namespace tavix {

// Call with mutex_ held. Throws a copy, so the failure stays set for later calls.
void InMemoryKeychain::throwIfFailing() const {
  if (failure_) {
    throw *failure_;
  }
}

Task<std::optional<std::string>> InMemoryKeychain::read(std::string service, std::string account) {
  std::lock_guard lock(mutex_);
  throwIfFailing();
  const auto item = items_.find({service, account});
  if (item == items_.end()) {
    co_return std::nullopt;
  }
  co_return item->second;
}

Task<void> InMemoryKeychain::write(std::string service, std::string account, std::string secret) {
  std::lock_guard lock(mutex_);
  throwIfFailing();
  // Assignment through operator[] replaces an existing secret; emplace would keep the old one.
  items_[{std::move(service), std::move(account)}] = std::move(secret);
  co_return;
}

Task<void> InMemoryKeychain::remove(std::string service, std::string account) {
  std::lock_guard lock(mutex_);
  throwIfFailing();
  items_.erase({service, account});
  co_return;
}

void InMemoryKeychain::setFailure(std::optional<KeychainError> failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

// Skips the failure check, so it still counts while a failure is set.
std::size_t InMemoryKeychain::itemCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace tavix
