#include "browser/preparation/embedded_application_preparer.h"

#include <utility>

#include "browser/preparation/preparation_driver.h"

namespace tavix {

Task<void> EmbeddedApplicationPreparer::prepare(BrowserModel& model, std::optional<BrowserReviewRun> resuming) {
  return prepareInsideTavix(model, std::move(resuming));
}

}  // namespace tavix
