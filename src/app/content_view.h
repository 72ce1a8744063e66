#pragma once

// The workspace: the view a signed-in, onboarded user works in. It owns the local service client
// while it exists, starts the service when it first comes on screen and stops it when it goes away,
// shows the job queue, the page of the current `WorkspacePage`, the launch overlay and the toast.
//
// Members that belong to parts of the application not built yet have their slot here and say so:
// the two embedded browsers (browser columns), the two Auto Apply queues, the inspectors, the
// LinkedIn inspector, the company directory, the guided tour and the job-queue sidebar's filters.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/job_selection.h"
#include "app/workspace_toast.h"
#include "platform/async/spawn.h"
#include "ui/workspace_page.h"

namespace tavix {

class DesktopService;

class ContentView : public Gtk::Overlay {
 public:
  using ServiceFactory = std::function<std::shared_ptr<DesktopService>()>;

  explicit ContentView(ServiceFactory makeService);
  ~ContentView() override;

  void showToast(const std::string& message);
  void selectJob(const Job& job);
  void setPage(WorkspacePage page);

  [[nodiscard]] DesktopService& service() const { return *service_; }
  [[nodiscard]] WorkspacePage page() const noexcept { return page_; }
  [[nodiscard]] const JobSelection& selection() const { return *selection_; }

 protected:
  void on_map() override;

 private:
  Gtk::Widget* buildSidebar();
  Gtk::Widget* buildApplicationsPage();
  Gtk::Widget* buildLinkedInPage();
  Gtk::Widget* buildCompaniesPage();
  void scheduleRender();
  void render();
  void renderJobs();
  void renderDetail();
  void renderOverlay();
  void renderToast();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<WorkspaceToast> toast_;
  std::shared_ptr<JobSelection> selection_;
  WorkspacePage page_ = WorkspacePage::applications;
  std::string selectedFilter_ = "All";

  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Stack pages_;
  Gtk::ListBox jobList_;
  Gtk::Label* queueCount_ = nullptr;
  std::map<WorkspacePage, Gtk::Button*> pageButtons_;
  Gtk::Label* detailTitle_ = nullptr;
  Gtk::Label* detailCompany_ = nullptr;
  Gtk::Label* detailBody_ = nullptr;
  Gtk::Spinner* detailSpinner_ = nullptr;
  std::unique_ptr<Gtk::Widget> launchOverlay_;
  int overlayKind_ = -1;  // the service state the overlay shows
  std::string overlayMessage_;
  Gtk::Revealer toastRevealer_;
  Gtk::Label toastLabel_;
  std::int64_t renderedRevision_ = -1;

  std::optional<TaskHandle<void>> startTask_;
  bool started_ = false;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
