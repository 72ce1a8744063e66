#pragma once

// The applications page of the workspace: the main browser's column with the application
// inspector, the general Auto Apply queue (saved per account subject) that prepares in the main
// browser and its hidden workers, and the page's selection. The browser column and the inspector
// take about 60 ms to make: they are made when the main loop is first idle after the page was made,
// or at once by whatever needs the main browser sooner (`mainBrowser()`).
//
// It implements what the page's parts reach of it: its selection (`JobSelectionDelegate`), the job
// operations (`WorkspacePageJobs`), the reactions (`PageJobFollowing`) and the sheets
// (`WorkspacePresentationsDelegate`). It follows the values of its own the reactions watch (its
// queue's state, its browser's preparation and shown job) in `react()`.
//
// Owner: the workspace's root (ContentView), which outlives every part. Main thread only.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/job_selection.h"
#include "app/workspace_actions.h"
#include "app/workspace_presentations.h"
#include "app/workspace_reactions.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class ActionStackOperations;
class ApplicationPreparer;
class BrowserColumn;
class BrowserModel;
class DesktopService;
class Inspector;
class WorkspaceToast;

class ApplicationsWorkspace final : public JobSelectionDelegate,
                                    public WorkspacePageJobs,
                                    public PageJobFollowing,
                                    public WorkspacePresentationsDelegate {
 public:
  // The general queue is saved under the account subject of the service's cloud; `operations` is
  // what the inspector's action stack runs; `preparer` prepares the general queue's jobs and the
  // saved reviews continued on the page.
  ApplicationsWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                        std::weak_ptr<WorkspaceToast> toast, std::shared_ptr<ActionStackOperations> operations,
                        std::shared_ptr<ApplicationPreparer> preparer);
  ~ApplicationsWorkspace() override;
  ApplicationsWorkspace(const ApplicationsWorkspace&) = delete;
  ApplicationsWorkspace& operator=(const ApplicationsWorkspace&) = delete;

  // The page's widget, which holds the browser column and the inspector once they are made.
  [[nodiscard]] Gtk::Box& widget() const { return *page_; }
  // The page's root browser, whose tabs show the selected jobs (the page made at once when it was not).
  [[nodiscard]] const std::shared_ptr<BrowserModel>& mainBrowser();
  // The browser when the page was made, else null.
  [[nodiscard]] BrowserModel* madeBrowser() const { return mainBrowser_.get(); }
  [[nodiscard]] const std::shared_ptr<AutoApplyQueue>& queue() const { return queue_; }
  [[nodiscard]] JobSelection& selection() const { return *selection_; }
  // Emitted when the page's browser, selection or queue changed: the workspace draws again.
  [[nodiscard]] sigc::signal<void()>& changed() { return changed_; }

  // A command of the Browser menu, for the page's browser (made first when it was not).
  void handleCommand(const std::string& raw);
  // The job of the tab shown, when the browser was made.
  [[nodiscard]] std::optional<std::string> shownJobID() const;
  // The review pass, without submitting, in the page's browser.
  void reviewApplication();
  // Shows the inspector for the tab shown.
  void render();
  // The tabs show each job's progress as the shown job list holds it.
  void showListedProgress(const std::vector<Job>& listed);
  // Runs the reactions whose watched values of the page changed since they last ran; true when
  // the job list should be loaded again (a run or a preparation outside a run ended).
  bool react(const WorkspaceReactions& reactions);

  // The workspace's teardown, in its order: the browser's tabs, the selection's load, the queue.
  void endTabScope();
  void cancelSelection();
  void stopRun();
  void disconnect();

  // ---- What the job operations reach ----
  [[nodiscard]] std::optional<std::string> selectionID() const override { return selection_->selectionID(); }
  void clearSelection() override { selection_->clear(); }
  void selectJob(const Job& job) override { selection_->select(job); }
  void removeJobTabs(const std::optional<std::string>& jobID) override;
  void startQueue() override { queue_->startQueuedJobs(); }
  // ---- What the reactions reach ----
  void followBrowserJob(const std::optional<Job>& job) override { selection_->follow(job); }
  // ---- What the sheets and confirmations reach ----
  [[nodiscard]] std::size_t serviceJobCount() const override;
  void workdayPasswordSaved() override;

 private:
  // ---- What the page's selection reaches ----
  [[nodiscard]] bool queueIsActive() const override { return queue_->isActive(); }
  [[nodiscard]] bool queueIsParallel() const override { return queue_->isParallel(); }
  void stopQueue(const std::string& message) override { queue_->stop(message); }
  [[nodiscard]] std::string selectedFilter() const override { return shell_.filters().selectedFilter; }
  [[nodiscard]] std::vector<BrowserReviewRun> applicationReviews() const override;
  Task<void> continueSavedReview(BrowserReviewRun review) override;
  UpdateTab selectJobTab(const Job& job) override;
  void removeJobTabs(const std::string& jobID) override;
  void recordTourSelection(const Job& job) override;
  void hideExpiredJob(const Job& job) override;
  Task<Job> detail(Job job) override;
  void showToast(const std::string& message) override { shell_.showToast(message); }

  void completePage();

  std::shared_ptr<DesktopService> service_;
  WorkspaceShell& shell_;
  std::weak_ptr<WorkspaceToast> toast_;
  std::shared_ptr<ActionStackOperations> actionStackOperations_;
  std::shared_ptr<ApplicationPreparer> embeddedPreparer_;
  std::shared_ptr<AutoApplyQueue> queue_;
  std::shared_ptr<JobSelection> selection_;
  std::shared_ptr<BrowserModel> mainBrowser_;
  Gtk::Box* page_ = nullptr;
  BrowserColumn* browserColumn_ = nullptr;
  Inspector* inspector_ = nullptr;
  sigc::connection pendingPage_;
  std::vector<sigc::connection> connections_;
  sigc::signal<void()> changed_;
  // The values the reactions last saw.
  AutoApplyQueue::State seenQueueState_ = AutoApplyQueue::State::idle;
  bool seenPreparing_ = false;  // the browser prepared an application at the last render
  std::optional<std::string> seenBrowserJobID_;
};

}  // namespace tavix
