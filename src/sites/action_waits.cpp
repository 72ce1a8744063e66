#include "sites/action_waits.h"

#include <algorithm>

#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

EmbeddedActionReadiness EmbeddedActionReadiness::fromJson(const json::Json& object) {
  EmbeddedActionReadiness state;
  state.signature = json::required<std::string>(object, "signature");
  state.ready = json::required<bool>(object, "ready");
  state.step = json::required<std::string>(object, "step");
  state.alert = json::required<std::string>(object, "alert");
  state.invalid = json::required<std::int64_t>(object, "invalid");
  state.quiet = json::required<std::int64_t>(object, "quiet");
  state.controls = json::required<std::int64_t>(object, "controls");
  return state;
}

std::optional<bool> FramedStepWait::answer(std::chrono::milliseconds elapsed,
                                           const std::vector<EmbeddedActionReadiness>& frames) {
  const bool drawn = std::ranges::any_of(frames, [](const EmbeddedActionReadiness& frame) {
    return frame.ready && frame.controls > 0 && std::chrono::milliseconds(frame.quiet) >= kQuiet;
  });
  if (drawn) return true;
  if (elapsed >= kDeadline) return false;
  return std::nullopt;
}

std::optional<PageChange> PageChangeWait::answer(std::chrono::milliseconds elapsed,
                                                 const std::optional<EmbeddedActionReadiness>& state) {
  if (!state) {
    stableSince.reset();  // a page between documents, or one that cannot be read: rest starts anew
  } else if (!last || !stableSince || state->signature != last->signature) {
    stableSince = elapsed;
  }
  if (state) last = state;
  const bool late = elapsed >= deadline();
  if (elapsed < kLeast && !late) return std::nullopt;
  const bool atRest = state && state->ready && stableSince && elapsed - *stableSince >= kStable &&
                      (std::chrono::milliseconds(state->quiet) >= kQuiet || elapsed - *stableSince >= kNoisyStable);
  if (!before || !last) {
    if (atRest || late) return PageChange{PageChange::Kind::settled};
    return std::nullopt;
  }
  const EmbeddedActionReadiness& now = *last;
  const bool moved = now.step != before->step;
  const bool newError = (!now.alert.empty() && now.alert != before->alert) || now.invalid > before->invalid;
  const bool changed = now.signature != before->signature;
  const auto judged = [&] {
    if (moved) return PageChange{PageChange::Kind::moved};
    if (now.invalid > 0) return PageChange{PageChange::Kind::validation};
    if (!now.alert.empty()) return PageChange{PageChange::Kind::pageError, now.alert};
    return PageChange{changed ? PageChange::Kind::settled : PageChange::Kind::unchanged};
  };
  if (atRest && (moved || newError || (changed && !advancing))) return judged();
  if (late) return judged();
  return std::nullopt;
}

bool advancesStep(const std::string& label) {
  static const text::Regex whitespace("\\s+");
  static const text::Regex advance(
      "^(?:next|continue|proceed|save (?:and|&) (?:continue|next)|review(?: (?:application|your application))?)"
      "(?: step)?\\s*[›»→>]?$",
      {.caseInsensitive = true});
  return advance.matchesWhole(text::trimWhitespaceAndNewlines(whitespace.replacingMatches(label, " ")));
}

StepDidNotAdvanceError StepDidNotAdvanceError::of(const PageChange& change, const std::string& label) {
  const std::string control = "“" + text::trimWhitespaceAndNewlines(label) + "”";
  if (change.kind == PageChange::Kind::pageError) {
    return StepDidNotAdvanceError("The employer's page did not go past " + control + "; it says: “" + change.error +
                                  "” Check this application in Review.");
  }
  return StepDidNotAdvanceError("The employer's page did not answer " + control + " within " +
                                std::to_string(PageChangeWait::kAdvanceDeadline.count() / 1000) +
                                " seconds. Check this application in Review.");
}

bool WorkdayContinuationWait::shouldWait(std::chrono::milliseconds elapsed, bool busy) {
  if (busy) sawBusy = true;
  return elapsed < limit();
}

std::chrono::milliseconds WorkdayContinuationWait::limit() const {
  return sawBusy ? std::chrono::milliseconds(120'000) : std::chrono::milliseconds(30'000);
}

}  // namespace tavix
