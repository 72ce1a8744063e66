// The Workday sign-in driver after an answer was accepted: the submission of the credential, its
// stages in order (workday_submission_stages.h, one file each), and its one way out.
#include <array>
#include <optional>
#include <utility>

#include "browser/sign_in/workday_sign_in_run.h"
#include "browser/sign_in/workday_submission_stages.h"

namespace tavix::sign_in_driver {

Task<SubmissionOutcome> SignInRun::submit(Submission submission) {
  static constexpr std::array<SubmissionStage, 7> kStages{checkPage,        recordTermsReceipt, readyNativeActivation,
                                                          typeCredential,   activateNatively,   watchOutcome,
                                                          applyOutcomePolicy};
  SubmissionRun run{*this, std::move(submission)};
  std::optional<SubmissionOutcome> outcome;
  for (SubmissionStage stage : kStages) {
    outcome = co_await stage(run);
    if (outcome) break;
  }
  // The outcome policy always ends the submission with an outcome.
  co_return std::move(outcome).value();
}

}  // namespace tavix::sign_in_driver
