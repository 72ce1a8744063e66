// The stage "approvedFillAndRescan" of a preparation run. Not part of this version yet: it finishes the run not
// ready and says so.
#include "browser/preparation/preparation_stages.h"

namespace tavix {

Task<StageOutcome> approvedFillAndRescan(PreparationRun& run) {
  co_return co_await finishWithUnavailableStep(run, "Filling the approved answers");
}

}  // namespace tavix
