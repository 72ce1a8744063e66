// The gate at the top of every application step: it follows the shown tab, waits for its page to load
// and settle, signs in to the employer's Workday site again when the page asks, clears a cookie notice
// or an open Workday picker (each costs a pass), then stops on a closed job, a Workday history section
// that needs the user or a manual-only job board, waits pass by pass for the employer's next step,
// follows a posting's entry to its form on the same site (or gives a page without a form its time to
// draw), and lets the Oracle entry take its step before the stages after it read the page.
#include <chrono>
#include <string>

#include "browser/agent/page_agent.h"
#include "browser/agent/workday_native_input.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation/preparation_rules.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "scripts/loading_application_frame.h"
#include "service/desktop_service.h"
#include "browser/agent/application_page_recovery.h"
#include "browser/page_calls.h"
#include "sites/page_state_rules.h"

namespace tavix {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLoadWindow{45'000};
constexpr milliseconds kLoadPoll{150};
constexpr milliseconds kSettle{400};
constexpr milliseconds kNextStepWindow{45'000};
constexpr milliseconds kNextStepPause{350};
constexpr int kFormlessLooks = 3;

constexpr const char* kPageDidNotLoad = "The application page did not finish loading.";
constexpr const char* kClosedJob = "The employer says this job is closed or unavailable. Preparation stopped.";
constexpr const char* kManualOnly = "This website requires a manual application.";
constexpr const char* kWaitingForNextStep = "Waiting for the employer’s next application step…";
constexpr const char* kNextStepDidNotLoad =
    "The employer application step did not finish loading. Your progress is saved in Review.";

json::Json succeededResult() {
  json::Json result = json::Json::object();
  result["succeeded"] = true;
  return result;
}

// The page still loads, but its application frame can already be read (a framed job page of the
// applicant-tracking service). Never throws: a failure counts as no.
Task<bool> hasInspectableLoadingApplicationFrame(BrowserModel& tab) {
  if (!tab.applicationDocumentCommitted) co_return false;
  const std::optional<std::string> probed = currentPageURL(tab);
  if (!probed || !PreparationRules::mayInspectWhileLoading(*probed)) co_return false;
  const std::string revision = tab.pageRevision;
  bool answer = false;
  try {
    json::Json arguments = json::Json::object();
    arguments["expectedURL"] = *probed;
    const json::Json result = co_await site_pages::call(tab.webFrames(), std::nullopt,
                                                        scripts::loadingApplicationFrameScript(), std::move(arguments));
    answer = result.is_boolean() && result.get<bool>();
  } catch (...) {
    answer = false;  // a stopped run is reported by the wait's own guard and sleep
  }
  co_return answer && tab.pageRevision == revision && tab.applicationDocumentCommitted && currentPageURL(tab) == probed;
}

// Waits until the working tab's page has loaded, or its loading application frame can be read.
Task<void> waitForPageLoad(PreparationRun& run) {
  BrowserModel& tab = *run.tab;
  const Clock::time_point deadline = Clock::now() + kLoadWindow;
  while (true) {
    if (!tab.isLoading.get() && tab.applicationPageLoaded) co_return;
    run.check();
    const bool inspectable = co_await hasInspectableLoadingApplicationFrame(tab);
    if (inspectable) co_return;
    if (Clock::now() >= deadline) throw DesktopServiceError::server(kPageDidNotLoad);
    co_await sleepFor(kLoadPoll);
  }
}

// The employer's Workday sign-in again, with the run's attempted sign-ins; finishes the run with the
// sign-in's message when it could not be completed.
Task<StageOutcome> signInAgain(PreparationRun& run) {
  BrowserModel& tab = *run.tab;
  WorkdayNativeInput::focus(tab.webView());
  const std::size_t attemptedBefore = run.attemptedSignIns.size();
  const std::optional<std::string> message = co_await run.signInToWorkdayIfNeeded();
  const bool attempted = run.attemptedSignIns.size() > attemptedBefore;
  if (message || attempted) {
    json::Json result = json::Json::object();
    result["succeeded"] = !message.has_value();
    result["attempted"] = attempted;
    co_await run.recordEvent("authenticate-employer", std::move(result));
  }
  if (message) {
    co_await run.finish(false, *message);
    co_return StageOutcome::finished;
  }
  co_return StageOutcome::nextStage;
}

// A cookie notice or an open Workday picker cleared: the page is looked at afresh in the next pass.
Task<StageOutcome> recoverPage(PreparationRun& run) {
  BrowserModel& tab = *run.tab;
  const bool dismissed = co_await ApplicationPageRecovery::dismissCookieNotice(tab.webFrames(), tab.applicationFrame);
  if (dismissed) {
    run.check();
    co_await run.recordEvent("recover-cookie-notice", succeededResult());
    co_return StageOutcome::nextPass;
  }
  const bool closed = co_await ApplicationPageRecovery::closeWorkdayPicker(tab.webFrames(), tab.applicationFrame);
  if (closed) {
    run.check();
    co_await run.recordEvent("recover-open-picker", succeededResult());
    co_return StageOutcome::nextPass;
  }
  co_return StageOutcome::nextStage;
}

// A page without an application form, looked at three times at most: the posting's own entry to its form
// on the same site (its Apply link or Application tab) is followed as a person would, else the page
// is given its time to draw (its script may still be drawing it). The next pass when the page moved
// or changed; none when the stages after the gate should read it as it is.
Task<std::optional<StageOutcome>> lookForTheForm(PreparationRun& run, const std::string& url) {
  BrowserModel& tab = *run.tab;
  int& looks = run.formlessLooks[url];
  if (looks >= kFormlessLooks) co_return std::nullopt;
  looks += 1;
  const bool followed = co_await ApplicationPageRecovery::followApplicationEntry(tab.webFrames(), tab.applicationFrame);
  run.check();
  if (followed) {
    co_await run.recordEvent("follow-application-entry", succeededResult());
    co_return StageOutcome::nextPass;
  }
  std::optional<EmbeddedActionReadiness> before;
  try {
    before = co_await tab.agent().embeddedActionReadiness();
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    co_return std::nullopt;  // a page that cannot be read is the stages' to judge
  }
  run.check();
  // The test and the task are named before the await: GCC 12 destroys a lambda's captures made
  // inside the awaited expression twice.
  std::function<bool()> current = [&run, shown = run.tab] {
    if (run.model.activeBrowser() != shown) return false;
    run.check();
    return true;
  };
  Task<PageChange> waiting = tab.agent().waitForPageChange(std::move(before), false, std::move(current));
  const PageChange change = co_await std::move(waiting);
  run.check();
  if (change.kind == PageChange::Kind::unchanged) co_return std::nullopt;
  co_return StageOutcome::nextPass;
}

// The checks of the page's observation: a closed job, a Workday history section, a manual-only job
// board and the wait for the employer's next step. Leaves the observation the stages after the gate read.
Task<StageOutcome> checkObservation(PreparationRun& run, EmbeddedBrowserSnapshot observation) {
  BrowserModel& tab = *run.tab;
  if (isUnavailableJob(observation)) {
    co_await run.finish(false, kClosedJob);
    co_return StageOutcome::finished;
  }
  if (!observation.hasForm) {
    const std::optional<WorkdayStepInspection> inspection = co_await tab.agent().inspectWorkdayExperienceStep(true);
    if (inspection && inspection->recognized) {
      run.check();
      if (!inspection->blocked.empty()) {
        std::string message;
        for (const std::string& text : inspection->blocked) message += (message.empty() ? "" : "; ") + text;
        co_await run.finish(false, message);
        co_return StageOutcome::finished;
      }
      observation = co_await tab.agent().embeddedObservation();
    }
  }
  if (PreparationRules::isManualOnlyJobBoard(observation.url)) throw DesktopServiceError::server(kManualOnly);
  if (isLoadingApplicationStep(observation)) {
    if (!run.nextStepWaitStart) run.nextStepWaitStart = Clock::now();
    if (Clock::now() - *run.nextStepWaitStart < kNextStepWindow) {
      run.setMessage(kWaitingForNextStep);
      co_await sleepFor(kNextStepPause);
      co_return StageOutcome::nextPass;
    }
    co_await run.finish(false, kNextStepDidNotLoad);
    co_return StageOutcome::finished;
  }
  if (!observation.hasForm && !observation.final && observation.blocked.empty()) {
    const std::optional<StageOutcome> looked = co_await lookForTheForm(run, observation.url);
    if (looked) co_return *looked;
  }
  run.observation = std::move(observation);
  co_return StageOutcome::nextStage;
}

}  // namespace

Task<StageOutcome> stepGate(PreparationRun& run) {
  run.followShownTab();
  BrowserModel& tab = *run.tab;
  if (tab.preparation().embeddedRunID != run.run->id) throw CancellationError();
  co_await waitForPageLoad(run);
  co_await sleepFor(kSettle);

  run.check();
  tab.preparation().isPreparingApplication = true;
  tab.preparation().isPreparingInBrowser = true;
  tab.preparation().preparationPageURL = currentPageURL(tab);
  tab.attachment().preparedResume = run.resume->path;
  tab.attachment().preparedResumeHash = run.resume->hash;
  const StageOutcome signIn = co_await signInAgain(run);
  if (signIn != StageOutcome::nextStage) co_return signIn;
  run.check();
  const StageOutcome recovery = co_await recoverPage(run);
  if (recovery != StageOutcome::nextStage) co_return recovery;

  const EmbeddedBrowserSnapshot observation = co_await tab.agent().embeddedObservation();
  run.check();
  const StageOutcome checked = co_await checkObservation(run, observation);
  if (checked != StageOutcome::nextStage) co_return checked;

  run.nextStepWaitStart.reset();
  const std::optional<std::string> email =
      PreparationRules::approvedEmail(run.service->context.get(), tab.form().plan.get());
  run.oracleOutcome = co_await run.enterOracleApplication(email);
  // A page of any other family that asks for the code its site mailed.
  if (run.oracleOutcome->kind == OracleEntryOutcome::Kind::unhandled && run.observation &&
      run.observation->asksForCode.value_or(false)) {
    run.oracleOutcome = co_await run.enterSentCode(email);
  }
  co_return StageOutcome::nextStage;
}

}  // namespace tavix
