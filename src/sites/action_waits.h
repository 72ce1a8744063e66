// The records and settle rules of the browser's two waits after an action: the page's readiness as
// the readiness script reads it with the short settle rule after an agent action, and the long wait
// for Workday to open the next step after Save and Continue with its error. The rules are pure: the
// browser's polling loops own the clock, the sleeping and the page calls, and ask these on each poll.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/json/json.h"

namespace tavix {

// The page's readiness as the readiness script reads it; two states differ when their signatures do.
struct EmbeddedActionReadiness {
  std::string signature;
  bool ready = false;
  static EmbeddedActionReadiness fromJson(const json::Json& object);  // both keys required
};

// The settle rule of one readiness wait.
struct EmbeddedActionReadinessWait {
  static constexpr std::chrono::milliseconds kLimit{700};
  static constexpr std::chrono::milliseconds kStable{100};

  explicit EmbeddedActionReadinessWait(std::optional<EmbeddedActionReadiness> before) : before(std::move(before)) {}
  // Whether to keep waiting at `elapsed` with the state just read (none when not probed or failed).
  bool shouldWait(std::chrono::milliseconds elapsed, const std::optional<EmbeddedActionReadiness>& state);

  std::optional<EmbeddedActionReadiness> before;
  std::optional<std::string> lastSignature;
  std::optional<std::chrono::milliseconds> stableSince;
};

// How long a Workday continuation may take: 30 s, or 120 s once Workday was seen busy.
struct WorkdayContinuationWait {
  bool shouldWait(std::chrono::milliseconds elapsed, bool busy);
  bool sawBusy = false;
};

class WorkdayContinuationError : public std::runtime_error {
 public:
  static WorkdayContinuationError didNotAdvance() {
    return WorkdayContinuationError(
        "Workday did not advance after Save and Continue. The filled draft was kept; no fields or résumé "
        "uploads were repeated.");
  }

 private:
  using std::runtime_error::runtime_error;
};

}  // namespace tavix
