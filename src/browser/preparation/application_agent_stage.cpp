// The stage "applicationAgent" of a preparation run, the last of every pass: the questions only the
// applicant can answer end the run; otherwise the local service is asked for the page's next action.
// An action is checked against the snapshot it was chosen on and carried out, and the pass ends; a
// failed action is retried twice over the next passes before the run gives up. A "done" is checked
// against the page: back to the step loop when the agent stopped too early, else the run ends, at the
// review page only after the page was checked without submitting. Nothing here submits.
#include <exception>
#include <memory>

#include "browser/agent/page_agent.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation/application_agent_work.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "service/desktop_service.h"
#include "sites/action_waits.h"

namespace tavix {

namespace {

namespace AgentWork = ApplicationAgentWork;

constexpr const char* kExecuteActionEvent = "execute-browser-action";

EmbeddedBrowserSnapshot& snapshotOf(PreparationRun& run) {
  if (!run.observation) run.observation.emplace();
  return *run.observation;
}

// The settle wait goes on while the working tab is still the one shown and the run is current.
std::function<bool()> stillCurrent(PreparationRun& run, std::shared_ptr<BrowserModel> tab) {
  return [&run, tab] {
    if (run.model.activeBrowser() != tab) return false;
    run.check();
    return true;
  };
}

AgentWork::StepFacts stepFacts(const PreparationRun& run) {
  return {.historyEntryEditing = run.progress.openEditor,
          .scanSucceeded = run.progress.scanReady,
          .resumeAttached = run.resumeAttached,
          .keptExistingResume = run.keptExistingResume,
          .withoutResumeStep = run.progress.withoutResumeStep()};
}

Task<void> recordAction(PreparationRun& run, const EmbeddedBrowserDecision& decision, bool succeeded) {
  co_await run.service->recordEmbeddedEvent(run.run.value().id, kExecuteActionEvent,
                                            AgentWork::actionEventResult(succeeded, decision.turns), decision.action);
}

// Ends the run as `report` says, named with the questions the page still leaves to the applicant
// (an optional salary, a consent box left unticked), which are then asked at the end of the batch.
Task<void> finishWithQuestionsLeft(PreparationRun& run, AgentWork::FinishReport report) {
  const std::vector<PlannedField> left = co_await AgentWork::questionsLeftToTheApplicant(run);
  AgentWork::nameQuestionsLeft(report, left);
  co_await run.finish(report.ready, report.message, report.missing);
  const std::vector<PlannedField> open =
      AgentWork::openQuestions(left, run.job, run.model.prompts().answeredPopupKeys, {});
  AgentWork::parkQuestions(run, open);
}

// An advance the page did not take (Workday's own continuation, or any page's step) ends the run.
bool isStepNotTakenError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const WorkdayContinuationError&) {
    return true;
  } catch (const StepDidNotAdvanceError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// A failed action: recorded, then retried over the next pass, or, for an advance the page refused at
// once and otherwise the third time in a row, the run ends with the questions still open on the page
// or with the action's error.
Task<StageOutcome> afterFailedAction(PreparationRun& run, const EmbeddedBrowserDecision& decision,
                                     std::optional<EmbeddedActionReadiness> readiness, std::exception_ptr failure) {
  const std::shared_ptr<BrowserModel> tab = run.tab;
  const bool notTaken = isStepNotTakenError(failure);
  co_await recordAction(run, decision, false);
  const AgentWork::AfterFailure next = AgentWork::afterFailedAction(notTaken, run.failedActionCount);
  run.check();
  if (next == AgentWork::AfterFailure::retry) {
    run.model.preparation().preparationMessage = AgentWork::kPageChangedRetryMessage;
    run.failedActionCount += 1;
    // Named before the await: GCC 12 destroys a temporary made inside the awaited expression twice.
    std::function<bool()> current = stillCurrent(run, tab);
    Task<PageChange> waiting = tab->agent().waitForPageChange(std::move(readiness), false, std::move(current));
    co_await std::move(waiting);
    co_return StageOutcome::nextPass;
  }
  // An advance the page refused ends the run at once, a failure repeated at the third: with the
  // questions the page then shows open, else with the failure's words.
  co_await AgentWork::finishAfterFailure(run, failure);
  co_return StageOutcome::finished;
}

// Carries out the decided action on the snapshot it was chosen on, then waits for the page's answer:
// an advance that the page did not take is a failed action.
Task<StageOutcome> carryOut(PreparationRun& run, const EmbeddedBrowserDecision& decision,
                            const EmbeddedBrowserSnapshot& snapshot) {
  const std::shared_ptr<BrowserModel> tab = run.tab;
  std::optional<EmbeddedActionReadiness> readiness;
  if (decision.action.kind != "wait") {
    try {
      readiness = co_await tab->agent().embeddedActionReadiness();
    } catch (...) {
      readiness.reset();  // the action runs without a baseline
    }
  }
  run.check();
  std::exception_ptr failure;
  try {
    if (const std::optional<std::string> refused = AgentWork::actionRefusal(decision.action, snapshot)) {
      throw DesktopServiceError::server(*refused);
    }
    co_await tab->agent().executeEmbeddedAction(decision.action, snapshot);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    const std::optional<std::string> advance = AgentWork::advanceLabel(decision.action, snapshot);
    // Named before the await: GCC 12 destroys a temporary made inside the awaited expression twice.
    std::function<bool()> current = stillCurrent(run, tab);
    Task<PageChange> waiting = tab->agent().waitForPageChange(readiness, advance.has_value(), std::move(current));
    const PageChange change = co_await std::move(waiting);
    if (advance && readiness && AgentWork::advanceNotTaken(change)) {
      failure = std::make_exception_ptr(StepDidNotAdvanceError::of(change, *advance));
    }
  }
  if (failure) co_return co_await afterFailedAction(run, decision, std::move(readiness), failure);
  co_await recordAction(run, decision, true);
  run.failedActionCount = 0;
  co_return StageOutcome::nextPass;
}

// The agent's "done", checked against the page: back to the step loop when the page has moved on to
// a step the native preparation takes up, else the end of the run.
Task<StageOutcome> completeDone(PreparationRun& run, const EmbeddedBrowserDecision& decision,
                                const EmbeddedBrowserSnapshot& snapshot, bool agentMayFill, bool finalReview) {
  const std::shared_ptr<BrowserModel> tab = run.tab;
  const bool accountStep = co_await ScanAndAttachWork::hasNativeWorkdayAccountStep(*tab);
  if (accountStep) co_return StageOutcome::nextPass;
  const EmbeddedBrowserSnapshot now = co_await tab->agent().embeddedObservation();
  run.check();
  if (AgentWork::doneGoesBack(snapshot, now, tab->form().scannedFields)) co_return StageOutcome::nextPass;

  std::vector<PlannedField> unanswered;
  if (agentMayFill) unanswered = co_await tab->form().missingAutoApplyQuestions();
  if (!unanswered.empty()) {
    co_await AgentWork::finishMissingQuestions(run, std::move(unanswered), run.deferredQuestions);
    co_return StageOutcome::finished;
  }
  // A one-page form with neither a next step nor a final control is judged by what it holds.
  const bool judgedByWhatItHolds = !finalReview && AgentWork::holdsAllItAsks(now, stepFacts(run));
  if (!judgedByWhatItHolds) {
    if (std::optional<AgentWork::FinishReport> report =
            AgentWork::doneWithoutPageCheck(finalReview, decision.action, now.missing)) {
      Task<void> finishing = finishWithQuestionsLeft(run, std::move(*report));
      co_await std::move(finishing);
      co_return StageOutcome::finished;
    }
  }
  AgentWork::ReviewRequest request{.scannedFields = tab->form().scannedFields,
                              .resumeName = run.resume ? ScanAndAttachWork::resumeFileName(run.resume->path) : "",
                              .resumeHash = run.resume ? run.resume->hash : "",
                              .pageHasResumeInput = snapshot.hasResume,
                              .resumeAttached = run.resumeAttached,
                              .withoutResumeStep = run.progress.withoutResumeStep(),
                              .expectedURL = snapshot.url,
                              .withoutSubmitControl = judgedByWhatItHolds};
  const ApplicationReview review = co_await AgentWork::checkReviewPage(*tab, request);
  run.check();
  tab->review().applicationReview = review;
  Task<void> finishing = finishWithQuestionsLeft(run, AgentWork::reviewFinish(review));
  co_await std::move(finishing);
  co_return StageOutcome::finished;
}

}  // namespace

Task<StageOutcome> applicationAgent(PreparationRun& run) {
  run.check();
  const std::shared_ptr<BrowserModel> tab = run.tab;
  EmbeddedBrowserSnapshot& snapshot = snapshotOf(run);
  const std::vector<PlannedField> missing = run.progress.missingQuestions;
  const bool agentMayFill = AgentWork::agentMayFill(run.autofill, missing, snapshot);
  if (!missing.empty() && !agentMayFill) {
    co_await AgentWork::finishMissingQuestions(run, missing, run.deferredQuestions);
    co_return StageOutcome::finished;
  }

  if (run.framedStepDrawing()) {
    co_await run.awaitFramedStep();
    co_return StageOutcome::nextPass;  // the next pass scans the frame again
  }
  AgentWork::prepareSnapshot(snapshot, run.autofill, run.progress.scanReady, missing);
  const bool finalReview = AgentWork::isFinalReview(snapshot, stepFacts(run));
  if (finalReview && run.keptExistingResume) {
    std::vector<std::string> kept;
    kept.emplace_back(PreparationRun::kKeptResumeItem);
    co_await run.finish(false, AgentWork::kKeptResumeMessage, std::move(kept));
    co_return StageOutcome::finished;
  }

  run.setMessage(AgentWork::statusLine(finalReview, run.autofill, snapshot.hasForm));
  const std::string screenshot = co_await tab->agent().embeddedScreenshot();
  const EmbeddedBrowserDecision decision =
      co_await run.service->embeddedDecision(run.run.value().id, snapshot, screenshot);
  run.check();
  if (const std::optional<std::string> refused = AgentWork::authorizationRefusal(run.autofill, decision)) {
    throw DesktopServiceError::server(*refused);
  }
  if (decision.action.kind == "done") {
    co_return co_await completeDone(run, decision, snapshot, agentMayFill, finalReview);
  }
  run.setMessage(AgentWork::progressLine(decision));
  co_return co_await carryOut(run, decision, snapshot);
}

}  // namespace tavix
