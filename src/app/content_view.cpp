#include "app/content_view.h"

#include <string_view>
#include <unordered_map>

#include "answers/application_answer_store.h"

#include "app/launch_overlay.h"
#include "app/linkedin_page.h"
#include "app/linkedin_workspace.h"
#include "app/startup_trace.h"
#include "app/portal_tour_reporter.h"
#include "app/workspace_actions.h"
#include "app/workspace_presentations.h"
#include "cloud/hosted_account_model.h"
#include "queue/auto_apply_queue.h"
#include "app/tavix_application.h"
#include "browser/batch/batch_finish.h"
#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/default_browser_dependencies.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "browser/browser_model.h"
#include "browser/linkedin/easy_apply_preparation.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/linkedin/visual_click_turn.h"
#include "learning/browser_learning_store.h"
#include "platform/settings/settings_storage.h"
#include "platform/settings/user_defaults.h"
#include "browser/prompts/browser_prompts.h"
#include "ui/browser_column/browser_column.h"
#include "ui/contact/contact_view.h"
#include "ui/copilot/inspector.h"
#include "ui/directory/company_directory_page.h"
#include "ui/sidebar/sidebar.h"
#include "ui/tour/portal_tour_anchor.h"
#include "ui/tour/portal_tour_overlay.h"
#include "platform/async/spawn.h"
#include "service/desktop_service.h"
#include "service/readiness_pause.h"
#include "sites/workday_sign_in_site.h"
#include "vault/workday_account_terms_store.h"
#include "vault/tavix_workday_credential_store.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

// Where the two queues keep their jobs in the settings (the prefix and the account's subject),
// named for the notice that tells of a stored queue set aside.
constexpr const char* kGeneralQueueKeys = "autoApply.jobs.";
constexpr const char* kLinkedInQueueKeys = "autoApply.linkedin.";
[[maybe_unused]] const bool kQueueKeysNamed = [] {
  settings_names::nameKeys(kGeneralQueueKeys, "your Auto Apply queue");
  settings_names::nameKeys(kLinkedInQueueKeys, "your LinkedIn Easy Apply queue");
  return true;
}();

// A queue's run is over: it completed, or the user stopped it.
bool runEnded(AutoApplyQueue::State state) {
  return state == AutoApplyQueue::State::completed || state == AutoApplyQueue::State::stopped;
}

// Checks the jobs the sidebar shows, while the service is still there.
Task<void> validateShownJobs(std::weak_ptr<DesktopService> weakService, std::vector<Job> jobs) {
  auto service = weakService.lock();
  if (!service) co_return;
  co_await service->validateAvailability(std::move(jobs));
}

Gtk::Widget* makeVerticalRule() {
  auto* rule = Gtk::make_managed<Gtk::Box>();
  rule->get_style_context()->add_class("hairline");
  rule->set_size_request(1, -1);
  return rule;
}

// The service a task of the workspace's asks, held while the task runs; a task that starts after
// the service went is cancelled.
std::shared_ptr<DesktopService> runningService(const std::weak_ptr<DesktopService>& weakService) {
  auto service = weakService.lock();
  if (!service) throw CancellationError();
  return service;
}

// The full record of a job, while the service is still there.
Task<Job> serviceDetail(std::weak_ptr<DesktopService> weakService, Job job) {
  auto service = runningService(weakService);
  co_return co_await service->detail(std::move(job));
}

}  // namespace

// One page's selection: the applications page's over the general queue and the main browser, the
// LinkedIn page's over the LinkedIn queue and the LinkedIn browser.
class ContentView::PageSelectionDelegate final : public JobSelectionDelegate {
 public:
  PageSelectionDelegate(ContentView& workspace, WorkspacePage page)
      : workspace_(workspace), linkedIn_(page == WorkspacePage::linkedIn) {}

  [[nodiscard]] bool queueIsActive() const override { return queue().isActive(); }
  [[nodiscard]] bool queueIsParallel() const override { return queue().isParallel(); }
  void stopQueue(const std::string& message) override { queue().stop(message); }
  [[nodiscard]] std::string selectedFilter() const override { return workspace_.filters_.selectedFilter; }
  [[nodiscard]] std::vector<BrowserReviewRun> applicationReviews() const override {
    return workspace_.service_->applicationReviews.get();
  }
  Task<void> continueSavedReview(BrowserReviewRun review) override {
    // Under "Review", selecting a job continues its saved review in the main browser.
    if (!linkedIn_) {
      return auto_apply::selectSavedApplicationReview(workspace_.mainBrowser(), std::move(review),
                                                      workspace_.embeddedPreparer_);
    }
    // In the LinkedIn browser: a LinkedIn job through Easy Apply, as the LinkedIn queue prepared it,
    // an employer's job in its own form.
    const std::shared_ptr<BrowserModel> browser = workspace_.linkedInBrowser();
    const bool onLinkedIn = LinkedInSession::isLinkedInAddress(review.job.url, browser->linkedIn().siteAddress);
    return auto_apply::continueSavedApplicationReview(
        browser, std::move(review), onLinkedIn ? workspace_.linkedInPreparer_ : workspace_.embeddedPreparer_);
  }
  // The selected job opens in its own tab of the page's browser; its loaded record goes to that tab.
  UpdateTab selectJobTab(const Job& job) override {
    std::weak_ptr<BrowserModel> tab = (linkedIn_ ? workspace_.linkedInBrowser() : workspace_.mainBrowser())->selectJobTab(job);
    return [tab](const Job& loaded) {
      if (auto shown = tab.lock()) shown->updateSelectedJob(loaded);
    };
  }
  void removeJobTabs(const std::string& jobID) override {
    // Before the browser exists there are no tabs.
    if (const auto& browser = linkedIn_ ? workspace_.linkedInBrowser_ : workspace_.mainBrowser_) {
      browser->removeJobTabs(jobID);
    }
  }
  void recordTourSelection(const Job& job) override {
    PortalTourProgress::shared().record(PortalTourProgress::Event::selected, job.url);
  }
  void hideExpiredJob(const Job& job) override { workspace_.service_->hideExpiredJob(job); }
  Task<Job> detail(Job job) override { return serviceDetail(workspace_.service_, std::move(job)); }
  void showToast(const std::string& message) override { workspace_.showToast(message); }

 private:
  [[nodiscard]] AutoApplyQueue& queue() const {
    return linkedIn_ ? *workspace_.linkedInQueue_ : *workspace_.generalQueue_;
  }

  ContentView& workspace_;
  bool linkedIn_;
};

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

  applicationsSelectionDelegate_ = std::make_unique<PageSelectionDelegate>(*this, WorkspacePage::applications);
  linkedInSelectionDelegate_ = std::make_unique<PageSelectionDelegate>(*this, WorkspacePage::linkedIn);
  linkedInSelection_ = JobSelection::create(JobSelection::PageKind::linkedIn, *linkedInSelectionDelegate_);
  selection_ = JobSelection::create(JobSelection::PageKind::applications, *applicationsSelectionDelegate_);

  // The two queues, saved per account subject ("autoApply.jobs.<subject>", "autoApply.linkedin.<subject>").
  const auto subject = service_->cloud().accountSubject();
  const auto key = [&subject](const char* prefix) -> std::optional<std::string> {
    if (!subject) return std::nullopt;
    return prefix + *subject;
  };
  // The general queue drives the main browser, made on first use when the queue starts before it.
  generalQueue_ = AutoApplyQueue::create(
      std::make_shared<BrowserAutoApplyDriver>([this] { return mainBrowser(); }, embeddedPreparer_),
      nullptr, 3, key(kGeneralQueueKeys));
  // The LinkedIn queue drives the LinkedIn browser (made on first use) through each job's Easy Apply
  // modal, one job at a time in that visible browser, where the user gives learning mode's verdicts
  // and teaching clicks.
  linkedInQueue_ = AutoApplyQueue::create(
      std::make_shared<BrowserAutoApplyDriver>([this] { return linkedInBrowser(); }, linkedInPreparer_),
      nullptr, kLinkedInConcurrentJobs, key(kLinkedInQueueKeys));
  visibleRebuild_ = std::make_unique<VisibleJobsRebuild>(AutoApplyClock::monotonic(), [this] { rebuildVisibleJobs(); });

  makeActions();
  tour_ = std::make_unique<WorkspaceTourHook>(PortalTourProgress::shared(), *this);
  makeReactions();
  sidebar_ = Gtk::make_managed<Sidebar>(service_, *this);

  row_.pack_start(*sidebar_, false, false);
  row_.pack_start(*makeVerticalRule(), false, false);
  // The applications page's browser and inspector are made once the main loop is idle (below).
  applicationsPage_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  pages_.add(*applicationsPage_, "applications");
  // The LinkedIn page's browser and inspector are made when the page is first shown.
  pages_.add(linkedInHolder_, "linkedIn");
  pages_.add(*buildCompaniesPage(), "companies");
  pages_.set_hexpand(true);
  row_.pack_start(pages_, true, true);
  add(row_);
  // The Browser menu reaches the browser of the page shown.
  connections_.push_back(workspaceBrowserCommandNotification().connect([this](const std::string& raw) {
    if (page_ == WorkspacePage::linkedIn) {
      completeLinkedInPage();
      linkedInPage_->column().handleCommand(raw);
      return;
    }
    if (page_ != WorkspacePage::applications) return;
    completeApplicationsPage();  // a command sent before the page was made still reaches its browser
    browserColumn_->handleCommand(raw);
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
  connections_.push_back(service_->jobs.willChange().connect([this](const std::vector<Job>&) {
    shownJobs_.reset();
    jobsSnapshot_.reset();
    latestResultsSnapshot_.reset();
  }));
  connections_.push_back(service_->latestJobSearch.willChange().connect(
      [this](const std::optional<LatestJobSearch>&) { latestResultsSnapshot_.reset(); }));
  connections_.push_back(toast_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(selection_->changed().connect([this] { scheduleRender(); }));
  connections_.push_back(linkedInSelection_->changed().connect([this] { scheduleRender(); }));
  connections_.push_back(generalQueue_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(linkedInQueue_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(actions_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(HostedAccountModel::shared().objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(actions_->jobImport().objectWillChange().connect([this] { scheduleRender(); }));
  show_all();
  render();
  // The browser column (WebKit's context and the root web view) and the inspector take about 60 ms
  // to make. They are made when the main loop is next idle: after the local service the workspace
  // starts on appearance was launched and its first health check answered, so that the pause
  // before the next check covers them, under the launch cover. Whatever needs them sooner makes
  // them at once (`mainBrowser()`).
  pendingApplicationsPage_ = Glib::signal_idle().connect(
      [this] {
        completeApplicationsPage();
        return false;
      },
      Glib::PRIORITY_LOW);
}

const std::shared_ptr<BrowserModel>& ContentView::mainBrowser() {
  completeApplicationsPage();
  return mainBrowser_;
}

void ContentView::completeApplicationsPage() {
  if (mainBrowser_) return;
  pendingApplicationsPage_.disconnect();
  buildApplicationsPage(*applicationsPage_);
  connections_.push_back(mainBrowser_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(PortalTourProgress::shared().step.willChange().connect(
      [this](PortalTourStep step) { inspector_->tourStepChanged(step); }));
  applicationsPage_->show_all();
  scheduleRender();
}

ContentView::~ContentView() {
  closing_ = true;
  tourOverlay_.reset();
  forgetFocusBeforeTour();
  for (auto& connection : connections_) connection.disconnect();
  pendingRender_.disconnect();
  pendingApplicationsPage_.disconnect();
  contactWindow_.reset();
  // Teardown: the presentations, the work still running (the browser's tabs among it), the detail
  // load, the queues, the start-up task, then the service.
  presentations_.reset();
  actions_->close();
  if (mainBrowser_) mainBrowser_->endTabScope();
  if (linkedInBrowser_) linkedInBrowser_->endTabScope();
  selection_->cancel();
  linkedInSelection_->cancel();
  visibleRebuild_.reset();
  generalQueue_->stop();
  linkedInQueue_->stop();
  if (startTask_) startTask_->cancel();
  if (discoveryTask_) discoveryTask_->cancel();
  if (jobsAfterRunTask_) jobsAfterRunTask_->cancel();
  service_->stop();
  // Connections made during the teardown go too: anything above that reaches for the main browser
  // makes the applications page if the idle loop had not made it yet, and the page connects to the
  // process-wide tour.
  for (auto& connection : connections_) connection.disconnect();
}

void ContentView::on_map() {
  Gtk::Overlay::on_map();
  if (started_) return;
  started_ = true;
  // The tour reaction sees the account's flag once as the workspace first comes on screen.
  tourWanted_ = HostedAccountModel::shared().showPortalTour.get();
  tour_->showPortalTourChanged(*tourWanted_);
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

void ContentView::buildApplicationsPage(Gtk::Box& page) {
  // The main browser's column; the selected job opens in a tab of it. The preparation Auto Apply
  // drives there comes with the workspace's browser layer.
  // Its website data persist, and so do the popup answers, in the answer files of each
  // application (default_browser_dependencies.h names what else it is handed).
  // The Workday sign-ins the user keeps live in the encrypted vault, beside the receipts of the
  // employer account terms approved.
  auto dependencies = defaultBrowserDependencies(std::make_shared<ApplicationAnswerStore>());
  dependencies.tour = std::make_shared<PortalTourReporter>();
  dependencies.workdayCredentials = TavixWorkdayCredentialStore::makeDefault(&WorkdaySignInSite::credentialSite);
  dependencies.workdayAccountTerms =
      std::make_shared<WorkdayAccountTermsStore>(std::nullopt, &WorkdaySignInSite::credentialSite);
  // The browser is published last: until then the page counts as not made.
  auto browser = BrowserModel::create(service_, std::move(dependencies));
  browserColumn_ = Gtk::make_managed<BrowserColumn>(browser);
  browserColumn_->set_name("workspace.browserColumn");
  portalTourAnchor(*browserColumn_, PortalTourStep::employer);
  page.pack_start(*browserColumn_, true, true);
  page.pack_start(*makeVerticalRule(), false, false);

  // The application inspector for the active tab and the job it shows.
  std::weak_ptr<WorkspaceToast> weakToast = toast_;
  inspector_ = Gtk::make_managed<Inspector>(
      service_, browser,
      [weakToast](const std::string& message) {
        if (auto toast = weakToast.lock()) toast->show(message);
      },
      [] {
        auto& progress = PortalTourProgress::shared();
        return TourPosition{progress.step.get(), progress.isActive()};
      },
      actionStackOperations_);
  inspector_->set_name("workspace.detail");
  page.pack_start(*inspector_, false, false);
  mainBrowser_ = std::move(browser);
}

const std::shared_ptr<BrowserModel>& ContentView::linkedInBrowser() {
  completeLinkedInPage();
  return linkedInBrowser_;
}

void ContentView::completeLinkedInPage() {
  if (linkedInBrowser_) return;
  // A second browser made as the main one is, on the same service, with its own tabs and session.
  // Its visual model learns in the learning store, which also takes the teaching clicks it hears;
  // the model's proposals come from the local service, asked by the Easy Apply steps that show no
  // single safe continuation control.
  auto store = BrowserLearningStore::forFolder(std::nullopt, UserDefaults::standardShared());
  visualProposer_ = std::make_shared<ServiceVisualProposer>(service_);
  auto dependencies = defaultBrowserDependencies(std::make_shared<ApplicationAnswerStore>());
  dependencies.tour = std::make_shared<PortalTourReporter>();
  dependencies.teaching = std::make_shared<LearningStoreTeaching>(store);
  dependencies.stepAssistance = std::make_shared<LearningStepAssistance>(store, visualProposer_);
  dependencies.workdayCredentials = TavixWorkdayCredentialStore::makeDefault(&WorkdaySignInSite::credentialSite);
  dependencies.workdayAccountTerms =
      std::make_shared<WorkdayAccountTermsStore>(std::nullopt, &WorkdaySignInSite::credentialSite);
  auto browser = BrowserModel::create(service_, std::move(dependencies));
  linkedInWorkspace_ = std::make_shared<LinkedInWorkspace>(browser, linkedInQueue_, std::move(store), actions_, toast_);
  std::weak_ptr<WorkspaceToast> weakToast = toast_;
  linkedInPage_ = Gtk::make_managed<LinkedInPage>(
      service_, browser, linkedInWorkspace_,
      [weakToast](const std::string& message) {
        if (auto toast = weakToast.lock()) toast->show(message);
      },
      actionStackOperations_);
  linkedInHolder_.pack_start(*linkedInPage_, true, true);
  linkedInPage_->show();
  linkedInBrowser_ = std::move(browser);
  connections_.push_back(linkedInBrowser_->objectWillChange().connect([this] { scheduleRender(); }));
  scheduleRender();
}

std::vector<Job> ContentView::listedLinkedInJobs() const { return linkedInJobs(service_->jobs.get()); }

bool ContentView::linkedInSignedIn() const {
  return linkedInWorkspace_ && linkedInWorkspace_->rootSession().kind == LinkedInSessionView::Kind::signedIn;
}

void ContentView::selectLinkedInJob(const Job& job) { linkedInSelection_->select(job); }

void ContentView::renderLinkedIn() {
  if (!linkedInPage_) return;
  LinkedInPage::Content content;
  content.shown = page_ == WorkspacePage::linkedIn;
  content.signedIn = linkedInSignedIn();
  content.jobs = listedLinkedInJobs();
  const auto& job = linkedInBrowser_->activeBrowser()->selectedJob.get();
  content.pageJobLoading =
      pageJobIsLoading(linkedInSelection_->detailLoading(), linkedInSelection_->selectionID(), job);
  linkedInPage_->render(std::move(content));
}

void ContentView::showContact() {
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
  if (auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel()); parent && parent->get_is_toplevel()) {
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

void ContentView::closeContact() {
  if (!contactWindow_) return;
  contactWindow_->hide();
  auto* window = contactWindow_.release();
  Glib::signal_idle().connect_once([window] { delete window; });
}

Gtk::Widget* ContentView::buildCompaniesPage() {
  // A company's careers page opens in the applications page's browser, in the tab that shows it
  // already, else in a new tab.
  return Gtk::make_managed<CompanyDirectoryPage>(service_, [this](const std::string& careersURL) {
    setPage(WorkspacePage::applications);
    mainBrowser()->openCompanyCareers(careersURL);
  });
}

void ContentView::setPage(WorkspacePage page) {
  const WorkspacePage old = page_;
  page_ = page;
  if (page == WorkspacePage::linkedIn) completeLinkedInPage();
  if (old != page) reactions_->pageChanged(old, page);
  render();
}

void ContentView::showToast(const std::string& message) { toast_->show(message); }

void ContentView::markPortalTourPresented() { HostedAccountModel::shared().markPortalTourPresented(); }

void ContentView::selectJob(const Job& job) { selection_->select(job); }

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

void ContentView::takeRunProgress() {
  JobProgress progress(service_->applicationReviews.get());
  if (progress == runProgress_) return;
  runProgress_ = std::move(progress);
  ++progressRevision_;
  shownJobs_.reset();
  jobsSnapshot_.reset();
  latestResultsSnapshot_.reset();
}

const std::vector<Job>& ContentView::shownJobs() {
  if (!shownJobs_) {
    const auto& listed = service_->jobs.shared();
    if (listed && runProgress_.changesAny(*listed)) {
      shownJobs_ = std::make_shared<const std::vector<Job>>(runProgress_.shownJobs(*listed));
    } else if (listed) {
      shownJobs_ = listed;
    } else {
      shownJobs_ = std::make_shared<const std::vector<Job>>();
    }
  }
  return *shownJobs_;
}

void ContentView::react() {
  takeRunProgress();
  // The tabs show each job's progress as the shown job list holds it, whether the list was
  // loaded again (after a run) or a tab was handed an older copy of the job (a saved review's, a
  // catalog job's detail). Held here: a reaction below may render again and drop the shown list.
  shownJobs();
  const std::shared_ptr<const std::vector<Job>> shown = shownJobs_;
  const std::vector<Job>& listed = *shown;
  if (mainBrowser_) mainBrowser_->showListedProgress(listed);
  if (linkedInBrowser_) linkedInBrowser_->showListedProgress(listed);
  // A new job list (or a catalog job's new progress), then a new pipeline message; each runs on a
  // change only.
  if (const auto revision = service_->jobsRevision.get() + progressRevision_; revision != seenJobsRevision_) {
    seenJobsRevision_ = revision;
    reactions_->jobsChanged(listed);
  }
  if (const auto& message = service_->pipelineMessage.get(); message != seenPipelineMessage_) {
    seenPipelineMessage_ = message;
    reactions_->pipelineMessageChanged(message, service_->pipeline.get());
  }
  if (const auto state = generalQueue_->state().get(); state != seenAutoApplyState_) {
    seenAutoApplyState_ = state;
    reactions_->autoApplyStateChanged(state);
    if (runEnded(state)) reloadJobsAfterRun();
  }
  if (const auto state = linkedInQueue_->state().get(); state != seenLinkedInAutoApplyState_) {
    seenLinkedInAutoApplyState_ = state;
    if (runEnded(state)) reloadJobsAfterRun();
  }
  // A preparation outside a queue's run (a saved review continued, a job prepared from the
  // inspector) leaves the job's new state at the local service too: the list is loaded again when
  // it ends. During a run the run's own end reloads it.
  const auto reloadWhenPreparationEnds = [this](BrowserModel* browser, bool& seenPreparing, const AutoApplyQueue& queue) {
    if (!browser) return;
    const bool preparing = browser->preparation().isPreparingInBrowser.get();
    if (std::exchange(seenPreparing, preparing) && !preparing && !queue.isActive()) reloadJobsAfterRun();
  };
  reloadWhenPreparationEnds(mainBrowser_.get(), seenMainPreparing_, *generalQueue_);
  reloadWhenPreparationEnds(linkedInBrowser_.get(), seenLinkedInPreparing_, *linkedInQueue_);
  if (mainBrowser_) {
    const auto& browserJob = mainBrowser_->selectedJob.get();
    if (auto id = browserJob ? std::optional<std::string>(browserJob->id) : std::nullopt; id != seenBrowserJobID_) {
      seenBrowserJobID_ = std::move(id);
      reactions_->browserJobChanged(browserJob);
    }
  }
  if (linkedInBrowser_) {
    const auto& browserJob = linkedInBrowser_->selectedJob.get();
    if (auto id = browserJob ? std::optional<std::string>(browserJob->id) : std::nullopt; id != seenLinkedInJobID_) {
      seenLinkedInJobID_ = std::move(id);
      reactions_->linkedInBrowserJobChanged(browserJob);
    }
    if (const bool signedIn = linkedInSignedIn(); signedIn != seenLinkedInSignedIn_) {
      seenLinkedInSignedIn_ = signedIn;
      reactions_->linkedInSessionChanged(signedIn);
    }
  }
}

// ---- What the sidebar reaches ----

void ContentView::selectListedJob(const Job& job) {
  if (page_ == WorkspacePage::linkedIn) {
    selectLinkedInJob(job);
  } else {
    selectJob(job);
  }
}

void ContentView::confirmDeleteJob(const Job& job) { actions_->jobToDelete = job; }

void ContentView::confirmDeleteAllJobs() { actions_->showDeleteAllConfirmation = true; }

void ContentView::openAddJobs() { actions_->openAddJobs(); }

void ContentView::openProfile() { actions_->showApplicantProfile = true; }

void ContentView::showWalkthrough() { HostedAccountModel::shared().showPortalTour = true; }

void ContentView::runPipeline(const std::string& action) { actions_->runPipeline(action); }

void ContentView::reviewAutoApply() {
  // The review pass, without submitting, in the browser of the page shown: the LinkedIn browser on
  // the LinkedIn page, the main browser on the two others (the companies page shows none, but a
  // paused run of the general queue is the main browser's).
  const std::shared_ptr<BrowserModel> browser = page_ == WorkspacePage::linkedIn ? linkedInBrowser() : mainBrowser();
  browser->runInTab([](std::shared_ptr<BrowserModel> browser) -> Task<void> {
    co_await browser->review().reviewApplication(false);
  }(browser));
}

void ContentView::prepareGPTJobs(const std::vector<Job>& jobs) { actions_->prepareGPTJobs(jobs); }

Task<void> ContentView::validateAvailability(std::vector<Job> jobs) { return validateShownJobs(service_, std::move(jobs)); }

void ContentView::makeReactions() {
  reactions_ = std::make_unique<WorkspaceReactions>(*this, *generalQueue_, *linkedInQueue_);
}

void ContentView::setSelectedFilter(const std::string& filter) {
  QueueFilters changed = filters_;
  changed.selectedFilter = filter;
  setFilters(changed);
}

bool ContentView::tourShowing() const { return HostedAccountModel::shared().showPortalTour.get(); }

bool ContentView::linkedInAutoStartPending() const { return actions_->linkedInAutoStartPending; }

void ContentView::dropLinkedInAutoStart() { actions_->linkedInAutoStartPending = false; }

void ContentView::startLinkedInAutoApply() { actions_->startLinkedInAutoApply(); }

void ContentView::openLinkedInInItsBrowser() {
  // Opening LinkedIn ends with the LinkedIn browser (the workspace's teardown).
  const auto& browser = linkedInBrowser();
  browser->runInTab([](std::weak_ptr<BrowserModel> weak) -> Task<void> {
    auto opening = weak.lock();
    if (!opening) co_return;
    (void)co_await opening->linkedIn().openWorkspace();
  }(browser));
}

bool ContentView::openingGPTReview() const { return actions_->openingGPTReview; }

void ContentView::clearOpeningGPTReview() { actions_->openingGPTReview = false; }

void ContentView::render() {
  react();
  const char* names[] = {"applications", "linkedIn", "companies"};
  pages_.set_visible_child(names[static_cast<int>(page_)]);
  renderSidebar();
  renderDetail();
  renderLinkedIn();
  renderOverlay();
  renderToast();
  presentations_->render();
  renderTour();
}

void ContentView::renderTour() {
  const bool wanted = HostedAccountModel::shared().showPortalTour.get();
  if (tourWanted_ && *tourWanted_ != wanted) {
    tourWanted_ = wanted;
    tour_->showPortalTourChanged(wanted);
  }
  const bool connected = service_->state.get().kind == DesktopService::State::Case::connected;
  const bool shown = WorkspaceTourHook::overlayShown(wanted, connected);
  if (shown == static_cast<bool>(tourOverlay_)) return;
  tour_->overlayShownChanged(shown);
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
  tourOverlay_ = std::make_unique<PortalTourOverlay>(*this, row_, PortalTourProgress::shared(), tour_->tourSession(),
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
  // Both revisions only grow: their sum changes whenever the list or a catalog job's progress does.
  visibleRebuild_->signatureChanged(filterSignature(service_->jobsRevision.get() + progressRevision_, filters_),
                                    filters_.search);
  const auto& serviceJobs = shownJobs();
  const auto& reviews = service_->applicationReviews.get();
  SidebarContent content;
  content.autoApply = page_ == WorkspacePage::linkedIn ? linkedInQueue_ : generalQueue_;
  content.jobs = sidebarJobs(filters_.selectedFilter, page_, serviceJobs, reviews, visible_.jobs);
  content.jobBuckets = sidebarJobBuckets(filters_.selectedFilter, page_, content.jobs, reviews, visible_.buckets);
  // The highlighted row is the job of the tab shown, which a running queue or a tab switch changes:
  // the LinkedIn browser's on the LinkedIn page, the main browser's on the two others.
  if (page_ == WorkspacePage::linkedIn && linkedInBrowser_) {
    const auto& pageJob = linkedInBrowser_->activeBrowser()->selectedJob.get();
    content.selectionID = pageJob ? std::optional<std::string>(pageJob->id) : std::nullopt;
  } else if (mainBrowser_) {
    const auto& pageJob = mainBrowser_->activeBrowser()->selectedJob.get();
    content.selectionID = pageJob ? std::optional<std::string>(pageJob->id) : std::nullopt;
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

void ContentView::rebuildVisibleJobs() {
  shownJobs();
  if (!jobsSnapshot_) jobsSnapshot_ = JobSnapshot::make(shownJobs_);
  // The search-matches view lists the latest search's result jobs, in result order. A result is
  // the job as the search found it: it shows the progress the shown list holds for its posting.
  if (!latestResultsSnapshot_) {
    std::vector<Job> results;
    if (const auto& search = service_->latestJobSearch.get()) {
      std::unordered_map<std::string_view, const Job*> listedByURL;
      if (!search->results.empty()) {
        for (const auto& job : *shownJobs_) listedByURL.try_emplace(job.url, &job);
      }
      results.reserve(search->results.size());
      for (const auto& match : search->results) {
        const auto listed = listedByURL.find(match.job.url);
        results.push_back(listed == listedByURL.end() ? runProgress_.shown(match.job)
                                                       : match.job.withProgressOf(*listed->second));
      }
    }
    latestResultsSnapshot_ = JobSnapshot::make(std::move(results));
  }
  visible_ = deriveVisibleJobs({jobsSnapshot_, latestResultsSnapshot_, &service_->latestMatchWeights}, filters_,
                               currentDate());
  scheduleRender();
}

void ContentView::setFilters(const QueueFilters& filters) {
  if (filters == filters_) return;
  filters_ = filters;
  render();
}

void ContentView::startAutoApply() {
  if (page_ == WorkspacePage::linkedIn) {
    actions_->startLinkedInAutoApply();
    return;
  }
  setPage(WorkspacePage::applications);
  generalQueue_->startQueuedJobs();
}

void ContentView::makeActions() {
  actions_ = WorkspaceActions::create(*this, generalQueue_, linkedInQueue_);
  presentations_ = std::make_unique<WorkspacePresentations>(*this, *this, actions_);
}

std::size_t ContentView::serviceJobCount() const { return service_->jobs.get().size(); }

void ContentView::workdayPasswordSaved() {
  // A new shared Workday password: the employers set aside are tried again.
  if (mainBrowser_) mainBrowser_->prompts().workdayCredentialSettingsChanged();
}

// The service's tasks reach the service, never the workspace: each may still run after the workspace went.
Task<void> ContentView::deleteJob(Job job) {
  return [](std::weak_ptr<DesktopService> weakService, Job deleted) -> Task<void> {
    auto service = runningService(weakService);
    co_await service->deleteJob(std::move(deleted));
  }(service_, std::move(job));
}

Task<std::int64_t> ContentView::deleteAllJobs() {
  return [](std::weak_ptr<DesktopService> weakService) -> Task<std::int64_t> {
    auto service = runningService(weakService);
    co_return co_await service->deleteAllJobs();
  }(service_);
}

Task<Job> ContentView::addJob(std::string link, bool refreshAfter) {
  return [](std::weak_ptr<DesktopService> weakService, std::string url, bool refresh) -> Task<Job> {
    auto service = runningService(weakService);
    co_return co_await service->addJob(std::move(url), refresh);
  }(service_, std::move(link), refreshAfter);
}

Task<void> ContentView::refreshAfterJobImport() {
  return [](std::weak_ptr<DesktopService> weakService) -> Task<void> {
    auto service = runningService(weakService);
    co_await service->refreshAfterJobImport();
  }(service_);
}

Task<void> ContentView::searchLatestJobs() {
  return [](std::weak_ptr<DesktopService> weakService) -> Task<void> {
    auto service = weakService.lock();
    if (!service) co_return;
    co_await service->searchLatestJobs(false, std::nullopt);
  }(service_);
}

Task<void> ContentView::startPipeline(std::string action) {
  return [](std::weak_ptr<DesktopService> weakService, std::string started) -> Task<void> {
    auto service = runningService(weakService);
    co_await service->startPipeline(std::move(started));
  }(service_, std::move(action));
}

std::vector<BrowserReviewRun> ContentView::applicationReviews() const { return service_->applicationReviews.get(); }

std::optional<std::string> ContentView::linkedInSelectionID() const { return linkedInSelection_->selectionID(); }

void ContentView::removeJobTabs(const std::optional<std::string>& jobID) {
  if (mainBrowser_) mainBrowser_->removeJobTabs(jobID);
}

void ContentView::removeLinkedInJobTabs(const std::optional<std::string>& jobID) {
  if (linkedInBrowser_) linkedInBrowser_->removeJobTabs(jobID);
}

// ---- The LinkedIn page: its browser's session and Easy Apply search ----

bool ContentView::isDiscoveringLinkedInJobs() const {
  return linkedInBrowser_ && linkedInBrowser_->linkedIn().isDiscoveringJobs.get();
}

Task<std::vector<std::string>> ContentView::discoverLinkedInJobURLs(std::string role, std::string location, int limit) {
  return [](std::shared_ptr<BrowserModel> browser, std::string searched, std::string place,
            int most) -> Task<std::vector<std::string>> {
    co_return co_await browser->linkedIn().discoverEasyApplyJobURLs(std::move(searched), std::move(place), most);
  }(linkedInBrowser(), std::move(role), std::move(location), limit);
}

bool ContentView::linkedInBrowserSignedIn() {
  (void)linkedInBrowser();
  return linkedInSignedIn();
}

Task<bool> ContentView::openLinkedInWorkspace() {
  return [](std::shared_ptr<BrowserModel> browser) -> Task<bool> {
    co_return co_await browser->linkedIn().openWorkspace();
  }(linkedInBrowser());
}

void ContentView::renderDetail() {
  if (!inspector_ || !mainBrowser_) return;
  auto active = mainBrowser_->activeBrowser();
  const auto& job = active->selectedJob.get();
  inspector_->update(active, job, pageJobIsLoading(selection_->detailLoading(), selection_->selectionID(), job));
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
