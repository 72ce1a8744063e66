// The stage "scanAndAttach" of a preparation run. Not part of this version yet: it finishes the run not
// ready and says so.
#include "browser/preparation/preparation_stages.h"

namespace tavix {

Task<StageOutcome> scanAndAttach(PreparationRun& run) {
  co_return co_await finishWithUnavailableStep(run, "Reading this application step and attaching the résumé");
}

}  // namespace tavix
