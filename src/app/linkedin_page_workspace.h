#pragma once

// The LinkedIn page of the workspace: the LinkedIn browser's column with the LinkedIn inspector
// (`LinkedInPage`, over the `LinkedInWorkspace` adapter), the LinkedIn Auto Apply queue (saved per
// account subject) that prepares one job at a time in that visible browser through each job's Easy
// Apply form, and the page's selection. The browser and the page's widgets are made when the page
// is first shown or first needed (`linkedInBrowser()`).
//
// It implements what the page's parts reach of it: its selection (`JobSelectionDelegate`), the job
// operations (`WorkspacePageJobs`, `LinkedInJobSearch`) and the reactions (`PageJobFollowing`). It
// follows the values of its own the reactions watch (its queue's state, its browser's preparation,
// shown job and LinkedIn session) in `react()`.
//
// Owner: the workspace's root (ContentView), which outlives every part. Main thread only.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/job_selection.h"
#include "app/workspace_actions.h"
#include "app/workspace_reactions.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class ActionStackOperations;
class ApplicationPreparer;
class BrowserModel;
class DesktopService;
class LinkedInPage;
class LinkedInWorkspace;
class VisualProposer;
class WorkspaceActions;
class WorkspaceToast;

class LinkedInPageWorkspace final : public JobSelectionDelegate,
                                    public WorkspacePageJobs,
                                    public PageJobFollowing,
                                    public LinkedInJobSearch {
 public:
  // The LinkedIn queue prepares one job at a time, in the LinkedIn browser the user sees.
  static constexpr int kConcurrentJobs = 1;

  // The LinkedIn queue is saved under the account subject of the service's cloud; `operations` is
  // what the inspector's action stack runs; `easyApply` prepares the LinkedIn queue's jobs and the
  // saved reviews of LinkedIn jobs, `embedded` those of an employer's job opened there.
  LinkedInPageWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                        std::weak_ptr<WorkspaceToast> toast, std::shared_ptr<ActionStackOperations> operations,
                        std::shared_ptr<ApplicationPreparer> easyApply, std::shared_ptr<ApplicationPreparer> embedded);
  ~LinkedInPageWorkspace() override;
  LinkedInPageWorkspace(const LinkedInPageWorkspace&) = delete;
  LinkedInPageWorkspace& operator=(const LinkedInPageWorkspace&) = delete;

  // The workspace's job operations, which the LinkedIn inspector starts (set before the page is made).
  void useActions(std::weak_ptr<WorkspaceActions> actions) { actions_ = std::move(actions); }

  // The page's widget, which holds the LinkedIn page once it is made.
  [[nodiscard]] Gtk::Box& widget() { return holder_; }
  // The page's root browser (made at once, with the page, when it was not made yet).
  [[nodiscard]] const std::shared_ptr<BrowserModel>& linkedInBrowser();
  [[nodiscard]] BrowserModel* madeBrowser() const { return linkedInBrowser_.get(); }
  [[nodiscard]] LinkedInPage* page() const { return linkedInPage_; }
  [[nodiscard]] const std::shared_ptr<AutoApplyQueue>& queue() const { return queue_; }
  [[nodiscard]] JobSelection& selection() const { return *selection_; }
  // Emitted when the page's browser, selection or queue changed: the workspace draws again.
  [[nodiscard]] sigc::signal<void()>& changed() { return changed_; }
  // Makes the browser and the page when they were not made yet.
  void completePage();

  // A command of the Browser menu, for the page's browser (made first when it was not).
  void handleCommand(const std::string& raw);
  // The job of the tab shown, when the browser was made.
  [[nodiscard]] std::optional<std::string> shownJobID() const;
  // The review pass, without submitting, in the page's browser.
  void reviewApplication();
  // Opens LinkedIn in the page's browser (a task whose outcome is not awaited).
  void openLinkedInInItsBrowser();
  // Draws the page when it was made; `shown` is whether it is the page shown.
  void render(bool shown);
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
  [[nodiscard]] bool isDiscoveringLinkedInJobs() const override;
  Task<std::vector<std::string>> discoverLinkedInJobURLs(std::string role, std::string location, int limit) override;
  bool linkedInBrowserSignedIn() override;
  Task<bool> openLinkedInWorkspace() override;
  [[nodiscard]] std::vector<Job> listedLinkedInJobs() const override;
  // ---- What the reactions reach ----
  void followBrowserJob(const std::optional<Job>& job) override { selection_->follow(job); }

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

  [[nodiscard]] bool signedIn() const;

  std::shared_ptr<DesktopService> service_;
  WorkspaceShell& shell_;
  std::weak_ptr<WorkspaceToast> toast_;
  std::shared_ptr<ActionStackOperations> actionStackOperations_;
  std::shared_ptr<ApplicationPreparer> linkedInPreparer_;
  std::shared_ptr<ApplicationPreparer> embeddedPreparer_;
  std::weak_ptr<WorkspaceActions> actions_;
  std::shared_ptr<AutoApplyQueue> queue_;
  std::shared_ptr<JobSelection> selection_;
  std::shared_ptr<BrowserModel> linkedInBrowser_;
  std::shared_ptr<LinkedInWorkspace> linkedInWorkspace_;
  // The LinkedIn browser's visual model, asked through the local service (held for the page's life).
  std::shared_ptr<VisualProposer> visualProposer_;
  Gtk::Box holder_{Gtk::ORIENTATION_HORIZONTAL, 0};
  LinkedInPage* linkedInPage_ = nullptr;
  std::vector<sigc::connection> connections_;
  sigc::signal<void()> changed_;
  // The values the reactions last saw.
  AutoApplyQueue::State seenQueueState_ = AutoApplyQueue::State::idle;
  bool seenPreparing_ = false;  // the browser prepared an application at the last render
  std::optional<std::string> seenBrowserJobID_;
  bool seenSignedIn_ = false;
};

}  // namespace tavix
