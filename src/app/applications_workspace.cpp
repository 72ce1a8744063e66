#include "app/applications_workspace.h"

#include "answers/application_answer_store.h"
#include "app/portal_tour_reporter.h"
#include "app/workspace_toast.h"
#include "browser/batch/batch_finish.h"
#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/browser_model.h"
#include "browser/default_browser_dependencies.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "platform/settings/settings_storage.h"
#include "service/desktop_service.h"
#include "sites/workday_sign_in_site.h"
#include "ui/browser_column/browser_column.h"
#include "ui/copilot/copilot_panel.h"
#include "browser/application_preparer.h"
#include "browser/batch/action_stack_operations.h"
#include "ui/tour/portal_tour_anchor.h"
#include "ui/tour/portal_tour_progress.h"
#include "vault/workday_account_terms_store.h"
#include "vault/tavix_workday_credential_store.h"

namespace tavix {

namespace {

// Where the general queue keeps its jobs in the settings (the prefix and the account's subject),
// named for the notice that tells of a stored queue set aside.
constexpr const char* kGeneralQueueKeys = "autoApply.jobs.";
[[maybe_unused]] const bool applicationsKQueueKeysNamed = [] {
  settings_names::nameKeys(kGeneralQueueKeys, "your Auto Apply queue");
  return true;
}();

// A queue's run is over: it completed, or the user stopped it.
bool applicationsRunEnded(AutoApplyQueue::State state) {
  return state == AutoApplyQueue::State::completed || state == AutoApplyQueue::State::stopped;
}

Gtk::Widget* applicationsMakeVerticalRule() {
  auto* rule = Gtk::make_managed<Gtk::Box>();
  rule->get_style_context()->add_class("hairline");
  rule->set_size_request(1, -1);
  return rule;
}

// The full record of a job, while the service is still there; a load that starts after the
// service went is cancelled.
Task<Job> applicationsServiceDetail(std::weak_ptr<DesktopService> weakService, Job job) {
  auto service = weakService.lock();
  if (!service) throw CancellationError();
  co_return co_await service->detail(std::move(job));
}

}  // namespace

ApplicationsWorkspace::ApplicationsWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                                             std::weak_ptr<WorkspaceToast> toast,
                                             std::shared_ptr<ActionStackOperations> operations,
                                             std::shared_ptr<ApplicationPreparer> preparer)
    : service_(std::move(service)),
      shell_(shell),
      toast_(std::move(toast)),
      actionStackOperations_(std::move(operations)),
      embeddedPreparer_(std::move(preparer)),
      page_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0)) {
  selection_ = JobSelection::create(JobSelection::PageKind::applications, *this);
  // The general queue ("autoApply.jobs.<subject>") drives the main browser, made on first use when
  // the queue starts before it.
  const auto subject = service_->cloud().accountSubject();
  std::optional<std::string> key;
  if (subject) key = kGeneralQueueKeys + *subject;
  queue_ = AutoApplyQueue::create(
      std::make_shared<BrowserAutoApplyDriver>([this] { return mainBrowser(); }, embeddedPreparer_),
      nullptr, 3, key);
  connections_.push_back(selection_->changed().connect([this] { changed_.emit(); }));
  connections_.push_back(queue_->objectWillChange().connect([this] { changed_.emit(); }));
  // The browser column (WebKit's context and the root web view) and the inspector take about 60 ms
  // to make. They are made when the main loop is next idle: after the local service the workspace
  // starts on appearance was launched and its first health check answered, so that the pause
  // before the next check covers them, under the launch cover. Whatever needs them sooner makes
  // them at once (`mainBrowser()`).
  pendingPage_ = Glib::signal_idle().connect(
      [this] {
        completePage();
        return false;
      },
      Glib::PRIORITY_LOW);
}

ApplicationsWorkspace::~ApplicationsWorkspace() { disconnect(); }

void ApplicationsWorkspace::disconnect() {
  pendingPage_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
}

const std::shared_ptr<BrowserModel>& ApplicationsWorkspace::mainBrowser() {
  completePage();
  return mainBrowser_;
}

void ApplicationsWorkspace::completePage() {
  if (mainBrowser_) return;
  pendingPage_.disconnect();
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
  page_->pack_start(*browserColumn_, true, true);
  page_->pack_start(*applicationsMakeVerticalRule(), false, false);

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
  page_->pack_start(*inspector_, false, false);
  mainBrowser_ = std::move(browser);
  connections_.push_back(mainBrowser_->objectWillChange().connect([this] { changed_.emit(); }));
  connections_.push_back(PortalTourProgress::shared().step.willChange().connect(
      [this](PortalTourStep step) { inspector_->tourStepChanged(step); }));
  page_->show_all();
  changed_.emit();
}

void ApplicationsWorkspace::handleCommand(const std::string& raw) {
  completePage();  // a command sent before the page was made still reaches its browser
  browserColumn_->handleCommand(raw);
}

std::optional<std::string> ApplicationsWorkspace::shownJobID() const {
  if (!mainBrowser_) return std::nullopt;
  const auto& pageJob = mainBrowser_->activeBrowser()->selectedJob.get();
  return pageJob ? std::optional<std::string>(pageJob->id) : std::nullopt;
}

void ApplicationsWorkspace::reviewApplication() {
  const std::shared_ptr<BrowserModel> browser = mainBrowser();
  browser->runInTab([](std::shared_ptr<BrowserModel> browser) -> Task<void> {
    co_await browser->review().reviewApplication(false);
  }(browser));
}

void ApplicationsWorkspace::render() {
  if (!inspector_ || !mainBrowser_) return;
  auto active = mainBrowser_->activeBrowser();
  const auto& job = active->selectedJob.get();
  inspector_->update(active, job, pageJobIsLoading(selection_->detailLoading(), selection_->selectionID(), job));
}

void ApplicationsWorkspace::showListedProgress(const std::vector<Job>& listed) {
  if (mainBrowser_) mainBrowser_->showListedProgress(listed);
}

bool ApplicationsWorkspace::react(const WorkspaceReactions& reactions) {
  bool reload = false;
  if (const auto state = queue_->state().get(); state != seenQueueState_) {
    seenQueueState_ = state;
    reactions.autoApplyStateChanged(state);
    if (applicationsRunEnded(state)) reload = true;
  }
  // A preparation outside a queue's run (a saved review continued, a job prepared from the
  // inspector) leaves the job's new state at the local service too: the list is loaded again when
  // it ends. During a run the run's own end reloads it.
  if (!mainBrowser_) return reload;
  const bool preparing = mainBrowser_->preparation().isPreparingInBrowser.get();
  if (std::exchange(seenPreparing_, preparing) && !preparing && !queue_->isActive()) reload = true;
  const auto& browserJob = mainBrowser_->selectedJob.get();
  if (auto id = browserJob ? std::optional<std::string>(browserJob->id) : std::nullopt; id != seenBrowserJobID_) {
    seenBrowserJobID_ = std::move(id);
    reactions.browserJobChanged(browserJob);
  }
  return reload;
}

void ApplicationsWorkspace::endTabScope() {
  if (mainBrowser_) mainBrowser_->endTabScope();
}

void ApplicationsWorkspace::cancelSelection() { selection_->cancel(); }

void ApplicationsWorkspace::stopRun() { queue_->stop(); }

void ApplicationsWorkspace::removeJobTabs(const std::optional<std::string>& jobID) {
  if (mainBrowser_) mainBrowser_->removeJobTabs(jobID);
}

std::size_t ApplicationsWorkspace::serviceJobCount() const { return service_->jobs.get().size(); }

void ApplicationsWorkspace::workdayPasswordSaved() {
  // A new shared Workday password: the employers set aside are tried again.
  if (mainBrowser_) mainBrowser_->prompts().workdayCredentialSettingsChanged();
}

std::vector<BrowserReviewRun> ApplicationsWorkspace::applicationReviews() const {
  return service_->applicationReviews.get();
}

Task<void> ApplicationsWorkspace::continueSavedReview(BrowserReviewRun review) {
  // Under "Review", selecting a job continues its saved review in the main browser.
  return auto_apply::selectSavedApplicationReview(mainBrowser(), std::move(review), embeddedPreparer_);
}

// The selected job opens in its own tab of the page's browser; its loaded record goes to that tab.
JobSelectionDelegate::UpdateTab ApplicationsWorkspace::selectJobTab(const Job& job) {
  std::weak_ptr<BrowserModel> tab = mainBrowser()->selectJobTab(job);
  return [tab](const Job& loaded) {
    if (auto shown = tab.lock()) shown->updateSelectedJob(loaded);
  };
}

void ApplicationsWorkspace::removeJobTabs(const std::string& jobID) {
  // Before the browser exists there are no tabs.
  if (mainBrowser_) mainBrowser_->removeJobTabs(jobID);
}

void ApplicationsWorkspace::recordTourSelection(const Job& job) {
  PortalTourProgress::shared().record(PortalTourProgress::Event::selected, job.url);
}

void ApplicationsWorkspace::hideExpiredJob(const Job& job) { service_->hideExpiredJob(job); }

Task<Job> ApplicationsWorkspace::detail(Job job) { return applicationsServiceDetail(service_, std::move(job)); }

}  // namespace tavix
