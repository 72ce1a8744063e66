// The stage of a Workday sign-in submission that puts the credential into the page: the login
// script's operation (an account creation, a sign-in made ready for the native activation, or a
// sign-in the script submits itself) in the frame the page check chose.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "browser/browser_model.h"
#include "browser/sign_in/workday_credential_typing.h"
#include "browser/sign_in/workday_submission_stages.h"

namespace tavix::sign_in_driver {

Task<std::optional<SubmissionOutcome>> typeCredential(SubmissionRun& run) {
  const Submission& submission = run.submission;
  run.submittedAt = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  CredentialTypingRequest request;
  request.operation =
      submission.creatingAccount ? "create-account" : (run.nativeActivation ? "prepare-native-submit" : "submit");
  request.allowedOrigin = run.signIn.origin;
  request.expectedURL = submission.fresh.url;
  request.observationID = submission.fresh.id;
  request.approvedAgreements = submission.agreements;
  TabLoginScriptFrame frame(*run.signIn.worker, run.target);
  run.typed = co_await typeCredentialInto(frame, submission.credential, std::move(request));
  co_return std::nullopt;
}

}  // namespace tavix::sign_in_driver
