// The verification recovery of the sign-in driver: the employer's verification e-mail already in
// the applicant's Gmail inbox, else one new e-mail asked for with a native click on the page's
// resend control and waited for, and the message a run ends with when it did not verify. Finding and
// opening the link is WorkdaySignIn's resolveWorkdayEmailVerification.
#include <chrono>
#include <exception>
#include <utility>

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/sign_in/workday_credential_typing.h"
#include "browser/sign_in/workday_sign_in.h"
#include "browser/sign_in/workday_sign_in_run.h"
#include "platform/async/awaiters.h"
#include "scripts/workday_login.h"
#include "sites/workday_email_verification.h"

namespace tavix::sign_in_driver {

namespace {

constexpr int kFirstLookWithoutTime = 1;
constexpr int kFirstLookAfterRequest = 4;
constexpr int kWaitForNewEmail = 20;
constexpr const char* kWaitingForNewEmail = "Waiting for the employer’s new verification email…";

}  // namespace

Task<bool> SignInRun::recoverVerification(std::string recipient, std::optional<Date> requestedAfter) {
  const std::string mailbox = normalisedEmail(recipient);
  if (mailbox.empty()) co_return false;
  const auto expected = addressOf(*worker);
  if (!expected) co_return false;
  if (!WorkdayEmailVerification::target(*expected)) co_return false;
  if (worker->signIn().workdaySignInOrigin(*expected) != origin) co_return false;
  WorkdaySignIn& inbox = driver->signIn();

  const int firstLook = requestedAfter ? kFirstLookAfterRequest : kFirstLookWithoutTime;
  const bool found = co_await inbox.resolveWorkdayEmailVerification(worker, mailbox, std::nullopt, requestedAfter,
                                                                     firstLook);
  if (found) co_return true;
  check();
  if (addressOf(*worker) != expected) throw CancellationError();

  // Asks the employer for a new e-mail; the page names the resend control only when it still shows
  // the notice for this address with exactly one such control a click would hit.
  json::Json arguments = loginScriptArguments(
      {.operation = "resend-verification", .allowedOrigin = origin, .expectedURL = *expected}, mailbox);
  std::string body = scripts::workdayLoginScript();
  json::Json answer = co_await worker->callInApplicationFrame(std::move(body), std::move(arguments));
  if (!answer.is_object()) answer = json::Json::object();
  check();
  if (answer.contains("state") && answer["state"] == "native-ready" && addressOf(*worker) == expected) {
    WebKitWebView* view = worker->webView();
    (void)WorkdayNativeInput::focus(view);
    const Date clickedAt = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    WorkdayNativeInput::click(view, worker->applicationFrame, answer, check);
    worker->preparation().preparationMessage = std::string(kWaitingForNewEmail);
    co_return co_await inbox.resolveWorkdayEmailVerification(worker, mailbox, std::nullopt, clickedAt,
                                                             kWaitForNewEmail);
  }
  co_return co_await inbox.resolveWorkdayEmailVerification(worker, mailbox, std::nullopt, requestedAfter,
                                                           kWaitForNewEmail);
}

Task<std::optional<std::string>> SignInRun::verifyThroughInbox(std::string recipient,
                                                               std::optional<Date> requestedAfter,
                                                               std::string unverified) {
  // Named outside the try: GCC 12 destroys the locals of a try block that holds a co_await twice
  // when the awaited task throws.
  Task<bool> recovery = recoverVerification(std::move(recipient), requestedAfter);
  std::exception_ptr failure;
  bool verified = false;
  try {
    verified = co_await std::move(recovery);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    bool off = false;
    if (!isCancellation(failure)) off = co_await employerVerificationOff(*driver);
    co_return verificationFailure(failure, off);
  }
  if (!verified) co_return std::move(unverified);
  co_return std::nullopt;
}

}  // namespace tavix::sign_in_driver
