#pragma once

// The steps of the reveal loop (`ApplicationPreparation::fillRevealedFields`) that safe-field
// filling and the review pass share: the scan that waits for its plan, the check of a fill run's
// outcome and the pause after a fill. Internal to the browser's member families.

#include <memory>
#include <string>

#include "browser/browser_model.h"

namespace tavix::reveal_steps {

// Scans and plans the open form, then waits up to `scanTimeout` for the plan and answers the
// form's signature. The page is checked before each look at the state; a failed scan throws its
// message, and no plan in time throws `timedOut`. The prepared résumé survives the scan: the
// rescan reads the page the résumé was attached to, which still holds it.
Task<ApplicationPreparation::Signature> scanUntilPlanned(std::shared_ptr<BrowserModel> model, std::string revision,
                                                         std::string timedOut);

// Throws unless the last fill run verified every field it wrote: the run's failure, else the
// summary of a run with unverified fields, else the fixed "could not be verified" message.
void requireVerifiedFill(const BrowserModel& model);

// The pause after a fill, then the page check.
Task<void> settleAfterFill(std::shared_ptr<BrowserModel> model, std::string revision);

}  // namespace tavix::reveal_steps
