#pragma once

// What the applications page and the LinkedIn page of the workspace have alike: a root browser made
// on first need, an Auto Apply queue (saved per account subject) that prepares in that browser, and
// the page's selection. It implements what the selection reaches of its page (`JobSelectionDelegate`,
// but for continuing a saved review, which each page does with its own preparer), the page's side
// of the job operations (`WorkspacePageJobs`) and the reactions' way to the selection
// (`PageJobFollowing`), and it follows the values of the page the reactions watch: its queue's
// state, its browser's preparation and shown job.
//
// A page makes its browser and widgets in `completePage()` and hands the browser in with
// `publishBrowser()`; until then the page counts as not made.
//
// Owner: the page object, owned by the workspace's root, which outlives every part. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/sigc++.h>

#include "app/job_selection.h"
#include "app/workspace_actions.h"
#include "app/workspace_reactions.h"
#include "browser/browser_dependencies.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class ApplicationPreparer;
class BrowserModel;
class DesktopService;
class WorkspaceToast;

class WorkspaceBrowserPage : public JobSelectionDelegate, public WorkspacePageJobs, public PageJobFollowing {
 public:
  ~WorkspaceBrowserPage() override;
  WorkspaceBrowserPage(const WorkspaceBrowserPage&) = delete;
  WorkspaceBrowserPage& operator=(const WorkspaceBrowserPage&) = delete;

  // The page's root browser, whose tabs show the selected jobs (the page made at once when it was not).
  [[nodiscard]] const std::shared_ptr<BrowserModel>& browser();
  // The browser when the page was made, else null.
  [[nodiscard]] BrowserModel* madeBrowser() const { return browser_.get(); }
  [[nodiscard]] const std::shared_ptr<AutoApplyQueue>& queue() const { return queue_; }
  [[nodiscard]] JobSelection& selection() const { return *selection_; }
  // Emitted when the page's browser, selection or queue changed: the workspace draws again.
  [[nodiscard]] sigc::signal<void()>& changed() { return changed_; }
  // Makes the browser and the page's widgets when they were not made yet.
  virtual void completePage() = 0;

  // The job of the tab shown, when the browser was made.
  [[nodiscard]] std::optional<std::string> shownJobID() const;
  // The review pass, without submitting, in the page's browser.
  void reviewApplication();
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

 protected:
  // The queue is saved under `queueKeys` and the account subject of the service's cloud and
  // prepares `concurrentJobs` at once with `preparer`, in the page's browser (made on first use).
  WorkspaceBrowserPage(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                       std::weak_ptr<WorkspaceToast> toast, JobSelection::PageKind kind, const char* queueKeys,
                       int concurrentJobs, std::shared_ptr<ApplicationPreparer> preparer);

  // What a page's browser is handed: the popup answers in each application's answer files, the
  // tour's reporter, and the Workday sign-ins the user keeps in the encrypted vault beside the
  // receipts of the employer account terms approved.
  [[nodiscard]] static BrowserDependencies pageBrowserDependencies();
  // The browser the page made; published last, so that until then the page counts as not made.
  void publishBrowser(std::shared_ptr<BrowserModel> browser);
  // A connection that ends with the page (or the workspace's teardown).
  void keep(sigc::connection connection) { connections_.push_back(std::move(connection)); }

  [[nodiscard]] const std::shared_ptr<DesktopService>& service() const { return service_; }
  [[nodiscard]] const std::weak_ptr<WorkspaceToast>& toast() const { return toast_; }
  // Shows a message in the toast while the toast is there (what the page's inspector is handed).
  [[nodiscard]] std::function<void(const std::string&)> toastShower() const;

  // What the page tells the reactions of its own values, called by `react()` as they change: the
  // queue's state (the general queue's only), the job its browser shows, and, once the browser is
  // made, whatever else the page follows.
  virtual void queueStateChanged(const WorkspaceReactions& reactions, AutoApplyQueue::State state) const;
  virtual void browserJobChanged(const WorkspaceReactions& reactions, const std::optional<Job>& job) const = 0;
  virtual void followOwnValues(const WorkspaceReactions& reactions);

 private:
  // ---- What the page's selection reaches ----
  [[nodiscard]] bool queueIsActive() const override { return queue_->isActive(); }
  [[nodiscard]] bool queueIsParallel() const override { return queue_->isParallel(); }
  void stopQueue(const std::string& message) override { queue_->stop(message); }
  [[nodiscard]] std::string selectedFilter() const override { return shell_.filters().selectedFilter; }
  [[nodiscard]] std::vector<BrowserReviewRun> applicationReviews() const override;
  UpdateTab selectJobTab(const Job& job) override;
  void removeJobTabs(const std::string& jobID) override;
  void recordTourSelection(const Job& job) override;
  void hideExpiredJob(const Job& job) override;
  Task<Job> detail(Job job) override;
  void showToast(const std::string& message) override { shell_.showToast(message); }

  std::shared_ptr<DesktopService> service_;
  WorkspaceShell& shell_;
  std::weak_ptr<WorkspaceToast> toast_;
  std::shared_ptr<AutoApplyQueue> queue_;
  std::shared_ptr<JobSelection> selection_;
  std::shared_ptr<BrowserModel> browser_;
  std::vector<sigc::connection> connections_;
  sigc::signal<void()> changed_;
  // The values the reactions last saw.
  AutoApplyQueue::State seenQueueState_ = AutoApplyQueue::State::idle;
  bool seenPreparing_ = false;  // the browser prepared an application at the last render
  std::optional<std::string> seenBrowserJobID_;
};

}  // namespace tavix
