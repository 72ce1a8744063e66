#include "app/linkedin_page_workspace.h"

#include "answers/application_answer_store.h"
#include "app/linkedin_page.h"
#include "app/linkedin_workspace.h"
#include "app/portal_tour_reporter.h"
#include "app/workspace_toast.h"
#include "browser/batch/batch_finish.h"
#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/browser_model.h"
#include "browser/default_browser_dependencies.h"
#include "browser/linkedin/easy_apply_preparation.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/linkedin/visual_click_turn.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "learning/browser_learning_store.h"
#include "platform/settings/settings_storage.h"
#include "platform/settings/user_defaults.h"
#include "service/desktop_service.h"
#include "sites/workday_sign_in_site.h"
#include "ui/browser_column/browser_column.h"
#include "browser/application_preparer.h"
#include "browser/batch/action_stack_operations.h"
#include "ui/sidebar/sidebar_rules.h"
#include "ui/tour/portal_tour_progress.h"
#include "vault/workday_account_terms_store.h"
#include "vault/tavix_workday_credential_store.h"

namespace tavix {

namespace {

// Where the LinkedIn queue keeps its jobs in the settings (the prefix and the account's subject),
// named for the notice that tells of a stored queue set aside.
constexpr const char* kLinkedInQueueKeys = "autoApply.linkedin.";
[[maybe_unused]] const bool linkedInKQueueKeysNamed = [] {
  settings_names::nameKeys(kLinkedInQueueKeys, "your LinkedIn Easy Apply queue");
  return true;
}();

// A queue's run is over: it completed, or the user stopped it.
bool linkedInRunEnded(AutoApplyQueue::State state) {
  return state == AutoApplyQueue::State::completed || state == AutoApplyQueue::State::stopped;
}

// The full record of a job, while the service is still there; a load that starts after the
// service went is cancelled.
Task<Job> linkedInServiceDetail(std::weak_ptr<DesktopService> weakService, Job job) {
  auto service = weakService.lock();
  if (!service) throw CancellationError();
  co_return co_await service->detail(std::move(job));
}

}  // namespace

LinkedInPageWorkspace::LinkedInPageWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                                             std::weak_ptr<WorkspaceToast> toast,
                                             std::shared_ptr<ActionStackOperations> operations,
                                             std::shared_ptr<ApplicationPreparer> easyApply,
                                             std::shared_ptr<ApplicationPreparer> embedded)
    : service_(std::move(service)),
      shell_(shell),
      toast_(std::move(toast)),
      actionStackOperations_(std::move(operations)),
      linkedInPreparer_(std::move(easyApply)),
      embeddedPreparer_(std::move(embedded)) {
  selection_ = JobSelection::create(JobSelection::PageKind::linkedIn, *this);
  // The LinkedIn queue ("autoApply.linkedin.<subject>") drives the LinkedIn browser (made on first
  // use) through each job's Easy Apply modal, one job at a time in that visible browser, where the
  // user gives learning mode's verdicts and teaching clicks.
  const auto subject = service_->cloud().accountSubject();
  std::optional<std::string> key;
  if (subject) key = kLinkedInQueueKeys + *subject;
  queue_ = AutoApplyQueue::create(
      std::make_shared<BrowserAutoApplyDriver>([this] { return linkedInBrowser(); }, linkedInPreparer_),
      nullptr, kConcurrentJobs, key);
  connections_.push_back(selection_->changed().connect([this] { changed_.emit(); }));
  connections_.push_back(queue_->objectWillChange().connect([this] { changed_.emit(); }));
}

LinkedInPageWorkspace::~LinkedInPageWorkspace() { disconnect(); }

void LinkedInPageWorkspace::disconnect() {
  for (auto& connection : connections_) connection.disconnect();
}

const std::shared_ptr<BrowserModel>& LinkedInPageWorkspace::linkedInBrowser() {
  completePage();
  return linkedInBrowser_;
}

void LinkedInPageWorkspace::completePage() {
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
  linkedInWorkspace_ = std::make_shared<LinkedInWorkspace>(browser, queue_, std::move(store), actions_, toast_);
  std::weak_ptr<WorkspaceToast> weakToast = toast_;
  linkedInPage_ = Gtk::make_managed<LinkedInPage>(
      service_, browser, linkedInWorkspace_,
      [weakToast](const std::string& message) {
        if (auto toast = weakToast.lock()) toast->show(message);
      },
      actionStackOperations_);
  holder_.pack_start(*linkedInPage_, true, true);
  linkedInPage_->show();
  linkedInBrowser_ = std::move(browser);
  connections_.push_back(linkedInBrowser_->objectWillChange().connect([this] { changed_.emit(); }));
  changed_.emit();
}

void LinkedInPageWorkspace::handleCommand(const std::string& raw) {
  completePage();
  linkedInPage_->column().handleCommand(raw);
}

std::optional<std::string> LinkedInPageWorkspace::shownJobID() const {
  if (!linkedInBrowser_) return std::nullopt;
  const auto& pageJob = linkedInBrowser_->activeBrowser()->selectedJob.get();
  return pageJob ? std::optional<std::string>(pageJob->id) : std::nullopt;
}

void LinkedInPageWorkspace::reviewApplication() {
  const std::shared_ptr<BrowserModel> browser = linkedInBrowser();
  browser->runInTab([](std::shared_ptr<BrowserModel> browser) -> Task<void> {
    co_await browser->review().reviewApplication(false);
  }(browser));
}

void LinkedInPageWorkspace::openLinkedInInItsBrowser() {
  // Opening LinkedIn ends with the LinkedIn browser (the workspace's teardown).
  const auto& browser = linkedInBrowser();
  browser->runInTab([](std::weak_ptr<BrowserModel> weak) -> Task<void> {
    auto opening = weak.lock();
    if (!opening) co_return;
    (void)co_await opening->linkedIn().openWorkspace();
  }(browser));
}

bool LinkedInPageWorkspace::signedIn() const {
  return linkedInWorkspace_ && linkedInWorkspace_->rootSession().kind == LinkedInSessionView::Kind::signedIn;
}

void LinkedInPageWorkspace::render(bool shown) {
  if (!linkedInPage_) return;
  LinkedInPage::Content content;
  content.shown = shown;
  content.signedIn = signedIn();
  content.jobs = listedLinkedInJobs();
  const auto& job = linkedInBrowser_->activeBrowser()->selectedJob.get();
  content.pageJobLoading = pageJobIsLoading(selection_->detailLoading(), selection_->selectionID(), job);
  linkedInPage_->render(std::move(content));
}

void LinkedInPageWorkspace::showListedProgress(const std::vector<Job>& listed) {
  if (linkedInBrowser_) linkedInBrowser_->showListedProgress(listed);
}

bool LinkedInPageWorkspace::react(const WorkspaceReactions& reactions) {
  bool reload = false;
  if (const auto state = queue_->state().get(); state != seenQueueState_) {
    seenQueueState_ = state;
    if (linkedInRunEnded(state)) reload = true;
  }
  // A preparation outside a queue's run leaves the job's new state at the local service too: the
  // list is loaded again when it ends. During a run the run's own end reloads it.
  if (!linkedInBrowser_) return reload;
  const bool preparing = linkedInBrowser_->preparation().isPreparingInBrowser.get();
  if (std::exchange(seenPreparing_, preparing) && !preparing && !queue_->isActive()) reload = true;
  const auto& browserJob = linkedInBrowser_->selectedJob.get();
  if (auto id = browserJob ? std::optional<std::string>(browserJob->id) : std::nullopt; id != seenBrowserJobID_) {
    seenBrowserJobID_ = std::move(id);
    reactions.linkedInBrowserJobChanged(browserJob);
  }
  if (const bool now = signedIn(); now != seenSignedIn_) {
    seenSignedIn_ = now;
    reactions.linkedInSessionChanged(now);
  }
  return reload;
}

void LinkedInPageWorkspace::endTabScope() {
  if (linkedInBrowser_) linkedInBrowser_->endTabScope();
}

void LinkedInPageWorkspace::cancelSelection() { selection_->cancel(); }

void LinkedInPageWorkspace::stopRun() { queue_->stop(); }

void LinkedInPageWorkspace::removeJobTabs(const std::optional<std::string>& jobID) {
  if (linkedInBrowser_) linkedInBrowser_->removeJobTabs(jobID);
}

// ---- The LinkedIn browser's session and Easy Apply search ----

bool LinkedInPageWorkspace::isDiscoveringLinkedInJobs() const {
  return linkedInBrowser_ && linkedInBrowser_->linkedIn().isDiscoveringJobs.get();
}

Task<std::vector<std::string>> LinkedInPageWorkspace::discoverLinkedInJobURLs(std::string role, std::string location,
                                                                              int limit) {
  return [](std::shared_ptr<BrowserModel> browser, std::string searched, std::string place,
            int most) -> Task<std::vector<std::string>> {
    co_return co_await browser->linkedIn().discoverEasyApplyJobURLs(std::move(searched), std::move(place), most);
  }(linkedInBrowser(), std::move(role), std::move(location), limit);
}

bool LinkedInPageWorkspace::linkedInBrowserSignedIn() {
  (void)linkedInBrowser();
  return signedIn();
}

Task<bool> LinkedInPageWorkspace::openLinkedInWorkspace() {
  return [](std::shared_ptr<BrowserModel> browser) -> Task<bool> {
    co_return co_await browser->linkedIn().openWorkspace();
  }(linkedInBrowser());
}

std::vector<Job> LinkedInPageWorkspace::listedLinkedInJobs() const { return linkedInJobs(service_->jobs.get()); }

// ---- What the page's selection reaches ----

std::vector<BrowserReviewRun> LinkedInPageWorkspace::applicationReviews() const {
  return service_->applicationReviews.get();
}

Task<void> LinkedInPageWorkspace::continueSavedReview(BrowserReviewRun review) {
  // In the LinkedIn browser: a LinkedIn job through Easy Apply, as the LinkedIn queue prepared it,
  // an employer's job in its own form.
  const std::shared_ptr<BrowserModel> browser = linkedInBrowser();
  const bool onLinkedIn = LinkedInSession::isLinkedInAddress(review.job.url, browser->linkedIn().siteAddress);
  return auto_apply::continueSavedApplicationReview(
      browser, std::move(review), onLinkedIn ? linkedInPreparer_ : embeddedPreparer_);
}

// The selected job opens in its own tab of the page's browser; its loaded record goes to that tab.
JobSelectionDelegate::UpdateTab LinkedInPageWorkspace::selectJobTab(const Job& job) {
  std::weak_ptr<BrowserModel> tab = linkedInBrowser()->selectJobTab(job);
  return [tab](const Job& loaded) {
    if (auto shown = tab.lock()) shown->updateSelectedJob(loaded);
  };
}

void LinkedInPageWorkspace::removeJobTabs(const std::string& jobID) {
  // Before the browser exists there are no tabs.
  if (linkedInBrowser_) linkedInBrowser_->removeJobTabs(jobID);
}

void LinkedInPageWorkspace::recordTourSelection(const Job& job) {
  PortalTourProgress::shared().record(PortalTourProgress::Event::selected, job.url);
}

void LinkedInPageWorkspace::hideExpiredJob(const Job& job) { service_->hideExpiredJob(job); }

Task<Job> LinkedInPageWorkspace::detail(Job job) { return linkedInServiceDetail(service_, std::move(job)); }

}  // namespace tavix
