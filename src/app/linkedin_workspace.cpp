#include "app/linkedin_workspace.h"

#include "app/workspace_actions.h"
#include "app/workspace_toast.h"
#include "browser/browser_model.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/linkedin/visual_click_turn.h"
#include "browser/review/submission_review.h"
#include "learning/browser_learning_store.h"

namespace tavix {

namespace {

LinkedInSessionView viewOf(const LinkedInSessionState& state) {
  using From = LinkedInSessionState::Kind;
  using To = LinkedInSessionView::Kind;
  switch (state.kind) {
    case From::verificationRequired:
      return {To::verificationRequired, state.message};
    case From::failed:
      return {To::failed, state.message};
    case From::checking:
      return {To::checking, {}};
    case From::signedOut:
      return {To::signedOut, {}};
    case From::signedIn:
      return {To::signedIn, {}};
    case From::unknown:
      break;
  }
  return {To::unknown, {}};
}

}  // namespace

LinkedInWorkspace::LinkedInWorkspace(std::shared_ptr<BrowserModel> browser, std::shared_ptr<AutoApplyQueue> queue,
                                     std::shared_ptr<BrowserLearningStore> store,
                                     std::weak_ptr<WorkspaceActions> actions, std::weak_ptr<WorkspaceToast> toast)
    : browser_(std::move(browser)),
      queue_(std::move(queue)),
      store_(std::move(store)),
      actions_(std::move(actions)),
      toast_(std::move(toast)) {
  rootChanges_ = browser_->objectWillChange().connect([this] {
    observeActiveTab();
    changed_.emit();
  });
  queueChanges_ = queue_->objectWillChange().connect([this] { changed_.emit(); });
  observeActiveTab();
}

LinkedInWorkspace::~LinkedInWorkspace() {
  rootChanges_.disconnect();
  queueChanges_.disconnect();
  tabChanges_.disconnect();
}

std::shared_ptr<BrowserModel> LinkedInWorkspace::active() const { return browser_->activeBrowser(); }

void LinkedInWorkspace::observeActiveTab() {
  auto tab = active();
  if (tab == browser_) {
    tabChanges_.disconnect();
    observedTab_.reset();
    return;
  }
  if (observedTab_.lock() == tab) return;
  tabChanges_.disconnect();
  observedTab_ = tab;
  tabChanges_ = tab->objectWillChange().connect([this] { changed_.emit(); });
}

LinkedInSessionView LinkedInWorkspace::rootSession() const { return viewOf(browser_->linkedIn().sessionState.get()); }

LinkedInSessionView LinkedInWorkspace::linkedInSession() const { return viewOf(active()->linkedIn().sessionState.get()); }

bool LinkedInWorkspace::isSigningIntoLinkedIn() const { return active()->linkedIn().isSigningIn.get(); }

Task<bool> LinkedInWorkspace::refreshLinkedInSession() {
  auto tab = active();
  co_return co_await tab->linkedIn().refreshSession();
}

Task<bool> LinkedInWorkspace::openLinkedInWorkspace() {
  auto tab = active();
  co_return co_await tab->linkedIn().openWorkspace();
}

Task<bool> LinkedInWorkspace::signInToLinkedIn(std::string email, std::string password) {
  auto tab = active();
  co_return co_await tab->linkedIn().signIn(std::move(email), std::move(password));
}

bool LinkedInWorkspace::isDiscoveringLinkedInJobs() const { return active()->linkedIn().isDiscoveringJobs.get(); }

std::string LinkedInWorkspace::linkedInDiscoveryMessage() const { return active()->linkedIn().discoveryMessage.get(); }

Task<void> LinkedInWorkspace::teachNextBrowserClick(std::string note) {
  // Teaching needs no proposal from the model: the turn is made without one.
  VisualClickTurn turn(active(), store_, std::weak_ptr<VisualProposer>());
  co_await turn.teachNextBrowserClick(std::move(note));
}

AutoApplyQueue::State LinkedInWorkspace::queueState() const { return queue_->state().get(); }

bool LinkedInWorkspace::queueCanRetry() const { return queue_->canRetry().get(); }

std::string LinkedInWorkspace::queueMessage() const { return queue_->message().get(); }

std::size_t LinkedInWorkspace::queuedJobCount() const { return queue_->queuedJobs().get().size(); }

void LinkedInWorkspace::retryQueue() { queue_->retry(); }

void LinkedInWorkspace::skipQueuedJob() { queue_->skip(); }

void LinkedInWorkspace::stopQueue() { queue_->stop(); }

Task<void> LinkedInWorkspace::reviewApplication() {
  auto tab = active();
  try {
    co_await tab->review().reviewApplication(false);
  } catch (const CancellationError&) {
    throw;
  } catch (const std::exception& error) {
    showToast(error.what());
  }
}

void LinkedInWorkspace::startLinkedInAutoApply() {
  if (auto actions = actions_.lock()) actions->startLinkedInAutoApply();
}

void LinkedInWorkspace::searchLinkedInEasyApply(const std::string& role, const std::string& location) {
  if (auto actions = actions_.lock()) actions->searchAndStartLinkedInAutoApply(role, location);
}

void LinkedInWorkspace::showToast(const std::string& message) {
  if (auto toast = toast_.lock()) toast->show(message);
}

}  // namespace tavix
