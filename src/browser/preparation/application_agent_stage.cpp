// The stage "applicationAgent" of a preparation run. Not part of this version yet: it finishes the run not
// ready and says so.
#include "browser/preparation/preparation_stages.h"

namespace tavix {

Task<StageOutcome> applicationAgent(PreparationRun& run) {
  co_return co_await finishWithUnavailableStep(run, "Moving through the application with the application agent");
}

}  // namespace tavix
