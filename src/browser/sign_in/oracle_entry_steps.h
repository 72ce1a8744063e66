// The identity step of an Oracle Candidate Experience application, one move per call: the e-mail
// step (the approved address, the terms box where it may be ticked) and the e-mailed code step (the
// code read from the applicant's inbox through the local service, else asked of the user through
// the verification-code prompt). The preparation driver calls it again and again while an Oracle
// page is open, with one OracleEntryProgress for the whole preparation.
//
// `receiver` is the browser that runs the preparation (its prompt, progress line, batch flag,
// consent preference and service are used); `worker` is the tab whose page holds the application.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "sites/oracle_application_entry.h"

namespace tavix {

class BrowserModel;

// What one call did.
struct OracleEntryOutcome {
  enum class Kind {
    needsUser,  // the identity step cannot go on without the user; `message` says why
    unhandled,  // nothing here for the entry: the caller handles the page its own way
    advanced,   // the entry acted on the page, or waits for its last submission: look again
  };
  Kind kind = Kind::unhandled;
  std::string message;  // needsUser only

  static OracleEntryOutcome needsUser(std::string message) { return {Kind::needsUser, std::move(message)}; }
  static OracleEntryOutcome unhandled() { return {Kind::unhandled, {}}; }
  static OracleEntryOutcome advanced() { return {Kind::advanced, {}}; }
  bool operator==(const OracleEntryOutcome&) const = default;
};

// The stop messages of the entry.
inline constexpr const char* kOracleEmailStepStuck =
    "The employer's email step did not advance. Check this application in Review.";
inline constexpr const char* kOracleEmailStepRefused =
    "The employer's email or terms step needs attention. Check this application in Review.";
// The e-mail step's stop for terms the user accepts: kOracleEmailStepRefused naming them.
inline std::string oracleTermsRefused(const std::string& terms) {
  return "The employer's email or terms step needs attention: accept “" + terms +
         "” on the page. Check this application in Review.";
}
inline constexpr const char* kOracleCodeDeferred =
    "Email verification needs your code. Saved in Review; continuing with the other jobs.";
inline constexpr const char* kOracleCodeAttemptsUsed =
    "Verification needs attention after three attempts. Your application is saved in Review.";
inline constexpr const char* kOracleCodeSkipped = "Email verification is waiting for your code. Saved in Review.";
inline constexpr const char* kOracleCodeRefused =
    "The verification code could not be entered. Check this application in Review.";
inline constexpr const char* kOracleFindingEmail = "Finding your employer verification email…";
inline constexpr const char* kOracleWaitingForCode = "Waiting for your email verification code…";
inline constexpr const char* kOracleCodePromptMessage =
    "Enter the code the employer sent to your email. Tavix will verify it and continue this application.";

// One move of the identity step on `worker`'s page. `progress` is the preparation's own (changed in
// place, also before a throw); `check` is its stop test, run between the steps. Throws
// CancellationError when the prompt was withdrawn, the page moved between a code's inspection and
// its entry, or the inbox lookup was cancelled; what `check` and the page calls throw passes through.
Task<OracleEntryOutcome> handleOracleApplicationEntry(std::shared_ptr<BrowserModel> receiver,
                                                      std::shared_ptr<BrowserModel> worker,
                                                      std::optional<std::string> approvedEmail,
                                                      OracleEntryProgress& progress, std::function<void()> check);

// The six-digit code of the employer's verification e-mail for `request`, through the one inbox
// lookup of the code entries (lookUpMailedCode: a request every 2 s, here for 48 s); none when none
// arrives, the service says a person must look, the page shows another requisition or the receiver
// has no service. Throws CancellationError when the task is cancelled, the worker left the page it
// started on or the cloud account changed; the lookup's own errors pass through.
Task<std::optional<std::string>> resolveOracleEmailVerification(std::shared_ptr<BrowserModel> receiver,
                                                                 std::shared_ptr<BrowserModel> worker,
                                                                 OracleVerificationRequest request);

}  // namespace tavix
