// The one-field fill as far as the browser core needs it. The fill engine (its fill script, the
// native widget drivers and the attempt counts) replaces this family; until it lands nothing is
// written into the page, and every field asked for is counted as attempted and failed, so callers
// that verify the counts refuse instead of reporting a fill that did not happen.
#include "browser/browser_model.h"

namespace tavix {

Task<void> BrowserModel::fillCurrentPlan(bool automatically, std::optional<std::set<std::string>> onlyFieldIDs) {
  int attempted = 0;
  for (const auto& field : effectiveApprovedFields()) {
    if (!onlyFieldIDs || onlyFieldIDs->contains(field.id)) ++attempted;
  }
  fieldFillCounts = FillCounts{attempted, 0, attempted};
  co_return;
}

}  // namespace tavix
