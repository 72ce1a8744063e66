#pragma once

// The workspace's root: the view a signed-in, onboarded user works in. It makes and owns the local
// service client (started when the view first comes on screen, stopped when it goes away), the
// toast and the store notices, the two page objects, the job operations with their sheets, the
// commands and the reactions, and it lays out the job-queue sidebar, the page of the current
// `WorkspacePage`, the launch overlay, the toast and the guided tour's overlay (while the account
// asks for it and the local service is connected).
//
// It is the workspace's shell (`WorkspaceShell`: the page shown, the toast, the sidebar's filters)
// and implements nothing else. The pages are `ApplicationsWorkspace` (the main browser, the general
// queue and that page's selection) and `LinkedInPageWorkspace` (the LinkedIn browser, the LinkedIn
// queue and that page's selection); the sidebar's commands, the reactions' questions and the tour's
// hook are `WorkspaceCommands`'.
//
// The sidebar's visible jobs come from the shown job list (`WorkspaceJobList`). At each redraw it
// runs the reactions whose watched values changed (each page follows its own; the job list and the
// pipeline message are followed here).

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/applications_workspace.h"
#include "app/job_selection.h"
#include "app/linkedin_page_workspace.h"
#include "app/store_notice_toasts.h"
#include "app/workspace_actions.h"
#include "app/workspace_commands.h"
#include "app/workspace_presentations.h"
#include "app/workspace_toast.h"
#include "app/workspace_tour.h"
#include "browser/batch/action_stack_operations.h"
#include "browser/linkedin/easy_apply_preparation.h"
#include "browser/preparation/embedded_application_preparer.h"
#include "platform/async/spawn.h"
#include "queue/auto_apply_queue.h"
#include "ui/sidebar/queue_filter_rules.h"
#include "ui/sidebar/sidebar.h"
#include "ui/sidebar/sidebar_rules.h"
#include "ui/sidebar/workspace_page.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class BrowserModel;
class DesktopService;
class LinkedInPage;
class PortalTourOverlay;
class WorkspaceReactions;
class WorkspaceJobList;
class WorkspaceServiceJobs;

class ContentView : public Gtk::Overlay, public WorkspaceShell {
 public:
  using ServiceFactory = std::function<std::shared_ptr<DesktopService>()>;

  explicit ContentView(ServiceFactory makeService);
  ~ContentView() override;

  // ---- The shell ----
  [[nodiscard]] WorkspacePage page() const noexcept override { return page_; }
  void setPage(WorkspacePage page) override;
  void showToast(const std::string& message) override;
  [[nodiscard]] const QueueFilters& filters() const noexcept override { return filters_; }
  void setFilters(const QueueFilters& filters) override;

  [[nodiscard]] DesktopService& service() const { return *service_; }
  [[nodiscard]] const VisibleJobs& visibleJobs() const noexcept;
  [[nodiscard]] Sidebar& sidebar() const { return *sidebar_; }
  // The applications page's selection, general queue and root browser, whose tabs show the
  // selected jobs (made at once when the page was not completed yet).
  [[nodiscard]] const JobSelection& selection() const;
  void selectJob(const Job& job);
  [[nodiscard]] AutoApplyQueue& generalQueue() const;
  [[nodiscard]] const std::shared_ptr<BrowserModel>& mainBrowser();
  // The LinkedIn page's queue, root browser (made at once, with the page, when it was not made
  // yet), the page and the selection on it.
  [[nodiscard]] AutoApplyQueue& linkedInQueue() const;
  [[nodiscard]] const std::shared_ptr<BrowserModel>& linkedInBrowser();
  [[nodiscard]] LinkedInPage* linkedInPage() const;
  [[nodiscard]] const JobSelection& linkedInSelection() const;
  void selectLinkedInJob(const Job& job);
  // The job operations with the state of the sheets and confirmations, and what shows them.
  [[nodiscard]] WorkspaceActions& actions() const { return *actions_; }
  [[nodiscard]] WorkspacePresentations& presentations() const { return *presentations_; }
  [[nodiscard]] const WorkspaceTourHook& tour() const;
  // What the sidebar's commands, the reactions and the tour's hook reach.
  [[nodiscard]] WorkspaceCommands& commands() const { return *commands_; }
  // The guided tour's overlay while it is shown.
  [[nodiscard]] PortalTourOverlay* tourOverlay() const { return tourOverlay_.get(); }
  // The contact sheet's window while it is shown.
  [[nodiscard]] Gtk::Window* contactWindow() const;

  // The LinkedIn queue prepares one job at a time, in the LinkedIn browser the user sees.
  static constexpr int kLinkedInConcurrentJobs = LinkedInPageWorkspace::kConcurrentJobs;

 protected:
  void on_map() override;

 private:
  // Runs the reactions whose watched values changed since they last ran.
  void react();
  void reloadJobsAfterRun();
  Gtk::Widget* buildCompaniesPage();
  void scheduleRender();
  void render();
  void renderSidebar();
  void renderOverlay();
  void renderToast();
  void renderTour();
  void forgetFocusBeforeTour();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<WorkspaceToast> toast_;
  std::shared_ptr<StoreNoticeToasts> storeNotices_;  // what the stores could not read or keep, in the toast
  WorkspacePage page_ = WorkspacePage::applications;
  QueueFilters filters_;
  // The shown job list and the sidebar's visible jobs.
  std::unique_ptr<WorkspaceJobList> jobList_;
  // The two preparations, made once: the embedded preparation driver (the general queue, both
  // pages' action stacks, the saved reviews) and LinkedIn Easy Apply (the LinkedIn queue, the saved
  // reviews of LinkedIn jobs in the LinkedIn browser).
  std::shared_ptr<ApplicationPreparer> embeddedPreparer_ = std::make_shared<EmbeddedApplicationPreparer>();
  std::shared_ptr<ApplicationPreparer> linkedInPreparer_ = std::make_shared<LinkedInEasyApplyPreparer>();
  // What the action stacks of both pages' inspectors run: the browser model's own operations.
  std::shared_ptr<ActionStackOperations> actionStackOperations_ =
      std::make_shared<BrowserActionStackOperations>(embeddedPreparer_);
  std::unique_ptr<ApplicationsWorkspace> applications_;
  std::unique_ptr<LinkedInPageWorkspace> linkedIn_;
  std::unique_ptr<WorkspaceServiceJobs> serviceJobs_;
  std::shared_ptr<WorkspaceActions> actions_;
  std::unique_ptr<WorkspacePresentations> presentations_;
  std::unique_ptr<WorkspaceCommands> commands_;
  std::unique_ptr<WorkspaceReactions> reactions_;
  std::optional<bool> tourWanted_;  // the account's flag as the tour reaction last saw it
  std::unique_ptr<PortalTourOverlay> tourOverlay_;
  // Where the keyboard was when the tour's card took it, given back when the card goes (a weak
  // pointer: cleared if that widget goes first).
  GtkWidget* focusBeforeTour_ = nullptr;
  Sidebar* sidebar_ = nullptr;

  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Stack pages_;
  std::unique_ptr<Gtk::Widget> launchOverlay_;
  int overlayKind_ = -1;  // the service state the overlay shows
  std::string overlayMessage_;
  Gtk::Revealer toastRevealer_;
  Gtk::Label toastLabel_;

  std::optional<TaskHandle<void>> startTask_;
  std::optional<TaskHandle<void>> discoveryTask_;  // follows background discovery while shown
  // Reloads the job list once a queue's run ends, so its cards show how each job's run ended.
  std::optional<TaskHandle<void>> jobsAfterRunTask_;
  // The values of the service the reactions last saw (each page follows its own).
  std::int64_t seenJobsRevision_ = 0;
  std::optional<std::string> seenPipelineMessage_;
  bool started_ = false;
  bool queueShownMarked_ = false;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
  bool closing_ = false;
};

}  // namespace tavix
