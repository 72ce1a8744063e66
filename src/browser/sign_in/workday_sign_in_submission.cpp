// The Workday sign-in driver after an answer was accepted: the submission of the credential with
// the native Space press and click on the sign-in button, the outcome watch, what is kept in or
// taken out of the vault, and the verification outcome with the run that follows it.
#include <time.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <utility>

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_sign_in.h"
#include "browser/sign_in/workday_sign_in_run.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform_ui/native_input/native_input.h"
#include "scripts/workday_login.h"
#include "sites/workday_sign_in_site.h"

namespace tavix::sign_in_driver {

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchLimit = 45s;
constexpr auto kPointerRetryAfter = 3s;
constexpr auto kWatchPause = 350ms;
constexpr int kSheetPasses = 20;
constexpr auto kSheetPause = 50ms;
constexpr auto kSpacePause = 100ms;
constexpr int kSpacePasses = 30;
// Whether the page saw the Space press come up on it (the prepared sign-in records it).
constexpr const char* kSpaceHandled = "return window.__tavixAuthDiagnostics?.spaceHandled === true;";
constexpr int kReadyPasses = 3;

constexpr const char* kButtonChanged = "The Workday sign-in button changed before activation.";
constexpr const char* kCreationFailed =
    "Workday account creation needs attention. Check the employer’s password requirements or complete verification, "
    "then retry. Saved in Review.";
constexpr const char* kVerificationEmailChanged = "The Workday verification email changed. Saved in Review.";
constexpr const char* kCreatingAccountProgress = "Creating your Workday account…";
constexpr const char* kCheckingSignInProgress = "Checking Workday sign-in…";

// A clock that keeps counting while the computer sleeps.
std::chrono::nanoseconds continuousClock() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The page's answer to a submission. A form the login script cannot account for is an answer only
// once it stays (kReadyPasses looks in a row): a page between the form and its answer draws one.
bool terminalState(const std::string& state) {
  return state == "error" || state == "registration-error" || state == "challenge" || state == "verification";
}

bool sheetAttached(WebKitWebView* view) {
  GtkWindow* window = windowOfView(view);
  return window != nullptr && hasAttachedSheet(window);
}

// The sign-in structure diagnostics file: the records of the latest watch that recorded a pass.
void writeSignInDiagnostics(const json::Json& records) {
  const auto folder = folders::home() / ".corvane" / "diagnostics";
  try {
    files::createDirectories(folder, files::kPrivateFolderMode);
  } catch (...) {
    // The write below is still tried.
  }
  try {
    files::writeAtomically(folder / "workday-auth.json", records.dump(2), files::kPrivateFileMode);
  } catch (...) {
    // Diagnostics never stop the sign-in.
  }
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

Task<SubmissionOutcome> SignInRun::submit(Submission submission) {
  const WorkdayLoginInspection& base = submission.base;
  const WorkdayLoginInspection& fresh = submission.fresh;
  const WorkdayCredential& credential = submission.credential;
  check();
  // The page must still be the one the decision saw.
  const bool sameTerms = submission.creatingAccount && !submission.agreements.empty() &&
                         fresh.agreements == submission.agreements &&
                         fresh.passwordRequirements == base.passwordRequirements &&
                         fresh.agreementContext == base.agreementContext;
  if (!sameSite() || fresh.state != base.state || fresh.url != base.url || (fresh.id != base.id && !sameTerms) ||
      fresh.agreements != base.agreements || fresh.agreementContext != base.agreementContext ||
      addressOf(*worker) != submission.inspectedAddress) {
    co_return SubmissionOutcome{std::string(kPageChanged), std::nullopt};
  }
  // The password goes only into the document the inspection read, on the employer's own Workday
  // host: the frame the script runs in must be that document.
  std::optional<FrameInfo> target = worker->applicationFrame;
  if (!target) target = worker->webFrames().mainFrame();
  if (!target || driver->signIn().workdaySignInOrigin(target->url) != origin ||
      driver->signIn().workdaySignInOrigin(fresh.url) != origin) {
    co_return SubmissionOutcome{std::string(kPageChanged), std::nullopt};
  }

  if (submission.recordApproval) {
    if (const auto& terms = owner().dependencies().workdayAccountTerms) {
      try {
        terms->approve(scope, credentialSite, credential.username, submission.agreements,
                       fresh.agreementContext.value_or(""));
      } catch (...) {
        // A receipt that cannot be written is asked for again next time.
      }
    }
  }
  attempted.insert(credentialSite);

  WebKitWebView* view = worker->webView();
  const bool nativeActivation = !submission.creatingAccount && WorkdayNativeInput::hasWindow(view);
  if (nativeActivation && WorkdayNativeInput::hasWindow(view)) {
    for (int pass = 0; pass < kSheetPasses; ++pass) {
      if (!sheetAttached(view)) continue;
      co_await sleepFor(kSheetPause);
      check();
    }
    if (!WorkdayNativeInput::focus(view)) throw CancellationError();
  }
  const Date submittedAt = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());

  const std::string operation =
      submission.creatingAccount ? "create-account" : (nativeActivation ? "prepare-native-submit" : "submit");
  json::Json agreements = json::Json::array();
  for (const auto& agreement : submission.agreements) agreements.push_back(agreement);
  json::Json arguments = {{"operation", operation},         {"allowedOrigin", origin},
                          {"expectedURL", fresh.url},       {"observationID", fresh.id},
                          {"username", credential.username}, {"password", credential.password},
                          {"approvedAgreements", std::move(agreements)}};
  std::string body = scripts::workdayLoginScript();
  Task<json::Json> call = worker->callInFrame(*target, std::move(body), std::move(arguments));
  json::Json result;
  std::exception_ptr failure;
  try {
    result = co_await std::move(call);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // No message leaves with the password in it, whatever the page made the script throw.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      const std::string message = error.what();
      if (message.find(credential.password) == std::string::npos) throw;
      throw DesktopServiceError::server(withoutSecret(message, credential.password));
    }
  }

  bool nativeClickMade = false;
  if (nativeActivation) {
    check();
    if (!sameSite() || !result.is_object() || !result.contains("state") || result["state"] != "native-ready") {
      throw DesktopServiceError::server(kButtonChanged);
    }
    if (result.contains("focused") && result["focused"] == true) {
      WorkdayNativeInput::activateFocusedButton(view, worker->applicationFrame, check);
      // The web process takes the key in its own time. The button's point for a click is asked for
      // once the page saw the key come up (a click the press made is on the page's record by then),
      // so that a slow page is not clicked again while it signs in with the press; a press that
      // never arrives leaves the click to make after the limit.
      for (int pass = 0; pass < kSpacePasses; ++pass) {
        co_await sleepFor(kSpacePause);
        check();
        Task<json::Json> seen = worker->callInApplicationFrame(kSpaceHandled);
        json::Json handled;
        try {
          handled = co_await std::move(seen);
        } catch (const CancellationError&) {
          throw;
        } catch (...) {
          break;  // the page changed: the point script below finds out what is left
        }
        if (handled == true) break;
      }
    }
    json::Json point;
    std::string pointScript = scripts::workdaySignInButtonPointScript();
    json::Json pointArguments = json::Json::object();
    pointArguments["origin"] = origin;
    Task<json::Json> pointCall = worker->callInApplicationFrame(std::move(pointScript), std::move(pointArguments));
    try {
      point = co_await std::move(pointCall);
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      point = nullptr;  // no point: the watch may retry with the pointer
    }
    if (point.is_object()) {
      WorkdayNativeInput::click(view, worker->applicationFrame, point, check);
      nativeClickMade = true;
    }
  }
  driver->preparation().preparationMessage =
      std::string(submission.creatingAccount ? kCreatingAccountProgress : kCheckingSignInProgress);

  // The outcome watch.
  const auto start = continuousClock();
  const auto deadline = start + kWatchLimit;
  const auto pointerRetryMark = start + kPointerRetryAfter;
  WorkdayLoginInspection current = fresh;
  int readyStreak = 0;
  int unsupportedStreak = 0;
  bool reloaded = false;
  bool pointerRetried = nativeClickMade;
  bool canCreateAccount = fresh.canCreateAccount;
  json::Json records = json::Json::array();
  while (continuousClock() < deadline) {
    co_await sleepFor(kWatchPause);
    check();
    if (!sameSite()) break;
    if (worker->isLoading.get() || !worker->applicationPageLoaded) continue;
    current = co_await inspect(credential.username);
    if (nativeActivation && !pointerRetried && current.state == "credentials" && continuousClock() >= pointerRetryMark) {
      std::string retryScript = scripts::workdayNativeSignInPointerRetryScript();
      json::Json retryArguments = json::Json::object();
      retryArguments["origin"] = origin;
      retryArguments["expectedURL"] = current.url;
      retryArguments["observationID"] = current.id;
      retryArguments["username"] = credential.username;
      const json::Json retry = co_await worker->callInApplicationFrame(std::move(retryScript), std::move(retryArguments));
      pointerRetried = true;
      if (retry.is_object()) {
        WorkdayNativeInput::click(view, worker->applicationFrame, retry, check);
        canCreateAccount = current.canCreateAccount;
        continue;
      }
    }
    if (WorkdayNativeInput::structureDiagnosticsEnabled()) {
      json::Json flags = json::Json::object();
      json::Json answer;
      std::string activityScript = scripts::workdaySignInActivityScript();
      Task<json::Json> activity = worker->callInApplicationFrame(std::move(activityScript));
      try {
        answer = co_await std::move(activity);
      } catch (const CancellationError&) {
        throw;
      } catch (...) {
        answer = nullptr;  // recorded with no flags
      }
      if (answer.is_object()) {
        for (const auto& [key, value] : answer.items()) {
          if (value.is_boolean()) flags[key] = value;
        }
      }
      records.push_back({{"flags", std::move(flags)}, {"state", current.state}});
      writeSignInDiagnostics(records);
    }
    canCreateAccount = current.canCreateAccount;
    if ((current.state == "authenticated-error" || current.state == "page-error") && !reloaded) {
      reloaded = true;
      worker->reload();
      readyStreak = 0;
      continue;
    }
    if (current.state == "none" && current.applicationReady.value_or(false)) {
      ++readyStreak;
    } else {
      readyStreak = 0;
    }
    unsupportedStreak = current.state == "unsupported" ? unsupportedStreak + 1 : 0;
    if (readyStreak >= kReadyPasses || unsupportedStreak >= kReadyPasses || terminalState(current.state)) break;
  }

  auto& vault = driver->dependencies().workdayCredentials;
  // Signed in, or the e-mail must be verified: the sign-in the site took is kept.
  if (readyStreak >= kReadyPasses || current.state == "verification") {
    if (submission.remember && vault) {
      try {
        vault->write(credential, scope, credentialSite);
      } catch (...) {
        // Not kept; the user is asked again next time.
      }
    }
    driver->prompts().refreshWorkdaySignIns();
    if (current.state != "verification") co_return SubmissionOutcome{};
    worker->preparation().preparationMessage = std::string(kFindingVerificationEmail);
    if (!current.username.empty() && !sameEmail(current.username, credential.username)) {
      co_return SubmissionOutcome{std::string(kVerificationEmailChanged), std::nullopt};
    }
    if (!attempted.insert(credentialSite + "|email-verification").second) {
      co_return SubmissionOutcome{std::string(kVerifyThenRetry), std::nullopt};
    }
    std::optional<Date> requestedAfter;
    if (submission.creatingAccount) requestedAfter = submittedAt;
    // Named outside the try: GCC 12 destroys the locals of a try block that holds a co_await twice
    // when the awaited task throws.
    Task<bool> recovery = recoverVerification(credential.username, requestedAfter);
    std::exception_ptr recoveryFailure;
    bool verified = false;
    try {
      verified = co_await std::move(recovery);
    } catch (...) {
      recoveryFailure = std::current_exception();
    }
    if (recoveryFailure) {
      bool off = false;
      if (!isCancellation(recoveryFailure)) off = co_await employerVerificationOff(*driver);
      co_return SubmissionOutcome{verificationFailure(recoveryFailure, off), std::nullopt};
    }
    if (!verified) co_return SubmissionOutcome{std::string(kVerifyThenRetry), std::nullopt};
    // Named first: GCC 12 destroys an awaited temporary inside a braced initializer twice.
    std::optional<std::string> retried = co_await retryAfterVerification();
    co_return SubmissionOutcome{std::move(retried), std::nullopt};
  }

  // Failure. The site refused the credential itself: the employer's own saved sign-in goes (the
  // shared one, which other employers use, stays), and it is offered no more in this run. An error
  // that does not say the e-mail or password is wrong (the site failing) costs no saved sign-in.
  const bool refused = !submission.creatingAccount && current.state == "error" && current.credentialsRefused.value_or(false);
  if (refused) {
    if (vault) {
      try {
        vault->remove(scope, credentialSite);
      } catch (...) {
        // The next sign-in is refused again and tries this again.
      }
    }
    const bool savedSignInRefused = storedIsEmployers && !submission.fromPrompt;
    stored.reset();
    storedIsEmployers = false;
    if (canCreateAccount && !accountSubmitted) {
      // The account exists (a sign-in of its own was saved): the user is asked for the sign-in.
      if (savedSignInRefused) co_return SubmissionOutcome{std::nullopt, current, /*askUser=*/true};
      const auto switched = co_await switchForm(current);
      if (switched) co_return SubmissionOutcome{std::nullopt, *switched};
      driver->prompts().refreshWorkdaySignIns();
      driver->prompts().unavailableWorkdaySites.insert(credentialSite);
      co_return SubmissionOutcome{std::string(kSignInFailed), std::nullopt};
    }
  }
  driver->prompts().refreshWorkdaySignIns();
  driver->prompts().unavailableWorkdaySites.insert(credentialSite);
  co_return SubmissionOutcome{std::string(submission.creatingAccount ? kCreationFailed : kSignInFailed), std::nullopt};
}

}  // namespace tavix::sign_in_driver
