// PreparationState: where a preparation run on this tab stands: its task, messages, run identifiers and the page it prepared.
// A component of the tab (browser_component.h). Views and the other families read and set the
// run's state, so it is public.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "browser/application_filling_preferences.h"
#include "browser/browser_component.h"
#include "model/plan.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "platform/crypto/random.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"

namespace tavix {

// What a preparation run learned of the application this tab shows as it walked its steps, kept for
// a later run that continues the same run at the local service.
struct LearnedApplicationSteps {
  std::string runID;              // the local service's run that walked the steps
  bool fromFirstStep = false;     // the walk began at the application's start
  bool formStepSeen = false;      // it met a form step
  bool firstStepSeen = false;     // it met the application's first form step
  bool resumeUploadSeen = false;  // it met a step with a résumé upload control
};

class PreparationState : public BrowserComponent {
 public:
  PreparationState(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // Forgets the run's task, failure, prepared page and message.
  void resetForPage() override;

  // The guard after each suspension of a preparation step: CancellationError when the step must
  // end quietly (another page state, no guided job), DesktopServiceError when the tab shows another
  // page than the one prepared or the application frame another document than the one scanned.
  // Follows the prepared page to another address of its Workday requisition.
  void checkPreparationPage(const std::string& revision);
  // The attempt the Workday catalog searches are keyed by: the owner's (or this tab's) embedded
  // preparation, else the tab's manual attempt.
  [[nodiscard]] std::string catalogPreparationAttemptID() const;
  // One step of SmartRecruiters' Experience and Education sections (widgets/smart_recruiters_history_step.cpp):
  // the history script run once in the application frame with the plan's résumé history and planned
  // fields, as "inspect" (save false), "save-when-ready" (save and waitForFields) or "save"; its
  // answer ({recognized, blocked, complete, opened, changed, editing, kind, index, pendingFields,
  // saved, …}) as it came, or {} off the SmartRecruiters job host (no script runs). Writes the
  // coverage and structure diagnostics when they are on. The script call's error passes through.
  // A page read without a form of its own (sections showing only their Add controls) has no plan:
  // `earlierPlan`, the run's latest, gives the résumé history then.
  Task<json::Json> smartRecruitersHistoryStep(bool save, bool waitForFields = false,
                                              std::optional<FieldPlan> earlierPlan = std::nullopt);

  Published<bool> isPreparingApplication{tabChanges(), false};
  Published<std::optional<BrowserReviewRun>> browserAutomationResult{tabChanges()};
  Published<bool> isPreparingInBrowser{tabChanges(), false};
  Published<std::string> preparationMessage{tabChanges()};
  std::optional<TaskHandle<void>> preparationTask;
  std::optional<std::string> preparationPageURL;
  std::optional<std::string> embeddedRunID;
  std::optional<std::string> embeddedPreparationID;
  // The batch of a parallel auto-apply worker; sent when a new run starts on it.
  std::optional<std::string> parallelBatchID;
  // Whether a run answers the form with the application's autofill; read once when a run starts,
  // by default the "Use Autofill" setting as it is at that call.
  std::function<bool()> applicationAutofillEnabled = [] { return ApplicationFillingPreferences::usesAutofill(); };
  std::string manualCatalogAttemptID = crypto::randomUuid();
  // What the latest preparation run on this tab learned of the application's steps; kept across
  // page changes (the steps are the application's, not one page's), replaced by the next run.
  std::optional<LearnedApplicationSteps> learnedSteps;
  // Forgets why the last preparation failed (a cancel does).
  void dropPreparationFailure() { preparationFailure = nullptr; }

  // Why the last run on this page failed (CancellationError for a cancelled one); none after a
  // success and once the page is forgotten.
  std::exception_ptr preparationFailure;
};

}  // namespace tavix
