/*
 * Backs the queue's clock with steady_clock and the runtime's sleepFor; one instance, made on
 * first use, serves the callers of monotonic().
 */
#include "queue/auto_apply_clock.h"

namespace tavix {
namespace {

class MonotonicClock final : public AutoApplyClock {
 public:
  [[nodiscard]] TimePoint now() const override { return std::chrono::steady_clock::now(); }
  Task<void> sleep(std::chrono::milliseconds duration) override { co_await sleepFor(duration); }
};

}  // namespace

std::shared_ptr<AutoApplyClock> AutoApplyClock::monotonic() {
  static const auto clock = std::make_shared<MonotonicClock>();
  return clock;
}

}  // namespace tavix
