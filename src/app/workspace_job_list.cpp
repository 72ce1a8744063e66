#include "app/workspace_job_list.h"

#include <string_view>
#include <unordered_map>

#include "app/workspace_reactions.h"
#include "app/workspace_toast.h"
#include "service/desktop_service.h"

namespace tavix {

WorkspaceJobList::WorkspaceJobList(std::shared_ptr<DesktopService> service, WorkspaceShell& shell)
    : service_(std::move(service)), shell_(shell) {
  visibleRebuild_ = std::make_unique<VisibleJobsRebuild>(AutoApplyClock::monotonic(), [this] { rebuildVisibleJobs(); });
  connections_.push_back(service_->jobs.willChange().connect([this](const std::vector<Job>&) {
    shownJobs_.reset();
    jobsSnapshot_.reset();
    latestResultsSnapshot_.reset();
  }));
  connections_.push_back(service_->latestJobSearch.willChange().connect(
      [this](const std::optional<LatestJobSearch>&) { latestResultsSnapshot_.reset(); }));
}

WorkspaceJobList::~WorkspaceJobList() {
  for (auto& connection : connections_) connection.disconnect();
}

void WorkspaceJobList::stop() {
  visibleRebuild_.reset();
  if (reload_) reload_->cancel();
}

void WorkspaceJobList::followRevision(const WorkspaceReactions& reactions, const std::vector<Job>& listed) {
  const auto now = revision();
  if (now == seenRevision_) return;
  seenRevision_ = now;
  reactions.jobsChanged(listed);
}

std::string WorkspaceJobList::notRefreshedMessage(const std::exception_ptr& error) {
  return "The job list could not be refreshed: " + describeFailedOperation(error);
}

void WorkspaceJobList::reloadAfterRun() {
  // The local service set each job's state as its run finished or was parked.
  if (reload_) reload_->cancel();
  // A failed load keeps the list shown and says so in the toast; a cancelled one says nothing.
  reload_ = spawn([](std::shared_ptr<DesktopService> service, WorkspaceShell* shell) -> Task<void> {
    std::optional<std::string> failure;
    try {
      co_await service->refresh();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      failure = notRefreshedMessage(std::current_exception());
    }
    if (failure) shell->showToast(*failure);
  }(service_, &shell_));
}

void WorkspaceJobList::takeRunProgress() {
  JobProgress progress(service_->applicationReviews.get());
  if (progress == runProgress_) return;
  runProgress_ = std::move(progress);
  ++progressRevision_;
  shownJobs_.reset();
  jobsSnapshot_.reset();
  latestResultsSnapshot_.reset();
}

const std::vector<Job>& WorkspaceJobList::shownJobs() {
  if (!shownJobs_) {
    const auto& listed = service_->jobs.shared();
    if (listed && runProgress_.changesAny(*listed)) {
      shownJobs_ = std::make_shared<const std::vector<Job>>(runProgress_.shownJobs(*listed));
    } else if (listed) {
      shownJobs_ = listed;
    } else {
      shownJobs_ = std::make_shared<const std::vector<Job>>();
    }
  }
  return *shownJobs_;
}

std::shared_ptr<const std::vector<Job>> WorkspaceJobList::sharedShownJobs() {
  (void)shownJobs();  // fills the shown list when it was dropped
  return shownJobs_;
}

// Both revisions only grow: their sum changes whenever the list or a catalog job's progress does.
std::int64_t WorkspaceJobList::revision() const { return service_->jobsRevision.get() + progressRevision_; }

void WorkspaceJobList::followFilters() {
  if (!visibleRebuild_) return;
  const QueueFilters& filters = shell_.filters();
  visibleRebuild_->signatureChanged(filterSignature(revision(), filters), filters.search);
}

void WorkspaceJobList::rebuildVisibleJobs() {
  (void)shownJobs();  // fills the shown list when it was dropped
  if (!jobsSnapshot_) jobsSnapshot_ = JobSnapshot::make(shownJobs_);
  // The search-matches view lists the latest search's result jobs, in result order. A result is
  // the job as the search found it: it shows the progress the shown list holds for its posting.
  if (!latestResultsSnapshot_) {
    std::vector<Job> results;
    if (const auto& search = service_->latestJobSearch.get()) {
      std::unordered_map<std::string_view, const Job*> listedByURL;
      if (!search->results.empty()) {
        for (const auto& job : *shownJobs_) listedByURL.try_emplace(job.url, &job);
      }
      results.reserve(search->results.size());
      for (const auto& match : search->results) {
        const auto listed = listedByURL.find(match.job.url);
        results.push_back(listed == listedByURL.end() ? runProgress_.shown(match.job)
                                                       : match.job.withProgressOf(*listed->second));
      }
    }
    latestResultsSnapshot_ = JobSnapshot::make(std::move(results));
  }
  visible_ = deriveVisibleJobs({jobsSnapshot_, latestResultsSnapshot_, &service_->latestMatchWeights},
                               shell_.filters(), currentDate());
  rebuilt_.emit();
}

}  // namespace tavix
