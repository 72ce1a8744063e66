#include "app/workspace_commands.h"

#include "app/applications_workspace.h"
#include "app/linkedin_page_workspace.h"
#include "app/workspace_actions.h"
#include "cloud/hosted_account_model.h"
#include "service/desktop_service.h"
#include "ui/contact/contact_view.h"

namespace tavix {

namespace {

// Checks the jobs the sidebar shows, while the service is still there.
Task<void> validateShownJobs(std::weak_ptr<DesktopService> weakService, std::vector<Job> jobs) {
  auto service = weakService.lock();
  if (!service) co_return;
  co_await service->validateAvailability(std::move(jobs));
}

}  // namespace

WorkspaceCommands::WorkspaceCommands(Gtk::Widget& host, WorkspaceShell& shell, ApplicationsWorkspace& applications,
                                     LinkedInPageWorkspace& linkedIn, std::shared_ptr<WorkspaceActions> actions,
                                     std::weak_ptr<DesktopService> service)
    : host_(host),
      shell_(shell),
      applications_(applications),
      linkedIn_(linkedIn),
      actions_(std::move(actions)),
      service_(std::move(service)),
      tour_(PortalTourProgress::shared(), shell, *this) {}

WorkspaceCommands::~WorkspaceCommands() = default;

// ---- What the sidebar reaches ----

void WorkspaceCommands::selectListedJob(const Job& job) {
  if (shell_.page() == WorkspacePage::linkedIn) {
    linkedIn_.selectJob(job);
  } else {
    applications_.selectJob(job);
  }
}

void WorkspaceCommands::confirmDeleteJob(const Job& job) { actions_->jobToDelete = job; }

void WorkspaceCommands::confirmDeleteAllJobs() { actions_->showDeleteAllConfirmation = true; }

void WorkspaceCommands::openAddJobs() { actions_->openAddJobs(); }

void WorkspaceCommands::openProfile() { actions_->showApplicantProfile = true; }

void WorkspaceCommands::showWalkthrough() { HostedAccountModel::shared().showPortalTour = true; }

void WorkspaceCommands::runPipeline(const std::string& action) { actions_->runPipeline(action); }

// The pipeline's "prepare": the LinkedIn queue on the LinkedIn page, else the general queue.
void WorkspaceCommands::startAutoApply() { actions_->runPipeline("prepare"); }

void WorkspaceCommands::reviewAutoApply() {
  // The review pass, without submitting, in the browser of the page shown: the LinkedIn browser on
  // the LinkedIn page, the main browser on the two others (the companies page shows none, but a
  // paused run of the general queue is the main browser's).
  if (shell_.page() == WorkspacePage::linkedIn) {
    linkedIn_.reviewApplication();
  } else {
    applications_.reviewApplication();
  }
}

void WorkspaceCommands::showContact() {
  if (contactWindow_) {
    contactWindow_->present();
    return;
  }
  contactWindow_ = std::make_unique<Gtk::Window>();
  auto& window = *contactWindow_;
  window.set_name("contact.window");
  window.set_title("Contact Tavix");
  window.set_modal(true);
  window.set_resizable(false);
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  if (auto* parent = dynamic_cast<Gtk::Window*>(host_.get_toplevel()); parent && parent->get_is_toplevel()) {
    window.set_transient_for(*parent);
    window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  }
  window.get_style_context()->add_class("paper");
  auto* view = Gtk::make_managed<ContactView>([this] { closeContact(); });
  window.add(*view);
  // Not closed while a message is being sent.
  window.signal_delete_event().connect([this, view](GdkEventAny*) {
    if (!view->model().busy.get()) closeContact();
    return true;
  });
  window.show_all();
}

void WorkspaceCommands::closeContact() {
  if (!contactWindow_) return;
  contactWindow_->hide();
  auto* window = contactWindow_.release();
  Glib::signal_idle().connect_once([window] { delete window; });
}

void WorkspaceCommands::prepareGPTJobs(const std::vector<Job>& jobs) { actions_->prepareGPTJobs(jobs); }

Task<void> WorkspaceCommands::validateAvailability(std::vector<Job> jobs) {
  return validateShownJobs(service_, std::move(jobs));
}

// ---- What the reactions reach ----

bool WorkspaceCommands::tourShowing() const { return HostedAccountModel::shared().showPortalTour.get(); }

bool WorkspaceCommands::linkedInAutoStartPending() const { return actions_->linkedInAutoStartPending; }

void WorkspaceCommands::dropLinkedInAutoStart() { actions_->linkedInAutoStartPending = false; }

void WorkspaceCommands::startLinkedInAutoApply() { actions_->startLinkedInAutoApply(); }

void WorkspaceCommands::openLinkedInInItsBrowser() { linkedIn_.openLinkedInInItsBrowser(); }

bool WorkspaceCommands::openingGPTReview() const { return actions_->openingGPTReview; }

void WorkspaceCommands::clearOpeningGPTReview() { actions_->openingGPTReview = false; }

// ---- What the tour's hook reaches ----

void WorkspaceCommands::markPortalTourPresented() { HostedAccountModel::shared().markPortalTourPresented(); }

}  // namespace tavix
