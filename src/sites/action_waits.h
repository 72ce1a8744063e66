// The records and settle rules of the browser's two waits after an action: the page's readiness as
// the readiness script reads it with the rule of the wait for the page's answer after an agent
// action, and the long wait for Workday to open the next step after Save and Continue with its error. The rules are pure: the
// browser's polling loops own the clock, the sleeping and the page calls, and ask these on each poll.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

// The page's readiness as the readiness script reads it; two states differ when their signatures do.
// `step` names the step shown (its address, headings and fields), `alert` the words of its visible
// alerts, `invalid` how many fields it marks invalid, `quiet` how long (ms) its document has not changed,
// `controls` how many fields, buttons and links it shows.
struct EmbeddedActionReadiness {
  std::string signature;
  bool ready = false;
  std::string step = "";
  std::string alert = "";
  std::int64_t invalid = 0;
  std::int64_t quiet = 0;
  std::int64_t controls = 0;
  static EmbeddedActionReadiness fromJson(const json::Json& object);  // every key required
};

// How the page answered an action.
struct PageChange {
  enum class Kind {
    moved,       // another step is shown (its address, headings or fields changed)
    validation,  // the step stayed and marks fields invalid
    pageError,   // the step stayed and shows an error of its own (`error`: its words), no field marked
    settled,     // the page changed in place and came to rest
    unchanged,   // nothing changed before the deadline
    left,        // the run no longer owns the tab (another tab is shown, or the run stopped)
  };
  Kind kind = Kind::unchanged;
  std::string error = "";
  bool operator==(const PageChange&) const = default;
};

// The wait after an action that may change the page: at least kLeast, then on until the page's own
// answer holds still (ready, its signature unchanged for kStable and its document quiet for kQuiet,
// or its signature unchanged for kNoisyStable on a page that never stops drawing), or the deadline.
// An action that moves to the next step (`advancing`) waits for the step to change or an error to
// show, up to kAdvanceDeadline; any other waits for any change, up to kDeadline. Without a state
// before the action, the first settled state ends the wait. The rule is pure: the browser's loop owns
// the clock and the probes and asks it after each probe.
struct PageChangeWait {
  static constexpr std::chrono::milliseconds kLeast{350};
  static constexpr std::chrono::milliseconds kStable{150};
  static constexpr std::chrono::milliseconds kQuiet{150};
  static constexpr std::chrono::milliseconds kNoisyStable{1'000};
  static constexpr std::chrono::milliseconds kDeadline{3'000};
  static constexpr std::chrono::milliseconds kAdvanceDeadline{10'000};

  PageChangeWait(std::optional<EmbeddedActionReadiness> before, bool advancing)
      : before(std::move(before)), advancing(advancing) {}
  std::chrono::milliseconds deadline() const { return advancing ? kAdvanceDeadline : kDeadline; }
  // The page's answer at `elapsed` with the state just read (none when not probed or the probe
  // failed), or none while the wait goes on.
  std::optional<PageChange> answer(std::chrono::milliseconds elapsed, const std::optional<EmbeddedActionReadiness>& state);

  std::optional<EmbeddedActionReadiness> before;
  bool advancing = false;
  std::optional<EmbeddedActionReadiness> last;
  std::optional<std::chrono::milliseconds> stableSince;
};

// The wait for a page whose form is only its embedded application frames while they draw the step:
// on until one of the frames shows controls of its own, ready and quiet for kQuiet (drawn), or
// kDeadline (not drawn). The rule is pure: the browser's loop reads every frame it holds and asks it
// after each round of probes, with the states it could read.
struct FramedStepWait {
  static constexpr std::chrono::milliseconds kQuiet{150};
  static constexpr std::chrono::milliseconds kDeadline{10'000};
  // True once drawn, false at the deadline, none while the wait goes on.
  static std::optional<bool> answer(std::chrono::milliseconds elapsed, const std::vector<EmbeddedActionReadiness>& frames);
};

// Whether a click on `label` asks the page for its next step (Next, Continue, Save and Continue, Review).
bool advancesStep(const std::string& label);

// An advance that the page did not take: it showed its own error, or nothing changed in time. Ends
// the run with the page's words.
class StepDidNotAdvanceError : public std::runtime_error {
 public:
  static StepDidNotAdvanceError of(const PageChange& change, const std::string& label);

 private:
  using std::runtime_error::runtime_error;
};

// How long a Workday continuation may take: 30 s, or 120 s once Workday was seen busy.
struct WorkdayContinuationWait {
  bool shouldWait(std::chrono::milliseconds elapsed, bool busy);
  // The wait's whole length as far as it is known.
  [[nodiscard]] std::chrono::milliseconds limit() const;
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
