// The status sentences a queue reads and the driver operations of a browser.
#include "browser/batch/auto_apply_operations.h"

#include <glib.h>

#include <algorithm>

#include "answers/application_preparation.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/awaiters.h"
#include "platform/async/spawn.h"
#include "platform/crypto/random.h"
#include "queue/auto_apply_driving.h"
#include "service/desktop_service.h"

namespace tavix {

namespace auto_apply {

namespace {

// An exact string comparison. A tab without a selected job matches no URL, not even an empty one.
bool sameURL(const std::optional<Job>& job, const std::string& url) { return job && job->url == url; }

bool isApplied(const std::optional<Job>& job) { return job && job->state == std::optional<std::string>("applied"); }

// The model that keeps the preparation's state: the tab's owner if it has one, else the model
// itself. The result is never null for a non-null argument.
std::shared_ptr<BrowserModel> owningModel(const std::shared_ptr<BrowserModel>& model) {
  if (auto owner = model->tabOwner()) return owner;
  return model;
}

// Puts the same record on the model and its tab, so canSubmit and message answer alike for either.
// `tab` may be null.
void showRecord(BrowserModel& model, const std::shared_ptr<BrowserModel>& tab, const BrowserReviewRun& review) {
  model.preparation().browserAutomationResult = review;
  if (tab) tab->preparation().browserAutomationResult = review;
}

// Holds the service weakly, so a detached stop request does not prolong its life before it starts;
// if the service is gone, nothing is sent. The run ID is taken by value because the caller clears
// its record right after spawning this.
Task<void> stopRunAtService(std::weak_ptr<DesktopService> weakService, std::string runID) {
  if (auto service = weakService.lock()) co_await service->stopBrowserPreparation(std::move(runID));
}

}  // namespace

std::optional<std::string> webViewAddress(const BrowserModel& tab) { return currentPageURL(tab); }

// ---- Status ----

std::optional<std::string> jobID(const BrowserModel& model) {
  const auto& job = model.selectedJob.get();
  if (!job) return std::nullopt;
  return job->id;
}

// Goes by the stored state of the selected job, not by what the page shows; without a job it is
// false.
bool confirmed(const BrowserModel& model) { return isApplied(model.selectedJob.get()); }

std::optional<std::string> progress(const BrowserModel& model) {
  const PreparationState& state = model.preparation();
  // A text may remain in preparationMessage after a run, such as the one
  // cancelAutoApplyPreparation leaves, so the flag decides whether there is progress to report.
  if (!state.isPreparingApplication.get()) return std::nullopt;
  return state.preparationMessage.get();
}

bool needsPreparation(const BrowserModel& model) {
  const SubmissionReview& review = model.review();
  // A requested submission rules out another preparation even if its result never showed up, which
  // keeps a queue from filling in the same application twice.
  return !review.hasPreparedApplication() && !model.preparation().isPreparingApplication.get() &&
         !review.didRequestSubmission.get() && !review.canConfirmApplied.get();
}

bool awaitingConfirmation(const BrowserModel& model) {
  const SubmissionReview& review = model.review();
  if (!review.didRequestSubmission.get() || isApplied(model.selectedJob.get())) return false;
  // The deadline is in microseconds of the monotonic clock, so changing the system time does not
  // move it. It is exclusive: with a deadline of 5000000 the wait holds at 4999999 and is over at
  // 5000000. No deadline counts as not waiting.
  return review.awaitingSubmissionResultUntil && g_get_monotonic_time() < *review.awaitingSubmissionResultUntil;
}

bool canSubmit(const BrowserModel& model) {
  // A run's record settles the answer alone. One that is still running or not ready gives false,
  // even if a local review card would allow submitting.
  if (const auto& record = model.preparation().browserAutomationResult.get()) {
    return record->ready && !record->isRunning();
  }
  const SubmissionReview& review = model.review();
  const auto& card = review.applicationReview.get();
  const auto& job = model.selectedJob.get();
  // `isReviewingApplication` and `didRequestSubmission` keep a second submission from starting
  // while one is under way or already requested.
  return card && card->canSubmit && review.hasPreparedApplication() &&
         !model.preparation().isPreparingApplication.get() && !review.isReviewingApplication.get() &&
         !review.didRequestSubmission.get() && job && job->policy.isGuided();
}

std::string message(const BrowserModel& model) {
  // The order of the checks is the priority of the texts: the run's record, then the submission,
  // the review card, a failed assist and last the general sentence.
  if (const auto& record = model.preparation().browserAutomationResult.get()) return record->message;
  const SubmissionReview& review = model.review();
  // Must come before the next check, which would also match a requested submission and report it
  // as awaited long after its window has passed.
  if (review.didRequestSubmission.get() && !awaitingConfirmation(model) && !isApplied(model.selectedJob.get())) {
    return kConfirmationTimedOut;
  }
  if (review.didRequestSubmission.get() || review.canConfirmApplied.get()) return kAwaitingConfirmation;
  if (const auto& card = review.applicationReview.get()) {
    if (card->canSubmit) return kVerifiedReady;
    // With two entries in `missing` this reads "Needs you — complete 2 item(s), then use Review &
    // apply."
    return "Needs you — complete " + std::to_string(card->missing.size()) + " item(s), then use Review & apply.";
  }
  const auto& assist = model.form().assistState.get();
  if (assist.kind == ApplicationForm::AssistState::Case::failed) return assist.message;
  return kFinishCurrentPage;
}

// ---- Retained applications ----

std::optional<std::pair<std::shared_ptr<BrowserModel>, BrowserReviewRun>> retainedApplication(
    BrowserModel& model, const Job& job, const std::optional<std::string>& runID) {
  auto service = model.service();
  if (!service) return std::nullopt;
  const std::vector<std::shared_ptr<BrowserModel>> tabs = model.tabs();
  const std::shared_ptr<BrowserModel> active = model.activeBrowser();
  for (const BrowserReviewRun& review : service->applicationReviews.get()) {
    // An absent `readOnly` counts as false, while an absent `engine` differs from "embedded" and
    // drops the review. Running and applied reviews are passed over because there is nothing to
    // continue in them.
    if (review.readOnly.value_or(false) || review.engine != std::optional<std::string>("embedded") ||
        review.job.url != job.url || (runID && review.id != *runID) || review.isRunning() || review.state == "applied") {
      continue;
    }
    std::vector<std::shared_ptr<BrowserModel>> matching;
    for (const auto& tab : tabs) {
      if (!sameURL(tab->selectedJob.get(), job.url)) continue;
      if (tab->preparation().embeddedRunID != std::optional<std::string>(review.id)) continue;
      // When the caller names a run, the tab must also be the one the review recorded; a review
      // without a tab ID then matches no tab here.
      if (runID && std::optional<std::string>(tab->tabID) != review.tabID) continue;
      matching.push_back(tab);
    }
    std::shared_ptr<BrowserModel> chosen;
    // Several tabs can carry the same run. The visible one wins, otherwise the last in tab order.
    if (std::ranges::find(matching, active) != matching.end()) {
      chosen = active;
    } else if (!matching.empty()) {
      chosen = matching.back();
    } else {
      // No tab carries this run's ID, so the tab is recognised by its recorded ID, the job and the
      // page address together. A tab that has since moved to another page is not taken.
      for (const auto& tab : tabs) {
        if (std::optional<std::string>(tab->tabID) == review.tabID && sameURL(tab->selectedJob.get(), job.url) &&
            webViewAddress(*tab) == std::optional<std::string>(review.url)) {
          chosen = tab;
          break;
        }
      }
    }
    // A review without a usable tab does not end the search; the first review in the service's
    // order that has one is returned.
    if (chosen) return std::pair{chosen, review};
  }
  return std::nullopt;
}

// ---- Operations ----

Task<void> openForAutoApply(std::shared_ptr<BrowserModel> model, Job job, std::shared_ptr<BrowserModel> parallelOwner) {
  auto service = model->service();
  if (!service) throw DesktopServiceError::backendUnavailable(kLocalServiceDisconnected);
  const std::string description = job.fullDescription.value_or(job.description.value_or(""));
  // The details are fetched unless a "browser-" job already has a description. A present but empty
  // `fullDescription` hides `description`, so such a job is fetched too.
  if (!job.id.starts_with("browser-") || !nilIfBlank(std::string_view(description))) {
    job = co_await service->detail(std::move(job));
  }
  co_await checkCancellation();
  // Checked only after the details have arrived, because the fetch replaces `job` and with it the
  // policy.
  if (!job.policy.isGuided()) throw DesktopServiceError::server(job.policy.reason);
  const auto& known = service->jobs.get();
  // Compares by URL, so the same posting known under another ID also counts as applied. This ends
  // in a skip, unlike the policy failure above, which is an error.
  const bool appliedElsewhere = std::ranges::any_of(
      known, [&](const Job& other) { return other.url == job.url && other.state == std::optional<std::string>("applied"); });
  if (appliedElsewhere || job.state == std::optional<std::string>("applied")) {
    throw AutoApplyDriverError::skip(kAlreadyApplied);
  }
  if (auto exclusion = job.autoApplyExclusionReason()) throw AutoApplyDriverError::skip(*exclusion);
  // retainedApplication reads the service's list of reviews, so the list is refreshed before both
  // lookups.
  co_await service->refreshApplicationReviews();
  // The owner is asked first: an application it already holds is skipped here and not opened a
  // second time in a parallel model.
  if (parallelOwner && retainedApplication(*parallelOwner, job, std::nullopt)) {
    throw AutoApplyDriverError::skip(kRetainedInOwner);
  }
  if (auto retained = retainedApplication(*model, job, std::nullopt)) {
    auto& [tab, review] = *retained;
    model->selectedJob = job;
    model->embeddedApplicationTab = tab;
    showRecord(*model, tab, review);
    model->selectTab(tab->tabID);
    model->preparation().preparationMessage = std::string(kContinuingSaved);
    co_return;
  }
  // A fresh start drops the old record first, since canSubmit and message would otherwise keep
  // answering for the earlier run.
  model->preparation().browserAutomationResult = std::nullopt;
  model->activeTabID = std::nullopt;
  model->selectedJob = job;
  model->resetApplicationState();
  model->address = job.targetURL;
  const std::optional<std::string> entry = ApplicationPreparation::entryURL(job.targetURL, std::nullopt);
  if (!entry) throw DesktopServiceError::invalidResponse();
  // Remembering the opened tab lets cancelAutoApplyPreparation stop its scan and
  // saveAutoApplyReview record its ID and address.
  model->embeddedApplicationTab = model->openTab(*entry, std::nullopt, model);
}

Task<void> prepareForAutoApply(std::shared_ptr<BrowserModel> model, std::shared_ptr<ApplicationPreparer> preparer) {
  auto owner = owningModel(model);
  // Called on a tab that has an owner, the work moves there: the owner takes over the job, and
  // this tab becomes its application tab before the preparation starts.
  if (owner != model) {
    owner->selectedJob = model->selectedJob.get();
    owner->embeddedApplicationTab = model;
    co_await prepareForAutoApply(owner, std::move(preparer));
    co_return;
  }
  auto service = model->service();
  const std::optional<Job> job = model->selectedJob.get();
  if (!job || !service) {
    co_await preparer->prepare(*model, std::nullopt);
    co_return;
  }
  co_await service->refreshApplicationReviews();
  if (auto retained = retainedApplication(*model, *job, std::nullopt)) {
    auto [tab, review] = std::move(*retained);
    model->embeddedApplicationTab = tab;
    model->selectTab(tab->tabID);
    // A ready review is only shown again; running the preparer would repeat finished work. One
    // that is not ready is handed to the preparer below to be continued.
    if (review.ready) {
      showRecord(*model, tab, review);
      co_return;
    }
    co_await preparer->prepare(*model, std::move(review));
    co_return;
  }
  co_await preparer->prepare(*model, std::nullopt);
}

Task<void> submitForAutoApply(std::shared_ptr<BrowserModel> model) {
  co_await checkCancellation();
  // Returns without an error when nothing can be submitted, so completing this task does not by
  // itself mean that a submission was requested.
  if (!canSubmit(*model)) co_return;
  co_await model->review().reviewApplication(true);
  co_await checkCancellation();
  // This flag tells whether the review went on to submit. If it is unset, the missing items become
  // the error text, joined as in "Phone, Work permit".
  if (model->review().didRequestSubmission.get()) co_return;
  if (const auto& card = model->review().applicationReview.get()) {
    std::string text;
    for (const std::string& item : card->missing) text += (text.empty() ? "" : ", ") + item;
    throw DesktopServiceError::server(text);
  }
  throw DesktopServiceError::server(kCannotSubmit);
}

void cancelAutoApplyPreparation(BrowserModel& model) {
  // The tab stays open and remains the embedded one; only its scan, its preparing flag and its
  // record are cleared below.
  const std::shared_ptr<BrowserModel> tab = model.embeddedApplicationTab;
  if (model.embeddedScheduling) {
    model.embeddedScheduling->restore();
    model.embeddedScheduling.reset();
  }
  model.abortFieldScan();
  if (tab) tab->abortFieldScan();
  BrowserPrompts& prompts = model.prompts();
  prompts.renewQuestionBatch();
  // A run suspended on a prompt continues only once the prompt is answered, so each kind of prompt
  // is resolved as cancelled.
  prompts.resolveAutoApplyQuestions(AutoApplyQuestionResponse::cancelled());
  prompts.resolveWorkdaySignIn(WorkdaySignInResponse::cancelled());
  prompts.resolveApplicationVerification(ApplicationVerificationResponse::cancelled());
  PreparationState& state = model.preparation();
  state.embeddedPreparationID = std::nullopt;
  state.isPreparingInBrowser = false;
  if (tab) tab->preparation().isPreparingInBrowser = false;
  // Has to come before the records are cleared below, as the run's ID is read from here. The
  // request is spawned, so the cancellation does not wait for the service.
  if (const auto& record = state.browserAutomationResult.get(); record && record->isRunning()) {
    if (auto service = model.service()) spawn(stopRunAtService(service, record->id));
  }
  state.browserAutomationResult = std::nullopt;
  if (tab) tab->preparation().browserAutomationResult = std::nullopt;
  if (state.preparationTask) state.preparationTask->cancel();
  state.preparationTask.reset();
  state.dropPreparationFailure();
  // Operations on this model that saved the old revision, such as uploadResumeBytes, find a
  // different one after their next suspension and give up with a CancellationError.
  model.pageRevision = crypto::randomUuid();
  model.form().scanRequestID = std::nullopt;
  SubmissionReview& review = model.review();
  DocumentAttachment& attachment = model.attachment();
  // The prepared résumé and the review card are discarded only if a preparation was under way;
  // after a finished one they are kept. The flag must therefore be read before it is cleared
  // below.
  if (state.isPreparingApplication.get()) {
    attachment.preparedResume = std::nullopt;
    attachment.preparedResumeHash = std::nullopt;
    review.applicationReview = std::nullopt;
    state.preparationMessage = std::string(kPreparationStopped);
  }
  state.isPreparingApplication = false;
  review.isReviewingApplication = false;
  review.showsApplicationReview = false;
  attachment.pendingUploads.clear();
  attachment.documentReadyForPage = false;
}

Task<void> saveAutoApplyReview(std::shared_ptr<BrowserModel> model, Job job, std::string message) {
  auto service = model->service();
  if (!service) throw DesktopServiceError::backendUnavailable(kLocalServiceDisconnected);
  // A record for this job means the service already has the run, so refreshing the list is enough
  // and no second review is parked.
  if (const auto& record = model->preparation().browserAutomationResult.get(); record && record->job.url == job.url) {
    co_await service->refreshApplicationReviews();
    co_return;
  }
  const std::shared_ptr<BrowserModel> tab = model->embeddedApplicationTab;
  std::optional<std::string> tabID;
  std::optional<std::string> url;
  if (tab) {
    tabID = tab->tabID;
    url = webViewAddress(*tab);
  }
  co_await service->parkApplicationReview(std::move(job), std::move(message), std::move(tabID), std::move(url));
}

Task<void> restartAutoApplyPreparation(std::shared_ptr<BrowserModel> model,
                                       std::shared_ptr<ApplicationPreparer> preparer) {
  auto owner = owningModel(model);
  if (owner != model) {
    // Only the job is passed to the owner. Its application tab is not set, because a restart lets
    // go of that tab anyway.
    owner->selectedJob = model->selectedJob.get();
    co_await restartAutoApplyPreparation(owner, std::move(preparer));
    co_return;
  }
  // Refused before any state changes, so a run in progress keeps its tab and its record.
  if (model->preparation().isPreparingInBrowser.get()) throw DesktopServiceError::server(kStopBeforeRestart);
  // Drops this model's reference without asking for the tab to be closed. No review is passed to
  // the preparer, so the saved run is not continued.
  model->embeddedApplicationTab.reset();
  model->preparation().browserAutomationResult = std::nullopt;
  co_await preparer->prepare(*model, std::nullopt);
}

}  // namespace auto_apply
}  // namespace tavix
