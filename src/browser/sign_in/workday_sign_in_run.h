// One run of the Workday sign-in driver: the values it decides on (the page it started from, the
// employer's keys, the credential it offers, the flags of its sign-in cycles) and its stretches,
// each in the file that holds it:
//   workday_sign_in_driver.cpp        the entry, the decision, the cycles, the prompt and the answer
//   workday_sign_in_submission.cpp    the submission: its stages in order and its one way out
//   workday_submission_stages.h       the submission's shared values and its stages, one file each:
//     page_check_stage.cpp            the page still the one the decision saw, the password's frame
//     terms_receipt_stage.cpp         the receipt of the approved account terms, the attempt mark
//     native_activation_stage.cpp     the view made ready; the Space press and the native click
//     credential_typing_stage.cpp     the credential into the page through the login script
//     outcome_watch_stage.cpp         the watch for the page's answer, with its diagnostics file
//     outcome_policy_stage.cpp        the saved sign-in kept or taken out, the verification follow-up
//   workday_credential_typing.*       the login script's arguments; the one place the password is
//                                     typed, never into a message
//   workday_verification_recovery.cpp the verification recovery through the Gmail inbox, its end named
// Private to the sign-in folder; main thread only.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/date.h"
#include "platform/async/task.h"
#include "sites/prompt_requests.h"
#include "sites/workday_step_reports.h"
#include "vault/workday_credential.h"

namespace tavix {

class BrowserModel;

namespace sign_in_driver {

// Messages of the driver.
inline constexpr const char* kPageChanged = "The Workday account page changed. Saved in Review.";
inline constexpr const char* kSiteChanged = "The Workday account site changed. Saved in Review.";
inline constexpr const char* kSignInFailed =
    "Workday sign-in did not succeed. Saved in Review; continuing with the other jobs.";
inline constexpr const char* kCycleLimit =
    "Choose a Workday sign-in or account creation option, then retry. Saved in Review.";
inline constexpr const char* kVerifyThenRetry =
    "Verify your Workday email, then retry preparation in this browser. Saved in Review.";
inline constexpr const char* kGmailUnavailable = "Gmail verification is unavailable. Check this application in Review.";
// The head of the message of a verification that ended on an error; the error's own words follow.
inline constexpr std::string_view kVerificationStopped = "Employer email verification stopped: ";
inline constexpr const char* kGmailVerificationOff =
    "Employer email verification is off. Turn it on in Inbox (Enable employer email verification), then retry this "
    "application. Saved in Review.";
inline constexpr const char* kFindingVerificationEmail = "Finding your employer verification email…";
// The mark in the attempted keys, after the employer's key, of a verification tried once.
inline constexpr std::string_view kEmailVerificationMark = "|email-verification";

// The page's address in the tab; none before the first load.
[[nodiscard]] std::optional<std::string> addressOf(const BrowserModel& tab);
// Trimmed of white space and line breaks, then lower-cased.
[[nodiscard]] std::string normalisedEmail(const std::string& text);
// Equal ignoring letter case.
[[nodiscard]] bool sameEmail(const std::string& a, const std::string& b);
// The message of a failed verification recovery: CancellationError is thrown anew; the ambiguity
// of the inbox gives its description and " Saved in Review."; when `verificationOff` (the user has
// not switched employer e-mail verification on) every other error gives the way to the switch;
// else an error is named in its own words after kVerificationStopped (the Gmail message only for
// one without words).
[[nodiscard]] std::string verificationFailure(std::exception_ptr error, bool verificationOff);
// Whether `error` is a CancellationError.
[[nodiscard]] bool isCancellation(std::exception_ptr error);
// Whether the local service's Gmail inbox is set up but employer e-mail verification through it is
// not switched on (the Inbox offers the switch then). Loads the inbox when none is loaded yet; false
// without a service or an inbox.
Task<bool> employerVerificationOff(const BrowserModel& driver);
// `text` with every occurrence of `secret` masked, so that no message carries a password.
[[nodiscard]] std::string withoutSecret(std::string text, const std::string& secret);

// What the decision hands to the submission.
struct Submission {
  WorkdayCredential credential;
  bool remember = false;
  std::vector<std::string> agreements;  // approved for an account creation; empty for a sign-in
  bool creatingAccount = false;
  bool recordApproval = false;  // the agreements were just approved in the prompt
  bool fromPrompt = false;      // the user gave the credential
  WorkdayLoginInspection base;  // the inspection the decision rested on
  std::optional<std::string> inspectedAddress;
  WorkdayLoginInspection fresh;  // the inspection right before the submission
};

// Where a submission leaves the run: a result for the caller (none: go on), or the form the next
// sign-in cycle works on.
struct SubmissionOutcome {
  std::optional<std::string> message;
  std::optional<WorkdayLoginInspection> nextForm;
  // The next cycle works on the refused sign-in form itself and asks the user (the employer's own
  // saved sign-in was refused).
  bool askUser = false;
};

class SignInRun {
 public:
  SignInRun(std::shared_ptr<BrowserModel> driver, std::shared_ptr<BrowserModel> worker, std::set<std::string>& attempted,
            std::function<void()> check);

  // The whole driver: entry, verification pass or decision, cycles.
  Task<std::optional<std::string>> run();

  // workday_sign_in_submission.cpp
  Task<SubmissionOutcome> submit(Submission submission);
  // workday_verification_recovery.cpp: the verification through the inbox, with one resend.
  Task<bool> recoverVerification(std::string recipient, std::optional<Date> requestedAfter);
  // The same, its end named: none when the e-mail was verified, else the message the run ends
  // with: `unverified` when no e-mail verified it, the recovery's failure (verificationFailure,
  // with whether employer e-mail verification is off) when it failed. A cancellation is thrown
  // anew.
  Task<std::optional<std::string>> verifyThroughInbox(std::string recipient, std::optional<Date> requestedAfter,
                                                      std::string unverified);
  // After a verification by link: the driver again on the same page (it signs in and goes on).
  Task<std::optional<std::string>> retryAfterVerification();

  // Inspects the account page (the submission's outcome watch reads it with the credential's user
  // name), and switches between its sign-in and account-creation forms.
  Task<WorkdayLoginInspection> inspect(std::string username = "");
  Task<std::optional<WorkdayLoginInspection>> switchForm(WorkdayLoginInspection inspection);
  // The browser that owns the driver's tab (the driver itself when it has no owner).
  [[nodiscard]] BrowserModel& owner() const;

  // The page still belongs to this run's employer: the same origin and credential site.
  [[nodiscard]] bool sameSite() const;
  // The employer's key in the vault for an address; the origin for a loopback test page.
  [[nodiscard]] std::optional<std::string> credentialSiteOf(const std::string& url) const;

  std::shared_ptr<BrowserModel> driver;
  std::shared_ptr<BrowserModel> worker;
  std::set<std::string>& attempted;
  std::function<void()> check;

  std::string entryAddress;
  std::string origin;
  std::string credentialSite;
  std::string scope;
  // The credential the driver offers by itself on a sign-in form, and whether it is the employer's
  // own saved sign-in (not the shared one).
  std::optional<WorkdayCredential> stored;
  bool storedIsEmployers = false;
  bool signInSubmitted = false;        // an automatic or prompt credential was accepted
  bool promptSignInSubmitted = false;  // the user's own credential was accepted
  bool accountSubmitted = false;
  int cyclesUsed = 0;

 private:
  Task<std::optional<std::string>> verificationPass(WorkdayLoginInspection inspection);
  Task<std::optional<std::string>> decide(WorkdayLoginInspection inspection);
  Task<std::optional<std::string>> cycles(WorkdayLoginInspection inspection, bool askUser);
  // A cycle's answer without the user: the saved sign-in on a sign-in form (once, unless the user is
  // to be asked), the shared sign-in for an account creation whose terms need no review.
  [[nodiscard]] std::optional<WorkdaySignInResponse> automaticAnswer(const WorkdayLoginInspection& inspection,
                                                                     const std::optional<WorkdayCredential>& shared,
                                                                     bool askUser) const;
  // A worker that defers its prompts parks the job: the employer is set aside, and the message says why.
  [[nodiscard]] std::string parkedMessage(const WorkdayLoginInspection& inspection);
  // The sign-in prompt for the form, and the user's answer.
  Task<WorkdaySignInResponse> askForAnswer(const WorkdayLoginInspection& inspection,
                                           const std::optional<WorkdayCredential>& shared);
  // The answer step after a switch of forms was ruled out: the message the cycles end with (a skip, an
  // answer that does not fit the form or was already submitted, a credential that is not valid), none
  // to submit it; counts the submitted answer. A cancelled prompt throws CancellationError.
  std::optional<std::string> acceptAnswer(const WorkdaySignInResponse& answer, const WorkdayLoginInspection& inspection,
                                          bool fromPrompt);
  // The accepted answer submitted on the form it answers, looked at once more right before.
  Task<SubmissionOutcome> submitAnswer(WorkdaySignInResponse answer, WorkdayLoginInspection inspection,
                                       std::optional<std::string> inspectedAddress, bool fromPrompt);
  Task<std::optional<WorkdayLoginInspection>> openEmailSignIn(WorkdayLoginInspection inspection);
  // Runs the login script with an operation that carries no secret.
  Task<json::Json> runLoginScript(std::string operation, const WorkdayLoginInspection& observed);
  [[nodiscard]] std::string profileEmail() const;
};

}  // namespace sign_in_driver
}  // namespace tavix
