#pragma once

// The steps of the reveal loop (`ApplicationPreparation::fillRevealedFields`) that safe-field
// filling and the review pass share: the scan that waits for its plan, the check of a fill run's
// outcome and the pause after a fill. Defined in safe_fill.cpp; internal to the fill and review
// components.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answers/application_preparation.h"
#include "browser/browser_model.h"
#include "platform/async/task.h"

namespace tavix {


namespace reveal_steps {

// Scans and plans the open form, then waits up to the filler's `scanTimeout` for the plan and
// answers the form's signature. The page is checked before each look at the state; a failed scan
// throws its message, and no plan in time throws `timedOut`. The prepared résumé survives the scan:
// the rescan reads the page the résumé was attached to, which still holds it.
Task<ApplicationPreparation::Signature> scanUntilPlanned(std::shared_ptr<BrowserModel> model, std::string revision,
                                                         std::string timedOut);

// Throws unless the last fill run verified every field it wrote: the run's failure, else the
// summary of a run with unverified fields, else the fixed "could not be verified" message.
void requireVerifiedFill(const BrowserModel& model);

// The filler's pause after a fill, then the page check.
Task<void> settleAfterFill(std::shared_ptr<BrowserModel> model, std::string revision);

}  // namespace reveal_steps

}  // namespace tavix
