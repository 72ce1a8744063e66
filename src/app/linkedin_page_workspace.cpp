#include "app/linkedin_page_workspace.h"

#include "app/linkedin_page.h"
#include "app/linkedin_workspace.h"
#include "browser/batch/batch_finish.h"
#include "browser/browser_model.h"
#include "browser/linkedin/easy_apply_preparation.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/linkedin/visual_click_turn.h"
#include "learning/browser_learning_store.h"
#include "platform/settings/settings_storage.h"
#include "platform/settings/user_defaults.h"
#include "service/desktop_service.h"
#include "ui/browser_column/browser_column.h"
#include "browser/application_preparer.h"
#include "browser/batch/action_stack_operations.h"
#include "ui/sidebar/sidebar_rules.h"

namespace tavix {

namespace {

// Where the LinkedIn queue keeps its jobs in the settings (the prefix and the account's subject),
// named for the notice that tells of a stored queue set aside.
constexpr const char* kLinkedInQueueKeys = "autoApply.linkedin.";
[[maybe_unused]] const bool linkedInKQueueKeysNamed = [] {
  settings_names::nameKeys(kLinkedInQueueKeys, "your LinkedIn Easy Apply queue");
  return true;
}();

}  // namespace

// The LinkedIn queue ("autoApply.linkedin.<subject>") drives the LinkedIn browser (made on first
// use) through each job's Easy Apply modal, one job at a time in that visible browser, where the
// user gives learning mode's verdicts and teaching clicks.
LinkedInPageWorkspace::LinkedInPageWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                                             std::weak_ptr<WorkspaceToast> toast,
                                             std::shared_ptr<ActionStackOperations> operations,
                                             std::shared_ptr<ApplicationPreparer> easyApply,
                                             std::shared_ptr<ApplicationPreparer> embedded)
    : WorkspaceBrowserPage(std::move(service), shell, std::move(toast), JobSelection::PageKind::linkedIn,
                           kLinkedInQueueKeys, kConcurrentJobs, easyApply),
      actionStackOperations_(std::move(operations)),
      linkedInPreparer_(std::move(easyApply)),
      embeddedPreparer_(std::move(embedded)) {}

LinkedInPageWorkspace::~LinkedInPageWorkspace() { disconnect(); }

void LinkedInPageWorkspace::completePage() {
  if (madeBrowser()) return;
  // A second browser made as the main one is, on the same service, with its own tabs and session.
  // Its visual model learns in the learning store, which also takes the teaching clicks it hears;
  // the model's proposals come from the local service, asked by the Easy Apply steps that show no
  // single safe continuation control.
  auto store = BrowserLearningStore::forFolder(std::nullopt, UserDefaults::standardShared());
  visualProposer_ = std::make_shared<ServiceVisualProposer>(service());
  auto dependencies = pageBrowserDependencies();
  dependencies.teaching = std::make_shared<LearningStoreTeaching>(store);
  dependencies.stepAssistance = std::make_shared<LearningStepAssistance>(store, visualProposer_);
  auto browser = BrowserModel::create(service(), std::move(dependencies));
  linkedInWorkspace_ = std::make_shared<LinkedInWorkspace>(browser, queue(), std::move(store), actions_, toast());
  linkedInPage_ = Gtk::make_managed<LinkedInPage>(
      service(), browser, linkedInWorkspace_,
      toastShower(),
      actionStackOperations_);
  holder_.pack_start(*linkedInPage_, true, true);
  linkedInPage_->show();
  publishBrowser(std::move(browser));
  changed().emit();
}

void LinkedInPageWorkspace::handleCommand(const std::string& raw) {
  completePage();
  linkedInPage_->column().handleCommand(raw);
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
  const auto& job = madeBrowser()->activeBrowser()->selectedJob.get();
  content.pageJobLoading = pageJobIsLoading(selection().detailLoading(), linkedInSelectionID(), job);
  linkedInPage_->render(std::move(content));
}

// ---- The LinkedIn browser's session and Easy Apply search ----

bool LinkedInPageWorkspace::isDiscoveringLinkedInJobs() const {
  return madeBrowser() && madeBrowser()->linkedIn().isDiscoveringJobs.get();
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

std::vector<Job> LinkedInPageWorkspace::listedLinkedInJobs() const { return linkedInJobs(service()->jobs.get()); }

Task<void> LinkedInPageWorkspace::continueSavedReview(BrowserReviewRun review) {
  // In the LinkedIn browser: a LinkedIn job through Easy Apply, as the LinkedIn queue prepared it,
  // an employer's job in its own form.
  const std::shared_ptr<BrowserModel> browser = linkedInBrowser();
  const bool onLinkedIn = LinkedInSession::isLinkedInAddress(review.job.url, browser->linkedIn().siteAddress);
  return auto_apply::continueSavedApplicationReview(
      browser, std::move(review), onLinkedIn ? linkedInPreparer_ : embeddedPreparer_);
}

void LinkedInPageWorkspace::browserJobChanged(const WorkspaceReactions& reactions,
                                              const std::optional<Job>& job) const {
  reactions.linkedInBrowserJobChanged(job);
}

void LinkedInPageWorkspace::followOwnValues(const WorkspaceReactions& reactions) {
  if (const bool now = signedIn(); now != seenSignedIn_) {
    seenSignedIn_ = now;
    reactions.linkedInSessionChanged(now);
  }
}

}  // namespace tavix
