// VisualClickTurn: learning mode's visual-model click on a LinkedIn Easy Apply step, over one tab,
// its learning store and the service that answers proposals.
//
// The model only proposes a point; the click gate in the page decides. The gate clicks only an
// enabled, visible continuation control (Next, Continue, Review, Review application, Save and
// continue) near the point, in the tab's application frame, and refuses everything else (a final
// submit, a control outside the step's allowed labels, a point far from any allowed control, a
// verification page, an invalid required field). A proposal for a frame other than the one the
// gate runs in cannot be carried out either: the gate only ever looks at its own frame. Every
// proposal and every verdict is recorded in the learning store; in learning mode a refused or
// empty proposal waits there for the user's verdict (approve, reject, or a teaching click).
//
// Teaching: `teachNextBrowserClick` arms the store's correction and the tab's teaching click
// (BrowserModel::armTeachingClick). The click is heard in the web extension's own script world
// from a trusted user event only, in the frames armed; the page can neither see the arming nor
// post a teaching click of its own.
//
// Owner: the caller that drives the step loop (the manual multi-step preparation, the learning
// card); it holds the tab weakly. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browser/manual/step_assistance.h"
#include "browser/teaching_corrections.h"
#include "learning/browser_learning_event.h"
#include "learning/browser_learning_store.h"
#include "model/job.h"
#include "model/wire_assist.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;
class DesktopService;

// Answers a visual-model proposal for a prompt and a JPEG screenshot (DesktopService::visualProposal).
class VisualProposer {
 public:
  virtual ~VisualProposer() = default;
  virtual Task<VisualProposalResponse> visualProposal(std::string prompt, std::string jpeg) = 0;
};

// The desktop service as the proposer (held weakly: a service the workspace released is gone).
class ServiceVisualProposer final : public VisualProposer {
 public:
  explicit ServiceVisualProposer(std::weak_ptr<DesktopService> service) : service_(std::move(service)) {}
  Task<VisualProposalResponse> visualProposal(std::string prompt, std::string jpeg) override;

 private:
  std::weak_ptr<DesktopService> service_;
};

// The tab's teaching dependency over a learning store: the user's teaching click becomes the
// correction the store armed (BrowserLearningStore::captureCorrection).
class LearningStoreTeaching final : public TeachingCorrections {
 public:
  explicit LearningStoreTeaching(std::shared_ptr<BrowserLearningStore> store) : store_(std::move(store)) {}
  std::optional<std::string> captureTeachingCorrection(const std::string& label, int x, int y) override {
    return store_->captureCorrection(label, x, y);
  }

 private:
  std::shared_ptr<BrowserLearningStore> store_;
};

// The multi-step preparation's assistance in a browser whose visual model learns in `store`: the
// learning-state records of each step and, where the step shows no single safe continuation
// control, one visual-model turn (VisualClickTurn below) on the tab the step is in.
class LearningStepAssistance final : public StepAssistance {
 public:
  LearningStepAssistance(std::shared_ptr<BrowserLearningStore> store, std::weak_ptr<VisualProposer> proposer)
      : store_(std::move(store)), proposer_(std::move(proposer)) {}
  void recordLearningState(BrowserModel& model, const Job& job, int step, const std::string& state,
                           const std::string& action, const std::string& rationale) override;
  Task<bool> advanceStepWithVisualModel(BrowserModel& model, const Job& job, int step) override;

 private:
  std::shared_ptr<BrowserLearningStore> store_;
  std::weak_ptr<VisualProposer> proposer_;
};

class VisualClickTurn {
 public:
  static constexpr const char* kNoSafeActionLearning =
      "Learning mode · Vellom returned no safe action. Teach the next browser click.";
  static constexpr const char* kBlockedLearning =
      "Learning mode · unsafe Vellom coordinate blocked. Teach the next browser click.";
  static constexpr const char* kNoSafeAction = "Vellom returned no safe action. Use Teach next click or reject this step.";
  static constexpr const char* kBlocked = "The Vellom coordinate was blocked. Use Teach next click or reject this step.";
  static constexpr const char* kCaptureFailed = "Vellom could not capture the LinkedIn browser image.";
  static constexpr const char* kServiceGone = "Corvane local service disconnected.";
  static constexpr const char* kRestoredRejected = "The restored visual-model action was rejected.";
  static constexpr const char* kRestoredCannotApprove = "This restored proposal cannot be approved. Use Teach: choose correct click.";
  static constexpr const char* kRestoredPageChanged =
      "The page changed while feedback was pending. Retry to request a fresh Vellom proposal.";
  static constexpr const char* kTeachingMessage = "Teaching mode · click the correct control in the LinkedIn browser.";

  // `proposer` may be empty (the service is gone): a turn then fails with kServiceGone.
  VisualClickTurn(std::weak_ptr<BrowserModel> browser, std::shared_ptr<BrowserLearningStore> store,
                  std::weak_ptr<VisualProposer> proposer);

  // One turn on the current step: true when a click was made (by the gate, or by the user's
  // teaching click), false when nothing was clicked. Throws a user-facing DesktopServiceError.
  Task<bool> advanceLinkedInStep(Job job, std::int64_t step);
  // Finishes a proposal that was still waiting for the user's verdict (called by the turn).
  Task<bool> resumePendingLearningFeedback(BrowserLearningEvent event, Job job, std::int64_t step);
  // The learning card's Teach action: arms a correction of the waiting proposal and the tab's
  // teaching click. Nothing when no proposal waits. Never throws.
  Task<void> teachNextBrowserClick(std::string note);

  // The application context sent with every screenshot.
  [[nodiscard]] std::string uiTarsContext(const Job& job, std::int64_t step) const;
  // Records a plain state change of the step with that context.
  void recordLearningState(const Job& job, std::int64_t step, const std::string& state, const std::string& action,
                           const std::string& rationale);

  // The fixed instruction that precedes the context.
  static const std::string& instruction();

 private:
  std::shared_ptr<BrowserModel> lockedBrowser() const;

  std::weak_ptr<BrowserModel> browser_;
  std::shared_ptr<BrowserLearningStore> store_;
  std::weak_ptr<VisualProposer> proposer_;
};

}  // namespace tavix
