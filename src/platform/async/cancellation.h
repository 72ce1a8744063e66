#pragma once
// Cooperative cancellation for the async runtime: tokens, their registrations, and the error types
// that callers tell apart by type (never by message).

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <glib.h>

namespace tavix {

// Thrown where a cancelled task notices its cancellation.
class CancellationError : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

// Thrown by withTimeout() when the deadline passes first.
class TimeoutError : public std::runtime_error {
 public:
  TimeoutError() : std::runtime_error("The operation timed out.") {}
};

// A GLib/GIO error surfaced from an awaited asynchronous call; `what()` is the GError's message.
class GioError : public std::runtime_error {
 public:
  GioError(GQuark domain, int code, const std::string& message)
      : std::runtime_error(message), domain_(domain), code_(code) {}
  // Takes ownership of `error` and frees it.
  static GioError fromGError(GError* error);
  [[nodiscard]] GQuark domain() const { return domain_; }
  [[nodiscard]] int code() const { return code_; }
  [[nodiscard]] bool matches(GQuark domain, int code) const { return domain_ == domain && code_ == code; }

 private:
  GQuark domain_;
  int code_;
};

// The message of the exception in `error`, or `fallback` when it is not a std::exception.
[[nodiscard]] std::string describeError(const std::exception_ptr& error, const std::string& fallback);

class CancellationToken;

// Removes its callback from the token when destroyed or reset. Move-only.
class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(std::weak_ptr<CancellationToken> token, std::uint64_t id)
      : token_(std::move(token)), id_(id) {}
  CancellationRegistration(CancellationRegistration&& other) noexcept;
  CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
  CancellationRegistration(const CancellationRegistration&) = delete;
  CancellationRegistration& operator=(const CancellationRegistration&) = delete;
  ~CancellationRegistration() { reset(); }
  void reset();

 private:
  std::weak_ptr<CancellationToken> token_;
  std::uint64_t id_ = 0;
};

// The cancellation state of one task (and of the children that share or derive from it).
// cancel() is idempotent; callbacks run once, synchronously, on the cancelling thread, outside the lock.
class CancellationToken : public std::enable_shared_from_this<CancellationToken> {
 public:
  static std::shared_ptr<CancellationToken> make() { return std::make_shared<CancellationToken>(); }

  [[nodiscard]] bool isCancelled() const;
  void cancel();
  // Runs `callback` when the token is cancelled; at once if it already is (the registration is then empty).
  [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback);
  // A token that is cancelled with this one, and can also be cancelled on its own.
  [[nodiscard]] std::shared_ptr<CancellationToken> makeChild();

 private:
  friend class CancellationRegistration;
  void remove(std::uint64_t id);

  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks_;
  CancellationRegistration parentLink_;
};

using CancellationTokenPtr = std::shared_ptr<CancellationToken>;

}  // namespace tavix
