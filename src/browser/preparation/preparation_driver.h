// The preparation driver: prepares the selected job's application inside an embedded browser tab, up
// to the point where the user reviews the filled form and submits it. It never submits.
#pragma once

#include <optional>

#include "browser/preparation/preparation_run.h"
#include "model/wire_review.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

// Starts a new run (`resuming` empty) or continues a saved review's run at the local service and
// drives it on `model` (the owner browser or a hidden auto-apply worker). Returns normally once the
// run was finished, ready or not. Throws the start's refusals before a run exists, a
// CancellationError for a stopped or superseded run (stopped at the local service), and a stage's
// own error after reporting it as a not-ready finish.
Task<void> prepareInsideTavix(BrowserModel& model, std::optional<BrowserReviewRun> resuming,
                              PreparationOptions options = {});

}  // namespace tavix
