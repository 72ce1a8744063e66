#include "app/workspace_reactions.h"

#include <algorithm>

namespace tavix {

namespace {

// The states of the jobs that a "Focus" view shows.
bool isFocusState(const Job& job) {
  const std::string state = job.state.value_or("");
  return state == "needs_human" || state == "ready_to_apply" || state == "tailored" || state == "scored";
}

void stopSerialRun(AutoApplyQueue& queue) {
  if (queue.isActive() && !queue.isParallel()) queue.stop();
}

}  // namespace

bool pageJobIsLoading(bool detailLoading, const std::optional<std::string>& selectionID,
                      const std::optional<Job>& pageJob) {
  return detailLoading && pageJob && selectionID == pageJob->id;
}

void WorkspaceReactions::jobsChanged(const std::vector<Job>& jobs) const {
  // Jobs the service now reports as applied leave both queues.
  autoApply_.removeAppliedJobs(jobs);
  linkedInAutoApply_.removeAppliedJobs(jobs);
  // A "Focus" view with nothing to focus on falls back to the new jobs.
  if (shell_.filters().selectedFilter == "Focus" && !jobs.empty() && std::none_of(jobs.begin(), jobs.end(), isFocusState)) {
    setSelectedFilter("New");
  }
}

void WorkspaceReactions::setSelectedFilter(const std::string& filter) const {
  QueueFilters changed = shell_.filters();
  changed.selectedFilter = filter;
  shell_.setFilters(changed);
}

void WorkspaceReactions::pageChanged(WorkspacePage from, WorkspacePage to) const {
  if (workspace_.consumeRestoringTourPage()) return;
  if (workspace_.tourShowing()) return;
  // Leaving a page ends the one-job-at-a-time run of its queue; parallel workers keep going.
  if (from == WorkspacePage::applications && to != WorkspacePage::applications) stopSerialRun(autoApply_);
  if (from == WorkspacePage::linkedIn && to != WorkspacePage::linkedIn) stopSerialRun(linkedInAutoApply_);
  // Opening the LinkedIn page opens LinkedIn in its browser; any other page drops a waiting start.
  if (to == WorkspacePage::linkedIn) {
    workspace_.openLinkedInInItsBrowser();
    return;
  }
  workspace_.dropLinkedInAutoStart();
}

void WorkspaceReactions::autoApplyStateChanged(AutoApplyQueue::State state) const {
  using State = AutoApplyQueue::State;
  if (state != State::completed && state != State::stopped) return;
  if (!workspace_.openingGPTReview()) return;
  workspace_.clearOpeningGPTReview();
  // A completed run over GPT picks shows what it prepared: the whole "Review" list, unfiltered.
  if (state != State::completed || shell_.page() != WorkspacePage::applications) return;
  QueueFilters review;
  review.selectedFilter = "Review";
  shell_.setFilters(review);
}

void WorkspaceReactions::browserJobChanged(const std::optional<Job>& job) const {
  // While the general queue runs, the selection follows the job it opens in the browser.
  if (autoApply_.isActive()) applications_.followBrowserJob(job);
}

void WorkspaceReactions::linkedInBrowserJobChanged(const std::optional<Job>& job) const {
  // While the LinkedIn queue runs, the LinkedIn page's selection follows the job it opens.
  if (linkedInAutoApply_.isActive()) linkedIn_.followBrowserJob(job);
}

void WorkspaceReactions::linkedInSessionChanged(bool signedIn) const {
  // A start that waited for the sign-in runs once LinkedIn is signed in on the LinkedIn page.
  if (!signedIn || shell_.page() != WorkspacePage::linkedIn) return;
  if (!workspace_.linkedInAutoStartPending()) return;
  workspace_.dropLinkedInAutoStart();
  workspace_.startLinkedInAutoApply();
}

void WorkspaceReactions::pipelineMessageChanged(const std::optional<std::string>& message,
                                                const std::optional<PipelineRun>& run) const {
  if (!message) return;
  const std::optional<std::string> action = run ? run->action : std::nullopt;
  if (action == std::optional<std::string>("discover") || action == std::optional<std::string>("daily-discover")) {
    setSelectedFilter("New");
    shell_.setPage(WorkspacePage::applications);
  }
  shell_.showToast(*message);
}

}  // namespace tavix
