// The stage after the employer's Oracle entry step: acts on that step's outcome, looks the step's
// missing questions up in the applicant's saved Context and refills what it found, then lets the
// local service's form agent put the answers the applicant approved into the page through a few
// observed actions, and hands the step to the application agent.
#include <chrono>
#include <exception>

#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation/application_agent_work.h"
#include "browser/preparation/form_agent_work.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "service/desktop_service.h"
#include "sites/action_waits.h"
#include "sites/page_state_rules.h"

namespace tavix {

namespace {

namespace Agent = FormAgentWork;

EmbeddedBrowserSnapshot& agentStep(PreparationRun& run) {
  if (!run.observation) run.observation.emplace();
  return *run.observation;
}

// A fresh observation becomes the step's; the step ends when it shows questions the step's scan did
// not read (the next pass scans again), else the questions the page still leaves open are read.
Task<bool> continueWith(PreparationRun& run, EmbeddedBrowserSnapshot observation) {
  run.observation = std::move(observation);
  if (hasUnscannedQuestions(*run.observation, run.tab->form().scannedFields)) co_return false;
  run.progress.missingQuestions = co_await run.tab->form().missingAutoApplyQuestions();
  co_return true;
}

// The page's answer is waited for while the working tab is still the one shown and the run is current.
std::function<bool()> stillShown(PreparationRun& run) {
  return [&run, tab = run.tab] {
    if (run.model.activeBrowser() != tab) return false;
    run.check();
    return true;
  };
}

// Records one action of the agent, taken or refused, with the local service's turn count.
Task<void> recordAction(PreparationRun& run, const EmbeddedBrowserDecision& decision, bool taken) {
  co_await run.service->recordEmbeddedEvent(run.run.value().id, "execute-browser-action",
                                            Agent::actionRecord(taken, decision.turns), decision.action);
}

// Up to four turns (none without autofill): each asks the local service for one action on the page
// as last observed, carries it out, waits for the page's answer and observes the page again. The next
// stage once the agent is done; the next pass when an advance or an observation ended the step; the
// end of the run when the page refused an advance.
Task<StageOutcome> runFormAgent(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  const int turns = run.autofill ? Agent::kTurnsWithAutofill : 0;
  for (int turn = 0;; ++turn) {
    const Agent::ApplicantAnswers answers{run.deferredQuestions, run.service->context.get(),
                                         run.model.prompts().answeredPopupKeys, run.job.url};
    const Agent::TurnHead head = Agent::turnHead(turn < turns, run.progress.missingQuestions,
                                               tab->form().effectiveApprovedFields(), answers, agentStep(run));
    if (!head.ask) co_return StageOutcome::nextStage;
    run.check();
    if (run.framedStepDrawing()) {
      co_await run.awaitFramedStep();
      co_return StageOutcome::nextPass;  // the next pass scans the frame again
    }
    EmbeddedBrowserSnapshot& step = agentStep(run);
    step.missing = head.labels;
    step.nativeReady = run.progress.scanReady;
    run.setMessage(Agent::kCheckingMessage);
    std::string screenshot = co_await tab->agent().embeddedScreenshot();
    const EmbeddedBrowserSnapshot shown = step;
    const EmbeddedBrowserDecision decision =
        co_await run.service->embeddedDecision(run.run.value().id, shown, std::move(screenshot));
    run.check();
    if (decision.action.kind == "done") co_return StageOutcome::nextStage;

    bool taken = true;
    std::optional<EmbeddedActionReadiness> before;
    try {
      before = co_await tab->agent().embeddedActionReadiness();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      before.reset();  // the page's answer is then read without a baseline
    }
    run.check();
    try {
      Agent::checkActionTarget(decision.action, shown);
      co_await tab->agent().executeEmbeddedAction(decision.action, shown);
    } catch (...) {
      // A refused or failed action is only recorded; the next turn observes the page as it left it.
      taken = false;
    }
    std::exception_ptr refused;
    const std::optional<std::string> advance =
        taken ? ApplicationAgentWork::advanceLabel(decision.action, shown) : std::nullopt;
    if (taken) {
      // The page's own answer, not a pause: an advance it did not take ends the run, with the
      // questions it then shows open (asked at the end of the batch), else with its words.
      // Named before the await: GCC 12 destroys a temporary made inside the awaited expression twice.
      std::function<bool()> current = stillShown(run);
      Task<PageChange> waiting = tab->agent().waitForPageChange(before, advance.has_value(), std::move(current));
      const PageChange change = co_await std::move(waiting);
      if (advance && before && ApplicationAgentWork::advanceNotTaken(change)) {
        refused = std::make_exception_ptr(StepDidNotAdvanceError::of(change, *advance));
        taken = false;
      }
    }
    co_await recordAction(run, decision, taken);
    if (refused) {
      co_await ApplicationAgentWork::finishAfterFailure(run, refused);
      co_return StageOutcome::finished;
    }
    run.check();
    // An advance the page took shows the next step: the next pass reads it afresh (its history
    // sections, its fields), as after the application agent's own advance.
    if (taken && advance) co_return StageOutcome::nextPass;
    EmbeddedBrowserSnapshot observed = co_await tab->agent().embeddedObservation();
    const bool goesOn = co_await continueWith(run, std::move(observed));
    if (!goesOn) co_return StageOutcome::nextPass;
  }
}

}  // namespace

Task<StageOutcome> recoverContextAndFormAgent(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  const std::optional<StageOutcome> oracle = co_await run.actOnOracleOutcome();
  if (oracle) co_return *oracle;

  ApplicationForm::SavedContextRecovery recovery =
      co_await tab->form().recoverSavedContext(run.progress.missingQuestions, run.contextSearch, run.checker());
  run.deferredQuestions = recovery.deferred;
  if (recovery.matched) {
    // What the saved Context answered is written into the page, and the page is read again.
    EmbeddedBrowserSnapshot observed;
    if (run.autofill && !recovery.newlyMatched.empty()) {
      observed = co_await Agent::refillRecovered(*tab, std::move(recovery.newlyMatched), run.checker());
    } else {
      observed = co_await tab->agent().embeddedObservation();
    }
    const bool goesOn = co_await continueWith(run, std::move(observed));
    if (!goesOn) co_return StageOutcome::nextPass;
  }

  // An open résumé entry: the agent sees only its fields, or the user takes over.
  const std::set<std::string>& pending = run.progress.openEntryPendingFields;
  if (!pending.empty()) {
    std::optional<Agent::EntryView> entry =
        Agent::narrowToOpenEntry(agentStep(run), tab->form().effectiveApprovedFields(), pending);
    if (!entry) {
      co_await run.finish(false, Agent::kEntryNotExposedMessage);
      co_return StageOutcome::finished;
    }
    run.observation = std::move(entry->step);
    run.progress.missingQuestions = std::move(entry->missing);
  }

  if (run.framedStepDrawing()) {
    co_await run.awaitFramedStep();
    co_return StageOutcome::nextPass;  // the next pass scans the frame again
  }
  const StageOutcome agent = co_await runFormAgent(run);
  if (agent != StageOutcome::nextStage) co_return agent;
  co_await run.recordEvent("prepare-native-form",
                           Agent::handOverRecord(run.progress.scanReady, agentStep(run),
                                                run.progress.missingQuestions.size(), run.resumeAttached));
  co_return StageOutcome::nextStage;
}

}  // namespace tavix
