// BrowserAutoApplyDriver: a browser as the auto-apply queue drives it. One driver per browser: the
// workspace makes one for each of its root browsers (main, LinkedIn) and hands it to that browser's
// queue; the driver of a root browser makes the hidden worker browsers of a parallel batch, each
// with a driver of its own, and takes them back at the end.
//
// A worker is a BrowserModel of its own (not a tab of the owner) in a hidden window of 1100×850,
// sharing the owner's local service, dependencies and website data (cookies and sign-ins), carrying
// the batch id to the local service and deferring every prompt. After each job its prepared tabs,
// pending questions and popup answers move to the owner, which shows them as tabs at the end of its
// strip; a worker made under another account scope than the owner's current one moves nothing.
//
// Owner: the queue holds the driver (for the whole life of the queue, or for one run for a worker);
// the driver holds its browser; a worker's driver refers to the owner weakly. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/batch/auto_apply_operations.h"
#include "queue/auto_apply_driving.h"

namespace tavix {

class BrowserAutoApplyDriver final : public AutoApplyDriving,
                                     public std::enable_shared_from_this<BrowserAutoApplyDriver> {
 public:
  static constexpr int kMaxWorkers = 3;
  static constexpr const char* kWorkerTitle = "Tavix background worker ";

  // `preparer` prepares each job (the driver's own runs watched for the end of the web process).
  BrowserAutoApplyDriver(std::shared_ptr<BrowserModel> browser, std::shared_ptr<ApplicationPreparer> preparer);
  // A browser made on first use (the workspace makes its main browser once the main loop is idle).
  BrowserAutoApplyDriver(std::function<std::shared_ptr<BrowserModel>()> makeBrowser,
                         std::shared_ptr<ApplicationPreparer> preparer);
  ~BrowserAutoApplyDriver() override;

  [[nodiscard]] const std::shared_ptr<BrowserModel>& browser() const;
  // The browser this worker publishes to; none for a browser that is not (or no longer) a worker.
  [[nodiscard]] std::shared_ptr<BrowserModel> parallelOwner() const;
  [[nodiscard]] bool isWorker() const { return worker_.has_value(); }
  // The account scope the worker was made under.
  [[nodiscard]] std::optional<std::string> parallelAccountScope() const;

  [[nodiscard]] std::optional<std::string> autoApplyJobID() const override;
  [[nodiscard]] bool autoApplyConfirmed() const override;
  [[nodiscard]] std::string autoApplyMessage() const override;
  [[nodiscard]] bool autoApplyNeedsPreparation() const override;
  [[nodiscard]] std::optional<std::string> autoApplyProgress() const override;
  [[nodiscard]] bool autoApplyCanSubmit() const override;
  [[nodiscard]] bool autoApplyAwaitingConfirmation() const override;

  Task<void> openForAutoApply(Job job) override;
  Task<void> prepareForAutoApply() override;
  Task<void> submitForAutoApply() override;
  void cancelAutoApplyPreparation() override;
  Task<void> saveAutoApplyReview(Job job, std::string message) override;
  // Preparation never leaves the embedded browser: handing a run to an outside automation always
  // fails with the sentence that says so, and no run uses one.
  Task<void> tryPlaywrightFallback(BrowserReviewRun run);
  [[nodiscard]] bool usesPlaywrightAutomation() const { return false; }

  // Starts a batch on this browser: open prompts answered `cancelled`, the Workday sites set aside
  // and the pending questions forgotten, the popup answers checked against the account, the
  // answered keys forgotten, a new question batch.
  void beginAutoApplyBatch() override;
  // Sets prompt deferral on the root of the browser's tab tree; turning it off forgets the Workday
  // sites set aside while it was on.
  void setAutoApplyPromptDeferral(bool deferred) override;
  Task<std::vector<AutoApplyBatchReview>> finishAutoApplyBatch() override;
  // Up to three workers (never more, whatever `limit`); none when `limit` is below 1 or the local
  // service is gone.
  std::vector<std::shared_ptr<AutoApplyDriving>> makeAutoApplyWorkers(int limit, const std::string& batchID) override;
  // Takes the workers back: their remaining tabs and answers move here (dropped, their pages
  // stopped, when the account changed since they were made), their windows close and their pages
  // stop. Does nothing at all while any of them still runs a preparation.
  void retainAutoApplyWorkers(const std::vector<std::shared_ptr<AutoApplyDriving>>& workers) override;
  // On a worker between two jobs: moves its tabs and answers to the owner. Does nothing while a
  // preparation runs on it, without an owner, or when the owner's account changed.
  void publishCompletedAutoApplyTabs() override;

 private:
  struct WorkerLink {
    std::weak_ptr<BrowserModel> owner;
    std::optional<std::string> accountScope;
  };

  // Moves this worker's tabs, pending questions, popup answers and key sets into `owner`.
  void moveResultsInto(BrowserModel& owner);
  // Empties the worker's tab and answer state; its own page shows in its window again.
  void emptyWorker();
  [[nodiscard]] bool ownerScopeMatches(BrowserModel& owner) const;

  mutable std::shared_ptr<BrowserModel> browser_;
  std::function<std::shared_ptr<BrowserModel>()> makeBrowser_;
  std::shared_ptr<ApplicationPreparer> given_;     // as handed in (a worker gets it)
  std::shared_ptr<ApplicationPreparer> preparer_;  // given_, watching the web process
  std::optional<WorkerLink> worker_;
};

}  // namespace tavix
