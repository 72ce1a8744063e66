#include "app/workspace_browser_page.h"

#include "answers/application_answer_store.h"
#include "app/portal_tour_reporter.h"
#include "app/workspace_toast.h"
#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/browser_model.h"
#include "browser/default_browser_dependencies.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "service/desktop_service.h"
#include "sites/workday_sign_in_site.h"
#include "ui/tour/portal_tour_progress.h"
#include "vault/tavix_workday_credential_store.h"
#include "vault/workday_account_terms_store.h"

namespace tavix {

namespace {

// A queue's run is over: it completed, or the user stopped it.
bool browserPageRunEnded(AutoApplyQueue::State state) {
  return state == AutoApplyQueue::State::completed || state == AutoApplyQueue::State::stopped;
}

// The full record of a job, while the service is still there; a load that starts after the
// service went is cancelled.
Task<Job> browserPageServiceDetail(std::weak_ptr<DesktopService> weakService, Job job) {
  auto service = weakService.lock();
  if (!service) throw CancellationError();
  co_return co_await service->detail(std::move(job));
}

}  // namespace

WorkspaceBrowserPage::WorkspaceBrowserPage(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                                           std::weak_ptr<WorkspaceToast> toast, JobSelection::PageKind kind,
                                           const char* queueKeys, int concurrentJobs,
                                           std::shared_ptr<ApplicationPreparer> preparer)
    : service_(std::move(service)), shell_(shell), toast_(std::move(toast)) {
  selection_ = JobSelection::create(kind, *this);
  const auto subject = service_->cloud().accountSubject();
  std::optional<std::string> key;
  if (subject) key = queueKeys + *subject;
  queue_ = AutoApplyQueue::create(
      std::make_shared<BrowserAutoApplyDriver>([this] { return browser(); }, std::move(preparer)), nullptr,
      concurrentJobs, key);
  keep(selection_->changed().connect([this] { changed_.emit(); }));
  keep(queue_->objectWillChange().connect([this] { changed_.emit(); }));
}

WorkspaceBrowserPage::~WorkspaceBrowserPage() { disconnect(); }

void WorkspaceBrowserPage::disconnect() {
  for (auto& connection : connections_) connection.disconnect();
}

const std::shared_ptr<BrowserModel>& WorkspaceBrowserPage::browser() {
  completePage();
  return browser_;
}

BrowserDependencies WorkspaceBrowserPage::pageBrowserDependencies() {
  auto dependencies = defaultBrowserDependencies(std::make_shared<ApplicationAnswerStore>());
  dependencies.tour = std::make_shared<PortalTourReporter>();
  dependencies.workdayCredentials = TavixWorkdayCredentialStore::makeDefault(&WorkdaySignInSite::credentialSite);
  dependencies.workdayAccountTerms =
      std::make_shared<WorkdayAccountTermsStore>(std::nullopt, &WorkdaySignInSite::credentialSite);
  return dependencies;
}

std::function<void(const std::string&)> WorkspaceBrowserPage::toastShower() const {
  return [weakToast = toast_](const std::string& message) {
    if (auto toast = weakToast.lock()) toast->show(message);
  };
}

void WorkspaceBrowserPage::publishBrowser(std::shared_ptr<BrowserModel> browser) {
  browser_ = std::move(browser);
  keep(browser_->objectWillChange().connect([this] { changed_.emit(); }));
}

std::optional<std::string> WorkspaceBrowserPage::shownJobID() const {
  if (!browser_) return std::nullopt;
  const auto& pageJob = browser_->activeBrowser()->selectedJob.get();
  return pageJob ? std::optional<std::string>(pageJob->id) : std::nullopt;
}

void WorkspaceBrowserPage::reviewApplication() {
  const std::shared_ptr<BrowserModel> reviewing = browser();
  reviewing->runInTab([](std::shared_ptr<BrowserModel> tab) -> Task<void> {
    co_await tab->review().reviewApplication(false);
  }(reviewing));
}

void WorkspaceBrowserPage::showListedProgress(const std::vector<Job>& listed) {
  if (browser_) browser_->showListedProgress(listed);
}

bool WorkspaceBrowserPage::react(const WorkspaceReactions& reactions) {
  bool reload = false;
  if (const auto state = queue_->state().get(); state != seenQueueState_) {
    seenQueueState_ = state;
    queueStateChanged(reactions, state);
    if (browserPageRunEnded(state)) reload = true;
  }
  // A preparation outside a queue's run (a saved review continued, a job prepared from the
  // inspector) leaves the job's new state at the local service too: the list is loaded again when
  // it ends. During a run the run's own end reloads it.
  if (!browser_) return reload;
  const bool preparing = browser_->preparation().isPreparingInBrowser.get();
  if (std::exchange(seenPreparing_, preparing) && !preparing && !queue_->isActive()) reload = true;
  const auto& browserJob = browser_->selectedJob.get();
  if (auto id = browserJob ? std::optional<std::string>(browserJob->id) : std::nullopt; id != seenBrowserJobID_) {
    seenBrowserJobID_ = std::move(id);
    browserJobChanged(reactions, browserJob);
  }
  followOwnValues(reactions);
  return reload;
}

void WorkspaceBrowserPage::queueStateChanged(const WorkspaceReactions&, AutoApplyQueue::State) const {}

void WorkspaceBrowserPage::followOwnValues(const WorkspaceReactions&) {}

void WorkspaceBrowserPage::endTabScope() {
  if (browser_) browser_->endTabScope();
}

void WorkspaceBrowserPage::cancelSelection() { selection_->cancel(); }

void WorkspaceBrowserPage::stopRun() { queue_->stop(); }

void WorkspaceBrowserPage::removeJobTabs(const std::optional<std::string>& jobID) {
  if (browser_) browser_->removeJobTabs(jobID);
}

std::vector<BrowserReviewRun> WorkspaceBrowserPage::applicationReviews() const {
  return service_->applicationReviews.get();
}

// The selected job opens in its own tab of the page's browser; its loaded record goes to that tab.
JobSelectionDelegate::UpdateTab WorkspaceBrowserPage::selectJobTab(const Job& job) {
  std::weak_ptr<BrowserModel> tab = browser()->selectJobTab(job);
  return [tab](const Job& loaded) {
    if (auto shown = tab.lock()) shown->updateSelectedJob(loaded);
  };
}

void WorkspaceBrowserPage::removeJobTabs(const std::string& jobID) {
  // Before the browser exists there are no tabs.
  if (browser_) browser_->removeJobTabs(jobID);
}

void WorkspaceBrowserPage::recordTourSelection(const Job& job) {
  PortalTourProgress::shared().record(PortalTourProgress::Event::selected, job.url);
}

void WorkspaceBrowserPage::hideExpiredJob(const Job& job) { service_->hideExpiredJob(job); }

Task<Job> WorkspaceBrowserPage::detail(Job job) { return browserPageServiceDetail(service_, std::move(job)); }

}  // namespace tavix
