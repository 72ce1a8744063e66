/*
 * Carries a cancellation from a token to its callbacks and child tokens, and converts exceptions
 * and GErrors for callers. The mutex guards the flag and the callback map, while callbacks run
 * outside it and so may call back into the token.
 */
#include "platform/async/cancellation.h"

#include <utility>
#include <vector>

namespace tavix {

std::string describeError(const std::exception_ptr& error, const std::string& fallback) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return caught.what();
  } catch (...) {
    return fallback;
  }
}

GioError GioError::fromGError(GError* error) {
  // Copies the message before the free; a null message becomes empty text, but error itself must
  // not be null.
  GioError result(error->domain, error->code, error->message ? error->message : "");
  g_error_free(error);
  return result;
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : token_(std::move(other.token_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
  if (this != &other) {
    // Removes the callback held so far, which would otherwise stay registered with no id left to
    // remove it.
    reset();
    token_ = std::move(other.token_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void CancellationRegistration::reset() {
  if (id_ != 0) {
    if (auto token = token_.lock()) token->remove(id_);
  }
  id_ = 0;
  token_.reset();
}

bool CancellationToken::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void CancellationToken::cancel() {
  std::map<std::uint64_t, std::function<void()>> callbacks;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    // Emptying the map means a reset() from here on finds no id and cannot stop a callback still
    // due.
    callbacks.swap(callbacks_);
  }
  // Keep this token alive while its callbacks run: one of them may drop the last owner.
  auto self = weak_from_this().lock();
  for (auto& [id, callback] : callbacks) callback();
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      const auto id = nextId_++;
      callbacks_.emplace(id, std::move(callback));
      return CancellationRegistration(weak_from_this(), id);
    }
  }
  // Reached only when already cancelled, so callback has not been moved from.
  callback();
  return {};
}

std::shared_ptr<CancellationToken> CancellationToken::makeChild() {
  auto child = make();
  std::weak_ptr<CancellationToken> weakChild = child;
  // The weak capture keeps the parent from owning the child. If the parent is already cancelled,
  // the callback runs at once and the child is returned cancelled.
  child->parentLink_ = onCancel([weakChild] {
    if (auto c = weakChild.lock()) c->cancel();
  });
  return child;
}

void CancellationToken::remove(std::uint64_t id) {
  std::function<void()> dropped;
  std::lock_guard lock(mutex_);
  auto it = callbacks_.find(id);
  if (it != callbacks_.end()) {
    dropped = std::move(it->second);  // destroyed after the lock is released
    callbacks_.erase(it);
  }
}

}  // namespace tavix
