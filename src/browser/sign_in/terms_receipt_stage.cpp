// The stage of a Workday sign-in submission before the credential goes in: the receipt of the
// account terms the user just approved in the prompt, and the mark that this employer's sign-in was
// attempted in this preparation.
#include <optional>

#include "browser/browser_model.h"
#include "browser/sign_in/workday_submission_stages.h"

namespace tavix::sign_in_driver {

Task<std::optional<SubmissionOutcome>> recordTermsReceipt(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  const Submission& submission = run.submission;
  if (submission.recordApproval) {
    if (const auto& terms = signIn.owner().dependencies().workdayAccountTerms) {
      try {
        terms->approve(signIn.scope, signIn.credentialSite, submission.credential.username, submission.agreements,
                       submission.fresh.agreementContext.value_or(""));
      } catch (...) {
        // A receipt that cannot be written is asked for again next time.
      }
    }
  }
  signIn.attempted.insert(signIn.credentialSite);
  co_return std::nullopt;
}

}  // namespace tavix::sign_in_driver
