// The operations the application inspector's action stack (ui/copilot/step_list.h) runs on a tab's
// browser model: continue or open a saved review, prepare or restart the application and then ask
// its questions, open LinkedIn's Apply in a new tab, review and submit, scan and plan, fill, attach
// the documents, record the application as submitted and stop the preparation.
//
// `ActionStackOperations` is what the stack calls; `BrowserActionStackOperations` is the browser
// model's own, which the workspace makes once with the preparation it hands in (the embedded
// preparation driver) and gives to both pages' inspectors; tests hand in others. Shared: a row's
// work that outlives the stack (its second step, its confirmation) holds them. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "browser/application_preparer.h"
#include "model/wire_review.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

class ActionStackOperations {
 public:
  virtual ~ActionStackOperations() = default;

  virtual Task<void> openSavedApplicationReview(std::shared_ptr<BrowserModel> browser, BrowserReviewRun run) = 0;
  virtual Task<void> continueSavedApplicationReview(std::shared_ptr<BrowserModel> browser, BrowserReviewRun run) = 0;
  virtual Task<void> restartAutoApplyPreparation(std::shared_ptr<BrowserModel> browser) = 0;
  virtual Task<void> prepareForAutoApply(std::shared_ptr<BrowserModel> browser) = 0;
  virtual Task<void> finishAutoApplyBatch(std::shared_ptr<BrowserModel> browser, std::string jobURL) = 0;
  virtual Task<void> openLinkedInApplyInNewTab(std::shared_ptr<BrowserModel> browser) = 0;
  virtual Task<void> reviewApplication(std::shared_ptr<BrowserModel> browser, bool submit) = 0;
  virtual Task<void> scanAndPlan(std::shared_ptr<BrowserModel> browser) = 0;
  virtual Task<void> fillSafeFields(std::shared_ptr<BrowserModel> browser) = 0;
  virtual Task<void> attachDocuments(std::shared_ptr<BrowserModel> browser) = 0;
  virtual Task<void> confirmApplied(std::shared_ptr<BrowserModel> browser) = 0;
  virtual Task<void> stopPreparation(std::shared_ptr<BrowserModel> browser) = 0;
};

// The browser model's own operations; the preparation, restart, continued review and the end of
// the batch run `preparer`.
class BrowserActionStackOperations : public ActionStackOperations {
 public:
  explicit BrowserActionStackOperations(std::shared_ptr<ApplicationPreparer> preparer);

  Task<void> openSavedApplicationReview(std::shared_ptr<BrowserModel> browser, BrowserReviewRun run) override;
  Task<void> continueSavedApplicationReview(std::shared_ptr<BrowserModel> browser, BrowserReviewRun run) override;
  Task<void> restartAutoApplyPreparation(std::shared_ptr<BrowserModel> browser) override;
  Task<void> prepareForAutoApply(std::shared_ptr<BrowserModel> browser) override;
  Task<void> finishAutoApplyBatch(std::shared_ptr<BrowserModel> browser, std::string jobURL) override;
  Task<void> openLinkedInApplyInNewTab(std::shared_ptr<BrowserModel> browser) override;
  Task<void> reviewApplication(std::shared_ptr<BrowserModel> browser, bool submit) override;
  Task<void> scanAndPlan(std::shared_ptr<BrowserModel> browser) override;
  Task<void> fillSafeFields(std::shared_ptr<BrowserModel> browser) override;
  Task<void> attachDocuments(std::shared_ptr<BrowserModel> browser) override;
  Task<void> confirmApplied(std::shared_ptr<BrowserModel> browser) override;
  // The run notices the stop at its next check, also while it waits on a page or a prompt.
  Task<void> stopPreparation(std::shared_ptr<BrowserModel> browser) override;

 private:
  std::shared_ptr<ApplicationPreparer> preparer_;
};

}  // namespace tavix
