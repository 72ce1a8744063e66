// The one-page preparation: scan and plan while the résumé is tailored (or a tailored one reused),
// then fill the approved fields until the form stops revealing questions, attach the résumé and run
// the review pass without submitting. Also its start, which hands Workday and LinkedIn pages to the
// multi-step run, and the wrapper that waits for it.
#include <functional>
#include <utility>

#include "answers/application_preparation.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/manual/manual_preparation.h"
#include "browser/manual/run_checks.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "service/desktop_service.h"

namespace tavix {

// Named, so that the two runs' helpers stay apart when the sources are compiled together.
namespace one_page {

using manual_run::checkPage;
using State = ApplicationForm::AssistState;

constexpr const char* kScanningAndTailoring = "Scanning application + tailoring résumé…";
constexpr const char* kScanSucceeded = "Scan succeeded · waiting for résumé tailoring…";
constexpr const char* kReusingResume = "Using the existing verified tailored résumé · waiting for scan…";
constexpr const char* kTailoringSucceeded = "Tailoring succeeded · waiting for scan…";
constexpr const char* kFilling = "Scan + tailoring succeeded · filling approved fields…";
constexpr const char* kCheckingNewQuestions = "Checking newly opened application questions…";
constexpr const char* kReady = "Ready for your review";
constexpr const char* kCancelled = "Preparation cancelled. Prepare the current application page again.";
constexpr const char* kFirstScanTimedOut = "Form scanning timed out. Open the application form and try again.";
constexpr const char* kRescanTimedOut = "Form scanning timed out. Keep the application form open and retry.";
constexpr const char* kKeptChanging = "The application kept changing its questions. Keep the form open and retry.";
constexpr const char* kNotStarted = "Could not start preparation. Wait for the page to load and retry.";
constexpr const char* kStopped = "Preparation stopped. Check the page and retry.";

void say(BrowserModel& model, std::string message) { model.preparation().preparationMessage = std::move(message); }

// Polls the assistant after a scan until it has planned (the plan's signature), checking the page
// on every other poll; the assistant's failure and the time-out are thrown.
Task<ApplicationPreparation::Signature> awaitPlan(std::shared_ptr<BrowserModel> model, std::string revision,
                                                  std::chrono::milliseconds timeout, std::string timedOut,
                                                  std::string plannedMessage) {
  const std::int64_t deadline = manual_run::deadlineAfter(timeout);
  while (true) {
    if (model->form().assistState.get().kind == State::Case::planned) {
      if (!plannedMessage.empty()) {
        co_await checkPage(model, revision);
        say(*model, plannedMessage);
      }
      co_return model->form().semanticScannedFieldSignature();
    }
    co_await checkPage(model, revision);
    const State state = model->form().assistState.get();
    if (state.kind == State::Case::failed) throw DesktopServiceError::server(state.message);
    if (manual_run::passed(deadline)) throw DesktopServiceError::server(timedOut);
    co_await sleepFor(model->manual().planPoll);
  }
}

Task<void> scanPhase(std::shared_ptr<BrowserModel> model, std::string revision) {
  co_await checkPage(model, revision);
  co_await model->form().scanAndPlan(false, std::nullopt);
  Task<ApplicationPreparation::Signature> planned =
      awaitPlan(model, revision, model->manual().firstScanTimeout, kFirstScanTimedOut, kScanSucceeded);
  (void)co_await std::move(planned);
}

Task<void> tailorPhase(std::shared_ptr<BrowserModel> model, std::shared_ptr<DesktopService> service, Job job,
                       std::string revision) {
  co_await checkPage(model, revision);
  std::optional<DocumentsResponse> documents = co_await service->reusableTailoredDocuments(job);
  if (documents) {
    say(*model, kReusingResume);
    co_await checkPage(model, revision);
  } else {
    // The tailoring's progress reaches the tab while the run still owns its page.
    // Named before the wait: GCC 12 destroys a temporary of a co_await's arguments twice.
    std::weak_ptr<BrowserModel> weak = model;
    std::function<void(std::string)> status = [weak, revision](std::string text) {
      const std::shared_ptr<BrowserModel> shown = weak.lock();
      if (!shown || shown->pageRevision != revision || !shown->preparation().isPreparingApplication.get()) return;
      say(*shown, std::move(text));
    };
    DocumentsResponse tailored = co_await service->tailorResumeAndWait(job, std::nullopt, std::move(status));
    documents = std::move(tailored);
    co_await checkPage(model, revision);
  }
  model->attachment().preparedResume = documents->resume;
  if (documents->resume) {
    std::string digest = co_await manual_run::fileDigest(*documents->resume);
    model->attachment().preparedResumeHash = std::move(digest);
  }
  say(*model, kTailoringSucceeded);
}

Task<void> fillOnce(std::shared_ptr<BrowserModel> model, std::string revision) {
  co_await model->fill().fillSafeFields(true);
  co_await checkPage(model, revision);
  const State state = model->form().assistState.get();
  if (state.kind == State::Case::failed) throw DesktopServiceError::server(state.message);
}

Task<void> settle(std::shared_ptr<BrowserModel> model, std::string revision) {
  co_await sleepFor(model->manual().settlePause);
  co_await checkPage(model, revision);
}

Task<ApplicationPreparation::Signature> rescan(std::shared_ptr<BrowserModel> model, std::string revision) {
  say(*model, kCheckingNewQuestions);
  co_await model->form().scanAndPlan(false, std::nullopt);
  Task<ApplicationPreparation::Signature> planned =
      awaitPlan(model, revision, model->manual().rescanTimeout, kRescanTimedOut, std::string());
  ApplicationPreparation::Signature signature = co_await std::move(planned);
  co_return signature;
}

Task<void> fillPhase(std::shared_ptr<BrowserModel> model, std::string revision) {
  co_await checkPage(model, revision);
  say(*model, kFilling);
  ApplicationPreparation::Signature initial = model->form().semanticScannedFieldSignature();
  std::function<Task<ApplicationPreparation::Signature>()> scan = [model, revision] { return rescan(model, revision); };
  std::function<Task<void>()> fill = [model, revision] { return fillOnce(model, revision); };
  std::function<Task<void>()> rest = [model, revision] { return settle(model, revision); };
  Task<bool> loop = ApplicationPreparation::fillRevealedFields(model->manual().revealTimeout, std::move(initial),
                                                               std::move(scan), std::move(fill), std::move(rest));
  const bool rested = co_await std::move(loop);
  if (!rested) throw DesktopServiceError::server(kKeptChanging);
  co_await model->attachment().attachPreparedResume();
  co_await checkPage(model, revision);
  co_await model->review().reviewApplication(false);
}

Task<void> onePageRun(std::shared_ptr<BrowserModel> model, std::shared_ptr<DesktopService> service, Job job,
                      std::string revision) {
  std::exception_ptr failure;
  bool cancelled = false;
  try {
    std::function<Task<void>()> scan = [model, revision] { return scanPhase(model, revision); };
    std::function<Task<void>()> tailor = [model, service, job, revision] {
      return tailorPhase(model, service, job, revision);
    };
    std::function<Task<void>()> fill = [model, revision] { return fillPhase(model, revision); };
    Task<void> phases = ApplicationPreparation::run(std::move(scan), std::move(tailor), std::move(fill));
    co_await std::move(phases);
    co_await checkPage(model, revision);
    say(*model, kReady);
  } catch (const CancellationError&) {
    cancelled = true;
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (model->pageRevision != revision) co_return;  // the page's new state is not this run's
  if (failure) {
    model->preparation().preparationFailure = failure;
    model->attachment().preparedResume.reset();
    if (cancelled) {
      say(*model, kCancelled);
    } else {
      const std::string message = manual_run::describe(failure);
      say(*model, message);
      model->form().assistState = State::failed(message);
    }
  }
  model->preparation().isPreparingApplication = false;
}

}  // namespace one_page

void ManualPreparation::prepareApplication() {
  PreparationState& state = preparation();
  if (state.isPreparingApplication.get() || review().isReviewingApplication.get() || browser().isLoading.get()) return;
  const std::optional<Job> job = browser().selectedJob.get();
  if (!job || !job->policy.isGuided()) return;
  std::shared_ptr<DesktopService> service = browser().service();
  if (!service) return;

  if (state.preparationTask) state.preparationTask->cancel();
  state.preparationFailure = nullptr;
  const std::string revision = browser().pageRevision;
  const char* uri = webkit_web_view_get_uri(browser().webView());
  state.preparationPageURL = uri == nullptr || *uri == '\0' ? std::nullopt : std::optional<std::string>(uri);

  attachment().preparedResume.reset();
  attachment().preparedResumeHash.reset();
  review().linkedInResumeUploadRequired = false;
  review().applicationReview = std::nullopt;
  review().showsApplicationReview = false;
  review().didRequestSubmission = false;
  state.isPreparingApplication = true;

  if (browser().isLinkedInPage() || browser().isWorkdayApplication()) {
    prepareMultiStepApplication(*job, revision);
    return;
  }
  state.preparationMessage = std::string(one_page::kScanningAndTailoring);
  state.preparationTask = browser().runInTab(one_page::onePageRun(browser().shared_from_this(), std::move(service), *job, revision));
}

Task<void> ManualPreparation::prepareNativeApplicationForReview() {
  auto self = browser().shared_from_this();
  co_await checkCancellation();
  if (review().didRequestSubmission.get() || review().canConfirmApplied.get()) co_return;
  if (review().hasPreparedApplication()) {
    co_await review().reviewApplication(false);
    co_return;
  }
  prepareApplication();
  const std::optional<TaskHandle<void>> task = preparation().preparationTask;
  if (!task) throw DesktopServiceError::server(one_page::kNotStarted);
  try {
    co_await task->value();
  } catch (...) {
    // The run publishes its own outcome; only the caller's cancellation matters here.
  }
  if (co_await isCancelled()) {
    task->cancel();
    throw CancellationError();
  }
  if (preparation().preparationFailure) std::rethrow_exception(preparation().preparationFailure);
  if (review().applicationReview.get()) co_return;
  const std::string message = preparation().preparationMessage.get();
  throw DesktopServiceError::server(message.empty() ? one_page::kStopped : message);
}

}  // namespace tavix
