// The stages of a preparation run, in the order the driver runs them (preparation_driver.cpp). Each
// takes the run by reference, calls its guard after every await, and ends in one of three ways: an
// outcome (next stage, next pass, or finished after `PreparationRun::finish`), or an error for the
// failure exit (a CancellationError for a stopped or superseded run). One file per stage.
#pragma once

#include <optional>
#include <string>

#include "browser/preparation/preparation_run.h"
#include "browser/preparation/stage_outcome.h"
#include "platform/async/task.h"

namespace tavix {

// Once per run, before any résumé is tailored (open_and_sign_in_stage.cpp): starts or resumes the run
// at the local service and binds it to the working tab, observes the first page (an unavailable job
// ends the run), opens the Workday application and signs in on a Workday tenant, and passes the
// identity step of the one employer's Oracle site.
Task<StageOutcome> openAndSignIn(PreparationRun& run);

// Once per run (tailoring_stage.cpp): the tailored résumé, reused or made, read and hashed.
Task<StageOutcome> tailorResume(PreparationRun& run);
// What the run's last message says of a master résumé prepared for want of a description (none
// when a tailored one was prepared): attached, not asked for by the application, or not yet attached.
[[nodiscard]] std::optional<std::string> masterResumeNote(const PreparationRun& run);

// At the top of every pass (step_gate_stage.cpp): the working tab, the page-load wait, the employer
// sign-in again, the page's cookie notice and open Workday pickers, closed jobs, manual-only sites,
// the wait for the employer's next step and the Oracle entry step.
Task<StageOutcome> stepGate(PreparationRun& run);

// The step's scan, its résumé and documents attached (scan_and_attach_stage.cpp).
Task<StageOutcome> scanAndAttach(PreparationRun& run);

// The approved answers filled and the step scanned again (approved_fill_stage.cpp).
Task<StageOutcome> approvedFillAndRescan(PreparationRun& run);

// Questions recovered from the saved Context and the form agent's turns (form_agent_stage.cpp).
Task<StageOutcome> recoverContextAndFormAgent(PreparationRun& run);

// The application agent's turns up to the final review page (application_agent_stage.cpp).
Task<StageOutcome> applicationAgent(PreparationRun& run);

}  // namespace tavix
