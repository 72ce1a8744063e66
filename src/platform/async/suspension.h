#pragma once
// The shared state behind every awaiter that waits for something outside the coroutine (a timer,
// a GIO callback, a pool thread, another task). Whatever settles it first resumes the coroutine,
// exactly once; cancellation of the awaiting task settles it at once with CancellationError, and
// whatever arrives later is dropped. All settling happens on the main thread.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/async/cancellation.h"
#include "platform/async/main_queue.h"

namespace tavix::detail {

struct Suspension : std::enable_shared_from_this<Suspension> {
  std::coroutine_handle<> handle;
  bool settled = false;
  bool cancelled = false;
  std::exception_ptr error;
  CancellationRegistration registration;
  std::function<void()> onCancelled;  // releases the outside operation (cancels GIO work)

  // Arms cancellation. Returns false when the token is already cancelled (the caller then does not
  // suspend and reports the cancellation).
  bool arm(std::coroutine_handle<> h, const CancellationTokenPtr& token) {
    handle = h;
    if (token && token->isCancelled()) {
      settled = true;
      cancelled = true;
      return false;
    }
    if (token) {
      std::weak_ptr<Suspension> weak = shared_from_this();
      registration = token->onCancel([weak] {
        // Resume from the main queue, never inside cancel(): the canceller may be mid-step.
        postToMain([weak] {
          if (auto self = weak.lock()) self->settleCancelled();
        });
      });
    }
    return true;
  }

  // True if this call settles it; the caller then stores its result and calls resume().
  bool settle() {
    if (settled) return false;
    settled = true;
    registration.reset();
    return true;
  }

  void settleCancelled() {
    if (!settle()) return;
    cancelled = true;
    if (onCancelled) std::exchange(onCancelled, nullptr)();
    handle.resume();
  }

  void resume() {
    onCancelled = nullptr;
    handle.resume();
  }

  void rethrowIfFailed() const {
    if (cancelled) throw CancellationError();
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace tavix::detail
