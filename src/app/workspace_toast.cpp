/*
 * A posting sets the published text and starts a detached timer that later clears it. The timer
 * holds only a weak reference, so a pending one does not keep the toast alive.
 */
#include "app/workspace_toast.h"

#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"

namespace tavix {

void WorkspaceToast::show(std::string message, std::chrono::milliseconds lifetime) {
  // Set from a copy, because the text itself is moved into the timer below.
  toast.set(message);
  spawn([](std::weak_ptr<WorkspaceToast> weak, std::string shown, std::chrono::milliseconds shownFor) -> Task<void> {
    try {
      co_await sleepFor(shownFor);
    } catch (...) {
      // A sleep that ends early still clears its own text.
    }
    auto self = weak.lock();
    if (self && self->toast.get() == shown) self->toast.set(std::nullopt);
  }(weak_from_this(), std::move(message), lifetime));
}

std::string describeFailedOperation(const std::exception_ptr& error) {
  return describeError(error, "The operation could not be completed.");
}

}  // namespace tavix
