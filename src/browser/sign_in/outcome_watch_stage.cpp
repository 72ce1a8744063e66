// The outcome watch of a Workday sign-in submission: the page looked at again at each of its own
// changes that may answer the submission (waited on in the page), up to 45 s on a clock that keeps
// counting while the computer sleeps, until it answers; a native sign-in the page did not take is
// clicked once more with the pointer after 3 s, a page error is reloaded once, and with the
// structure diagnostics on each look is recorded in ~/.corvane/diagnostics/workday-auth.json.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
// The pause between looks while the page loads (no document to wait on then).
constexpr auto kLoadingPause = 350ms;
// How long a form the login script cannot account for, or the application shown, must stay before
// it is the answer: a page between the form and its answer draws one for a moment.
constexpr auto kSteadyFor = 700ms;
// The longest single wait on the page, between two checks of the stop and the site.
constexpr auto kLookLimit = 2s;

constexpr const char* kCreatingAccountProgress = "Creating your Workday account…";
constexpr const char* kCheckingSignInProgress = "Checking Workday sign-in…";

// A clock that keeps counting while the computer sleeps.
std::chrono::nanoseconds continuousClock() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The page's answer to a submission. A form the login script cannot account for is an answer only
// once it stays (kSteadyFor): a page between the form and its answer draws one.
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

// The login script's reading of the page, or none when the page moved on under it: a look made
// at the page's change may meet the navigation that change began.
Task<std::optional<WorkdayLoginInspection>> look(SubmissionRun& run) {
  co_return co_await unlessPageMovedOn(run.signIn.inspect(run.submission.credential.username));
}

// Waits on the page until it no longer shows `since` (a former signature, or "" for the page now),
// up to `limit`; the signature it shows then, or "" when the page moved on under the wait.
Task<std::string> pageChange(SubmissionRun& run, const std::string& since, std::chrono::nanoseconds limit) {
  json::Json arguments = json::Json::object();
  arguments["since"] = since;
  arguments["waitLimit"] = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(limit).count());
  std::string body = scripts::workdaySignInPageChangeScript();
  Task<json::Json> call = run.signIn.worker->callInApplicationFrame(std::move(body), std::move(arguments));
  json::Json answer;
  try {
    answer = co_await std::move(call);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    co_return std::string();  // the page moved on or went: looked at again as it is
  }
  const auto signature = answer.is_object() ? answer.find("signature") : answer.end();
  co_return signature != answer.end() && signature->is_string() ? signature->get<std::string>() : std::string();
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
  // Since when the page has shown the application, or a form the script cannot account for.
  std::optional<std::chrono::nanoseconds> readySince;
  std::optional<std::chrono::nanoseconds> unsupportedSince;
  bool settled = false;
  bool reloaded = false;
  bool pointerRetried = run.nativeClickMade;
  json::Json records = json::Json::array();
  // The page's signature when it was last looked at: the next wait answers at once for a change
  // made while the page was read.
  std::string since;
  // The longest the next wait on the page may take: none before the first look.
  std::chrono::nanoseconds nextWait{0};
  while (continuousClock() < deadline) {
    signIn.check();
    if (!signIn.sameSite()) break;
    if (signIn.worker->isLoading.get() || !signIn.worker->applicationPageLoaded) {
      co_await sleepFor(kLoadingPause);
      since.clear();
      nextWait = std::chrono::nanoseconds(0);
      continue;
    }
    const std::string seen = co_await pageChange(run, since, std::min(nextWait, deadline - continuousClock()));
    signIn.check();
    if (!signIn.sameSite()) break;
    if (seen.empty() && !since.empty()) {
      // The page moved on under the wait: looked at again once its new document is there.
      since.clear();
      nextWait = std::chrono::nanoseconds(0);
      continue;
    }
    // A page that cannot be waited on even afresh is looked at after the loading pause.
    if (seen.empty()) co_await sleepFor(kLoadingPause);
    signIn.check();
    since = seen;
    std::optional<WorkdayLoginInspection> inspection = co_await look(run);
    if (!inspection) {
      since.clear();
      nextWait = std::chrono::nanoseconds(0);
      continue;
    }
    run.current = std::move(*inspection);
    const WorkdayLoginInspection& current = run.current;
    const auto now = continuousClock();
    nextWait = std::chrono::duration_cast<std::chrono::nanoseconds>(kLookLimit);
    if (run.nativeActivation && !pointerRetried && current.state == "credentials") {
      if (now >= pointerRetryMark) {
        pointerRetried = true;
        if (co_await retryWithPointer(run)) {
          run.canCreateAccount = current.canCreateAccount;
          nextWait = std::chrono::nanoseconds(0);
          continue;
        }
      } else {
        nextWait = std::min(nextWait, pointerRetryMark - now);
      }
    }
    if (WorkdayNativeInput::structureDiagnosticsEnabled()) co_await recordLook(run, records);
    run.canCreateAccount = current.canCreateAccount;
    if ((current.state == "authenticated-error" || current.state == "page-error") && !reloaded) {
      reloaded = true;
      signIn.worker->reload();
      readySince.reset();
      since.clear();
      nextWait = std::chrono::nanoseconds(0);
      continue;
    }
    const bool ready = current.state == "none" && current.applicationReady.value_or(false);
    if (!ready) readySince.reset();
    else if (!readySince) readySince = now;
    if (current.state != "unsupported") unsupportedSince.reset();
    else if (!unsupportedSince) unsupportedSince = now;
    if (terminalState(current.state)) break;
    // A form that stays is the answer once it has stayed kSteadyFor: until then the page is waited
    // on for a change, and looked at again at the end of that time.
    bool stayed = false;
    for (const auto& shownSince : {readySince, unsupportedSince}) {
      if (!shownSince) continue;
      const auto held = now - *shownSince;
      if (held >= kSteadyFor) stayed = true;
      else nextWait = std::min(nextWait, std::chrono::duration_cast<std::chrono::nanoseconds>(kSteadyFor - held));
    }
    if (stayed) {
      settled = ready;
      break;
    }
  }
  run.settled = settled;
  co_return std::nullopt;
}

}  // namespace tavix::sign_in_driver
