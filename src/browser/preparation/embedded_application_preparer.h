// The embedded preparation driver (`prepareInsideTavix`, preparation_driver.h) as the workspace hands
// it to the general queue's driver, the action stack's operations and the saved reviews. Main
// thread only.
#pragma once

#include "browser/application_preparer.h"

namespace tavix {

class EmbeddedApplicationPreparer final : public ApplicationPreparer {
 public:
  Task<void> prepare(BrowserModel& model, std::optional<BrowserReviewRun> resuming) override;
};

}  // namespace tavix
