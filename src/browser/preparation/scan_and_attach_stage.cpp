// The stage after the step gate: the step's entry checks (the gate's Oracle entry step that moved the
// page on or needs the user, a Lever posting that redirected, a blocked page), the résumé repairs (a draft résumé taken back, a Workday application taken back to
// its résumé step), the form scan, the résumé attachment, the history rows (Workday's experience entries), the
// SmartRecruiters history editors, and the start of approved filling. A step that changed the page
// ends the pass so that the next one observes it afresh.
#include <chrono>

#include "browser/agent/page_agent.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "platform/async/awaiters.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

using namespace std::chrono_literals;
namespace ScanWork = ScanAndAttachWork;

constexpr std::chrono::milliseconds kScanTimeout = 45s;
constexpr int kMostFailedScans = 2;

json::Json succeeded() { return json::Json{{"succeeded", true}}; }
json::Json createdEntry(bool created) { return json::Json{{"succeeded", true}, {"created", created}}; }

// The step's page as last observed; the gate always leaves one.
EmbeddedBrowserSnapshot& stepOf(PreparationRun& run) {
  if (!run.observation) run.observation.emplace();
  return *run.observation;
}

// The résumé repairs: a draft résumé removed, or a Workday step taken back towards its résumé
// step. An outcome when the pass ends here.
Task<std::optional<StageOutcome>> recoverResumeStep(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  const EmbeddedBrowserSnapshot step = stepOf(run);
  if (step.hasForm && run.resume) {
    const bool replaced =
        co_await ScanWork::replaceDraftResume(*tab, step, ScanWork::resumeFileName(run.resume->path), run.resume->hash);
    if (replaced) {
      run.check();
      run.resumeAttached = false;
      co_await run.recordEvent(std::string("recover-draft-resume"), succeeded());
      co_return StageOutcome::nextPass;
    }
  }
  const bool workday = tab->isWorkdayApplication();
  if (step.hasForm && step.hasResume) run.progress.resumeUploadSeen = true;
  // The first step is the first form step of a walk that began at the application's start: a run
  // that resumes nothing, or one continuing a run that learned its steps from there. Whether the
  // page draws a Back control there says nothing (many tenants do).
  if (step.hasForm && !run.progress.formStepSeen && run.progress.fromFirstStep) run.progress.firstStepSeen = true;
  if (step.hasForm) run.progress.formStepSeen = true;
  run.keepLearnedSteps();
  // Without a résumé step there is nothing to verify, and going Back would only undo the saved steps.
  if (workday && step.final && !run.resumeAttached && !run.progress.withoutResumeStep()) run.keptExistingResume = true;
  if (!ScanWork::returnsToResumeStep(run.keptExistingResume, workday, step, run.progress.returnsToResumeStep)) {
    co_return std::nullopt;
  }
  const int returns = ++run.progress.returnsToResumeStep;
  tab->preparation().preparationMessage = ScanWork::kReturnToResumeMessage;
  const EmbeddedBrowserAction click = ScanWork::returnToResumeClick(*ScanWork::backControl(step));
  co_await tab->agent().executeEmbeddedAction(click, step);
  if (run.run) {
    json::Json result = succeeded();
    result["step"] = returns;
    co_await run.service->recordEmbeddedEvent(run.run->id, std::string("recover-resume-step"), std::move(result), click);
  }
  co_await sleepFor(350ms);
  co_return StageOutcome::nextPass;
}

// The form scan and its record; an outcome when the run ends here. Leaves the scan-ready flag and,
// while it is set, a fresh observation as the step's page.
Task<std::optional<StageOutcome>> scanStep(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  const bool hasForm = stepOf(run).hasForm;
  if (!hasForm) ScanWork::clearScanState(*tab);
  run.progress.scanReady = true;
  if (hasForm) {
    run.setMessage(ScanWork::kReadingFieldsMessage);
    const auto start = std::chrono::system_clock::now();
    run.progress.scanReady = co_await tab->agent().scanEmbeddedForm(kScanTimeout, false, run.checker());
    co_await run.recordEvent(std::string("scan-application-fields"), ScanWork::scanEventResult(run.progress.scanReady, *tab, start));
    if (run.progress.scanReady) {
      run.progress.failedScans = 0;
    } else {
      ++run.progress.failedScans;
      if (run.progress.failedScans > kMostFailedScans) {
        co_await run.finish(false, ScanWork::pausedScanMessage(*tab));
        co_return StageOutcome::finished;
      }
      EmbeddedBrowserSnapshot retry = co_await tab->agent().embeddedObservation();
      retry.validationError = true;
      run.observation = std::move(retry);
      co_return std::nullopt;
    }
  }
  run.observation = co_await tab->agent().embeddedObservation();
  co_return std::nullopt;
}

// The tailored résumé put into the step's résumé control. An outcome when the pass ends here;
// none when it goes on (with a fresh observation after an attachment that kept the page as it was).
Task<std::optional<StageOutcome>> attachResume(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  const std::string fileName = ScanWork::resumeFileName(run.resume->path);
  run.setMessage(ScanWork::kAttachingMessage);
  const bool uploaded = co_await ScanWork::uploadResume(*tab, run.resume->bytes, fileName,
                                                    run.resume->documents.previousResumeUploadNames);
  run.resumeAttached = run.resumeAttached || uploaded;
  if (uploaded) {
    tab->attachment().embeddedUploadedResumeHash = run.resume->hash;
    tab->attachment().embeddedUploadedResumeName = fileName;
    run.keptExistingResume = false;
  }
  const bool reused = co_await ScanWork::lastUploadReused(*tab);
  co_await run.recordEvent(std::string("attach-resume"), ScanWork::attachEventResult(uploaded, reused));
  if (uploaded && reused) {
    run.observation = co_await tab->agent().embeddedObservation();
    co_return std::nullopt;
  }
  if (uploaded) {
    co_await sleepFor(900ms);
    run.check();
    co_return StageOutcome::nextPass;
  }
  const std::optional<bool> kept = co_await ScanWork::keepExistingResumeForReview(*tab, fileName);
  if (kept.value_or(false)) {
    run.keptExistingResume = true;
    tab->preparation().preparationMessage = ScanWork::kKeptForReviewMessage;
    run.observation = co_await tab->agent().embeddedObservation();
    co_return std::nullopt;
  }
  const std::string message = co_await ScanWork::refusedUploadMessage(*tab);
  co_await run.finish(false, message);
  co_return StageOutcome::finished;
}

// The experience step of a site that adds history rows in place (Workday's My Experience, Oracle's
// and the Phenom sites', known by their markup) made to show the plan's work and education entries. Elsewhere a step may show only its Add controls until
// an entry is added: the run's latest plan counts the entries then.
Task<std::optional<StageOutcome>> expandExperience(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  std::optional<FieldPlan> plan = tab->form().plan.get();
  if (plan) run.progress.countedPlan = plan;
  const bool workday = tab->isWorkdayApplication();
  if (!workday && !plan) plan = run.progress.countedPlan;
  if ((workday && !stepOf(run).hasForm) || !run.progress.scanReady || !plan) {
    co_return std::nullopt;
  }
  const ScanWork::ExpansionAnswer answer = co_await ScanWork::expandWorkdayEntries(*tab, *plan);
  for (const std::string& kind : answer.metSections) run.progress.historyShort.erase(kind);
  for (const auto& [kind, sentence] : answer.shortSections) run.progress.historyShort[kind] = sentence;
  if (!answer.blocked.empty()) {
    co_await run.finish(false, answer.blocked);
    co_return StageOutcome::finished;
  }
  run.progress.openTimelineForm = answer.editing && !answer.added;
  if (!answer.added) co_return std::nullopt;
  co_await run.recordEvent(std::string("prepare-native-form"), createdEntry(true));
  co_return StageOutcome::nextPass;
}

// SmartRecruiters' history editors: opened and marked one at a time over several passes.
Task<std::optional<StageOutcome>> inspectHistory(PreparationRun& run) {
  std::shared_ptr<BrowserModel> tab = run.tab;
  run.progress.openEditor = false;
  // A step whose history sections show only their Add controls has no form yet: it is inspected too.
  if (!run.progress.scanReady) co_return std::nullopt;
  if (const std::optional<FieldPlan> plan = tab->form().plan.get()) run.progress.countedPlan = plan;
  const json::Json answer = co_await tab->preparation().smartRecruitersHistoryStep(false, false, run.progress.countedPlan);
  run.check();
  const ScanWork::HistoryInspection read = ScanWork::readHistoryInspection(answer);
  run.progress.familyHistory = read.recognized;
  if (read.blocked) {
    if (read.unsavedNote && !run.progress.entryNotes.empty()) run.progress.entryNotes.pop_back();
    co_await run.finish(false, *read.blocked);
    co_return StageOutcome::finished;
  }
  if (read.changed) {
    co_await run.recordEvent(std::string("prepare-native-form"), createdEntry(read.opened));
    co_await sleepFor(300ms);
    co_return StageOutcome::nextPass;
  }
  run.progress.openEditor = read.editing;
  co_return std::nullopt;
}

}  // namespace

Task<StageOutcome> scanAndAttach(PreparationRun& run) {
  run.progress.beginPass();
  std::shared_ptr<BrowserModel> tab = run.tab;
  const EmbeddedBrowserSnapshot entry = stepOf(run);

  // The gate's Oracle entry step acted on a page that its snapshot shows as it was before: an e-mail
  // address or a code it submitted moves the page on, which the next pass observes.
  const std::optional<StageOutcome> oracle = co_await run.actOnOracleOutcome();
  if (oracle) co_return *oracle;

  if (ScanWork::redirectedAwayFromJob(run.job, entry)) {
    co_await run.finish(false, ScanWork::kRedirectedMessage);
    co_return StageOutcome::finished;
  }
  if (!entry.blocked.empty()) {
    const bool accountStep = co_await ScanWork::hasNativeWorkdayAccountStep(*tab);
    if (accountStep) co_return StageOutcome::nextPass;
    co_await run.finish(false, entry.blocked);
    co_return StageOutcome::finished;
  }

  const std::optional<StageOutcome> recovered = co_await recoverResumeStep(run);
  if (recovered) co_return *recovered;
  const std::optional<StageOutcome> scanned = co_await scanStep(run);
  if (scanned) co_return *scanned;
  if (run.progress.scanReady) {
    const EmbeddedBrowserSnapshot& step = stepOf(run);
    if (step.hasForm && step.hasResume && run.resume) {
      const std::optional<StageOutcome> attached = co_await attachResume(run);
      if (attached) co_return *attached;
    }
    // A family's own history driver first; the generic expansion takes any history it leaves.
    const std::optional<StageOutcome> inspected = co_await inspectHistory(run);
    if (inspected) co_return *inspected;
    if (!run.progress.familyHistory) {
      const std::optional<StageOutcome> expanded = co_await expandExperience(run);
      if (expanded) co_return *expanded;
    }
  }

  // Approved filling starts here; the next stage records it and reads what it revealed.
  if (run.autofill && stepOf(run).hasForm && run.progress.scanReady) {
    run.setMessage(ScanWork::kFillingApprovedMessage);
    run.progress.approvedFillStart = std::chrono::system_clock::now();
    co_await tab->fill().fillSafeFields(true);
  }
  co_return StageOutcome::nextStage;
}

}  // namespace tavix
