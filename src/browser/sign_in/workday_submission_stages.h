// The stages of one Workday sign-in submission, in the order `SignInRun::submit` runs them
// (workday_sign_in_submission.cpp), one file each. Each takes the submission's run by reference and
// ends in one of two ways: none, and the next stage goes on, or the `SubmissionOutcome` the
// submission leaves with (the run returns the first one a stage gives; the outcome policy always
// gives one); or an error, which leaves the submission unchanged (a CancellationError for a stopped
// run). Private to the sign-in folder; main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "browser/sign_in/workday_sign_in_run.h"
#include "model/date.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform_ui/web/frame_info.h"
#include "sites/workday_step_reports.h"

namespace tavix::sign_in_driver {

// What the stages of one submission share: the sign-in run and the decision's submission, and what
// each stage hands the ones after it.
struct SubmissionRun {
  SignInRun& signIn;
  const Submission submission;

  // The page check: the frame the password goes into (the document the inspection read).
  FrameInfo target;
  // The native activation's readiness: whether the sign-in button is pressed and clicked natively
  // (a sign-in in a view with a window), on the worker's view.
  WebKitWebView* view = nullptr;
  bool nativeActivation = false;
  // The credential typing: when the credential went to the page, and the login script's answer.
  Date submittedAt{};
  json::Json typed;
  // The native activation: whether the button was clicked at its point.
  bool nativeClickMade = false;
  // The outcome watch: the last look at the page, whether it settled on the application (signed in),
  // and whether its last look offered an account creation.
  WorkdayLoginInspection current;
  bool settled = false;
  bool canCreateAccount = false;
};

using SubmissionStage = Task<std::optional<SubmissionOutcome>> (*)(SubmissionRun&);

// The page is still the one the decision saw, on the employer's own Workday origin, and the frame
// the password goes into is its document (page_check_stage.cpp); else kPageChanged.
Task<std::optional<SubmissionOutcome>> checkPage(SubmissionRun& run);
// The receipt of the account terms the user just approved, and the mark that this employer's
// sign-in was attempted (terms_receipt_stage.cpp).
Task<std::optional<SubmissionOutcome>> recordTermsReceipt(SubmissionRun& run);
// Before the credential goes in (native_activation_stage.cpp): for a sign-in in a view with a window,
// the wait for an attached sheet to go and the view focused.
Task<std::optional<SubmissionOutcome>> readyNativeActivation(SubmissionRun& run);
// The credential into the page through the login script (credential_typing_stage.cpp, over
// workday_credential_typing.h, the one place the password is typed).
Task<std::optional<SubmissionOutcome>> typeCredential(SubmissionRun& run);
// After the credential went in (native_activation_stage.cpp): the native Space press on the focused
// button, the wait for the page to see it, and the native click at the button's point.
Task<std::optional<SubmissionOutcome>> activateNatively(SubmissionRun& run);
// The watch for the page's answer, up to its limit (outcome_watch_stage.cpp).
Task<std::optional<SubmissionOutcome>> watchOutcome(SubmissionRun& run);
// What the vault keeps or loses, and the verification that follows an accepted sign-in
// (outcome_policy_stage.cpp); always an outcome.
Task<std::optional<SubmissionOutcome>> applyOutcomePolicy(SubmissionRun& run);

}  // namespace tavix::sign_in_driver
