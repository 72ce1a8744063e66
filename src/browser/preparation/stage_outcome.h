// How one stage of a preparation run hands on: to the next stage of the same pass, back to the top of
// the step gate for a new pass, or nowhere because the run was finished (reported to the local service).
// Errors are not outcomes: a stage throws only for the failure exit and for cancellation.
#pragma once

namespace tavix {

enum class StageOutcome { nextStage, nextPass, finished };

}  // namespace tavix
