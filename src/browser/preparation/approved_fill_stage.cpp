// The stage after approved filling started: the fill's record, the Oracle rescans with their
// refills, two observations of the filled page, the save of an open SmartRecruiters résumé entry or
// of a timeline's form the expansion opened,
// the read of the questions the filled page revealed with the questions it still leaves open, and
// the employer's Oracle entry step.
#include <chrono>

#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "browser/preparation/approved_fill_work.h"
#include "browser/form/application_form.h"
#include "browser/preparation/preparation_rules.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "browser/preparation_state.h"
#include "platform/async/awaiters.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

using namespace std::chrono_literals;
namespace FillWork = ApprovedFillWork;

// A saved history entry; `left` names the details its editor had no field for.
json::Json savedEntry(const std::string& left) {
  json::Json event{{"succeeded", true}, {"created", true}};
  if (!left.empty()) event["left"] = left;
  return event;
}

EmbeddedBrowserSnapshot& stepOf(PreparationRun& run) {
  if (!run.observation) run.observation.emplace();
  return *run.observation;
}

// What follows the approved fill: its failure ends the run, Oracle forms are rescanned and
// refilled, the fill is recorded and the settled page observed.
Task<void> recordApprovedFill(PreparationRun& run, std::chrono::system_clock::time_point start) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  run.check();
  FillWork::throwWhenFillFailed(*tab);
  co_await FillWork::refillAfterOracleRescans(*tab, stepOf(run), run.checker());
  co_await run.recordEvent(std::string("fill-approved-fields"), FillWork::fillRecord(*tab, start));
  run.observation = co_await tab->agent().embeddedObservation();
  co_await sleepFor(400ms);
  run.check();
  run.observation = co_await tab->agent().embeddedObservation();
}

// An open SmartRecruiters résumé entry saved, rechecked or handed on; an outcome when the pass
// or the run ends here.
Task<std::optional<StageOutcome>> settleOpenEntry(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  json::Json first = co_await tab->preparation().smartRecruitersHistoryStep(true, true);
  const FillWork::OpenEntryOutcome outcome = co_await FillWork::recheckOpenEntry(*tab, std::move(first), run.autofill,
                                                                        run.checker());
  switch (outcome.kind) {
    case FillWork::OpenEntryOutcome::Kind::finish:
      co_await run.finish(false, outcome.message);
      co_return StageOutcome::finished;
    case FillWork::OpenEntryOutcome::Kind::saved:
      if (!outcome.message.empty()) run.progress.entryNotes.push_back(outcome.message);
      co_await run.recordEvent(std::string("prepare-native-form"), savedEntry(outcome.message));
      co_await sleepFor(350ms);
      co_return StageOutcome::nextPass;
    case FillWork::OpenEntryOutcome::Kind::handOver:
      run.progress.openEntryPendingFields = outcome.pendingFields;
      break;
  }
  co_return std::nullopt;
}

// A timeline's form, filled in this pass, saved by its own Save: the next pass reads the page with
// its new tile, and its section's next entry is added then.
Task<std::optional<StageOutcome>> saveTimelineForm(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  const std::optional<FieldPlan> plan = tab->form().plan.get();
  if (!plan) co_return std::nullopt;
  const ScanAndAttachWork::ExpansionAnswer answer = co_await ScanAndAttachWork::saveTimelineEntry(*tab, *plan);
  run.check();
  if (!answer.blocked.empty()) {
    co_await run.finish(false, answer.blocked);
    co_return StageOutcome::finished;
  }
  if (!answer.saved) co_return std::nullopt;
  co_await run.recordEvent(std::string("prepare-native-form"), savedEntry(""));
  co_return StageOutcome::nextPass;
}

}  // namespace

Task<StageOutcome> approvedFillAndRescan(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  if (run.progress.approvedFillStart) co_await recordApprovedFill(run, *run.progress.approvedFillStart);

  run.progress.openEntryPendingFields.clear();
  if (run.progress.openEditor) {
    const std::optional<StageOutcome> settled = co_await settleOpenEntry(run);
    if (settled) co_return *settled;
  }
  if (run.progress.openTimelineForm && run.autofill) {
    const std::optional<StageOutcome> saved = co_await saveTimelineForm(run);
    if (saved) co_return *saved;
  }

  bool formReadable = run.progress.scanReady;
  run.progress.missingQuestions =
      co_await FillWork::readRevealedQuestions(*tab, stepOf(run), formReadable, run.autofill, run.checker());
  run.progress.scanReady = formReadable;

  // The employer's Oracle entry step, with the e-mail the applicant approved.
  const std::optional<std::string> email =
      PreparationRules::approvedEmail(run.service->context.get(), tab->form().plan.get());
  // Its outcome, with the missing questions, is the next stage's to act on.
  run.oracleOutcome = co_await run.enterOracleApplication(email);
  co_return StageOutcome::nextStage;
}

}  // namespace tavix
