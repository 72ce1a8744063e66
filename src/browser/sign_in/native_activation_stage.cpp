// The native activation of a Workday sign-in: before the credential goes in, the view made ready
// (no sheet attached, the view focused); after it, the Space press on the sign-in button the login
// script focused, the wait for the page to see the key, and the native click at the button's point.
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/sign_in/workday_submission_stages.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "platform_ui/native_input/native_input.h"
#include "scripts/workday_login.h"

namespace tavix::sign_in_driver {

namespace {

using namespace std::chrono_literals;

constexpr int kSheetPasses = 20;
constexpr auto kSheetPause = 50ms;
constexpr auto kSpacePause = 100ms;
constexpr int kSpacePasses = 30;
// Whether the page saw the Space press come up on it (the prepared sign-in records it).
constexpr const char* kSpaceHandled = "return window.__tavixAuthDiagnostics?.spaceHandled === true;";

constexpr const char* kButtonChanged = "The Workday sign-in button changed before activation.";

bool sheetAttached(WebKitWebView* view) {
  GtkWindow* window = windowOfView(view);
  return window != nullptr && hasAttachedSheet(window);
}

// The Space press on the focused button. The web process takes the key in its own time. The
// button's point for a click is asked for once the page saw the key come up (a click the press made
// is on the page's record by then), so that a slow page is not clicked again while it signs in with
// the press; a press that never arrives leaves the click to make after the limit.
Task<void> pressSpace(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  WorkdayNativeInput::activateFocusedButton(run.view, signIn.worker->applicationFrame, signIn.check);
  for (int pass = 0; pass < kSpacePasses; ++pass) {
    co_await sleepFor(kSpacePause);
    signIn.check();
    Task<json::Json> seen = signIn.worker->callInApplicationFrame(kSpaceHandled);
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

// The native click at the sign-in button's point, when the page still shows one.
Task<void> clickButtonPoint(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  json::Json point;
  std::string pointScript = scripts::workdaySignInButtonPointScript();
  json::Json pointArguments = json::Json::object();
  pointArguments["origin"] = signIn.origin;
  Task<json::Json> pointCall = signIn.worker->callInApplicationFrame(std::move(pointScript), std::move(pointArguments));
  try {
    point = co_await std::move(pointCall);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    point = nullptr;  // no point: the watch may retry with the pointer
  }
  if (point.is_object()) {
    WorkdayNativeInput::click(run.view, signIn.worker->applicationFrame, point, signIn.check);
    run.nativeClickMade = true;
  }
}

}  // namespace

Task<std::optional<SubmissionOutcome>> readyNativeActivation(SubmissionRun& run) {
  SignInRun& signIn = run.signIn;
  run.view = signIn.worker->webView();
  WebKitWebView* view = run.view;
  run.nativeActivation = !run.submission.creatingAccount && WorkdayNativeInput::hasWindow(view);
  if (run.nativeActivation) {
    for (int pass = 0; pass < kSheetPasses; ++pass) {
      if (!sheetAttached(view)) break;
      co_await sleepFor(kSheetPause);
      signIn.check();
    }
    if (!WorkdayNativeInput::focus(view)) throw CancellationError();
  }
  co_return std::nullopt;
}

Task<std::optional<SubmissionOutcome>> activateNatively(SubmissionRun& run) {
  if (!run.nativeActivation) co_return std::nullopt;
  SignInRun& signIn = run.signIn;
  const json::Json& result = run.typed;
  signIn.check();
  if (!signIn.sameSite() || !result.is_object() || !result.contains("state") || result["state"] != "native-ready") {
    throw DesktopServiceError::server(kButtonChanged);
  }
  if (result.contains("focused") && result["focused"] == true) co_await pressSpace(run);
  co_await clickButtonPoint(run);
  co_return std::nullopt;
}

}  // namespace tavix::sign_in_driver
