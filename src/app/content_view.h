#pragma once

// The workspace's root: the view a signed-in, onboarded user works in. It makes and owns the local
// service client (started when the view first comes on screen, stopped when it goes away), the
// toast and the store notices, the shown job list, the two preparations, the two page objects, the
// job operations with their sheets, the commands and the reactions, and it lays out the job-queue
// sidebar (fed by `WorkspaceSidebarFeed`) beside the page of the current `WorkspacePage`, under the
// launch cover and the toast (`WorkspaceCovers`) and the guided tour (`WorkspaceTourLayer`).
//
// It is the workspace's shell (`WorkspaceShell`: the page shown, the toast, the sidebar's filters)
// and implements nothing else. The pages are `ApplicationsWorkspace` (the main browser, the general
// queue and that page's selection) and `LinkedInPageWorkspace` (the LinkedIn browser, the LinkedIn
// queue and that page's selection). At each redraw the job list, each page and the root (for the
// service's pipeline message) run the reactions to the values they own that changed.
//
// The accessors below are what the view tests read.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/applications_workspace.h"
#include "app/linkedin_page_workspace.h"
#include "app/workspace_commands.h"
#include "app/workspace_presentations.h"
#include "platform/async/spawn.h"
#include "ui/sidebar/sidebar.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class ActionStackOperations;
class ApplicationPreparer;
class DesktopService;
class LinkedInPage;
class PortalTourOverlay;
class StoreNoticeToasts;
class WorkspaceCovers;
class WorkspaceJobList;
class WorkspaceReactions;
class WorkspaceServiceJobs;
class WorkspaceSidebarFeed;
class WorkspaceToast;
class WorkspaceTourLayer;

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
  // The applications page's selection, general queue and main browser (the page made at once when
  // it was not), and the LinkedIn page's (the page made at once when it was not).
  [[nodiscard]] const JobSelection& selection() const { return applications_->selection(); }
  void selectJob(const Job& job) { applications_->selectJob(job); }
  [[nodiscard]] AutoApplyQueue& generalQueue() const { return *applications_->queue(); }
  [[nodiscard]] const std::shared_ptr<BrowserModel>& mainBrowser() { return applications_->mainBrowser(); }
  [[nodiscard]] AutoApplyQueue& linkedInQueue() const { return *linkedIn_->queue(); }
  [[nodiscard]] const std::shared_ptr<BrowserModel>& linkedInBrowser() { return linkedIn_->linkedInBrowser(); }
  [[nodiscard]] LinkedInPage* linkedInPage() const { return linkedIn_->page(); }
  [[nodiscard]] const JobSelection& linkedInSelection() const { return linkedIn_->selection(); }
  [[nodiscard]] std::optional<std::string> linkedInSelectionID() const { return linkedIn_->linkedInSelectionID(); }
  void selectLinkedInJob(const Job& job) { linkedIn_->selectJob(job); }
  // The job operations with the state of the sheets and confirmations, and what shows them.
  [[nodiscard]] WorkspaceActions& actions() const { return *actions_; }
  [[nodiscard]] WorkspacePresentations& presentations() const { return *presentations_; }
  // The sidebar's commands, the reactions' questions and the tour's hook, and the contact sheet's
  // window while it is shown.
  [[nodiscard]] WorkspaceCommands& commands() const { return *commands_; }
  [[nodiscard]] const WorkspaceTourHook& tour() const { return commands_->tour(); }
  [[nodiscard]] Gtk::Window* contactWindow() const { return commands_->contactWindow(); }
  // The guided tour's overlay while it is shown.
  [[nodiscard]] PortalTourOverlay* tourOverlay() const;

  // The LinkedIn queue prepares one job at a time, in the LinkedIn browser the user sees.
  static constexpr int kLinkedInConcurrentJobs = LinkedInPageWorkspace::kConcurrentJobs;

 protected:
  void on_map() override;

 private:
  void react();
  void scheduleRender();
  void render();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<WorkspaceToast> toast_;
  std::shared_ptr<StoreNoticeToasts> storeNotices_;  // what the stores could not read or keep, in the toast
  WorkspacePage page_ = WorkspacePage::applications;
  QueueFilters filters_;
  std::unique_ptr<WorkspaceJobList> jobList_;  // the shown job list and the sidebar's visible jobs
  // The two preparations, made once: the embedded preparation driver (the general queue, both
  // pages' action stacks, the saved reviews) and LinkedIn Easy Apply (the LinkedIn queue, the saved
  // reviews of LinkedIn jobs in the LinkedIn browser); and what both pages' action stacks run.
  std::shared_ptr<ApplicationPreparer> embeddedPreparer_;
  std::shared_ptr<ApplicationPreparer> linkedInPreparer_;
  std::shared_ptr<ActionStackOperations> actionStackOperations_;
  std::unique_ptr<ApplicationsWorkspace> applications_;
  std::unique_ptr<LinkedInPageWorkspace> linkedIn_;
  std::unique_ptr<WorkspaceServiceJobs> serviceJobs_;
  std::shared_ptr<WorkspaceActions> actions_;
  std::unique_ptr<WorkspacePresentations> presentations_;
  std::unique_ptr<WorkspaceCommands> commands_;
  std::unique_ptr<WorkspaceReactions> reactions_;
  Sidebar* sidebar_ = nullptr;
  std::unique_ptr<WorkspaceSidebarFeed> sidebarFeed_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Stack pages_;
  std::unique_ptr<WorkspaceCovers> covers_;
  std::unique_ptr<WorkspaceTourLayer> tourLayer_;

  std::optional<TaskHandle<void>> startTask_;
  std::optional<TaskHandle<void>> discoveryTask_;  // follows background discovery while shown
  std::optional<std::string> seenPipelineMessage_;  // the pipeline message the reactions last saw
  bool started_ = false;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
  bool closing_ = false;
};

}  // namespace tavix
