// The last stage of a Workday sign-in submission: what the page's answer means for the saved
// sign-ins (a sign-in the site took is kept when the user asked for it; only the employer's own one
// goes, and only when the site said the e-mail or password is wrong), the verification that follows
// an accepted sign-in that must verify its e-mail, and the run again after it.
#include <optional>
#include <string>
#include <utility>

#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_sign_in.h"
#include "browser/sign_in/workday_submission_stages.h"

namespace tavix::sign_in_driver {

namespace {

constexpr const char* kCreationFailed =
    "Workday account creation needs attention. Check the employer’s password requirements or complete verification, "
    "then retry. Saved in Review.";
constexpr const char* kVerificationEmailChanged = "The Workday verification email changed. Saved in Review.";

// The e-mail verification of an accepted sign-in, through the inbox, once per employer; then the run
// again on the verified account.
Task<SubmissionOutcome> followVerification(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  const WorkdayCredential& credential = run.submission.credential;
  signIn.worker->preparation().preparationMessage = std::string(kFindingVerificationEmail);
  if (!run.current.username.empty() && !sameEmail(run.current.username, credential.username)) {
    co_return SubmissionOutcome{std::string(kVerificationEmailChanged), std::nullopt};
  }
  if (!signIn.attempted.insert(signIn.credentialSite + std::string(kEmailVerificationMark)).second) {
    co_return SubmissionOutcome{std::string(kVerifyThenRetry), std::nullopt};
  }
  std::optional<Date> requestedAfter;
  if (run.submission.creatingAccount) requestedAfter = run.submittedAt;
  std::optional<std::string> unverified =
      co_await signIn.verifyThroughInbox(credential.username, requestedAfter, std::string(kVerifyThenRetry));
  if (unverified) co_return SubmissionOutcome{std::move(unverified), std::nullopt};
  // Named first: GCC 12 destroys an awaited temporary inside a braced initializer twice.
  std::optional<std::string> retried = co_await signIn.retryAfterVerification();
  co_return SubmissionOutcome{std::move(retried), std::nullopt};
}

// Signed in, or the e-mail must be verified: the sign-in the site took is kept.
Task<SubmissionOutcome> keepSignIn(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  auto& vault = signIn.driver->dependencies().workdayCredentials;
  if (run.submission.remember && vault) {
    try {
      vault->write(run.submission.credential, signIn.scope, signIn.credentialSite);
    } catch (...) {
      // Not kept; the user is asked again next time.
    }
  }
  signIn.driver->prompts().refreshWorkdaySignIns();
  if (run.current.state != "verification") co_return SubmissionOutcome{};
  co_return co_await followVerification(run);
}

// The site refused the credential itself: the employer's own saved sign-in goes (the shared one,
// which other employers use, stays), and it is offered no more in this run. None when the sign-in
// fails as any other.
Task<std::optional<SubmissionOutcome>> forgetRefusedSignIn(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  if (auto& vault = signIn.driver->dependencies().workdayCredentials) {
    try {
      vault->remove(signIn.scope, signIn.credentialSite);
    } catch (...) {
      // The next sign-in is refused again and tries this again.
    }
  }
  const bool savedSignInRefused = signIn.storedIsEmployers && !run.submission.fromPrompt;
  signIn.stored.reset();
  signIn.storedIsEmployers = false;
  if (!run.canCreateAccount || signIn.accountSubmitted) co_return std::nullopt;
  // The account exists (a sign-in of its own was saved): the user is asked for the sign-in.
  if (savedSignInRefused) co_return SubmissionOutcome{std::nullopt, run.current, /*askUser=*/true};
  const auto switched = co_await signIn.switchForm(run.current);
  if (switched) co_return SubmissionOutcome{std::nullopt, *switched};
  signIn.driver->prompts().refreshWorkdaySignIns();
  signIn.driver->prompts().unavailableWorkdaySites.insert(signIn.credentialSite);
  co_return SubmissionOutcome{std::string(kSignInFailed), std::nullopt};
}

}  // namespace

Task<std::optional<std::string>> SignInRun::retryAfterVerification() {
  check();
  // The site is tried again from the start, now that the account is verified; the verification
  // itself is not tried again for this employer. What ends this run is the sign-in's own outcome,
  // never a verification failure.
  attempted.erase(credentialSite);
  co_return co_await driver->signIn().signInToWorkdayIfNeeded(worker, attempted, check);
}

Task<std::optional<SubmissionOutcome>> applyOutcomePolicy(SubmissionRun& run) {
  if (run.settled || run.current.state == "verification") co_return co_await keepSignIn(run);
  // An error that does not say the e-mail or password is wrong (the site failing) costs no saved
  // sign-in.
  const bool refused =
      !run.submission.creatingAccount && run.current.state == "error" && run.current.credentialsRefused.value_or(false);
  if (refused) {
    std::optional<SubmissionOutcome> ended = co_await forgetRefusedSignIn(run);
    if (ended) co_return ended;
  }
  SignInRun& signIn = run.signIn;
  signIn.driver->prompts().refreshWorkdaySignIns();
  signIn.driver->prompts().unavailableWorkdaySites.insert(signIn.credentialSite);
  co_return SubmissionOutcome{std::string(run.submission.creatingAccount ? kCreationFailed : kSignInFailed),
                              std::nullopt};
}

}  // namespace tavix::sign_in_driver
