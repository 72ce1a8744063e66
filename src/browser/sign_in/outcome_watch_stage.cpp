// The outcome watch of a Workday sign-in submission: the page looked at every 350 ms, up to 45 s on
// a clock that keeps counting while the computer sleeps, until it answers the submission; a native
// sign-in the page did not take is clicked once more with the pointer after 3 s, a page error is
// reloaded once, and with the structure diagnostics on each look is recorded in
// ~/.corvane/diagnostics/workday-auth.json.
#include <time.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/sign_in/workday_submission_stages.h"
#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/workday_login.h"

namespace tavix::sign_in_driver {

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchLimit = 45s;
constexpr auto kPointerRetryAfter = 3s;
constexpr auto kWatchPause = 350ms;
constexpr int kReadyPasses = 3;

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

// The native click again, with the pointer, on a sign-in form still showing: whether it was made.
Task<bool> retryWithPointer(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  const WorkdayLoginInspection& current = run.current;
  std::string retryScript = scripts::workdayNativeSignInPointerRetryScript();
  json::Json retryArguments = json::Json::object();
  retryArguments["origin"] = signIn.origin;
  retryArguments["expectedURL"] = current.url;
  retryArguments["observationID"] = current.id;
  retryArguments["username"] = run.submission.credential.username;
  const json::Json retry = co_await signIn.worker->callInApplicationFrame(std::move(retryScript), std::move(retryArguments));
  if (!retry.is_object()) co_return false;
  WorkdayNativeInput::click(run.view, signIn.worker->applicationFrame, retry, signIn.check);
  co_return true;
}

// One look's record in the structure diagnostics: the page's activity flags and its state.
Task<void> recordLook(SubmissionRun& run, json::Json& records) {
  json::Json flags = json::Json::object();
  json::Json answer;
  std::string activityScript = scripts::workdaySignInActivityScript();
  Task<json::Json> activity = run.signIn.worker->callInApplicationFrame(std::move(activityScript));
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
  records.push_back({{"flags", std::move(flags)}, {"state", run.current.state}});
  writeSignInDiagnostics(records);
}

}  // namespace

Task<std::optional<SubmissionOutcome>> watchOutcome(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  signIn.driver->preparation().preparationMessage =
      std::string(run.submission.creatingAccount ? kCreatingAccountProgress : kCheckingSignInProgress);
  const auto start = continuousClock();
  const auto deadline = start + kWatchLimit;
  const auto pointerRetryMark = start + kPointerRetryAfter;
  run.current = run.submission.fresh;
  run.canCreateAccount = run.submission.fresh.canCreateAccount;
  int readyStreak = 0;
  int unsupportedStreak = 0;
  bool reloaded = false;
  bool pointerRetried = run.nativeClickMade;
  json::Json records = json::Json::array();
  while (continuousClock() < deadline) {
    co_await sleepFor(kWatchPause);
    signIn.check();
    if (!signIn.sameSite()) break;
    if (signIn.worker->isLoading.get() || !signIn.worker->applicationPageLoaded) continue;
    run.current = co_await signIn.inspect(run.submission.credential.username);
    const WorkdayLoginInspection& current = run.current;
    if (run.nativeActivation && !pointerRetried && current.state == "credentials" &&
        continuousClock() >= pointerRetryMark) {
      pointerRetried = true;
      if (co_await retryWithPointer(run)) {
        run.canCreateAccount = current.canCreateAccount;
        continue;
      }
    }
    if (WorkdayNativeInput::structureDiagnosticsEnabled()) co_await recordLook(run, records);
    run.canCreateAccount = current.canCreateAccount;
    if ((current.state == "authenticated-error" || current.state == "page-error") && !reloaded) {
      reloaded = true;
      signIn.worker->reload();
      readyStreak = 0;
      continue;
    }
    readyStreak = current.state == "none" && current.applicationReady.value_or(false) ? readyStreak + 1 : 0;
    unsupportedStreak = current.state == "unsupported" ? unsupportedStreak + 1 : 0;
    if (readyStreak >= kReadyPasses || unsupportedStreak >= kReadyPasses || terminalState(current.state)) break;
  }
  run.settled = readyStreak >= kReadyPasses;
  co_return std::nullopt;
}

}  // namespace tavix::sign_in_driver
