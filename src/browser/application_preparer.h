// ApplicationPreparer: what prepares the selected job's application on a browser, as the Auto Apply
// operations, the queue's drivers, the end of a batch and the saved reviews call it. Two
// preparations implement it: the embedded preparation driver (`EmbeddedApplicationPreparer`,
// browser/preparation/embedded_application_preparer.h) and LinkedIn Easy Apply
// (`LinkedInEasyApplyPreparer`, browser/linkedin/easy_apply_preparation.h); the queue's driver lays
// `WebProcessEndingPreparer` (browser/batch/web_process_ending_preparer.h) over the one it is given.
// The workspace makes each once and hands it in; tests hand in their own.
//
// Shared: a preparation that outlives its caller's frame (a task in the tab scope) holds it. Main
// thread only.
#pragma once

#include <optional>

#include "model/wire_review.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

class ApplicationPreparer {
 public:
  virtual ~ApplicationPreparer() = default;

  // Prepares the selected job's application on `model`: a new run (`resuming` empty), or the given
  // saved run resumed.
  virtual Task<void> prepare(BrowserModel& model, std::optional<BrowserReviewRun> resuming) = 0;
};

}  // namespace tavix
