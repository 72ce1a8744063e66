#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/async/task.h"

namespace tavix {

// A keychain operation failed. The message never contains the secret.
class KeychainError : public std::runtime_error {
 public:
  enum class Kind {
    locked,       // the collection or item is locked; unlocking would need the user, which we never ask
    unavailable,  // no Secret Service on the session bus (no keyring running)
    failed,       // any other error reported by the Secret Service
  };
  KeychainError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  [[nodiscard]] Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

// Generic-password items addressed by (service, account). Secrets are byte strings: text tokens
// and binary keys alike. Every call is a task on the main context that never blocks it: the
// keychain's own work runs elsewhere and the caller resumes on the main context. No call ever
// shows a prompt or an unlock dialog. The object must outlive the tasks it returns.
class Keychain {
 public:
  virtual ~Keychain() = default;
  // The secret, or nullopt when there is no such item. Fails with KeychainError.
  [[nodiscard]] virtual Task<std::optional<std::string>> read(std::string service, std::string account) = 0;
  // Stores the secret, replacing any item with the same service and account. Fails with KeychainError.
  [[nodiscard]] virtual Task<void> write(std::string service, std::string account, std::string secret) = 0;
  // Deletes the item; no item is not an error. Fails with KeychainError.
  [[nodiscard]] virtual Task<void> remove(std::string service, std::string account) = 0;
};

// The desktop's keychain through libsecret (the Secret Service: gnome-keyring, KeePassXC, …).
// Items use the schema "com.tavix.GenericPassword" with the attributes "service" and "account".
// A locked collection is an error of kind `locked`, never an unlock prompt.
//
// libsecret's calls are synchronous D-Bus round trips, so they run on the thread pool, one at a
// time and in the order the calls were made, for every object of this class alike. A caller that
// is cancelled resumes at once with CancellationError; an operation it had started still
// completes before any later one runs, so a save whose caller stopped waiting never lands after
// a later removal of the same item.
class SecretServiceKeychain final : public Keychain {
 public:
  [[nodiscard]] Task<std::optional<std::string>> read(std::string service, std::string account) override;
  [[nodiscard]] Task<void> write(std::string service, std::string account, std::string secret) override;
  [[nodiscard]] Task<void> remove(std::string service, std::string account) override;
};

// Keeps items in memory; for tests. Each call completes without suspending. `setFailure` makes
// every later call fail with the given error (a locked or missing keychain) until cleared.
class InMemoryKeychain final : public Keychain {
 public:
  [[nodiscard]] Task<std::optional<std::string>> read(std::string service, std::string account) override;
  [[nodiscard]] Task<void> write(std::string service, std::string account, std::string secret) override;
  [[nodiscard]] Task<void> remove(std::string service, std::string account) override;

  void setFailure(std::optional<KeychainError> failure);
  [[nodiscard]] std::size_t itemCount() const;

 private:
  void throwIfFailing() const;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
  std::optional<KeychainError> failure_;
};

}  // namespace tavix
