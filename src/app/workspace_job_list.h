#pragma once

// The service's job list as every view of the workspace shows it, and the sidebar's visible jobs
// derived from it. Each catalog job shows the progress its latest run left (`JobProgress`, from the
// saved reviews); the service's own list is shared as it is when that changes nothing. The shown
// list is dropped whenever the service assigns its list or the progress changes (the progress
// revision counts the changes) and made again when next read. The visible jobs follow the shown
// list and the shell's filters: at once, or 120 ms after the last keystroke while a search text is
// typed.
//
// Owner: the workspace's root, which outlives it. Main thread only.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/sigc++.h>

#include "model/job.h"
#include "model/job_progress.h"
#include "platform/async/spawn.h"
#include "ui/sidebar/sidebar_rules.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class DesktopService;
class WorkspaceReactions;

class WorkspaceJobList {
 public:
  WorkspaceJobList(std::shared_ptr<DesktopService> service, WorkspaceShell& shell);
  ~WorkspaceJobList();
  WorkspaceJobList(const WorkspaceJobList&) = delete;
  WorkspaceJobList& operator=(const WorkspaceJobList&) = delete;

  // Takes the progress of the saved reviews; a change drops the shown lists.
  void takeRunProgress();
  // The shown list, made when it was dropped; the shared form holds it while a caller may render.
  [[nodiscard]] const std::vector<Job>& shownJobs();
  [[nodiscard]] std::shared_ptr<const std::vector<Job>> sharedShownJobs();
  // Grows whenever the service's list or a catalog job's progress changes.
  [[nodiscard]] std::int64_t revision() const;
  // Derives the visible jobs again when the list or the filters changed (debounced while a search
  // text is typed).
  void followFilters();
  [[nodiscard]] const VisibleJobs& visibleJobs() const noexcept { return visible_; }
  // Emitted after the visible jobs were derived again.
  [[nodiscard]] sigc::signal<void()>& rebuilt() { return rebuilt_; }
  // Runs the reactions to a new list (its revision changed since they last ran); `listed` is the
  // shown list.
  void followRevision(const WorkspaceReactions& reactions, const std::vector<Job>& listed);
  // Loads the service's list again once a run or a preparation ended, so the cards show how each
  // job's run ended; a newer load replaces one still running. A failed load keeps the list shown and
  // tells the user in the shell's toast (`notRefreshedMessage`).
  void reloadAfterRun();
  // "The job list could not be refreshed: <the error's own words>"
  [[nodiscard]] static std::string notRefreshedMessage(const std::exception_ptr& error);
  // The workspace's teardown: no rebuild or load runs any more.
  void stop();

 private:
  void rebuildVisibleJobs();

  std::shared_ptr<DesktopService> service_;
  WorkspaceShell& shell_;
  std::shared_ptr<const std::vector<Job>> shownJobs_;
  JobProgress runProgress_;
  std::int64_t progressRevision_ = 0;
  // The shown job list as the visible jobs were last derived from it; dropped with that list,
  // taken again by the next rebuild.
  std::shared_ptr<const JobSnapshot> jobsSnapshot_;
  std::shared_ptr<const JobSnapshot> latestResultsSnapshot_;  // the latest search's result jobs
  VisibleJobs visible_;
  std::unique_ptr<VisibleJobsRebuild> visibleRebuild_;
  std::int64_t seenRevision_ = 0;  // the revision the reactions last saw
  std::optional<TaskHandle<void>> reload_;
  std::vector<sigc::connection> connections_;
  sigc::signal<void()> rebuilt_;
};

}  // namespace tavix
