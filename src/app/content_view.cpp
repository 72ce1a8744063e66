#include "app/content_view.h"

#include "app/applications_workspace.h"
#include "app/launch_overlay.h"
#include "app/linkedin_page.h"
#include "app/linkedin_page_workspace.h"
#include "app/startup_trace.h"
#include "app/tavix_application.h"
#include "app/workspace_actions.h"
#include "app/workspace_commands.h"
#include "app/workspace_job_list.h"
#include "app/workspace_presentations.h"
#include "app/workspace_reactions.h"
#include "app/workspace_service_jobs.h"
#include "app/workspace_tour.h"
#include "browser/browser_model.h"
#include "cloud/hosted_account_model.h"
#include "platform/async/spawn.h"
#include "service/desktop_service.h"
#include "service/readiness_pause.h"
#include "ui/directory/company_directory_page.h"
#include "ui/sidebar/sidebar.h"
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_overlay.h"

namespace tavix {

namespace {

Gtk::Widget* makeSidebarRule() {
  auto* rule = Gtk::make_managed<Gtk::Box>();
  rule->get_style_context()->add_class("hairline");
  rule->set_size_request(1, -1);
  return rule;
}

}  // namespace

ContentView::ContentView(ServiceFactory makeService)
    : service_(makeService()), toast_(WorkspaceToast::create()), storeNotices_(StoreNoticeToasts::attach(toast_)) {
  set_name("workspace");
  get_style_context()->add_class("canvas");
  // Escape ends the guided tour, wherever in the workspace the keyboard is.
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape || !tourOverlay_) return false;
        HostedAccountModel::shared().showPortalTour = false;
        return true;
      },
      false);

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

  row_.pack_start(*sidebar_, false, false);
  row_.pack_start(*makeSidebarRule(), false, false);
  pages_.add(applications_->widget(), "applications");
  pages_.add(linkedIn_->widget(), "linkedIn");
  pages_.add(*buildCompaniesPage(), "companies");
  pages_.set_hexpand(true);
  row_.pack_start(pages_, true, true);
  add(row_);
  // The Browser menu reaches the browser of the page shown.
  connections_.push_back(workspaceBrowserCommandNotification().connect([this](const std::string& raw) {
    if (page_ == WorkspacePage::linkedIn) {
      linkedIn_->handleCommand(raw);
    } else if (page_ == WorkspacePage::applications) {
      applications_->handleCommand(raw);
    }
  }));

  toastLabel_.set_name("workspace.toast");
  // A store's notice names a file: long paths break anywhere rather than run off the window.
  toastLabel_.set_line_wrap(true);
  toastLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  toastLabel_.set_max_width_chars(90);
  toastLabel_.get_style_context()->add_class("toast");
  toastLabel_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(12, FontWeight::semibold)));
  toastRevealer_.add(toastLabel_);
  toastRevealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  toastRevealer_.set_transition_duration(280);
  toastRevealer_.set_halign(Gtk::ALIGN_CENTER);
  toastRevealer_.set_valign(Gtk::ALIGN_END);
  add_overlay(toastRevealer_);
  // Clicks pass through the toast's empty area.
  set_overlay_pass_through(toastRevealer_, true);

  connections_.push_back(service_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(jobList_->rebuilt().connect([this] { scheduleRender(); }));
  connections_.push_back(toast_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(applications_->changed().connect([this] { scheduleRender(); }));
  connections_.push_back(linkedIn_->changed().connect([this] { scheduleRender(); }));
  connections_.push_back(actions_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(HostedAccountModel::shared().objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(actions_->jobImport().objectWillChange().connect([this] { scheduleRender(); }));
  show_all();
  render();
}

ContentView::~ContentView() {
  closing_ = true;
  tourOverlay_.reset();
  forgetFocusBeforeTour();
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
  if (jobsAfterRunTask_) jobsAfterRunTask_->cancel();
  service_->stop();
  // Connections made during the teardown go too: anything above that reaches for the main browser
  // makes the applications page if the idle loop had not made it yet, and the page connects to the
  // process-wide tour.
  for (auto& connection : connections_) connection.disconnect();
  applications_->disconnect();
  linkedIn_->disconnect();
}

const VisibleJobs& ContentView::visibleJobs() const noexcept { return jobList_->visibleJobs(); }

const JobSelection& ContentView::selection() const { return applications_->selection(); }

void ContentView::selectJob(const Job& job) { applications_->selectJob(job); }

AutoApplyQueue& ContentView::generalQueue() const { return *applications_->queue(); }

const std::shared_ptr<BrowserModel>& ContentView::mainBrowser() { return applications_->mainBrowser(); }

AutoApplyQueue& ContentView::linkedInQueue() const { return *linkedIn_->queue(); }

const std::shared_ptr<BrowserModel>& ContentView::linkedInBrowser() { return linkedIn_->linkedInBrowser(); }

LinkedInPage* ContentView::linkedInPage() const { return linkedIn_->page(); }

const JobSelection& ContentView::linkedInSelection() const { return linkedIn_->selection(); }

void ContentView::selectLinkedInJob(const Job& job) { linkedIn_->selectJob(job); }

const WorkspaceTourHook& ContentView::tour() const { return commands_->tour(); }

Gtk::Window* ContentView::contactWindow() const { return commands_->contactWindow(); }

void ContentView::on_map() {
  Gtk::Overlay::on_map();
  if (started_) return;
  started_ = true;
  // The tour reaction sees the account's flag once as the workspace first comes on screen.
  tourWanted_ = HostedAccountModel::shared().showPortalTour.get();
  commands_->tour().showPortalTourChanged(*tourWanted_);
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

Gtk::Widget* ContentView::buildCompaniesPage() {
  // A company's careers page opens in the applications page's browser, in the tab that shows it
  // already, else in a new tab.
  return Gtk::make_managed<CompanyDirectoryPage>(service_, [this](const std::string& careersURL) {
    setPage(WorkspacePage::applications);
    applications_->mainBrowser()->openCompanyCareers(careersURL);
  });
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

void ContentView::reloadJobsAfterRun() {
  // The local service set each job's state as its run finished or was parked; the cards read the
  // job list, which is loaded again (a failed load keeps the list shown).
  if (jobsAfterRunTask_) jobsAfterRunTask_->cancel();
  jobsAfterRunTask_ = spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
    try {
      co_await service->refresh();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
    }
  }(service_));
}

void ContentView::react() {
  jobList_->takeRunProgress();
  // The tabs show each job's progress as the shown job list holds it, whether the list was
  // loaded again (after a run) or a tab was handed an older copy of the job (a saved review's, a
  // catalog job's detail). Held here: a reaction below may render again and drop the shown list.
  const std::shared_ptr<const std::vector<Job>> shown = jobList_->sharedShownJobs();
  const std::vector<Job>& listed = *shown;
  applications_->showListedProgress(listed);
  linkedIn_->showListedProgress(listed);
  // A new job list (or a catalog job's new progress), then a new pipeline message; each runs on a
  // change only.
  if (const auto revision = jobList_->revision(); revision != seenJobsRevision_) {
    seenJobsRevision_ = revision;
    reactions_->jobsChanged(listed);
  }
  if (const auto& message = service_->pipelineMessage.get(); message != seenPipelineMessage_) {
    seenPipelineMessage_ = message;
    reactions_->pipelineMessageChanged(message, service_->pipeline.get());
  }
  // Then each page's own values: its queue's state, its browser's preparation and shown job (and
  // the LinkedIn session); the job list is loaded again once a run or a preparation ends.
  if (applications_->react(*reactions_)) reloadJobsAfterRun();
  if (linkedIn_->react(*reactions_)) reloadJobsAfterRun();
}

void ContentView::render() {
  react();
  const char* names[] = {"applications", "linkedIn", "companies"};
  pages_.set_visible_child(names[static_cast<int>(page_)]);
  renderSidebar();
  applications_->render();
  linkedIn_->render(page_ == WorkspacePage::linkedIn);
  renderOverlay();
  renderToast();
  presentations_->render();
  renderTour();
}

void ContentView::renderTour() {
  const bool wanted = HostedAccountModel::shared().showPortalTour.get();
  if (tourWanted_ && *tourWanted_ != wanted) {
    tourWanted_ = wanted;
    commands_->tour().showPortalTourChanged(wanted);
  }
  const bool connected = service_->state.get().kind == DesktopService::State::Case::connected;
  const bool shown = WorkspaceTourHook::overlayShown(wanted, connected);
  if (shown == static_cast<bool>(tourOverlay_)) return;
  commands_->tour().overlayShownChanged(shown);
  if (!shown) {
    tourOverlay_.reset();
    // The card held the keyboard: it goes back where it was, so a keyboard user goes on from there.
    GtkWidget* back = focusBeforeTour_;
    forgetFocusBeforeTour();
    if (back && gtk_widget_get_mapped(back) && gtk_widget_get_toplevel(back) == gtk_widget_get_toplevel(GTK_WIDGET(gobj()))) {
      gtk_widget_grab_focus(back);
    }
    return;
  }
  // The tour over the workspace's content; the card takes the keyboard and gives it back when it goes.
  tourOverlay_ = std::make_unique<PortalTourOverlay>(*this, row_, PortalTourProgress::shared(), commands_->tour().tourSession(),
                                                     [] { HostedAccountModel::shared().showPortalTour = false; });
  reorder_overlay(toastRevealer_, -1);
  forgetFocusBeforeTour();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window && window->get_focus()) {
    focusBeforeTour_ = window->get_focus()->gobj();
    g_object_add_weak_pointer(G_OBJECT(focusBeforeTour_), reinterpret_cast<gpointer*>(&focusBeforeTour_));
  }
  tourOverlay_->focusCard();
}

void ContentView::forgetFocusBeforeTour() {
  if (!focusBeforeTour_) return;
  g_object_remove_weak_pointer(G_OBJECT(focusBeforeTour_), reinterpret_cast<gpointer*>(&focusBeforeTour_));
  focusBeforeTour_ = nullptr;
}

void ContentView::renderSidebar() {
  // The visible jobs follow the job list and the filters (debounced while a search text is typed).
  jobList_->followFilters();
  const auto& serviceJobs = jobList_->shownJobs();
  const auto& visible = jobList_->visibleJobs();
  const auto& reviews = service_->applicationReviews.get();
  SidebarContent content;
  content.autoApply = page_ == WorkspacePage::linkedIn ? linkedIn_->queue() : applications_->queue();
  content.jobs = sidebarJobs(filters_.selectedFilter, page_, serviceJobs, reviews, visible.jobs);
  content.jobBuckets = sidebarJobBuckets(filters_.selectedFilter, page_, content.jobs, reviews, visible.buckets);
  // The highlighted row is the job of the tab shown, which a running queue or a tab switch changes:
  // the LinkedIn browser's on the LinkedIn page, the main browser's on the two others.
  if (page_ == WorkspacePage::linkedIn && linkedIn_->madeBrowser()) {
    content.selectionID = linkedIn_->shownJobID();
  } else if (applications_->madeBrowser()) {
    content.selectionID = applications_->shownJobID();
  }
  sidebar_->update(std::move(content));
  // The start-up benchmark's second mark: the first frame that shows the connected queue's rows.
  if (!queueShownMarked_ && service_->state.get().kind == DesktopService::State::Case::connected &&
      !sidebar_->rows().empty()) {
    queueShownMarked_ = true;
    startupNote("readiness-paused", localServiceReadinessPaused().count());
    startupMarkOnNextDraw(*sidebar_, "workspace-queue");
  }
}

void ContentView::renderOverlay() {
  const auto& state = service_->state.get();
  const int kind = static_cast<int>(state.kind);
  if (kind == overlayKind_ && state.message == overlayMessage_) return;
  overlayKind_ = kind;
  overlayMessage_ = state.message;
  if (launchOverlay_) {
    Gtk::Container::remove(*launchOverlay_);
    launchOverlay_.reset();
  }
  switch (state.kind) {
    case DesktopService::State::Case::connected:
      return;
    case DesktopService::State::Case::starting:
      launchOverlay_ = std::make_unique<LaunchOverlay>(LaunchOverlay::kStartingTitle, LaunchOverlay::kStartingDetail);
      break;
    case DesktopService::State::Case::failed: {
      std::weak_ptr<DesktopService> weak = service_;
      launchOverlay_ = std::make_unique<LaunchOverlay>(LaunchOverlay::kFailedTitle, state.message, [weak] {
        if (auto service = weak.lock()) {
          spawn([](std::shared_ptr<DesktopService> running) -> Task<void> { co_await running->start(); }(service));
        }
      });
      break;
    }
  }
  add_overlay(*launchOverlay_);
  // The toast stays the topmost layer.
  reorder_overlay(toastRevealer_, -1);
  launchOverlay_->show();
}

void ContentView::renderToast() {
  const auto& message = toast_->toast.get();
  if (message) toastLabel_.set_text(*message);
  toastRevealer_.set_reveal_child(message.has_value());
}

}  // namespace tavix
