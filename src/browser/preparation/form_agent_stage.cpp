// The stage "recoverContextAndFormAgent" of a preparation run. Not part of this version yet: it finishes the run not
// ready and says so.
#include "browser/preparation/preparation_stages.h"

namespace tavix {

Task<StageOutcome> recoverContextAndFormAgent(PreparationRun& run) {
  co_return co_await finishWithUnavailableStep(run, "Answering the remaining questions with the form agent");
}

}  // namespace tavix
