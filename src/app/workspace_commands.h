#pragma once

// The workspace's commands: what the job-queue sidebar asks (`SidebarDelegate`), the reactions'
// questions about the tour and the starts that wait (`WorkspaceReactionsDelegate`) and the tour's
// hook (`WorkspaceTourDelegate`, the hook made and held here). A command about the page shown goes
// to that page's object (the LinkedIn page's on the LinkedIn page, the applications page's on the
// two others); the sheets' and confirmations' state is the job operations' (`WorkspaceActions`).
// It also shows the contact sheet, made afresh (with a new form) each time it opens.
//
// Owner: the workspace's root (ContentView), which outlives it. Main thread only.

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/workspace_reactions.h"
#include "app/workspace_tour.h"
#include "ui/sidebar/sidebar.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class ApplicationsWorkspace;
class DesktopService;
class LinkedInPageWorkspace;
class WorkspaceActions;

class WorkspaceCommands final : public SidebarDelegate,
                                public WorkspaceReactionsDelegate,
                                public WorkspaceTourDelegate {
 public:
  // `host` is the workspace's widget (its toplevel window is the contact sheet's parent).
  WorkspaceCommands(Gtk::Widget& host, WorkspaceShell& shell, ApplicationsWorkspace& applications,
                    LinkedInPageWorkspace& linkedIn, std::shared_ptr<WorkspaceActions> actions,
                    std::weak_ptr<DesktopService> service);
  ~WorkspaceCommands() override;
  WorkspaceCommands(const WorkspaceCommands&) = delete;
  WorkspaceCommands& operator=(const WorkspaceCommands&) = delete;

  [[nodiscard]] WorkspaceTourHook& tour() { return tour_; }
  // The contact sheet's window while it is shown.
  [[nodiscard]] Gtk::Window* contactWindow() const { return contactWindow_.get(); }
  void closeContact();
  // The workspace's teardown: the contact sheet goes at once.
  void dropContact() { contactWindow_.reset(); }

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
  void showContact() override;
  void prepareGPTJobs(const std::vector<Job>& jobs) override;
  Task<void> validateAvailability(std::vector<Job> jobs) override;
  // ---- What the reactions reach ----
  // The page a finished tour gives back is not the user's change of page.
  bool consumeRestoringTourPage() override { return tour_.consumeRestoringPageChange(); }
  [[nodiscard]] bool tourShowing() const override;
  [[nodiscard]] bool linkedInAutoStartPending() const override;
  void dropLinkedInAutoStart() override;
  void startLinkedInAutoApply() override;
  void openLinkedInInItsBrowser() override;
  [[nodiscard]] bool openingGPTReview() const override;
  void clearOpeningGPTReview() override;
  // ---- What the tour's hook reaches ----
  void markPortalTourPresented() override;

 private:
  Gtk::Widget& host_;
  WorkspaceShell& shell_;
  ApplicationsWorkspace& applications_;
  LinkedInPageWorkspace& linkedIn_;
  std::shared_ptr<WorkspaceActions> actions_;
  std::weak_ptr<DesktopService> service_;
  WorkspaceTourHook tour_;
  std::unique_ptr<Gtk::Window> contactWindow_;
};

}  // namespace tavix
