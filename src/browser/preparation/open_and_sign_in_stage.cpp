// The stage before any résumé is tailored: the run started or resumed at the local service and bound
// to the working tab, the first observation (an unavailable job costs no tailoring), the Workday
// application opened and signed in on a Workday tenant, and the one employer's Oracle identity step
// passed, then the hand-over to tailoring. Its own stops say that no tailoring was requested.
#include <chrono>
#include <map>
#include <set>

#include "browser/agent/application_page_recovery.h"
#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "browser/preparation/preparation_rules.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "browser/sign_in/oracle_entry_page.h"
#include "browser/sign_in/workday_sign_in.h"
#include "platform_ui/web/web_frames.h"
#include "service/desktop_service.h"
#include "sites/oracle_application_entry.h"
#include "sites/page_state_rules.h"
#include "sites/site_urls.h"

namespace tavix {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kObservationTimeout{60'000};
constexpr seconds kWorkdayWindow{120};
constexpr seconds kVerificationWindow{100};
constexpr milliseconds kPassPause{350};
// How long a page may take to answer a click on its Apply control before the control still shown
// counts as not taken.
constexpr seconds kApplyAnswerWindow{6};

constexpr const char* kUnavailableFirstPage =
    "The employer says this page or job is unavailable. Skipped preparation before tailoring or uploading a résumé; "
    "check the job link.";
constexpr const char* kUnavailableJob = "The employer says this job is unavailable. No résumé tailoring was requested.";
constexpr const char* kWorkdayProgress = "Opening and signing into Workday before tailoring…";
constexpr const char* kWorkdayApplyMessage = "Open Workday before tailoring.";
constexpr const char* kWorkdayApplyRepeated =
    "Workday did not open the application after Apply. No résumé tailoring was requested.";
constexpr const char* kWorkdayNotVerified =
    "Workday authentication could not be verified. No résumé tailoring was requested.";
constexpr const char* kVerificationProgress = "Verifying your employer sign-in before tailoring…";
constexpr const char* kVerificationNeedsAttention =
    "Employer identity verification needs attention. No résumé tailoring was requested.";
constexpr const char* kOracleApplyMessage = "Open employer verification before tailoring.";
constexpr const char* kOracleDidNotOpen = "The employer did not open its application. No résumé tailoring was requested.";

json::Json signInResult(bool succeeded) {
  json::Json result = json::Json::object();
  result["succeeded"] = succeeded;
  result["before_tailoring"] = true;
  return result;
}

EmbeddedBrowserAction clickAction(const EmbeddedBrowserControl& control, const char* message) {
  EmbeddedBrowserAction action;
  action.kind = "click";
  action.target = control.id;
  action.message = message;
  return action;
}

// How one pass of the employer's identity step ends.
enum class PassEnd { verified, nextPass, finished, notHandled };

// The Oracle identity step's entry on the working tab: next pass (after its pause), finished, or
// not handled (the page is at no step the entry takes).
Task<PassEnd> oracleEntryBeforeTailoring(PreparationRun& run) {
  const std::optional<std::string> email = PreparationRules::contextEmail(run.service->context.get());
  const OracleEntryOutcome outcome = co_await run.enterOracleApplication(email);
  switch (outcome.kind) {
    case OracleEntryOutcome::Kind::advanced:
      co_await sleepFor(kPassPause);
      co_return PassEnd::nextPass;
    case OracleEntryOutcome::Kind::needsUser:
      co_await run.finish(false, outcome.message);
      co_return PassEnd::finished;
    case OracleEntryOutcome::Kind::unhandled:
      break;
  }
  co_return PassEnd::notHandled;
}

// The run at the local service, bound to the working tab, and a first cookie notice dismissed.
Task<void> startRun(PreparationRun& run) {
  BrowserReviewRun started;
  if (run.resuming) {
    started = co_await run.service->resumeEmbeddedPreparation(run.resuming->id, run.resuming->ready);
  } else {
    started = co_await run.service->startEmbeddedPreparation(run.job, run.tab->tabID,
                                                             run.model.preparation().parallelBatchID);
  }
  run.tab->preparation().embeddedRunID = started.id;
  run.run = started;
  run.check();
  run.model.preparation().browserAutomationResult = started;
  run.tab->preparation().browserAutomationResult = started;
  // The new tab may still be loading its first page; a notice on a page that moved on is the gate's.
  co_await run.unlessPageChanged(
      ApplicationPageRecovery::dismissCookieNotice(run.tab->webFrames(), run.tab->applicationFrame));
}

// One pass of the Workday stage: verified once the page is an authenticated application, else the
// Apply control clicked (once per control) and the next pass.
Task<PassEnd> workdayPass(PreparationRun& run, std::map<std::string, Clock::time_point>& clickedApplyKeys) {
  run.followShownTab();
  BrowserModel& tab = *run.tab;
  tab.preparation().preparationPageURL = currentPageURL(tab);
  tab.preparation().isPreparingApplication = true;
  tab.preparation().isPreparingInBrowser = true;
  run.setMessage(kWorkdayProgress);
  co_await tab.agent().initialApplicationObservation(kObservationTimeout, run.checker());

  const std::optional<std::string> signInMessage = co_await run.signInToWorkdayIfNeeded();
  if (signInMessage) {
    co_await run.recordEvent("authenticate-employer", signInResult(false));
    co_await run.finish(false, *signInMessage);
    co_return PassEnd::finished;
  }
  run.check();

  const EmbeddedBrowserSnapshot current = co_await tab.agent().embeddedObservation();
  if (isUnavailableJob(current)) {
    co_await run.finish(false, kUnavailableJob);
    co_return PassEnd::finished;
  }
  if (const std::optional<std::string> url = currentPageURL(tab)) {
    if (const std::optional<std::string> origin = run.model.signIn().workdaySignInOrigin(*url)) {
      const WorkdayLoginInspection login = co_await tab.signIn().inspectWorkdayLogin(*origin);
      if (login.state == "none" && ((login.applicationReady.value_or(false) && current.hasForm) || current.final)) {
        co_return PassEnd::verified;
      }
    }
  }
  if (!current.blocked.empty()) {
    co_await run.finish(false, current.blocked);
    co_return PassEnd::finished;
  }
  if (const std::optional<EmbeddedBrowserControl> apply = PreparationRules::applyControl(current)) {
    const std::string key = current.url + "|" + apply->id + "|" + apply->label;
    if (const auto clicked = clickedApplyKeys.find(key); clicked != clickedApplyKeys.end()) {
      // The page answers an Apply in its own time (a dialog drawn, the sign-in page loaded): the
      // same control still shown is a page still answering until kApplyAnswerWindow has passed.
      if (Clock::now() - clicked->second < kApplyAnswerWindow) co_return PassEnd::nextPass;
      co_await run.finish(false, kWorkdayApplyRepeated);
      co_return PassEnd::finished;
    }
    clickedApplyKeys.emplace(key, Clock::now());
    const EmbeddedBrowserAction click = clickAction(*apply, kWorkdayApplyMessage);
    co_await tab.agent().executeEmbeddedAction(click, current);
    json::Json opened = json::Json::object();
    opened["succeeded"] = true;
    co_await run.service->recordEmbeddedEvent(run.run->id, "open-application-before-tailoring", std::move(opened),
                                              click);
  }
  co_return PassEnd::nextPass;
}

// Opens the Workday application through its Apply control and waits until the page is an
// authenticated application, for at most two minutes of passes; a pass whose page moved on under it
// is followed by the next.
Task<StageOutcome> workdayBeforeTailoring(PreparationRun& run) {
  const Clock::time_point deadline = Clock::now() + kWorkdayWindow;
  std::map<std::string, Clock::time_point> clickedApplyKeys;
  while (Clock::now() < deadline) {
    const std::optional<PassEnd> end = co_await run.unlessPageChanged(workdayPass(run, clickedApplyKeys));
    if (end == PassEnd::verified) {
      co_await run.recordEvent("authenticate-employer", signInResult(true));
      co_return StageOutcome::nextStage;
    }
    if (end == PassEnd::finished) co_return StageOutcome::finished;
    run.followShownTab();
    co_await sleepFor(kPassPause);
  }
  co_await run.finish(false, kWorkdayNotVerified);
  co_return StageOutcome::finished;
}

// One pass on the employer's Oracle page after its observation.
Task<PassEnd> oraclePass(PreparationRun& run, const EmbeddedBrowserSnapshot& observation,
                         std::set<std::string>& clickedEntryKeys) {
  BrowserModel& tab = *run.tab;
  run.check();
  if (isUnavailableJob(observation)) {
    co_await run.finish(false, kUnavailableJob);
    co_return PassEnd::finished;
  }
  if (OracleApplicationEntry::supports(currentPageURL(tab))) {
    const OracleEntryState state = co_await OracleApplicationEntry::inspect(tab.webFrames(), tab.applicationFrame);
    run.check();
    if (state.stage != "email" && state.stage != "code" && (observation.hasForm || observation.final)) {
      co_return PassEnd::verified;
    }
    const PassEnd entry = co_await oracleEntryBeforeTailoring(run);
    if (entry != PassEnd::notHandled) co_return entry;
  }
  if (!observation.blocked.empty()) {
    co_await run.finish(false, observation.blocked);
    co_return PassEnd::finished;
  }
  if (const std::optional<EmbeddedBrowserControl> apply = OracleApplicationEntry::applicationEntry(observation)) {
    if (!clickedEntryKeys.insert(observation.url + "|" + apply->id).second) {
      co_await run.finish(false, kOracleDidNotOpen);
      co_return PassEnd::finished;
    }
    co_await tab.agent().executeEmbeddedAction(clickAction(*apply, kOracleApplyMessage), observation);
  }
  co_await sleepFor(kPassPause);
  co_return PassEnd::nextPass;
}

// One pass of the employer's identity step: a cookie notice dismissed (the next pass follows at
// once), else the page observed and the Oracle pass taken.
Task<PassEnd> verificationPass(PreparationRun& run, std::set<std::string>& clickedEntryKeys) {
  run.followShownTab();
  BrowserModel& tab = *run.tab;
  run.setMessage(kVerificationProgress);
  const bool dismissed = co_await OracleApplicationEntry::dismissCookieNotice(tab.webFrames(), tab.applicationFrame);
  if (dismissed) {
    run.check();
    co_return PassEnd::nextPass;
  }
  const EmbeddedBrowserSnapshot observation =
      co_await tab.agent().initialApplicationObservation(kObservationTimeout, run.checker());
  co_return co_await oraclePass(run, observation, clickedEntryKeys);
}

// The one employer's identity step (an e-mail address and an e-mailed code) before tailoring, for
// at most 100 seconds of passes; a pass whose page moved on under it is followed by the next.
Task<StageOutcome> verifyEmployerSignIn(PreparationRun& run) {
  const Clock::time_point deadline = Clock::now() + kVerificationWindow;
  std::set<std::string> clickedEntryKeys;
  while (Clock::now() < deadline) {
    const std::optional<PassEnd> end = co_await run.unlessPageChanged(verificationPass(run, clickedEntryKeys));
    if (end == PassEnd::finished) co_return StageOutcome::finished;
    if (end == PassEnd::verified) {
      co_await run.recordEvent("authenticate-employer", signInResult(true));
      co_return StageOutcome::nextStage;
    }
    run.followShownTab();
    if (!end) co_await sleepFor(kPassPause);
  }
  co_await run.finish(false, kVerificationNeedsAttention);
  co_return StageOutcome::finished;
}

}  // namespace

Task<StageOutcome> openAndSignIn(PreparationRun& run) {
  co_await startRun(run);

  run.check();
  const EmbeddedBrowserSnapshot first =
      co_await run.tab->agent().initialApplicationObservation(kObservationTimeout, run.checker());
  run.check();
  if (isUnavailableJob(first)) {
    co_await run.finish(false, kUnavailableFirstPage);
    co_return StageOutcome::finished;
  }
  if (const std::optional<std::string> url = currentPageURL(*run.tab);
      url && run.model.signIn().workdaySignInOrigin(*url)) {
    const StageOutcome workday = co_await workdayBeforeTailoring(run);
    if (workday == StageOutcome::finished) co_return workday;
  }
  const std::optional<std::string> url = currentPageURL(*run.tab);
  const std::optional<std::string> host = url ? site_urls::host(*url) : std::nullopt;
  if (PreparationRules::isEmployerOracleHost(host)) {
    const StageOutcome verified = co_await verifyEmployerSignIn(run);
    if (verified == StageOutcome::finished) co_return verified;
  }
  run.model.preparation().preparationMessage = PreparationRun::kPreparingResumeMessage;
  co_return StageOutcome::nextStage;
}

}  // namespace tavix
