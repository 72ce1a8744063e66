#pragma once
// What the auto-apply queue asks of a browser. The queue never touches a page: it opens a job,
// prepares it, parks it as a saved review and cancels, runs a batch (prompt deferral and the
// end-of-batch questions) and makes, takes back and publishes hidden worker browsers, all through
// AutoApplyDriving. BrowserAutoApplyDriver (src/browser/batch) is the implementation; tests use a scripted double.
//
// Drivers are reference objects: the queue holds them by shared_ptr and tells them apart by
// identity. Every member is used on the main context.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/async/task.h"

namespace tavix {

// Thrown by a driver to have the queue pass over a job. The queue records the bare reason; the
// description (what()) is "Skipped automatically: " followed by the reason.
class AutoApplyDriverError : public std::runtime_error {
 public:
  [[nodiscard]] static AutoApplyDriverError skip(std::string reason) { return AutoApplyDriverError(std::move(reason)); }
  [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

  static constexpr const char* kSkipPrefix = "Skipped automatically: ";

 private:
  explicit AutoApplyDriverError(std::string reason)
      : std::runtime_error(kSkipPrefix + reason), reason_(std::move(reason)) {}
  std::string reason_;
};

// One job's verdict at the end of a batch, under the identifier the driver knows the job by.
struct AutoApplyBatchReview {
  std::string jobID;
  bool ready = false;
  std::string message;
};

class AutoApplyDriving {
 public:
  virtual ~AutoApplyDriving() = default;

  // The job the driver has open, absent when none.
  [[nodiscard]] virtual std::optional<std::string> autoApplyJobID() const = 0;
  // The open job is already applied.
  [[nodiscard]] virtual bool autoApplyConfirmed() const = 0;
  // One sentence on the open application for the user.
  [[nodiscard]] virtual std::string autoApplyMessage() const = 0;
  [[nodiscard]] virtual bool autoApplyNeedsPreparation() const = 0;
  // The progress sentence of a preparation under way, absent when nothing is being prepared.
  [[nodiscard]] virtual std::optional<std::string> autoApplyProgress() const { return std::nullopt; }
  // The open application is prepared and ready for the user's review and submission.
  [[nodiscard]] virtual bool autoApplyCanSubmit() const { return false; }
  [[nodiscard]] virtual bool autoApplyAwaitingConfirmation() const { return false; }

  // Opens `job`; throws AutoApplyDriverError::skip for a job the driver refuses.
  virtual Task<void> openForAutoApply(Job job) = 0;
  // Prepares the open job up to, not including, the final submission.
  virtual Task<void> prepareForAutoApply() = 0;
  virtual Task<void> submitForAutoApply();
  // Stops the preparation under way; returns at once.
  virtual void cancelAutoApplyPreparation() = 0;
  // Parks the job's application as a saved review with `message`.
  virtual Task<void> saveAutoApplyReview(Job job, std::string message);
  virtual void beginAutoApplyBatch() {}
  virtual void setAutoApplyPromptDeferral(bool deferred) {}
  // Asks the batch's remaining questions, prepares the affected applications again and returns one
  // review per application taken up again.
  virtual Task<std::vector<AutoApplyBatchReview>> finishAutoApplyBatch();
  // At most `limit` hidden worker drivers for the batch `batchID`; none means no parallel runs.
  virtual std::vector<std::shared_ptr<AutoApplyDriving>> makeAutoApplyWorkers(int limit, const std::string& batchID) {
    return {};
  }
  // Takes the workers' tabs and answer state back when a parallel batch ends or stops.
  virtual void retainAutoApplyWorkers(const std::vector<std::shared_ptr<AutoApplyDriving>>& workers) {}
  // On a worker: publishes its finished tabs to the browser that owns it.
  virtual void publishCompletedAutoApplyTabs() {}
};

// Keeps the process active while a queue is active. Calls alternate, begin first.
class AutoApplyActivityManaging {
 public:
  virtual ~AutoApplyActivityManaging() = default;
  virtual void begin() = 0;
  virtual void end() = 0;
};

}  // namespace tavix
