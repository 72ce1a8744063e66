// What a browser does for the auto-apply queue and for saved reviews: the status sentences a queue
// reads, opening, preparing, submitting, cancelling and parking a job's application, starting a
// job over, and finding the application a tab already keeps in Review.
//
// Free functions over a BrowserModel (a root browser, a child tab or a batch worker); the queue
// reaches them through BrowserAutoApplyDriver (browser_auto_apply_driver.h). The preparation itself
// is handed in as an ApplicationPreparer (browser/application_preparer.h): the embedded preparation
// driver or LinkedIn Easy Apply in the product. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "browser/application_preparer.h"
#include "model/job.h"
#include "model/wire_review.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

namespace auto_apply {

inline constexpr const char* kLocalServiceDisconnected = "Local service disconnected.";
inline constexpr const char* kAlreadyApplied = "This application is already recorded as applied.";
inline constexpr const char* kRetainedInOwner =
    "An existing draft is retained in Review. Continue that application there.";
inline constexpr const char* kContinuingSaved = "Continuing the saved application in this tab…";
inline constexpr const char* kPreparationStopped = "Preparation stopped. Click Auto Apply to resume.";
inline constexpr const char* kCannotSubmit = "The application could not be submitted. Review the current form.";
inline constexpr const char* kStopBeforeRestart = "Stop the current preparation before starting over.";
inline constexpr const char* kConfirmationTimedOut =
    "Website confirmation timed out. Check this application before continuing; Tavix will not submit it again.";
inline constexpr const char* kAwaitingConfirmation =
    "Waiting for website confirmation. Do not submit again. Confirm manually only if the site says it succeeded.";
inline constexpr const char* kVerifiedReady = "Verified application ready to submit.";
inline constexpr const char* kFinishCurrentPage =
    "Needs you — finish the current application page, then retry preparation.";

// ---- Status (read only, never fails) ----
[[nodiscard]] std::optional<std::string> jobID(const BrowserModel& model);
[[nodiscard]] bool confirmed(const BrowserModel& model);
[[nodiscard]] std::optional<std::string> progress(const BrowserModel& model);
[[nodiscard]] bool needsPreparation(const BrowserModel& model);
// A submit click asked for the site's confirmation less than the watch's 300 seconds ago, and the
// job is not recorded as applied.
[[nodiscard]] bool awaitingConfirmation(const BrowserModel& model);
[[nodiscard]] bool canSubmit(const BrowserModel& model);
[[nodiscard]] std::string message(const BrowserModel& model);

// ---- Operations ----
// Opens `job` for preparation on `model`: continues the application a tab of `model` keeps in
// Review, or opens the job afresh in a new tab at its entry page. Refuses a job that is not guided
// (the policy's reason), and skips one already applied, excluded, or (on a batch worker, whose
// owner is `parallelOwner`) kept in Review in a tab of the owner.
Task<void> openForAutoApply(std::shared_ptr<BrowserModel> model, Job job, std::shared_ptr<BrowserModel> parallelOwner);
// Prepares the selected job on the tab's owner: shows a retained application that is ready, else
// resumes its saved run, else starts a new run.
Task<void> prepareForAutoApply(std::shared_ptr<BrowserModel> model, std::shared_ptr<ApplicationPreparer> preparer);
// Requests the site's submission, only when the application can be submitted.
Task<void> submitForAutoApply(std::shared_ptr<BrowserModel> model);
// Stops a preparation at once: the prompts it waits on are answered `cancelled`, its run id is
// cleared (the run notices at its next check), the local service is asked to stop a running run.
void cancelAutoApplyPreparation(BrowserModel& model);
// Leaves the job's application saved in Review with `message`.
Task<void> saveAutoApplyReview(std::shared_ptr<BrowserModel> model, Job job, std::string message);
// Starts the selected job's preparation over in a new tab.
Task<void> restartAutoApplyPreparation(std::shared_ptr<BrowserModel> model,
                                       std::shared_ptr<ApplicationPreparer> preparer);

// The application of `job` that a tab of `model` keeps in Review (with the run `runID` when given):
// the tab and the local service's saved review; none when there is none.
[[nodiscard]] std::optional<std::pair<std::shared_ptr<BrowserModel>, BrowserReviewRun>> retainedApplication(
    BrowserModel& model, const Job& job, const std::optional<std::string>& runID);

// The address the tab's web view shows; none when it shows none.
[[nodiscard]] std::optional<std::string> webViewAddress(const BrowserModel& tab);

}  // namespace auto_apply
}  // namespace tavix
