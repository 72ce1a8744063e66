#include "app/workspace_actions.h"

#include <cctype>
#include <exception>
#include <set>

#include "app/job_url_import.h"
#include "app/workspace_toast.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "platform/text/text.h"
#include "queue/auto_apply_queue.h"

namespace tavix {

namespace {

// Stops a running or waiting queue with `message`; a queue that is not running is left alone.
void stopIfActive(AutoApplyQueue& queue, const std::string& message) {
  if (queue.isActive()) queue.stop(message);
}

// Sets a flag back when the operation leaves by any way.
struct ClearOnExit {
  Published<bool>& flag;
  ~ClearOnExit() { flag = false; }
};

}  // namespace

namespace WorkspaceTexts {

std::string deleteJobMessage(const Job& job) {
  return job.company + " \u2014 " + job.displayTitle() +
         " will be removed with its local tracking history. Reusable answers and generated documents are kept.";
}

std::string deleteAllTitle(std::size_t jobCount) {
  return "Delete all " + std::to_string(jobCount) + " jobs from the application queue?";
}

std::string removedJob(const Job& job) { return "Removed " + job.displayTitle() + " from the queue"; }

std::string removedJobs(std::int64_t count) {
  return "Removed " + std::to_string(count) + (count == 1 ? " job" : " jobs") + " from the queue";
}

std::string linkedInJobsFound(std::int64_t count) {
  return "Found " + std::to_string(count) + " LinkedIn jobs. Use + to add the jobs you want to Auto Apply.";
}

namespace {
// Upper-cases the first letter of each word (a run of letters and digits) and lower-cases the rest.
std::string capitalised(const std::string& text) {
  std::string result = text;
  bool wordStart = true;
  for (char& c : result) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) {
      c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return result;
}
}  // namespace

std::string pipelineStarted(const std::string& action) { return capitalised(action) + " started locally"; }

}  // namespace WorkspaceTexts

WorkspaceActions::WorkspaceActions(WorkspaceActionsParts parts, std::shared_ptr<AutoApplyQueue> autoApply,
                                   std::shared_ptr<AutoApplyQueue> linkedInAutoApply)
    : parts_(parts), autoApply_(std::move(autoApply)), linkedInAutoApply_(std::move(linkedInAutoApply)) {}

WorkspaceJobService& WorkspaceActions::service() const {
  if (closed_) throw CancellationError();
  return parts_.service;
}

LinkedInJobSearch& WorkspaceActions::linkedInSearch() const {
  if (closed_) throw CancellationError();
  return parts_.linkedInSearch;
}

void WorkspaceActions::toast(const std::string& message) const {
  if (!closed_) parts_.shell.showToast(message);
}

void WorkspaceActions::openAddJobs() {
  if (showAddJob.get()) return;
  addJobError = std::nullopt;
  showAddJob = true;
}

// ---- Deleting ----

Task<void> WorkspaceActions::deleteJob(Job job) {
  auto keep = shared_from_this();
  // The queues stop before the service is asked, and stay stopped when it refuses.
  stopIfActive(*autoApply_, WorkspaceTexts::kQueueEditedStop);
  stopIfActive(*linkedInAutoApply_, WorkspaceTexts::kQueueEditedStop);
  std::optional<std::string> failure;
  try {
    co_await service().deleteJob(job);
  } catch (...) {
    failure = describeFailedOperation(std::current_exception());
  }
  if (closed_) co_return;
  if (failure) {
    toast(*failure);
    co_return;
  }
  for (const auto& queue : {autoApply_, linkedInAutoApply_}) {
    if (auto queued = queue->queuedJob(job)) queue->removeQueuedJob(queued->id);
  }
  parts_.applications.removeJobTabs(job.id);
  parts_.linkedIn.removeJobTabs(job.id);
  if (parts_.applications.selectionID() == job.id) parts_.applications.clearSelection();
  if (parts_.linkedIn.selectionID() == job.id) parts_.linkedIn.clearSelection();
  jobToDelete = std::nullopt;
  toast(WorkspaceTexts::removedJob(job));
}

Task<void> WorkspaceActions::deleteAllJobs() {
  auto keep = shared_from_this();
  stopIfActive(*autoApply_, AutoApplyQueue::kDefaultStopMessage);
  stopIfActive(*linkedInAutoApply_, AutoApplyQueue::kDefaultStopMessage);
  std::int64_t deleted = 0;
  std::optional<std::string> failure;
  try {
    deleted = co_await service().deleteAllJobs();
  } catch (...) {
    failure = describeFailedOperation(std::current_exception());
  }
  if (closed_) co_return;
  if (failure) {
    toast(*failure);
    co_return;
  }
  for (const auto& queue : {autoApply_, linkedInAutoApply_}) {
    const auto queued = queue->queuedJobs().get();
    for (const auto& job : queued) queue->removeQueuedJob(job.id);
  }
  parts_.applications.clearSelection();
  parts_.applications.removeJobTabs(std::nullopt);
  parts_.linkedIn.clearSelection();
  parts_.linkedIn.removeJobTabs(std::nullopt);
  toast(WorkspaceTexts::removedJobs(deleted));
}

// ---- Adding from links ----

Task<void> WorkspaceActions::addJob() {
  auto keep = shared_from_this();
  const std::string pasted = text::trimWhitespaceAndNewlines(newJobURL.get());
  if (pasted.empty() || isAddingJob.get()) co_return;
  isAddingJob = true;
  addJobError = std::nullopt;
  ClearOnExit clear{isAddingJob};

  std::vector<std::string> links;
  std::optional<JobImportOutcome> outcome;
  std::optional<std::string> failure;
  bool cancelled = false;
  try {
    links = JobURLImport::parse(pasted);
    if (links.size() >= 2 && autoApply_->isActive()) {
      throw DesktopServiceError::server(WorkspaceTexts::kBatchStillRunning);
    }
  } catch (...) {
    failure = describeFailedOperation(std::current_exception());
  }
  if (!failure) {
    // Several links join the general queue as they are added; a single link is only selected.
    // (The run is made here, outside the try below: GCC 12 destroys locals of a try block that
    // holds a co_await twice when the awaited task throws.)
    importIsBatch_ = links.size() >= 2;
    Task<JobImportOutcome> running = jobImport_->run(links, *this);
    try {
      outcome = co_await std::move(running);
    } catch (const CancellationError&) {
      cancelled = true;
    } catch (...) {
      failure = describeFailedOperation(std::current_exception());
    }
  }
  if (closed_) co_return;

  if (cancelled) {
    const ImportResult result = importCanceledResult(jobImport_->outcome());
    newJobURL = result.remainingText;
    addJobError = result.errorLine;
    co_return;
  }
  if (failure) {
    addJobError = *failure;  // the field keeps what was pasted
    co_return;
  }
  const ImportResult result = importResult(links.size(), *outcome);
  if (!result.closeSheet) {
    newJobURL = result.remainingText;
    addJobError = result.errorLine;
    co_return;
  }
  showAddJob = false;
  newJobURL = std::string();
  if (links.size() == 1 && !jobImport_->added.empty()) parts_.applications.selectJob(jobImport_->added.front());
  if (result.toast) toast(*result.toast);
}

// The service is asked only while the actions are open.
Task<Job> WorkspaceActions::postJobLink(std::string link) { return service().addJob(std::move(link), false); }

void WorkspaceActions::jobLinkAdded(const Job& job) {
  if (importIsBatch_) autoApply_->enqueue(job);
}

Task<void> WorkspaceActions::refreshAfterJobLinks() { return service().refreshAfterJobImport(); }

// ---- LinkedIn ----

void WorkspaceActions::searchAndStartLinkedInAutoApply(const std::string& role, const std::string& location) {
  if (parts_.linkedInSearch.isDiscoveringLinkedInJobs()) return;
  if (linkedInAutoApply_->isActive()) return;
  spawn(searchLinkedIn(shared_from_this(), role, location));
}

Task<void> WorkspaceActions::searchLinkedIn(std::shared_ptr<WorkspaceActions> self, std::string role,
                                            std::string location) {
  std::vector<std::string> urls;
  std::optional<std::string> failure;
  try {
    urls = co_await self->linkedInSearch().discoverLinkedInJobURLs(role, location, kLinkedInDiscoveryLimit);
  } catch (...) {
    failure = describeFailedOperation(std::current_exception());
  }
  if (self->closed_) co_return;
  if (failure) {
    self->toast(*failure);
    co_return;
  }
  if (urls.empty()) {
    self->toast(WorkspaceTexts::kNoLinkedInMatches);
    co_return;
  }
  // One add at a time, each refreshing the job list; a failed add does not stop the search.
  std::int64_t added = 0;
  std::optional<std::string> lastError;
  for (const auto& url : urls) {
    try {
      (void)co_await self->service().addJob(url, true);
      ++added;
    } catch (...) {
      lastError = describeFailedOperation(std::current_exception());
    }
    if (self->closed_) co_return;
  }
  const auto listed = self->parts_.linkedInSearch.listedLinkedInJobs();
  if (added > 0 && !listed.empty()) {
    self->toast(WorkspaceTexts::linkedInJobsFound(added));
    co_return;
  }
  self->toast(lastError.value_or(WorkspaceTexts::kLinkedInNotPrepared));
}

void WorkspaceActions::startLinkedInAutoApply() {
  if (linkedInAutoApply_->queuedJobs().get().empty()) {
    toast(WorkspaceTexts::kLinkedInQueueEmpty);
    return;
  }
  if (parts_.linkedInSearch.linkedInBrowserSignedIn()) {
    linkedInAutoStartPending = false;
    parts_.linkedIn.startQueue();
    return;
  }
  // Not signed in: open LinkedIn; the workspace completes the start once the sign-in is seen.
  linkedInAutoStartPending = true;
  spawn([](Task<bool> open) -> Task<void> { (void)co_await std::move(open); }(parts_.linkedInSearch.openLinkedInWorkspace()));
}

// ---- GPT picks ----

void WorkspaceActions::prepareGPTJobs(const std::vector<Job>& jobs) {
  const auto& queue = autoApply_;
  if (queue->isActive() || linkedInAutoApply_->isActive()) {
    toast(WorkspaceTexts::kGPTBatchRunning);
    return;
  }
  std::set<std::string> inReview;
  for (const auto& review : parts_.service.applicationReviews()) {
    if (review.ready) inReview.insert(review.job.url);
  }
  std::vector<Job> candidates = AutoApplyQueue::eligibleJobs(jobs);
  std::erase_if(candidates, [&](const Job& job) { return inReview.contains(job.url); });
  if (candidates.empty()) {
    toast(WorkspaceTexts::kGPTAlreadyInReview);
    return;
  }
  parts_.shell.setPage(WorkspacePage::applications);
  // A job queued before is queued afresh.
  for (const auto& job : candidates) {
    if (auto queued = queue->queuedJob(job)) queue->removeQueuedJob(queued->id);
    queue->enqueue(job);
  }
  openingGPTReview = true;
  queue->start(candidates, std::nullopt);
}

// ---- Pipeline actions ----

void WorkspaceActions::runPipeline(const std::string& action) {
  if (action == "discover") {
    parts_.shell.setPage(WorkspacePage::applications);
    // The search reports its progress, result and failure through the service's search state.
    spawn(parts_.service.searchLatestJobs());
    return;
  }
  if (action == "prepare") {
    if (parts_.shell.page() == WorkspacePage::linkedIn) {
      startLinkedInAutoApply();
      return;
    }
    parts_.shell.setPage(WorkspacePage::applications);
    parts_.applications.startQueue();
    return;
  }
  spawn(startPipelineAction(shared_from_this(), action));
}

Task<void> WorkspaceActions::startPipelineAction(std::shared_ptr<WorkspaceActions> self, std::string action) {
  std::string message;
  try {
    co_await self->service().startPipeline(action);
    message = WorkspaceTexts::pipelineStarted(action);
  } catch (...) {
    message = describeFailedOperation(std::current_exception());
  }
  self->toast(message);
}

}  // namespace tavix
