// The ways out of a preparation run: the finish that reports its outcome, the failure exit (a stopped
// run is stopped at the local service, a failed one reported not ready with the error's text) and the
// clean-up that runs on every way out and takes down only the marks that still belong to this run, so
// that an ending run never clears a newer run's marks on the same browsers.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/browser_model.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

// The address the working tab shows: its view's URL, else the address field.
std::string finishAddress(BrowserModel& tab) { return currentPageURL(tab).value_or(tab.address.get()); }

// Stops the run at the local service and reads its saved reviews again; both are best effort.
Task<void> stopAndRefreshReviews(std::shared_ptr<DesktopService> service, std::string runID) {
  co_await service->stopBrowserPreparation(runID);
  try {
    co_await service->refreshApplicationReviews();
  } catch (...) {
    // The saved reviews stay as they were; their record of the run, if any, is shown.
  }
}

// Runs `work` under a token of its own and waits for its end even when the driver's own task was
// cancelled meanwhile (the run's cancellation is often exactly that).
Task<void> toTheEnd(Task<void> work) {
  const TaskHandle<void> child = spawn(std::move(work));
  co_await detail::join(child.state());
  co_return detail::takeResult(child.state());
}

// The run's message followed by what its saved entries left out, each once, as sentences.
std::string withEntryNotes(std::string message, const std::vector<std::string>& notes) {
  std::vector<std::string> named;
  for (const std::string& note : notes) {
    if (std::ranges::find(named, note) == named.end()) named.push_back(note);
  }
  for (const std::string& note : named) {
    if (!message.empty() && message.back() != '.') message += '.';
    if (!message.empty()) message += ' ';
    message += note;
  }
  return message;
}

}  // namespace

Task<void> PreparationRun::finish(bool ready, std::string message, std::vector<std::string> missing) {
  check();
  if (!run) co_return;
  // Wherever the run ends (before any step was read, at a posting whose entry it followed, at an
  // identity step), a run that continues it learns where this one began.
  keepLearnedSteps();
  if (keptExistingResume) {
    if (std::ranges::find(missing, std::string(kKeptResumeItem)) == missing.end()) missing.emplace_back(kKeptResumeItem);
    ready = false;
  }
  // A résumé entry the page has a place for and does not show keeps the run from being ready.
  if (ready && !progress.historyShort.empty()) {
    ready = false;
    message = kHistoryShortMessage;
  }
  for (const auto& [kind, sentence] : progress.historyShort) {
    if (std::ranges::find(missing, sentence) == missing.end()) missing.push_back(sentence);
  }
  std::vector<std::string> notes = progress.entryNotes;
  if (std::optional<std::string> note = masterResumeNote(*this)) notes.push_back(std::move(*note));
  message = withEntryNotes(std::move(message), notes);
  const std::string runID = run->id;
  BrowserReviewRun record = co_await service->finishEmbeddedPreparation(runID, tab->tabID, finishAddress(*tab), ready,
                                                                        message, std::move(missing));
  check();
  model.preparation().browserAutomationResult = record;
  for (const std::shared_ptr<BrowserModel>& browser : model.tabs()) {
    PreparationState& state = browser->preparation();
    if (state.embeddedRunID != runID) continue;
    state.browserAutomationResult = record;
    state.isPreparingInBrowser = false;
    state.isPreparingApplication = false;
  }
  setMessage(message);
}

Task<void> PreparationRun::failureExit(std::exception_ptr error) {
  bool cancelled = false;
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
    cancelled = true;
  } catch (...) {
  }
  if (cancelled) {
    if (run) {
      const std::string runID = run->id;
      // The driver's own task may be the one cancelled: the stop still reaches the local service.
      Task<void> stopping = stopAndRefreshReviews(service, runID);
      co_await toTheEnd(std::move(stopping));
      const std::vector<BrowserReviewRun> reviews = service->applicationReviews.get();
      const auto saved = std::ranges::find(reviews, runID, &BrowserReviewRun::id);
      if (saved != reviews.end()) {
        for (const std::shared_ptr<BrowserModel>& browser : model.tabs()) {
          if (browser->preparation().embeddedRunID == runID) browser->preparation().browserAutomationResult = *saved;
        }
        const std::optional<Job>& selected = model.selectedJob.get();
        if (selected && selected->url == job.url) model.preparation().browserAutomationResult = *saved;
      }
    }
    throw CancellationError();
  }
  if (run && model.preparation().embeddedPreparationID == preparationID) {
    tab->dependencies().diagnostics->recordNativeDiagnostic(*tab, "flow", "failed", error);
    try {
      co_await finish(false, describeError(error, "The preparation failed."));
    } catch (...) {
      // The caught error leaves the driver all the same.
    }
  }
  std::rethrow_exception(error);
}

void PreparationRun::cleanUp() noexcept {
  if (cleanedUp_) return;
  cleanedUp_ = true;
  if (scheduling) scheduling->restore();
  if (model.embeddedScheduling == scheduling) model.embeddedScheduling.reset();
  PreparationState& marks = model.preparation();
  if (!marks.embeddedPreparationID || marks.embeddedPreparationID == preparationID) {
    marks.embeddedPreparationID = std::nullopt;
    marks.isPreparingInBrowser = false;
    marks.isPreparingApplication = false;
  }
  if (tab) {
    PreparationState& tabMarks = tab->preparation();
    const std::optional<std::string> runID = run ? std::optional<std::string>(run->id) : std::nullopt;
    if (tabMarks.embeddedRunID == runID) {
      tabMarks.isPreparingInBrowser = false;
      tabMarks.isPreparingApplication = false;
    }
  }
}

}  // namespace tavix
