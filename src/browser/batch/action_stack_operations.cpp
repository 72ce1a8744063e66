// The browser model's own operations of the action stack.
#include "browser/batch/action_stack_operations.h"

#include <utility>

#include "browser/attachment/document_attachment.h"
#include "browser/batch/auto_apply_operations.h"
#include "browser/batch/batch_finish.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"

namespace tavix {

// The preparer is held as a shared pointer, and each operation that needs it hands its task a
// copy, so a task keeps the preparer alive even if this object is destroyed first.
BrowserActionStackOperations::BrowserActionStackOperations(std::shared_ptr<ApplicationPreparer> preparer)
    : preparer_(std::move(preparer)) {}

Task<void> BrowserActionStackOperations::openSavedApplicationReview(std::shared_ptr<BrowserModel> browser,
                                                                    BrowserReviewRun run) {
  // The coroutine is a lambda without captures and takes what it needs as parameters. Coroutine
  // parameters are moved into its frame, so the model and the run last until the task ends.
  // Captures would live in the lambda object, which is gone once this function returns, and a
  // member coroutine would depend on `this` after its first suspension.
  return [](std::shared_ptr<BrowserModel> opening, BrowserReviewRun saved) -> Task<void> {
    co_await auto_apply::openSavedApplicationReview(std::move(opening), std::move(saved));
  }(std::move(browser), std::move(run));
}

Task<void> BrowserActionStackOperations::continueSavedApplicationReview(std::shared_ptr<BrowserModel> browser,
                                                                        BrowserReviewRun run) {
  return [](std::shared_ptr<BrowserModel> continuing, BrowserReviewRun saved,
            std::shared_ptr<ApplicationPreparer> preparer) -> Task<void> {
    // `preparer` is the frame's own copy of `preparer_`, so moving it away here leaves the member
    // intact for the next operation.
    co_await auto_apply::continueSavedApplicationReview(std::move(continuing), std::move(saved), std::move(preparer));
  }(std::move(browser), std::move(run), preparer_);
}

Task<void> BrowserActionStackOperations::restartAutoApplyPreparation(std::shared_ptr<BrowserModel> browser) {
  // Goes straight to a new preparation, whereas prepareForAutoApply below first looks for a
  // retained application to continue.
  return [](std::shared_ptr<BrowserModel> restarting, std::shared_ptr<ApplicationPreparer> preparer) -> Task<void> {
    co_await auto_apply::restartAutoApplyPreparation(std::move(restarting), std::move(preparer));
  }(std::move(browser), preparer_);
}

Task<void> BrowserActionStackOperations::prepareForAutoApply(std::shared_ptr<BrowserModel> browser) {
  return [](std::shared_ptr<BrowserModel> preparing, std::shared_ptr<ApplicationPreparer> preparer) -> Task<void> {
    co_await auto_apply::prepareForAutoApply(std::move(preparing), std::move(preparer));
  }(std::move(browser), preparer_);
}

Task<void> BrowserActionStackOperations::finishAutoApplyBatch(std::shared_ptr<BrowserModel> browser,
                                                              std::string jobURL) {
  // The result of finishAutoApplyBatch is dropped on purpose: the action stack's interface returns
  // Task<void>. An exception still reaches whoever awaits the task.
  return [](std::shared_ptr<BrowserModel> finishing, std::string url,
            std::shared_ptr<ApplicationPreparer> preparer) -> Task<void> {
    (void)co_await auto_apply::finishAutoApplyBatch(std::move(finishing), std::move(url), std::move(preparer));
  }(std::move(browser), std::move(jobURL), preparer_);
}

Task<void> BrowserActionStackOperations::openLinkedInApplyInNewTab(std::shared_ptr<BrowserModel> browser) {
  return [](std::shared_ptr<BrowserModel> opening) -> Task<void> {
    // The component is reached through the model, so `opening` has to stay in the frame while the
    // inner task runs. The one-step operations below rely on the same thing.
    co_await opening->linkedIn().openApplyInNewTab();
  }(std::move(browser));
}

Task<void> BrowserActionStackOperations::reviewApplication(std::shared_ptr<BrowserModel> browser, bool submit) {
  // `submit` is copied into the frame along with the model, so the mode chosen at the call still
  // holds after a suspension.
  return [](std::shared_ptr<BrowserModel> reviewing, bool submitting) -> Task<void> {
    co_await reviewing->review().reviewApplication(submitting);
  }(std::move(browser), submit);
}

Task<void> BrowserActionStackOperations::scanAndPlan(std::shared_ptr<BrowserModel> browser) {
  return [](std::shared_ptr<BrowserModel> scanning) -> Task<void> {
    co_await scanning->form().scanForUser();
  }(std::move(browser));
}

Task<void> BrowserActionStackOperations::fillSafeFields(std::shared_ptr<BrowserModel> browser) {
  return [](std::shared_ptr<BrowserModel> filling) -> Task<void> {
    co_await filling->fill().fillSafeFields(false);
  }(std::move(browser));
}

Task<void> BrowserActionStackOperations::attachDocuments(std::shared_ptr<BrowserModel> browser) {
  return [](std::shared_ptr<BrowserModel> attaching) -> Task<void> {
    co_await attaching->attachment().attachDocuments();
  }(std::move(browser));
}

Task<void> BrowserActionStackOperations::confirmApplied(std::shared_ptr<BrowserModel> browser) {
  return [](std::shared_ptr<BrowserModel> confirming) -> Task<void> {
    co_await confirming->review().confirmApplied();
  }(std::move(browser));
}

Task<void> BrowserActionStackOperations::stopPreparation(std::shared_ptr<BrowserModel> browser) {
  return [](std::shared_ptr<BrowserModel> stopping) -> Task<void> {
    // The cancellation is a plain function that runs through without suspending. It is given what
    // popupOwner returns for this browser, because the preparation's state may be kept on another
    // model than the tab the row belongs to.
    auto_apply::cancelAutoApplyPreparation(popupOwner(*stopping));
    // Nothing is awaited here, so this co_return is what makes the lambda a coroutine with a Task
    // to return.
    co_return;
  }(std::move(browser));
}

}  // namespace tavix
