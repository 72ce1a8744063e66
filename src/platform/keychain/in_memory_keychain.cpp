#include "platform/keychain/keychain.h"

namespace tavix {

void InMemoryKeychain::throwIfFailing() const {
  if (failure_) {
    throw *failure_;
  }
}

std::optional<std::string> InMemoryKeychain::read(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex_);
  throwIfFailing();
  const auto item = items_.find({service, account});
  if (item == items_.end()) {
    return std::nullopt;
  }
  return item->second;
}

void InMemoryKeychain::write(const std::string& service, const std::string& account, const std::string& secret) {
  std::lock_guard lock(mutex_);
  throwIfFailing();
  items_[{service, account}] = secret;
}

void InMemoryKeychain::remove(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex_);
  throwIfFailing();
  items_.erase({service, account});
}

void InMemoryKeychain::setFailure(std::optional<KeychainError> failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

std::size_t InMemoryKeychain::itemCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace tavix
