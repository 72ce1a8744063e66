// The first stage of a Workday sign-in submission: the page is still the one the decision saw, and
// the frame the password goes into is the inspected document on the employer's own Workday host.
#include <optional>
#include <string>

#include "browser/browser_model.h"
#include "browser/sign_in/workday_sign_in.h"
#include "browser/sign_in/workday_submission_stages.h"

namespace tavix::sign_in_driver {

namespace {

// The page shows the form the decision saw: the same state, address, agreements and frame
// address, and the same form, or for an account creation the same terms on a redrawn one.
bool sameForm(const SignInRun& signIn, const Submission& submission) {
  const WorkdayLoginInspection& base = submission.base;
  const WorkdayLoginInspection& fresh = submission.fresh;
  const bool sameTerms = submission.creatingAccount && !submission.agreements.empty() &&
                         fresh.agreements == submission.agreements &&
                         fresh.passwordRequirements == base.passwordRequirements &&
                         fresh.agreementContext == base.agreementContext;
  return signIn.sameSite() && fresh.state == base.state && fresh.url == base.url &&
         (fresh.id == base.id || sameTerms) && fresh.agreements == base.agreements &&
         fresh.agreementContext == base.agreementContext && addressOf(*signIn.worker) == submission.inspectedAddress;
}

}  // namespace

Task<std::optional<SubmissionOutcome>> checkPage(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  signIn.check();
  // The page must still be the one the decision saw.
  if (!sameForm(signIn, run.submission)) co_return SubmissionOutcome{std::string(kPageChanged), std::nullopt};
  // The password goes only into the document the inspection read, on the employer's own Workday
  // host: the frame the script runs in must be that document.
  std::optional<FrameInfo> target = signIn.worker->applicationFrame;
  if (!target) target = signIn.worker->webFrames().mainFrame();
  WorkdaySignIn& pages = signIn.driver->signIn();
  if (!target || pages.workdaySignInOrigin(target->url) != signIn.origin ||
      pages.workdaySignInOrigin(run.submission.fresh.url) != signIn.origin) {
    co_return SubmissionOutcome{std::string(kPageChanged), std::nullopt};
  }
  run.target = std::move(*target);
  co_return std::nullopt;
}

}  // namespace tavix::sign_in_driver
