#pragma once

// The workspace: the view a signed-in, onboarded user works in. It owns the local service client
// while it exists, starts the service when it first comes on screen and stops it when it goes away,
// shows the job queue, the page of the current `WorkspacePage`, the launch overlay and the toast.
//
// It owns the two Auto Apply queues (general and LinkedIn, saved per account subject) and the
// filter state of the job-queue sidebar, and derives the sidebar's visible jobs from the service's
// job list: at once, or 120 ms after the last keystroke while a search text is typed.
//
// The applications page shows the main browser's column, the LinkedIn page the LinkedIn browser's
// column with the LinkedIn inspector (made when the page is first shown or first needed). The
// general queue's Auto Apply prepares in the main browser and its hidden workers; the LinkedIn
// queue prepares one job at a time in the LinkedIn browser through its Easy Apply form. The guided
// tour lies over the workspace while the account asks for it and the local service is connected.
//
// Its parts reach it through the interfaces it implements: the sidebar (`SidebarDelegate`), the job
// operations (`WorkspaceActionsDelegate`), the sheets (`WorkspacePresentationsDelegate`), the
// reactions (`WorkspaceReactionsDelegate`) and the tour's hook (`WorkspaceTourDelegate`); each
// page's selection through a small object of its own (`PageSelectionDelegate`).

#include "app/workspace_reactions.h"
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/job_selection.h"
#include "app/workspace_actions.h"
#include "app/workspace_presentations.h"
#include "app/store_notice_toasts.h"
#include "app/workspace_tour.h"
#include "app/workspace_toast.h"
#include "browser/batch/action_stack_operations.h"
#include "browser/linkedin/easy_apply_preparation.h"
#include "browser/preparation/embedded_application_preparer.h"
#include "model/job_progress.h"
#include "platform/async/spawn.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/queue_filter_rules.h"
#include "ui/copilot/action_stack.h"
#include "ui/sidebar/sidebar.h"
#include "ui/sidebar/sidebar_rules.h"
#include "ui/sidebar/workspace_page.h"

namespace tavix {

class BrowserColumn;
class BrowserModel;
class DesktopService;
class Inspector;
class LinkedInPage;
class LinkedInWorkspace;
class PortalTourOverlay;
class VisualProposer;

class ContentView : public Gtk::Overlay,
                    public SidebarDelegate,
                    public WorkspaceActionsDelegate,
                    public WorkspacePresentationsDelegate,
                    public WorkspaceReactionsDelegate,
                    public WorkspaceTourDelegate {
 public:
  using ServiceFactory = std::function<std::shared_ptr<DesktopService>()>;

  explicit ContentView(ServiceFactory makeService);
  ~ContentView() override;

  void showToast(const std::string& message) override;
  void selectJob(const Job& job) override;
  void setPage(WorkspacePage page) override;

  [[nodiscard]] DesktopService& service() const { return *service_; }
  [[nodiscard]] WorkspacePage page() const noexcept override { return page_; }
  [[nodiscard]] const JobSelection& selection() const { return *selection_; }
  [[nodiscard]] AutoApplyQueue& generalQueue() const { return *generalQueue_; }
  [[nodiscard]] AutoApplyQueue& linkedInQueue() const { return *linkedInQueue_; }
  [[nodiscard]] const QueueFilters& filters() const noexcept override { return filters_; }
  void setFilters(const QueueFilters& filters) override;
  [[nodiscard]] const VisibleJobs& visibleJobs() const noexcept { return visible_; }
  [[nodiscard]] Sidebar& sidebar() const { return *sidebar_; }
  // The applications page's root browser, whose tabs show the selected jobs (made at once when the
  // page was not completed yet).
  [[nodiscard]] const std::shared_ptr<BrowserModel>& mainBrowser();
  // The LinkedIn page's root browser (made at once, with the page, when it was not made yet), the
  // page and the selection on it.
  [[nodiscard]] const std::shared_ptr<BrowserModel>& linkedInBrowser();
  [[nodiscard]] LinkedInPage* linkedInPage() const { return linkedInPage_; }
  [[nodiscard]] const JobSelection& linkedInSelection() const { return *linkedInSelection_; }
  void selectLinkedInJob(const Job& job);
  // The job operations with the state of the sheets and confirmations, and what shows them.
  [[nodiscard]] WorkspaceActions& actions() const { return *actions_; }
  [[nodiscard]] WorkspacePresentations& presentations() const { return *presentations_; }
  [[nodiscard]] const WorkspaceTourHook& tour() const { return *tour_; }
  // The guided tour's overlay while it is shown.
  [[nodiscard]] PortalTourOverlay* tourOverlay() const { return tourOverlay_.get(); }
  // The contact sheet's window while it is shown.
  [[nodiscard]] Gtk::Window* contactWindow() const { return contactWindow_.get(); }

  // The LinkedIn queue prepares one job at a time, in the LinkedIn browser the user sees.
  static constexpr int kLinkedInConcurrentJobs = 1;

 protected:
  void on_map() override;

 private:
  // ---- What the tour's hook reaches ----
  void markPortalTourPresented() override;
  // ---- What the job operations reach ----
  Task<void> deleteJob(Job job) override;
  Task<std::int64_t> deleteAllJobs() override;
  Task<Job> addJob(std::string link, bool refreshAfter) override;
  Task<void> refreshAfterJobImport() override;
  Task<void> searchLatestJobs() override;
  Task<void> startPipeline(std::string action) override;
  [[nodiscard]] std::vector<BrowserReviewRun> applicationReviews() const override;
  [[nodiscard]] std::optional<std::string> selectionID() const override { return selection_->selectionID(); }
  void clearSelection() override { selection_->clear(); }
  [[nodiscard]] std::optional<std::string> linkedInSelectionID() const override;
  void clearLinkedInSelection() override { linkedInSelection_->clear(); }
  void removeJobTabs(const std::optional<std::string>& jobID) override;
  void removeLinkedInJobTabs(const std::optional<std::string>& jobID) override;
  [[nodiscard]] bool isDiscoveringLinkedInJobs() const override;
  Task<std::vector<std::string>> discoverLinkedInJobURLs(std::string role, std::string location, int limit) override;
  bool linkedInBrowserSignedIn() override;
  Task<bool> openLinkedInWorkspace() override;
  void startGeneralQueue() override { generalQueue_->startQueuedJobs(); }
  void startLinkedInQueue() override { linkedInQueue_->startQueuedJobs(); }
  // ---- What the sheets and confirmations reach ----
  [[nodiscard]] std::size_t serviceJobCount() const override;
  void workdayPasswordSaved() override;
  // ---- What the reactions reach ----
  [[nodiscard]] std::string selectedFilter() const override { return filters_.selectedFilter; }
  void setSelectedFilter(const std::string& filter) override;
  // The page a finished tour gives back is not the user's change of page.
  bool consumeRestoringTourPage() override { return tour_->consumeRestoringPageChange(); }
  [[nodiscard]] bool tourShowing() const override;
  [[nodiscard]] bool linkedInAutoStartPending() const override;
  void dropLinkedInAutoStart() override;
  void startLinkedInAutoApply() override;
  void openLinkedInInItsBrowser() override;
  [[nodiscard]] bool openingGPTReview() const override;
  void clearOpeningGPTReview() override;
  void followBrowserJob(const std::optional<Job>& job) override { selection_->follow(job); }
  void followLinkedInBrowserJob(const std::optional<Job>& job) override { linkedInSelection_->follow(job); }
  // ---- What the sidebar reaches ----
  void selectListedJob(const Job& job) override;
  void confirmDeleteJob(const Job& job) override;
  void confirmDeleteAllJobs() override;
  void openAddJobs() override;
  void openProfile() override;
  void showWalkthrough() override;
  void runPipeline(const std::string& action) override;
  void startAutoApply() override;
  void reviewAutoApply() override;
  // The contact sheet, made afresh (with a new form) each time it opens.
  void showContact() override;
  void prepareGPTJobs(const std::vector<Job>& jobs) override;
  Task<void> validateAvailability(std::vector<Job> jobs) override;
  void closeContact();
  void makeActions();
  void makeReactions();
  // Runs the reactions whose watched service values changed since they last ran.
  void react();
  void reloadJobsAfterRun();
  void rebuildVisibleJobs();
  // Makes the applications page's browser column and inspector into `page`.
  void buildApplicationsPage(Gtk::Box& page);
  void completeApplicationsPage();
  void completeLinkedInPage();
  // The jobs the LinkedIn page lists.
  [[nodiscard]] std::vector<Job> listedLinkedInJobs() const override;
  [[nodiscard]] bool linkedInSignedIn() const;
  void renderLinkedIn();
  Gtk::Widget* buildCompaniesPage();
  void scheduleRender();
  void render();
  void renderSidebar();
  void renderDetail();
  void renderOverlay();
  void renderToast();
  void renderTour();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<WorkspaceToast> toast_;
  std::shared_ptr<StoreNoticeToasts> storeNotices_;  // what the stores could not read or keep, in the toast
  // What each page's selection reaches of the workspace; they outlive the selections.
  class PageSelectionDelegate;
  std::unique_ptr<PageSelectionDelegate> applicationsSelectionDelegate_;
  std::unique_ptr<PageSelectionDelegate> linkedInSelectionDelegate_;
  std::shared_ptr<JobSelection> selection_;
  WorkspacePage page_ = WorkspacePage::applications;
  QueueFilters filters_;
  // The service's job list as every view shows it: each catalog job with the progress its latest
  // run left (`JobProgress`, from the saved reviews), the service's own list shared as it is when
  // that changes nothing. Dropped whenever the service assigns its list or the progress changes
  // (`progressRevision_` counts the changes), made again when next read (shownJobs()).
  [[nodiscard]] const std::vector<Job>& shownJobs();
  // Takes the progress of the saved reviews; a change drops the shown lists.
  void takeRunProgress();
  std::shared_ptr<const std::vector<Job>> shownJobs_;
  JobProgress runProgress_;
  std::int64_t progressRevision_ = 0;
  // The shown job list as the visible jobs were last derived from it; dropped with that list,
  // taken again by the next rebuild.
  std::shared_ptr<const JobSnapshot> jobsSnapshot_;
  std::shared_ptr<const JobSnapshot> latestResultsSnapshot_;  // the latest search's result jobs
  VisibleJobs visible_;
  std::shared_ptr<AutoApplyQueue> generalQueue_;
  std::shared_ptr<AutoApplyQueue> linkedInQueue_;
  std::unique_ptr<VisibleJobsRebuild> visibleRebuild_;
  // The two preparations, made once: the embedded preparation driver (the general queue, both
  // pages' action stacks, the saved reviews) and LinkedIn Easy Apply (the LinkedIn queue, the saved
  // reviews of LinkedIn jobs in the LinkedIn browser).
  std::shared_ptr<ApplicationPreparer> embeddedPreparer_ = std::make_shared<EmbeddedApplicationPreparer>();
  std::shared_ptr<ApplicationPreparer> linkedInPreparer_ = std::make_shared<LinkedInEasyApplyPreparer>();
  // What the action stacks of both pages' inspectors run: the browser model's own operations.
  std::shared_ptr<ActionStackOperations> actionStackOperations_ =
      std::make_shared<BrowserActionStackOperations>(embeddedPreparer_);
  std::shared_ptr<WorkspaceActions> actions_;
  std::unique_ptr<WorkspacePresentations> presentations_;
  std::unique_ptr<WorkspaceTourHook> tour_;
  std::optional<bool> tourWanted_;  // the account's flag as the tour reaction last saw it
  std::unique_ptr<PortalTourOverlay> tourOverlay_;
  // Where the keyboard was when the tour's card took it, given back when the card goes (a weak
  // pointer: cleared if that widget goes first).
  GtkWidget* focusBeforeTour_ = nullptr;
  void forgetFocusBeforeTour();
  std::unique_ptr<Gtk::Window> contactWindow_;
  Sidebar* sidebar_ = nullptr;
  std::shared_ptr<BrowserModel> mainBrowser_;
  BrowserColumn* browserColumn_ = nullptr;
  Gtk::Box* applicationsPage_ = nullptr;
  std::shared_ptr<JobSelection> linkedInSelection_;
  std::shared_ptr<BrowserModel> linkedInBrowser_;
  std::shared_ptr<LinkedInWorkspace> linkedInWorkspace_;
  // The LinkedIn browser's visual model, asked through the local service (held for the workspace's life).
  std::shared_ptr<VisualProposer> visualProposer_;
  Gtk::Box linkedInHolder_{Gtk::ORIENTATION_HORIZONTAL, 0};
  LinkedInPage* linkedInPage_ = nullptr;
  sigc::connection pendingApplicationsPage_;

  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Stack pages_;
  Inspector* inspector_ = nullptr;
  std::unique_ptr<Gtk::Widget> launchOverlay_;
  int overlayKind_ = -1;  // the service state the overlay shows
  std::string overlayMessage_;
  Gtk::Revealer toastRevealer_;
  Gtk::Label toastLabel_;

  std::optional<TaskHandle<void>> startTask_;
  std::optional<TaskHandle<void>> discoveryTask_;  // follows background discovery while shown
  // Reloads the job list once a queue's run ends, so its cards show how each job's run ended.
  std::optional<TaskHandle<void>> jobsAfterRunTask_;
  std::unique_ptr<WorkspaceReactions> reactions_;
  // The values the reactions last saw.
  std::int64_t seenJobsRevision_ = 0;
  std::optional<std::string> seenPipelineMessage_;
  AutoApplyQueue::State seenAutoApplyState_ = AutoApplyQueue::State::idle;
  AutoApplyQueue::State seenLinkedInAutoApplyState_ = AutoApplyQueue::State::idle;
  bool seenMainPreparing_ = false;      // the main browser prepared an application at the last render
  bool seenLinkedInPreparing_ = false;  // the same for the LinkedIn browser
  std::optional<std::string> seenBrowserJobID_;
  std::optional<std::string> seenLinkedInJobID_;
  bool seenLinkedInSignedIn_ = false;
  bool started_ = false;
  bool queueShownMarked_ = false;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
  bool closing_ = false;
};

}  // namespace tavix
