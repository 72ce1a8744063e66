// The driver of one browser: the queue's operations, the batch start and prompt deferral, and the
// worker browsers with their hand-over to the owner.
#include "browser/batch/browser_auto_apply_driver.h"

#include <algorithm>

#include "browser/batch/batch_finish.h"
#include "browser/batch/web_process_ending_preparer.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_sign_in.h"
#include "cloud/desktop_service_error.h"
#include "platform_ui/web/worker_window.h"

namespace tavix {

BrowserAutoApplyDriver::BrowserAutoApplyDriver(std::shared_ptr<BrowserModel> browser,
                                               std::shared_ptr<ApplicationPreparer> preparer)
    : browser_(std::move(browser)),
      given_(std::move(preparer)),
      preparer_(std::make_shared<WebProcessEndingPreparer>(given_)) {}

BrowserAutoApplyDriver::BrowserAutoApplyDriver(std::function<std::shared_ptr<BrowserModel>()> makeBrowser,
                                               std::shared_ptr<ApplicationPreparer> preparer)
    : makeBrowser_(std::move(makeBrowser)),
      given_(std::move(preparer)),
      preparer_(std::make_shared<WebProcessEndingPreparer>(given_)) {}

BrowserAutoApplyDriver::~BrowserAutoApplyDriver() = default;
const std::shared_ptr<BrowserModel>& BrowserAutoApplyDriver::browser() const {
  if (!browser_ && makeBrowser_) browser_ = makeBrowser_();
  return browser_;
}


std::shared_ptr<BrowserModel> BrowserAutoApplyDriver::parallelOwner() const {
  return worker_ ? worker_->owner.lock() : nullptr;
}

std::optional<std::string> BrowserAutoApplyDriver::parallelAccountScope() const {
  return worker_ ? worker_->accountScope : std::nullopt;
}

std::optional<std::string> BrowserAutoApplyDriver::autoApplyJobID() const { return auto_apply::jobID(*browser()); }
bool BrowserAutoApplyDriver::autoApplyConfirmed() const { return auto_apply::confirmed(*browser()); }
std::string BrowserAutoApplyDriver::autoApplyMessage() const { return auto_apply::message(*browser()); }
bool BrowserAutoApplyDriver::autoApplyNeedsPreparation() const { return auto_apply::needsPreparation(*browser()); }
std::optional<std::string> BrowserAutoApplyDriver::autoApplyProgress() const { return auto_apply::progress(*browser()); }
bool BrowserAutoApplyDriver::autoApplyCanSubmit() const { return auto_apply::canSubmit(*browser()); }
bool BrowserAutoApplyDriver::autoApplyAwaitingConfirmation() const {
  return auto_apply::awaitingConfirmation(*browser());
}

Task<void> BrowserAutoApplyDriver::openForAutoApply(Job job) {
  return auto_apply::openForAutoApply(browser(), std::move(job), parallelOwner());
}

Task<void> BrowserAutoApplyDriver::prepareForAutoApply() {
  return auto_apply::prepareForAutoApply(browser(), preparer_);
}

Task<void> BrowserAutoApplyDriver::submitForAutoApply() { return auto_apply::submitForAutoApply(browser()); }

Task<void> BrowserAutoApplyDriver::tryPlaywrightFallback(BrowserReviewRun) {
  throw DesktopServiceError::server(
      "Application preparation stays inside Tavix. Open the application in Tavix's browser and retry.");
  co_return;
}

void BrowserAutoApplyDriver::cancelAutoApplyPreparation() {
  // A browser not made yet prepares nothing: stopping the queue makes none.
  if (browser_) auto_apply::cancelAutoApplyPreparation(*browser_);
}

Task<void> BrowserAutoApplyDriver::saveAutoApplyReview(Job job, std::string message) {
  return auto_apply::saveAutoApplyReview(browser(), std::move(job), std::move(message));
}

Task<std::vector<AutoApplyBatchReview>> BrowserAutoApplyDriver::finishAutoApplyBatch() {
  return auto_apply::finishAutoApplyBatch(browser(), std::nullopt, preparer_);
}

void BrowserAutoApplyDriver::beginAutoApplyBatch() {
  BrowserPrompts& prompts = browser()->prompts();
  prompts.resolveAutoApplyQuestions(AutoApplyQuestionResponse::cancelled());
  prompts.resolveWorkdaySignIn(WorkdaySignInResponse::cancelled());
  prompts.resolveApplicationVerification(ApplicationVerificationResponse::cancelled());
  prompts.unavailableWorkdaySites.clear();
  prompts.pendingApplicationQuestions.clear();
  popupOwner(*browser()).prompts().ensurePopupAnswerScope();
  prompts.answeredPopupKeys.clear();
  prompts.renewQuestionBatch();
}

void BrowserAutoApplyDriver::setAutoApplyPromptDeferral(bool deferred) {
  // A browser not made yet defers nothing: a queue stopped before it ran (a workspace closing) does
  // not make one only to lift its deferral.
  if (!deferred && !browser_) return;
  BrowserModel& root = popupOwner(*browser());
  if (root.signIn().defersAutoApplyPrompts && !deferred) root.prompts().unavailableWorkdaySites.clear();
  root.signIn().defersAutoApplyPrompts = deferred;
}

std::vector<std::shared_ptr<AutoApplyDriving>> BrowserAutoApplyDriver::makeAutoApplyWorkers(int limit,
                                                                                           const std::string& batchID) {
  std::vector<std::shared_ptr<AutoApplyDriving>> workers;
  if (limit <= 0) return workers;
  auto service = browser()->service();
  if (!service) return workers;
  const int count = std::min(kMaxWorkers, limit);
  for (int index = 0; index < count; ++index) {
    auto model = BrowserModel::create(service, browser()->dependencies(), browser()->websiteDataStore());
    model->preparation().parallelBatchID = batchID;
    auto driver = std::make_shared<BrowserAutoApplyDriver>(model, given_);
    driver->worker_ = WorkerLink{browser(), browser()->workdayCredentialScope()};
    model->preparation().applicationAutofillEnabled = browser()->preparation().applicationAutofillEnabled;
    model->prompts().promotedPopupContextScopes = popupOwner(*browser()).prompts().promotedPopupContextScopes;
    driver->beginAutoApplyBatch();
    driver->setAutoApplyPromptDeferral(true);
    model->autoApplyWorkerWindow = std::make_unique<WorkerWindow>();
    model->autoApplyWorkerWindow->window().set_title(kWorkerTitle + std::to_string(index + 1));
    model->autoApplyWorkerWindow->show(model->webView());
    workers.push_back(std::move(driver));
  }
  return workers;
}

bool BrowserAutoApplyDriver::ownerScopeMatches(BrowserModel& owner) const {
  return worker_ && worker_->accountScope == std::optional<std::string>(owner.workdayCredentialScope());
}

void BrowserAutoApplyDriver::moveResultsInto(BrowserModel& owner) {
  for (const std::shared_ptr<BrowserModel>& tab : browser()->releaseChildTabs()) {
    // A tab the owner already shows stays where the owner has it; this copy is no one's any more.
    if (!owner.adoptTab(tab)) tab->stopPage();
  }
  BrowserPrompts& mine = browser()->prompts();
  BrowserPrompts& theirs = owner.prompts();
  for (const PendingApplicationQuestions& entry : mine.pendingApplicationQuestions) {
    const bool known = std::ranges::any_of(theirs.pendingApplicationQuestions, [&](const auto& held) {
      return held.review.id == entry.review.id && held.tabID == entry.tabID;
    });
    if (!known) theirs.pendingApplicationQuestions.push_back(entry);
  }
  for (const auto& [job, answers] : mine.popupAnswerOverrides) theirs.popupAnswerOverrides[job].insert(answers.begin(), answers.end());
  for (const auto& [job, choices] : mine.popupChoiceOverrides) theirs.popupChoiceOverrides[job].insert(choices.begin(), choices.end());
  theirs.loadedPopupJobs.insert(mine.loadedPopupJobs.begin(), mine.loadedPopupJobs.end());
  theirs.answeredPopupKeys.insert(mine.answeredPopupKeys.begin(), mine.answeredPopupKeys.end());
  theirs.promotedPopupContextScopes.insert(mine.promotedPopupContextScopes.begin(), mine.promotedPopupContextScopes.end());
}

void BrowserAutoApplyDriver::emptyWorker() {
  browser()->releaseChildTabs();
  // Selecting the browser itself shows its own page in the worker window again.
  browser()->selectTab(browser()->tabID);
  browser()->embeddedApplicationTab.reset();
  BrowserPrompts& prompts = browser()->prompts();
  prompts.pendingApplicationQuestions.clear();
  prompts.popupAnswerOverrides.clear();
  prompts.popupChoiceOverrides.clear();
}

void BrowserAutoApplyDriver::publishCompletedAutoApplyTabs() {
  if (browser()->preparation().embeddedPreparationID) return;
  auto owner = parallelOwner();
  if (!owner || !ownerScopeMatches(*owner)) return;
  owner->prompts().ensurePopupAnswerScope();
  moveResultsInto(*owner);
  emptyWorker();
}

void BrowserAutoApplyDriver::retainAutoApplyWorkers(const std::vector<std::shared_ptr<AutoApplyDriving>>& workers) {
  std::vector<std::shared_ptr<BrowserAutoApplyDriver>> taken;
  for (const auto& worker : workers) {
    auto driver = std::dynamic_pointer_cast<BrowserAutoApplyDriver>(worker);
    if (!driver || driver->browser() == browser()) continue;
    if (std::ranges::find(taken, driver) == taken.end()) taken.push_back(std::move(driver));
  }
  if (std::ranges::any_of(taken, [](const auto& driver) { return driver->browser()->preparation().embeddedPreparationID.has_value(); })) {
    return;
  }
  browser()->prompts().ensurePopupAnswerScope();
  for (const auto& driver : taken) {
    BrowserModel& worker = *driver->browser();
    if (worker.embeddedScheduling) {
      worker.embeddedScheduling->restore();
      worker.embeddedScheduling.reset();
    }
    if (driver->ownerScopeMatches(*browser())) {
      driver->moveResultsInto(*browser());
    } else {
      for (const std::shared_ptr<BrowserModel>& tab : worker.releaseChildTabs()) tab->stopPage();
    }
    driver->emptyWorker();
    worker.preparation().parallelBatchID = std::nullopt;
    driver->worker_.reset();
    worker.autoApplyWorkerWindow.reset();
    worker.stopPage();
  }
}

}  // namespace tavix
