#include "app/content_view.h"

#include "app/store_notice_toasts.h"
#include "app/tavix_application.h"
#include "app/workspace_covers.h"
#include "app/workspace_job_list.h"
#include "app/workspace_reactions.h"
#include "app/workspace_service_jobs.h"
#include "app/workspace_sidebar_feed.h"
#include "app/workspace_toast.h"
#include "app/workspace_tour_layer.h"
#include "browser/batch/action_stack_operations.h"
#include "browser/browser_model.h"
#include "browser/linkedin/easy_apply_preparation.h"
#include "browser/preparation/embedded_application_preparer.h"
#include "cloud/hosted_account_model.h"
#include "service/desktop_service.h"
#include "ui/directory/company_directory_page.h"
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_overlay.h"

namespace tavix {

ContentView::ContentView(ServiceFactory makeService)
    : service_(makeService()),
      toast_(WorkspaceToast::create()),
      storeNotices_(StoreNoticeToasts::attach(toast_)),
      embeddedPreparer_(std::make_shared<EmbeddedApplicationPreparer>()),
      linkedInPreparer_(std::make_shared<LinkedInEasyApplyPreparer>()),
      actionStackOperations_(std::make_shared<BrowserActionStackOperations>(embeddedPreparer_)) {
  set_name("workspace");
  get_style_context()->add_class("canvas");

  // The two pages, each with its queue (saved per account subject), its selection and, once
  // made, its browser; the applications page's browser and inspector are made once the main loop
  // is idle, the LinkedIn page's when the page is first shown.
  applications_ =
      std::make_unique<ApplicationsWorkspace>(service_, *this, toast_, actionStackOperations_, embeddedPreparer_);
  linkedIn_ = std::make_unique<LinkedInPageWorkspace>(service_, *this, toast_, actionStackOperations_,
                                                      linkedInPreparer_, embeddedPreparer_);
  jobList_ = std::make_unique<WorkspaceJobList>(service_, *this);

  serviceJobs_ = std::make_unique<WorkspaceServiceJobs>(service_);
  actions_ = WorkspaceActions::create({*this, *serviceJobs_, *applications_, *linkedIn_, *linkedIn_},
                                      applications_->queue(), linkedIn_->queue());
  linkedIn_->useActions(actions_);
  presentations_ = std::make_unique<WorkspacePresentations>(*this, *applications_, actions_);
  commands_ = std::make_unique<WorkspaceCommands>(*this, *this, *applications_, *linkedIn_, actions_, service_);
  reactions_ = std::make_unique<WorkspaceReactions>(*this, *commands_, *applications_, *linkedIn_,
                                                    *applications_->queue(), *linkedIn_->queue());
  sidebar_ = Gtk::make_managed<Sidebar>(service_, *this, *commands_);
  sidebarFeed_ =
      std::make_unique<WorkspaceSidebarFeed>(*sidebar_, *service_, *this, *jobList_, *applications_, *linkedIn_);

  row_.pack_start(*sidebar_, false, false);
  row_.pack_start(*makeVerticalHairline(), false, false);
  pages_.add(applications_->widget(), "applications");
  pages_.add(linkedIn_->widget(), "linkedIn");
  // A company's careers page opens in the applications page's browser, in the tab that shows it
  // already, else in a new tab.
  pages_.add(*Gtk::make_managed<CompanyDirectoryPage>(service_,
                                                      [this](const std::string& careersURL) {
                                                        setPage(WorkspacePage::applications);
                                                        applications_->mainBrowser()->openCompanyCareers(careersURL);
                                                      }),
             "companies");
  pages_.set_hexpand(true);
  row_.pack_start(pages_, true, true);
  add(row_);
  covers_ = std::make_unique<WorkspaceCovers>(*this, service_, toast_);
  tourLayer_ = std::make_unique<WorkspaceTourLayer>(*this, row_, *covers_, commands_->tour());
  // The Browser menu reaches the browser of the page shown.
  connections_.push_back(workspaceBrowserCommandNotification().connect([this](const std::string& raw) {
    if (page_ == WorkspacePage::linkedIn) {
      linkedIn_->handleCommand(raw);
    } else if (page_ == WorkspacePage::applications) {
      applications_->handleCommand(raw);
    }
  }));

  for (sigc::signal<void()>* change :
       {&service_->objectWillChange(), &jobList_->rebuilt(), &toast_->objectWillChange(), &applications_->changed(),
        &linkedIn_->changed(), &actions_->objectWillChange(), &HostedAccountModel::shared().objectWillChange(),
        &actions_->jobImport().objectWillChange()}) {
    connections_.push_back(change->connect([this] { scheduleRender(); }));
  }
  show_all();
  render();
}

ContentView::~ContentView() {
  closing_ = true;
  tourLayer_->close();
  for (auto& connection : connections_) connection.disconnect();
  applications_->disconnect();
  linkedIn_->disconnect();
  pendingRender_.disconnect();
  commands_->dropContact();
  // Teardown: the presentations, the work still running (the browser's tabs among it), the detail
  // load, the queues, the start-up task, then the service.
  presentations_.reset();
  actions_->close();
  applications_->endTabScope();
  linkedIn_->endTabScope();
  applications_->cancelSelection();
  linkedIn_->cancelSelection();
  jobList_->stop();
  applications_->stopRun();
  linkedIn_->stopRun();
  if (startTask_) startTask_->cancel();
  if (discoveryTask_) discoveryTask_->cancel();
  service_->stop();
  // Connections made during the teardown go too: anything above that reaches for the main browser
  // makes the applications page if the idle loop had not made it yet, and the page connects to the
  // process-wide tour.
  for (auto& connection : connections_) connection.disconnect();
  applications_->disconnect();
  linkedIn_->disconnect();
}

const VisibleJobs& ContentView::visibleJobs() const noexcept { return jobList_->visibleJobs(); }

PortalTourOverlay* ContentView::tourOverlay() const { return tourLayer_->overlay(); }

void ContentView::on_map() {
  Gtk::Overlay::on_map();
  if (started_) return;
  started_ = true;
  tourLayer_->start();
  // Start the service, then load the saved application reviews (also after a failed start).
  startTask_ = spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
    co_await service->start();
    try {
      co_await service->refreshApplicationReviews();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      // The saved reviews stay as they were.
    }
  }(service_));
  // Follow the local service's scheduled role scans while the workspace is shown.
  discoveryTask_ = spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
    co_await service->monitorBackgroundDiscovery();
  }(service_));
}

void ContentView::setPage(WorkspacePage page) {
  const WorkspacePage old = page_;
  page_ = page;
  if (page == WorkspacePage::linkedIn) linkedIn_->completePage();
  if (old != page) reactions_->pageChanged(old, page);
  render();
}

void ContentView::showToast(const std::string& message) { toast_->show(message); }

void ContentView::setFilters(const QueueFilters& filters) {
  if (filters == filters_) return;
  filters_ = filters;
  render();
}

void ContentView::scheduleRender() {
  // A change while the workspace is taken down draws nothing: no render may outlive it.
  if (closing_ || pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

// Runs the reactions whose watched values changed since they last ran.
void ContentView::react() {
  jobList_->takeRunProgress();
  // The tabs show each job's progress as the shown job list holds it, whether the list was
  // loaded again (after a run) or a tab was handed an older copy of the job (a saved review's, a
  // catalog job's detail). Held here: a reaction below may render again and drop the shown list.
  const std::shared_ptr<const std::vector<Job>> shown = jobList_->sharedShownJobs();
  applications_->showListedProgress(*shown);
  linkedIn_->showListedProgress(*shown);
  // A new job list (or a catalog job's new progress), then a new pipeline message, then each page's
  // own values; the job list is loaded again once a run or a preparation ends.
  jobList_->followRevision(*reactions_, *shown);
  if (const auto& message = service_->pipelineMessage.get(); message != seenPipelineMessage_) {
    seenPipelineMessage_ = message;
    reactions_->pipelineMessageChanged(message, service_->pipeline.get());
  }
  // Both pages react; a run or a preparation that ended on either loads the list once.
  const bool applicationsEnded = applications_->react(*reactions_);
  const bool linkedInEnded = linkedIn_->react(*reactions_);
  if (applicationsEnded || linkedInEnded) jobList_->reloadAfterRun();
}

void ContentView::render() {
  react();
  const char* names[] = {"applications", "linkedIn", "companies"};
  pages_.set_visible_child(names[static_cast<int>(page_)]);
  sidebarFeed_->render();
  applications_->render();
  linkedIn_->render(page_ == WorkspacePage::linkedIn);
  covers_->render();
  presentations_->render();
  tourLayer_->render(service_->state.get().kind == DesktopService::State::Case::connected);
}

}  // namespace tavix
