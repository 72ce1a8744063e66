#pragma once

// The workspace's reactions to its models: the queues drop jobs the job list shows as applied, an
// empty "Focus" view falls back to "New", leaving a page ends the serial run of its queue, while
// a queue runs the selection of its page follows the job its browser opens, opening the LinkedIn
// page opens LinkedIn in its browser, a LinkedIn start waiting for the sign-in runs once LinkedIn
// is signed in on that page, a completed run over GPT picks shows the "Review" list, and finished
// pipeline and discovery messages become toasts (a discovery's results shown under "New").
// Each reaction runs on a change of the value it watches, never for the initial value; the
// workspace calls it with the new value (and the old one where it matters). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/wire_pipeline.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/queue_filter_rules.h"
#include "ui/sidebar/workspace_page.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

// The inspector shows its loading state only for the job whose detail is loading: the shown tab's
// job, when it is the selection and its detail has not arrived yet.
[[nodiscard]] bool pageJobIsLoading(bool detailLoading, const std::optional<std::string>& selectionID,
                                    const std::optional<Job>& pageJob);

// What the reactions reach of the workspace, which implements it and outlives them.
class WorkspaceReactionsDelegate {
 public:
  virtual ~WorkspaceReactionsDelegate() = default;

  // True once for the page change with which a finished tour gives back the earlier page.
  virtual bool consumeRestoringTourPage() = 0;
  [[nodiscard]] virtual bool tourShowing() const = 0;
  // The LinkedIn page: a start of its queue waiting for the sign-in, dropping and running it, and
  // opening LinkedIn in the LinkedIn browser (a task whose outcome is not awaited).
  [[nodiscard]] virtual bool linkedInAutoStartPending() const = 0;
  virtual void dropLinkedInAutoStart() = 0;
  virtual void startLinkedInAutoApply() = 0;
  virtual void openLinkedInInItsBrowser() = 0;
  // A run over jobs picked in the GPT job search was started and has not ended yet.
  [[nodiscard]] virtual bool openingGPTReview() const = 0;
  virtual void clearOpeningGPTReview() = 0;
};

// What the reactions reach of one page's selection (the applications page's or the LinkedIn
// page's); the page implements it and outlives the reactions.
class PageJobFollowing {
 public:
  virtual ~PageJobFollowing() = default;

  // Makes the page's selection the job its browser now shows, loaded as it is.
  virtual void followBrowserJob(const std::optional<Job>& job) = 0;
};

class WorkspaceReactions {
 public:
  // `autoApply` is the general queue, `linkedInAutoApply` the LinkedIn queue; both outlive the reactions.
  // `applications` and `linkedIn` are the two pages' selections.
  WorkspaceReactions(WorkspaceShell& shell, WorkspaceReactionsDelegate& workspace, PageJobFollowing& applications,
                     PageJobFollowing& linkedIn, AutoApplyQueue& autoApply, AutoApplyQueue& linkedInAutoApply)
      : shell_(shell),
        workspace_(workspace),
        applications_(applications),
        linkedIn_(linkedIn),
        autoApply_(autoApply),
        linkedInAutoApply_(linkedInAutoApply) {}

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
  // Shows the filter `filter`, the others kept.
  void setSelectedFilter(const std::string& filter) const;

  WorkspaceShell& shell_;
  WorkspaceReactionsDelegate& workspace_;
  PageJobFollowing& applications_;
  PageJobFollowing& linkedIn_;
  AutoApplyQueue& autoApply_;
  AutoApplyQueue& linkedInAutoApply_;
};

}  // namespace tavix
