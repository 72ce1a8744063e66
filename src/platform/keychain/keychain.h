#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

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
// and binary keys alike. The calls block for as long as the keychain takes; callers on the main
// context run them on the thread pool. No call ever shows a prompt or an unlock dialog.
class Keychain {
 public:
  virtual ~Keychain() = default;
  // The secret, or nullopt when there is no such item. Throws KeychainError.
  [[nodiscard]] virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
  // Stores the secret, replacing any item with the same service and account. Throws KeychainError.
  virtual void write(const std::string& service, const std::string& account, const std::string& secret) = 0;
  // Deletes the item; no item is not an error. Throws KeychainError.
  virtual void remove(const std::string& service, const std::string& account) = 0;
};

// The desktop's keychain through libsecret (the Secret Service: gnome-keyring, KeePassXC, …).
// Items use the schema "com.tavix.GenericPassword" with the attributes "service" and "account".
// A locked collection is an error of kind `locked`, never an unlock prompt.
class SecretServiceKeychain final : public Keychain {
 public:
  [[nodiscard]] std::optional<std::string> read(const std::string& service, const std::string& account) override;
  void write(const std::string& service, const std::string& account, const std::string& secret) override;
  void remove(const std::string& service, const std::string& account) override;
};

// Keeps items in memory; for tests. `setFailure` makes every later call throw the given error
// (a locked or missing keychain) until cleared.
class InMemoryKeychain final : public Keychain {
 public:
  [[nodiscard]] std::optional<std::string> read(const std::string& service, const std::string& account) override;
  void write(const std::string& service, const std::string& account, const std::string& secret) override;
  void remove(const std::string& service, const std::string& account) override;

  void setFailure(std::optional<KeychainError> failure);
  [[nodiscard]] std::size_t itemCount() const;

 private:
  void throwIfFailing() const;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
  std::optional<KeychainError> failure_;
};

}  // namespace tavix
