// The end of a batch and the saved reviews.
//
// Finishing a batch clears the pending questions that the batch's preparations parked on the
// owner browser: the questions the applicant's Context now answers are dropped, the rest are
// merged across jobs (one question per grouping key) and asked in one questions popup, and each
// affected application is continued from its saved run in its own tab, provided that tab still
// shows the same page. Passes repeat while continued runs park questions again.
//
// A saved review is shown in the tab that holds its form, or brought back to work: shown when it
// is ready, else its run resumed (in its tab, or in a new one) and its questions asked.
//
// Everything runs on the owner browser: a call made on a child tab is handed to its owner. Main
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/batch/auto_apply_operations.h"
#include "queue/auto_apply_driving.h"

namespace tavix::auto_apply {

inline constexpr const char* kBatchAnswersSaved = "The batch is prepared. Missing answers are saved in Review.";
inline constexpr const char* kSavedPageChanged = "The saved page changed or closed. Retry this job from Review.";
inline constexpr const char* kReopenedForPreparation =
    "Opened the job inside Tavix. Prepare it again and review the new application before submitting.";
inline constexpr const char* kReadyFormClosed =
    "This application was ready for your review, but the form it was filled in has closed since. Prepare it "
    "again to fill the form, then review it before submitting.";
inline constexpr const char* kWaitBeforeReviewing = "Wait for preparation to stop before reviewing.";
inline constexpr const char* kSavedTabClosed = "The saved tab was closed. Retry Auto Apply to prepare it inside Tavix.";
inline constexpr const char* kFinishBeforeContinuing = "Finish the current preparation before continuing this application.";
inline constexpr const char* kNoLongerAvailable = "This application is no longer available to continue.";

// The passes of a finish that asked nothing in a row after which it stops: a job whose Context
// answers every parked field and that parks the same fields again would otherwise loop for ever.
inline constexpr int kSilentPassLimit = 3;

// Finishes the pending applications of the job at `jobURL` (every pending application when none)
// and returns one result per application continued, in order. Fails with the reviews refresh's or
// a plan request's error, and with CancellationError when the task is cancelled, the popup is
// withdrawn, or a new question batch, another account or another connection state began.
Task<std::vector<AutoApplyBatchReview>> finishAutoApplyBatch(std::shared_ptr<BrowserModel> model,
                                                             std::optional<std::string> jobURL,
                                                             std::shared_ptr<ApplicationPreparer> preparer);

// Shows a saved review in the tab that holds its form; a review of another engine opens its job
// for a new preparation instead.
Task<void> openSavedApplicationReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review);
// Brings a saved review back to work (see above).
Task<void> continueSavedApplicationReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review,
                                          std::shared_ptr<ApplicationPreparer> preparer);
// The same for the user's selection of the review's job: a review whose tab still holds it and
// that left only the résumé already on the page for the user to check is shown, not run again; a
// ready review whose form closed (Tavix restarted) is shown with its job, not prepared again.
Task<void> selectSavedApplicationReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review,
                                        std::shared_ptr<ApplicationPreparer> preparer);

}  // namespace tavix::auto_apply
