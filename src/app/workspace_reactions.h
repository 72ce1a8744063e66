#pragma once

// The workspace's reactions to its models: the queues drop jobs the job list shows as applied, an
// empty "Focus" view falls back to "New", leaving a page ends the serial run of its queue, while
// a queue runs the selection of its page follows the job its browser opens, opening the LinkedIn
// page opens LinkedIn in its browser, a LinkedIn start waiting for the sign-in runs once LinkedIn
// is signed in on that page, a completed run over GPT picks shows the "Review" list, and finished
// pipeline and discovery messages become toasts (a discovery's results shown under "New").
// Each reaction runs on a change of the value it watches, never for the initial value; the
// workspace calls it with the new value (and the old one where it matters). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/wire_pipeline.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/queue_filter_rules.h"
#include "ui/sidebar/workspace_page.h"

namespace tavix {

// The inspector shows its loading state only for the job whose detail is loading: the shown tab's
// job, when it is the selection and its detail has not arrived yet.
[[nodiscard]] bool pageJobIsLoading(bool detailLoading, const std::optional<std::string>& selectionID,
                                    const std::optional<Job>& pageJob);

class WorkspaceReactions {
 public:
  struct Ports {
    std::shared_ptr<AutoApplyQueue> autoApply;          // the general queue
    std::shared_ptr<AutoApplyQueue> linkedInAutoApply;  // the LinkedIn queue
    std::function<std::string()> selectedFilter;
    std::function<void(const std::string&)> setSelectedFilter;
    std::function<void(WorkspacePage)> setPage;
    std::function<void(const std::string&)> showToast;
    // True once for the page change with which a finished tour gives back the earlier page.
    std::function<bool()> consumeRestoringTourPage;
    std::function<bool()> tourShowing;
    std::function<void()> dropLinkedInAutoStart;
    // The LinkedIn page: a start of its queue waiting for the sign-in, starting it, and opening
    // LinkedIn in the LinkedIn browser (a task whose outcome is not awaited).
    std::function<bool()> linkedInAutoStartPending;
    std::function<void()> startLinkedInAutoApply;
    std::function<void()> openLinkedInWorkspace;
    std::function<WorkspacePage()> page;
    std::function<void(const QueueFilters&)> setFilters;
    // A run over jobs picked in the GPT job search was started and has not ended yet.
    std::function<bool()> openingGPTReview;
    std::function<void()> clearOpeningGPTReview;
    // Makes the applications page's selection the job the main browser now shows, loaded as it is.
    std::function<void(const std::optional<Job>&)> followBrowserJob;
    // The same on the LinkedIn page, for the job the LinkedIn browser shows.
    std::function<void(const std::optional<Job>&)> followLinkedInBrowserJob;
  };

  explicit WorkspaceReactions(Ports ports) : ports_(std::move(ports)) {}

  // A new job list (its revision changed).
  void jobsChanged(const std::vector<Job>& jobs) const;
  // The page shown changed from `from` to `to`.
  void pageChanged(WorkspacePage from, WorkspacePage to) const;
  // The general queue's state changed.
  void autoApplyStateChanged(AutoApplyQueue::State state) const;
  // The job the main browser shows changed (by its identifier).
  void browserJobChanged(const std::optional<Job>& job) const;
  // The job the LinkedIn browser shows changed (by its identifier).
  void linkedInBrowserJobChanged(const std::optional<Job>& job) const;
  // The LinkedIn browser's session changed; `signedIn` is whether it is signed in now.
  void linkedInSessionChanged(bool signedIn) const;
  // The service published a new pipeline message; `run` is its current pipeline run.
  void pipelineMessageChanged(const std::optional<std::string>& message, const std::optional<PipelineRun>& run) const;

 private:
  Ports ports_;
};

}  // namespace tavix
