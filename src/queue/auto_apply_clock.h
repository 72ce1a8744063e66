#pragma once
// The time source of the queue's progress ticker: the elapsed time shown in the status line and the
// pause between two updates. The runtime's monotonic clock in the application; tests drive a clock
// of their own so that minutes pass without waiting.

#include <chrono>
#include <memory>

#include "platform/async/task.h"

namespace tavix {

class AutoApplyClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~AutoApplyClock() = default;
  [[nodiscard]] virtual TimePoint now() const = 0;
  // Suspends the calling task for `duration`; cancellable.
  virtual Task<void> sleep(std::chrono::milliseconds duration) = 0;

  // The monotonic clock and sleepFor of the async runtime.
  [[nodiscard]] static std::shared_ptr<AutoApplyClock> monotonic();
};

}  // namespace tavix
