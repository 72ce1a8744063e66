#include "sites/action_waits.h"

namespace tavix {

EmbeddedActionReadiness EmbeddedActionReadiness::fromJson(const json::Json& object) {
  EmbeddedActionReadiness state;
  state.signature = json::required<std::string>(object, "signature");
  state.ready = json::required<bool>(object, "ready");
  return state;
}

bool EmbeddedActionReadinessWait::shouldWait(std::chrono::milliseconds elapsed,
                                             const std::optional<EmbeddedActionReadiness>& state) {
  if (elapsed >= kLimit) return false;
  if (before && state && state->ready && state->signature != before->signature) {
    if (state->signature != lastSignature) {
      lastSignature = state->signature;
      stableSince = elapsed;
    }
    return elapsed - *stableSince < kStable;
  }
  lastSignature.reset();
  stableSince.reset();
  return true;
}

bool WorkdayContinuationWait::shouldWait(std::chrono::milliseconds elapsed, bool busy) {
  if (busy) sawBusy = true;
  return elapsed < (sawBusy ? std::chrono::milliseconds(120'000) : std::chrono::milliseconds(30'000));
}

}  // namespace tavix
