// The outcome of a fill run, free of any page: its counts and the summary on the assist state
// (fill_outcome.cpp).
#pragma once

#include <string>
#include <vector>

#include "model/plan.h"
#include "platform/json/json.h"

namespace tavix {

// The text of a finished fill: "Filled N approved field(s)." with " Could not verify: …." when
// labels failed and " Added N reviewed Vellom answer(s) to Context." when answers were learned.
[[nodiscard]] std::string fillSummary(int filled, const std::vector<std::string>& failedLabels, int learned);
// The counts of a finished fill. `failedLabels` are those the script and the native phases
// recorded; the fields nobody confirmed join them: every sent field that the script neither named
// in `filledIds`, failed nor handed off; a script that names no ids has them joined only when its
// `filled` count cannot account for them all; and every sent field when the script answered no
// result record (then every one of them is named, as none can be told apart as written). `failed` is attempted minus filled, or the recorded failures when more.
struct FillTally {
  int attempted = 0;
  int filled = 0;
  int failed = 0;
  std::vector<std::string> failedLabels;
  bool operator==(const FillTally&) const = default;
};
[[nodiscard]] FillTally tallyFill(const std::vector<PlannedField>& sent, const json::Json& result,
                                  bool resultIsRecord, int filled, std::vector<std::string> failedLabels);
// The finished fill whose learned answers could not be saved.
[[nodiscard]] std::string fillLearningFailureSummary(int filled, const std::vector<std::string>& failedLabels);

}  // namespace tavix
