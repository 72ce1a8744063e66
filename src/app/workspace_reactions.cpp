#include "app/workspace_reactions.h"

#include <algorithm>

namespace tavix {

namespace {

// The states of the jobs that a "Focus" view shows.
bool isFocusState(const Job& job) {
  const std::string state = job.state.value_or("");
  return state == "needs_human" || state == "ready_to_apply" || state == "tailored" || state == "scored";
}

void stopSerialRun(const std::shared_ptr<AutoApplyQueue>& queue) {
  if (queue && queue->isActive() && !queue->isParallel()) queue->stop();
}

}  // namespace

bool pageJobIsLoading(bool detailLoading, const std::optional<std::string>& selectionID,
                      const std::optional<Job>& pageJob) {
  return detailLoading && pageJob && selectionID == pageJob->id;
}

void WorkspaceReactions::jobsChanged(const std::vector<Job>& jobs) const {
  // Jobs the service now reports as applied leave both queues.
  if (ports_.autoApply) ports_.autoApply->removeAppliedJobs(jobs);
  if (ports_.linkedInAutoApply) ports_.linkedInAutoApply->removeAppliedJobs(jobs);
  // A "Focus" view with nothing to focus on falls back to the new jobs.
  if (ports_.selectedFilter() == "Focus" && !jobs.empty() && std::none_of(jobs.begin(), jobs.end(), isFocusState)) {
    ports_.setSelectedFilter("New");
  }
}

void WorkspaceReactions::pageChanged(WorkspacePage from, WorkspacePage to) const {
  if (ports_.consumeRestoringTourPage && ports_.consumeRestoringTourPage()) return;
  if (ports_.tourShowing && ports_.tourShowing()) return;
  // Leaving a page ends the one-job-at-a-time run of its queue; parallel workers keep going.
  if (from == WorkspacePage::applications && to != WorkspacePage::applications) stopSerialRun(ports_.autoApply);
  if (from == WorkspacePage::linkedIn && to != WorkspacePage::linkedIn) stopSerialRun(ports_.linkedInAutoApply);
  // Opening the LinkedIn page opens LinkedIn in its browser; any other page drops a waiting start.
  if (to == WorkspacePage::linkedIn) {
    if (ports_.openLinkedInWorkspace) ports_.openLinkedInWorkspace();
    return;
  }
  if (ports_.dropLinkedInAutoStart) ports_.dropLinkedInAutoStart();
}

void WorkspaceReactions::autoApplyStateChanged(AutoApplyQueue::State state) const {
  using State = AutoApplyQueue::State;
  if (state != State::completed && state != State::stopped) return;
  if (!ports_.openingGPTReview || !ports_.openingGPTReview()) return;
  ports_.clearOpeningGPTReview();
  // A completed run over GPT picks shows what it prepared: the whole "Review" list, unfiltered.
  if (state != State::completed || ports_.page() != WorkspacePage::applications) return;
  QueueFilters review;
  review.selectedFilter = "Review";
  ports_.setFilters(review);
}

void WorkspaceReactions::browserJobChanged(const std::optional<Job>& job) const {
  // While the general queue runs, the selection follows the job it opens in the browser.
  if (ports_.autoApply && ports_.autoApply->isActive() && ports_.followBrowserJob) ports_.followBrowserJob(job);
}

void WorkspaceReactions::linkedInBrowserJobChanged(const std::optional<Job>& job) const {
  // While the LinkedIn queue runs, the LinkedIn page's selection follows the job it opens.
  if (ports_.linkedInAutoApply && ports_.linkedInAutoApply->isActive() && ports_.followLinkedInBrowserJob) {
    ports_.followLinkedInBrowserJob(job);
  }
}

void WorkspaceReactions::linkedInSessionChanged(bool signedIn) const {
  // A start that waited for the sign-in runs once LinkedIn is signed in on the LinkedIn page.
  if (!signedIn || !ports_.page || ports_.page() != WorkspacePage::linkedIn) return;
  if (!ports_.linkedInAutoStartPending || !ports_.linkedInAutoStartPending()) return;
  if (ports_.dropLinkedInAutoStart) ports_.dropLinkedInAutoStart();
  if (ports_.startLinkedInAutoApply) ports_.startLinkedInAutoApply();
}

void WorkspaceReactions::pipelineMessageChanged(const std::optional<std::string>& message,
                                                const std::optional<PipelineRun>& run) const {
  if (!message) return;
  const std::optional<std::string> action = run ? run->action : std::nullopt;
  if (action == std::optional<std::string>("discover") || action == std::optional<std::string>("daily-discover")) {
    ports_.setSelectedFilter("New");
    ports_.setPage(WorkspacePage::applications);
  }
  ports_.showToast(*message);
}

}  // namespace tavix
