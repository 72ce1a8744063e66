// The agent's hands: one action of the preparation agent carried out on the page it observed, with
// Workday's own step buttons pressed by native keys and clicks.
#include <algorithm>
#include <chrono>

#include "browser/agent/page_agent.h"
#include "browser/agent/workday_native_input.h"
#include "browser/agent/workday_widget_drivers.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/page_script_error.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/text/regex.h"
#include "scripts/application_flow.h"
#include "scripts/embedded_actions.h"
#include "sites/action_waits.h"
#include "sites/application_answers.h"

namespace tavix {

using namespace tavix::scripts;

namespace {

using Clock = std::chrono::steady_clock;

// How long the page may take to answer the continuation button's key (a loaded machine takes it late).
constexpr std::chrono::milliseconds kContinuationKeyLimit{2000};
constexpr const char* kContinuationHeldBack =
    "The page's next step could not be pressed while a window of Tavix is open over it. Close that window and "
    "continue the preparation.";
// The longest single look at a continuation's progress, between two checks of the stop.
constexpr std::chrono::milliseconds kContinuationLook{2000};

const text::Regex& continuationPattern() {
  // The whole label has to match, in any letter case: "Save & Continue" passes, "Continue to
  // payment" and "Submit" do not.
  static const text::Regex pattern("^(?:back|next|continue|save (?:and|&) continue)$", {.caseInsensitive = true});
  return pattern;
}

// A non-object answer, a missing key and a non-boolean value all read as false, so an unexpected
// answer from the page never counts as a yes.
bool flag(const json::Json& object, const char* key) {
  if (!object.is_object()) return false;
  const auto value = object.find(key);
  return value != object.end() && value->is_boolean() && value->get<bool>();
}

// One entry of another type discards the whole answer: {"advanced": true, "busy": 1} gives an
// empty map, not a map with just "advanced".
std::map<std::string, bool> booleanEntries(const json::Json& object) {
  std::map<std::string, bool> flags;
  if (!object.is_object()) return flags;
  for (const auto& [key, value] : object.items()) {
    if (!value.is_boolean()) return {};
    flags[key] = value.get<bool>();
  }
  return flags;
}

// Lets the synchronous native input code notice a stop, as it cannot await the usual check. The
// token is held by value; without a token the check does nothing.
std::function<void()> cancellationCheck(CancellationTokenPtr token) {
  return [token] {
    if (token && token->isCancelled()) throw CancellationError();
  };
}

}  // namespace

// Carries out one action in up to two stages. The page script gets the action first, and its
// answer decides whether the form filler or native input has to finish the job. Catalog searches
// take a route of their own and never reach that script.
Task<void> PageAgent::executeEmbeddedAction(EmbeddedBrowserAction action, EmbeddedBrowserSnapshot snapshot) {
  // Keeps the browser alive over the awaits below, even if its tab is closed meanwhile.
  auto self = browser().shared_from_this();
  co_await checkCancellation();
  // Taken before any page work, so that later steps can check they still act on the page the
  // action started from.
  const std::string revision = browser().pageRevision;
  if (action.kind == "query_catalog") {
    co_await runCatalogRoute(action, snapshot, revision);
    co_return;
  }
  const json::Json actionJSON = action.toJson();
  json::Json approvedJSON = json::Json::array();
  for (const auto& value : snapshot.approved) approvedJSON.push_back(value.toJson());

  browser().setJavaScriptCanOpenWindows(action.kind == "click");
  // Withdraws the permission to open windows on each way out, exceptions and cancellation
  // included. It is declared after `self`, so it is destroyed while the browser is still held.
  struct CloseWindowsOnExit {
    BrowserModel* model;
    ~CloseWindowsOnExit() { model->setJavaScriptCanOpenWindows(false); }
  } closeOnExit{&browser()};

  // Stays null when the action has no target or the snapshot does not hold it, so each use below
  // tests it first. It points into `snapshot`, which this coroutine owns.
  const EmbeddedBrowserControl* control = nullptr;
  for (const auto& candidate : snapshot.controls) {
    if (action.target && candidate.id == *action.target) {
      control = &candidate;
      break;
    }
  }
  const bool inWindow = gtk_widget_is_toplevel(gtk_widget_get_toplevel(GTK_WIDGET(browser().webView())));
  const bool mainFrame = !browser().applicationFrame || browser().applicationFrame->isMainFrame;
  const bool labelMatches = control && continuationPattern().matchesWhole(control->label);
  const bool workday = browser().isWorkdayApplication();
  // Native input is kept for step buttons in the main frame of a page placed in a window. A
  // control marked final or forbidden never qualifies, even with a matching label: a final
  // "Continue" goes to the script with `nativeNavigation` false.
  const bool nativeNavigation = workday && inWindow && !snapshot.frame && mainFrame && action.kind == "click" &&
                                control && !control->final && !control->forbidden.value_or(false) && labelMatches;
  // Recorded for each Workday click, native or not, with the separate conditions, so a press that
  // did not go the native way can be explained.
  if (workday && action.kind == "click") {
    WorkdayNativeInput::recordNavigation(
        "before", {{"enabled", nativeNavigation},
                   {"window", inWindow},
                   {"snapshotFrame", snapshot.frame},
                   {"mainFrame", mainFrame},
                   {"controlFound", control != nullptr},
                   {"final", control && control->final},
                   {"forbidden", control && control->forbidden.value_or(false)},
                   {"labelMatches", labelMatches}});
  }
  // A window of the application's own open over the page (a sheet) holds the pointer and keys back:
  // the press is not made, and the run says why.
  if (nativeNavigation && !WorkdayNativeInput::focus(browser().webView())) {
    throw DesktopServiceError::server(kContinuationHeldBack);
  }
  const bool boundFormInput = action.kind == "input" || action.kind == "select";
  json::Json arguments = json::Json::object();
  arguments["action"] = actionJSON;
  arguments["snapshotID"] = snapshot.id;
  arguments["approved"] = approvedJSON;
  arguments["inFrame"] = snapshot.frame;
  arguments["nativeNavigation"] = nativeNavigation;
  arguments["boundFormInput"] = boundFormInput;
  const json::Json result =
      co_await browser().callInApplicationFrame(embeddedBrowserActionScript(), std::move(arguments));
  // The script's answer is what counts here, not the argument sent: an input it handled itself
  // needs nothing more.
  if (flag(result, "boundFormInput")) {
    co_await completeBoundFormInput(result, action, revision);
  } else if (nativeNavigation) {
    co_await completeNativeContinuation(result, snapshot);
  }
}

// Completes an input the script recognised as a field of the form. The answer has to be an
// approved one, is saved before the page is touched, is filled by the form filler, and is then
// confirmed by the page itself.
Task<void> PageAgent::completeBoundFormInput(const json::Json& result, const EmbeddedBrowserAction& action,
                                             const std::string& revision) {
  const auto fieldID = result.find("fieldID");
  std::optional<PlannedField> target;
  if (fieldID != result.end() && fieldID->is_string() && action.value) {
    // Looked up again from the current approved fields and drafts, since the answer may have
    // changed after the snapshot was taken.
    target = ApplicationQuestionRecovery::approvedTarget(fieldID->get<std::string>(), *action.value,
                                                         form().effectiveApprovedFields(),
                                                         form().answerDrafts.get());
  }
  if (!target) throw DesktopServiceError::server("That field no longer has the same approved answer. Observe it again.");
  if (!co_await form().answerAutosaver.flush()) {
    throw DesktopServiceError::server("The edited answer could not be saved to Context. Retry saving before filling.");
  }
  // Saving suspends this coroutine and the page may change meanwhile, so it is checked again
  // before the fill and once more after it.
  preparation().checkPreparationPage(revision);
  // Limits the fill to this one field; the rest of the plan stays untouched.
  std::optional<std::set<std::string>> only = std::set<std::string>();
  only->insert(target->id);
  co_await fill().fillCurrentPlan(true, std::move(only));
  preparation().checkPreparationPage(revision);
  // Exactly one field tried and filled. Counts of 1 attempted, 0 filled and 1 failed end in the
  // error below, and so do counts of zero.
  const FormFiller::FillCounts committed{.attempted = 1, .filled = 1, .failed = 0};
  if (fill().fieldFillCounts != committed) {
    throw DesktopServiceError::server(
        "The website did not commit the approved choice. Observe the control before retrying.");
  }
  json::Json missingArguments = json::Json::object();
  missingArguments["fields"] = json::Json::array({target->toJson()});
  const json::Json missing =
      co_await browser().callInApplicationFrame(missingAutoApplyAnswersScript(), std::move(missingArguments));
  // Assumes the worst until the page gives a readable answer. An empty list clears the field, a
  // list holding its identifier does not, and anything but a list of strings leaves it missing.
  bool stillMissing = true;
  if (missing.is_array() && std::all_of(missing.begin(), missing.end(), [](const auto& id) { return id.is_string(); })) {
    stillMissing = std::any_of(missing.begin(), missing.end(), [&](const auto& id) { return id == target->id; });
  }
  if (stillMissing) throw DesktopServiceError::server("The website still reports that approved field as missing.");
}

// Presses the step button natively, then watches the page until it moves on, shows a validation
// error or runs out of time. The key comes first; the pointer is used only when the page answers
// with a point to click.
Task<void> PageAgent::completeNativeContinuation(const json::Json& result, const EmbeddedBrowserSnapshot& snapshot) {
  if (!flag(result, "nativeReady")) throw DesktopServiceError::invalidResponse();
  const std::function<void()> check = cancellationCheck(co_await currentCancellation());
  // The key goes to whatever holds the focus, so it is sent only when the script reports the
  // button focused. Otherwise the point is asked for without a wait.
  const bool keyPressed = flag(result, "focused");
  if (keyPressed) WorkdayNativeInput::activateFocusedButton(browser().webView(), browser().applicationFrame, check);
  json::Json point;
  try {
    json::Json pointArguments = json::Json::object();
    pointArguments["snapshotURL"] = snapshot.url;
    // After the key, the page is asked once it has taken it: the button clicked, or the key up
    // without a click (then the pointer clicks it).
    if (keyPressed) pointArguments["waitLimit"] = kContinuationKeyLimit.count();
    point = co_await browser().callInApplicationFrame(nativeNavigationPointScript(), std::move(pointArguments));
  } catch (const CancellationError&) {
    // Passed on explicitly, as the catch-all below would otherwise swallow a stop.
    throw;
  } catch (...) {
    // Whether the key already worked is unknown here, and a click could press the button twice.
    point = nullptr;  // no fallback click
  }
  co_await checkCancellation();
  if (point.is_object()) WorkdayNativeInput::click(browser().webView(), browser().applicationFrame, point, check);
  co_await sleepFor(std::chrono::milliseconds(150));
  co_await checkCancellation();
  json::Json flags;
  // These flags are only recorded. If they cannot be read, the record is empty and the
  // continuation goes on.
  try {
    flags = co_await browser().callInApplicationFrame(nativeNavigationFlagsScript());
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    flags = nullptr;
  }
  WorkdayNativeInput::recordNavigation("after", booleanEntries(flags));
  // Without the name of the step being left there is nothing to measure progress against, so the
  // method ends without waiting.
  const auto step = result.find("step");
  if (step == result.end() || !step->is_string() || step->get<std::string>().empty()) co_return;

  const std::string waiting = "Waiting for Workday to open the next page…";
  preparation().preparationMessage = waiting;
  // The owning tab shows the same message, as this browser may be one that another tab owns.
  if (auto owner = browser().tabOwner()) owner->preparation().preparationMessage = waiting;
  const Clock::time_point start = Clock::now();
  WorkdayContinuationWait wait;
  bool advanced = false;
  bool validation = false;
  while (true) {
    co_await checkCancellation();
    // Each look waits on the page for its answer (the next step, a validation error, or the first
    // sign of saving, which lengthens the wait) up to a few seconds, the stop checked between looks.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    json::Json progressArguments = json::Json::object();
    progressArguments["priorStep"] = step->get<std::string>();
    progressArguments["priorURL"] = snapshot.url;
    // The time left, held between zero and one look: 5000 ms left gives a 2000 ms look, 500 ms
    // left gives 500, and past the limit the page is asked without waiting.
    progressArguments["waitLimit"] =
        std::clamp(wait.limit() - elapsed, std::chrono::milliseconds(0), kContinuationLook).count();
    progressArguments["sawBusy"] = wait.sawBusy;
    const json::Json progressResult =
        co_await browser().callInApplicationFrame(workdayStepProgressScript(), std::move(progressArguments));
    const std::map<std::string, bool> read = booleanEntries(progressResult);
    auto value = [&](const char* key) {
      const auto found = read.find(key);
      return found != read.end() && found->second;
    };
    advanced = value("advanced");
    validation = value("validation");
    // The time is measured anew because the look itself may have taken seconds. The wait is told
    // of `busy` before the loop decides, so a sign of saving counts from this very look.
    const bool keepWaiting = wait.shouldWait(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start), value("busy"));
    if (advanced || validation || !keepWaiting) break;
  }
  WorkdayNativeInput::recordNavigation(
      "settled", {{"advanced", advanced}, {"validation", validation}, {"savingObserved", wait.sawBusy}});
  // A validation error is a normal end: the page did answer, and its messages can be observed
  // next. Only silence until the limit is an error.
  if (!advanced && !validation) throw WorkdayContinuationError::didNotAdvance();
}

// Searches a catalog for an approved answer. The same authority check runs before the search, is
// handed to it, and runs again on its result, so an answer withdrawn meanwhile is not reported as
// found.
Task<void> PageAgent::runCatalogRoute(const EmbeddedBrowserAction& action, const EmbeddedBrowserSnapshot& snapshot,
                                      const std::string& revision) {
  std::optional<std::string> fieldID;
  for (const auto& control : snapshot.controls) {
    if (action.target && control.id == *action.target) fieldID = control.fieldID;
  }
  // `fieldID` is also empty when the target is not in the snapshot or its control belongs to no
  // known field.
  if (!action.target || !action.value || !fieldID) {
    throw DesktopServiceError::server("Observe the approved catalog field before searching it.");
  }
  const CancellationTokenPtr token = co_await currentCancellation();
  std::function<void()> checkCatalogAuthority = [this, token, revision, id = *fieldID, value = *action.value] {
    if (token && token->isCancelled()) throw CancellationError();
    preparation().checkPreparationPage(revision);
    // When the owning tab has moved on to another browser, the search ends as a cancellation, not
    // as an error.
    if (auto owner = browser().tabOwner(); owner && owner->activeBrowser().get() != &browser()) {
      throw CancellationError();
    }
    const auto approved = ApplicationQuestionRecovery::approvedTarget(id, value, form().effectiveApprovedFields(),
                                                                      form().answerDrafts.get());
    // Only the field of study in the education section, shown as a combobox, may be searched this
    // way; an approved answer for another field is refused.
    if (!approved || approved->historySection != "education" || approved->historyKey != "field_of_study" ||
        approved->type != "combobox") {
      throw DesktopServiceError::server("The catalog no longer has the same approved answer. Observe it again.");
    }
  };
  checkCatalogAuthority();
  // Named before the await: GCC 12 destroys a temporary made inside the awaited expression twice.
  WidgetPage page{&browser().webFrames(), browser().applicationFrame};
  // The check is passed as a copy, so it can still be called after the search.
  auto searching = WorkdayCatalogRecovery::search(std::move(page), snapshot, action,
                                                  preparation().catalogPreparationAttemptID(), checkCatalogAuthority);
  const WorkdayCatalogRecovery::Result result = co_await std::move(searching);
  checkCatalogAuthority();
  preparation().preparationMessage = "Catalog search returned " + std::to_string(result.optionCount) +
                                     " options. Checking the approved subject…";
}

}  // namespace tavix
