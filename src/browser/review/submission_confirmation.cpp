// Submission confirmation: the check of the page for the employer's confirmation while the window
// after the submit click is open, and the record of the job as applied at the local service.
#include <glib.h>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "scripts/application_flow.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

constexpr const char* kRecorded = "Application recorded and moved to Applied.";
constexpr const char* kNotRecorded = "Could not move this role to Applied: ";

bool isApplied(const Job& job) { return job.state == std::optional<std::string>("applied"); }

// The browser's saved run of `job` no longer waits for the user: it reads as recorded.
void markRunRecorded(BrowserModel& model, const Job& job) {
  const std::optional<BrowserReviewRun> run = model.preparation().browserAutomationResult.get();
  if (!run || run->job.url != job.url) return;
  BrowserReviewRun recorded = *run;
  recorded.state = "applied";
  recorded.ready = false;
  recorded.message = kRecorded;
  model.preparation().browserAutomationResult = std::move(recorded);
}

}  // namespace

bool SubmissionReview::awaitsUsersSubmission() const {
  // After the review pass's submit click its confirmation window alone decides, open or closed.
  if (awaitingSubmissionResultUntil) return false;
  // LinkedIn's pages list other jobs and their states beside the one applied for.
  if (browser().isLinkedInPage()) return false;
  const std::optional<Job>& job = browser().selectedJob.get();
  if (!job || isApplied(*job)) return false;
  if (canConfirmApplied.get()) return true;
  const std::optional<BrowserReviewRun>& run = browser().preparation().browserAutomationResult.get();
  return run && run->ready && !run->isRunning() && run->state != "applied" && run->job.url == job->url;
}

Task<json::Json> SubmissionReview::callInConfirmationFrame(std::string body) {
  if (browser().applicationFrame || !submittedFrame_) return browser().callInApplicationFrame(std::move(body));
  // Only the confirmation phrases are read there, whichever of the site's documents it shows.
  FrameInfo target = *submittedFrame_;
  target.documentGeneration = 0;
  return browser().callInFrame(std::move(target), std::move(body));
}

Task<void> SubmissionReview::detectSubmissionConfirmation() {
  auto self = browser().shared_from_this();
  // Open after the review pass's submit click; without it, the page of an application that waits
  // for the user's own submission is read as well.
  const std::optional<std::int64_t> deadline = awaitingSubmissionResultUntil;
  const bool windowOpen = deadline && *deadline > g_get_monotonic_time();
  if (!windowOpen && !awaitsUsersSubmission()) co_return;
  const std::optional<Job> job = browser().selectedJob.get();
  if (!job || isApplied(*job)) co_return;
  const std::string revision = browser().pageRevision;

  bool confirmed = false;
  try {
    const json::Json result = co_await callInConfirmationFrame(scripts::submissionConfirmationScript());
    confirmed = result.is_boolean() && result.get<bool>();
  } catch (...) {
    co_return;  // the next finished page or watch check tries again
  }
  const std::optional<Job> current = browser().selectedJob.get();
  const bool stillWatched = windowOpen ? awaitingSubmissionResultUntil == deadline : awaitsUsersSubmission();
  if (browser().pageRevision != revision || !current || current->id != job->id || !stillWatched || !confirmed) {
    co_return;
  }
  co_await confirmApplied();
}

std::optional<std::string> SubmissionReview::confirmAppliedRefusal() const {
  const std::optional<Job>& job = browser().selectedJob.get();
  if (!job) return "No job is open in this tab. Open the job to record its application.";
  if (isApplied(*job)) return "This application is already recorded as applied.";
  if (!browser().service()) return std::string(kNotRecorded) + "the local service is not connected.";
  return std::nullopt;
}

Task<void> SubmissionReview::confirmApplied() {
  auto self = browser().shared_from_this();
  const std::optional<Job> job = browser().selectedJob.get();
  const std::shared_ptr<DesktopService> client = browser().service();
  if (isMarkingApplied.get() || !job || isApplied(*job) || !client) co_return;
  isMarkingApplied = true;

  std::optional<Job> updated;
  std::optional<std::string> failure;
  try {
    updated = co_await client->markApplied(*job);
  } catch (const CancellationError&) {
  } catch (...) {
    failure = describeError(std::current_exception(), "unknown error");
  }
  isMarkingApplied = false;

  const std::optional<Job> current = browser().selectedJob.get();
  if (!current || current->id != job->id) co_return;
  if (updated) {
    browser().selectedJob = *updated;
    markRunRecorded(browser(), *job);
    if (auto owner = browser().tabOwner()) {
      const auto& ownerJob = owner->selectedJob.get();
      if (ownerJob && ownerJob->url == job->url) owner->selectedJob = *updated;
      markRunRecorded(*owner, *job);
    }
    browser().dependencies().tour->recordAppliedTourStep(job->url);
    awaitingSubmissionResultUntil.reset();
    canConfirmApplied = false;
    form().assistState = ApplicationForm::AssistState::complete(kRecorded);
  } else if (failure) {
    form().assistState = ApplicationForm::AssistState::failed(kNotRecorded + *failure);
  }
}

}  // namespace tavix
