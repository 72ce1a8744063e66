// The work of a preparation step's application agent, as functions of what they are given: the
// snapshot made ready for the local service, the final-review test, the lines shown while the agent
// works, the refusals of a decision the run must not carry out, the completion test after the
// agent's "done", the review page's check and the questions left for the applicant when a run ends.
// The stage (application_agent_stage.cpp) strings them together and owns the run's values. Nothing
// here submits an application: the review page's check runs with submission switched off.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers/application_review.h"
#include "model/form_field.h"
#include "model/job.h"
#include "model/plan.h"
#include "model/wire_agent.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "sites/action_waits.h"

namespace tavix {

class BrowserModel;
class PreparationRun;

namespace ApplicationAgentWork {

inline constexpr const char* kKeptResumeMessage =
    "The remaining application fields are prepared. Check the existing résumé in Review: the employer acknowledged "
    "the file, but its bytes could not be verified against your tailored PDF. No duplicate was uploaded.";
inline constexpr const char* kCheckingFinalMessage = "Checking the final application…";
inline constexpr const char* kCheckingNextStepMessage = "Checking the next application step…";
inline constexpr const char* kChoosingFieldMessage = "Choosing the next field with the application agent…";
inline constexpr const char* kUnauthorizedFieldAction =
    "The application agent did not authorize this field action. Your progress is saved in Review.";
inline constexpr const char* kPageChangedRetryMessage =
    "The page changed. Checking the current form before trying again…";
inline constexpr const char* kReadyMessage = "Ready for your review and submission in this tab";
inline constexpr const char* kNeedsAttentionMessage = "Needs your attention before submission";
inline constexpr const char* kUnresolvedReviewMessage = "The review agent found an unresolved application step.";
inline constexpr const char* kReviewBeforeContinuingMessage = "Review this application before continuing.";
inline constexpr const char* kFinalControlRefused =
    "The application agent chose the final submit control. Tavix never submits an application: review it and "
    "submit it yourself in this tab.";
inline constexpr const char* kForbiddenControlRefused =
    "The application agent chose a control that Tavix does not operate. Your progress is saved in Review.";
inline constexpr const char* kUnknownTargetRefused =
    "The application agent chose a control that is not on the current page. Observe it again.";
inline constexpr const char* kDeferredContextMessage =
    "The check for saved Context couldn't finish. Tavix saved this draft in Review.";
inline constexpr const char* kNeedsAttentionInReviewMessage = "The application needs attention in Review.";
inline constexpr const char* kQuestionsReadyMessage = "Questions are ready for your review.";
// Consecutive failed agent actions after which a run stops retrying.
inline constexpr std::int64_t kFailedActionLimit = 3;

// ---- The agent turn ----
// The agent may fill the missing fields itself: the run fills without autofill and at least one of
// them has an approved value in the snapshot (by field id).
[[nodiscard]] bool agentMayFill(bool autofill, const std::vector<PlannedField>& missing,
                                const EmbeddedBrowserSnapshot& snapshot);
// The snapshot as the local service is asked about it: `nativeReady` is whether the step's scan
// succeeded; without autofill the agent fills alone and `missing` names the missing fields by the
// page's own label where the page gave one, else by the planned label.
void prepareSnapshot(EmbeddedBrowserSnapshot& snapshot, bool autofill, bool scanSucceeded,
                     const std::vector<PlannedField>& missing);
// A control that moves the application on (Next, Continue, Save and continue, Review…), never a
// final one.
[[nodiscard]] bool isAdvanceControl(const EmbeddedBrowserControl& control);

// What the final-review test reads of the step besides the snapshot.
struct StepFacts {
  bool historyEntryEditing = false;  // a résumé-history entry is still open
  bool scanSucceeded = false;
  bool resumeAttached = false;  // the prepared résumé is known to be on this application
  bool keptExistingResume = false;
  // The run walked the application from its first step and met no résumé upload on the way.
  bool withoutResumeStep = false;
};
// The page is the application's last before submission and the step is settled enough to review it.
[[nodiscard]] bool isFinalReview(const EmbeddedBrowserSnapshot& snapshot, const StepFacts& step);
// A form page without a final control that holds all it asks: read, nothing required left open, no
// error, its résumé in place, and no button that could move it on. The agent that finds no next step
// there leaves it to be judged by what it holds, as the review page is.
[[nodiscard]] bool holdsAllItAsks(const EmbeddedBrowserSnapshot& snapshot, const StepFacts& step);

// The line shown while the agent is asked.
[[nodiscard]] std::string statusLine(bool finalReview, bool autofill, bool hasForm);
// The name shown for the deciding model; an unknown one as it is, none as "Application agent".
[[nodiscard]] std::string modelDisplayName(const std::optional<std::string>& model);
// The line shown once a decision other than "done" is in.
[[nodiscard]] std::string progressLine(const EmbeddedBrowserDecision& decision);
// Without autofill a field action needs the model's authority: the refusal's message, or none.
[[nodiscard]] std::optional<std::string> authorizationRefusal(bool autofill, const EmbeddedBrowserDecision& decision);
// What the run refuses to carry out before it reaches the page: a target that is not a control of
// the snapshot the decision was made on, and any click on a control that snapshot marks final or
// forbidden. The refusal's message, or none.
[[nodiscard]] std::optional<std::string> actionRefusal(const EmbeddedBrowserAction& action,
                                                       const EmbeddedBrowserSnapshot& snapshot);

// ---- The page's answer ----
// The label of the control a click asks the next step of (Next, Continue, Save and Continue,
// Review), or none for any other action.
[[nodiscard]] std::optional<std::string> advanceLabel(const EmbeddedBrowserAction& action,
                                                      const EmbeddedBrowserSnapshot& snapshot);
// Whether the page's answer to an advance says it was not taken: the page showed an error of its own
// with no field marked, or nothing changed in time.
[[nodiscard]] bool advanceNotTaken(const PageChange& change);

// ---- After a failed action ----
enum class AfterFailure { failAtOnce, retry, giveUp };
// What follows a failed action, given whether the page refused an advance (Workday's continuation or
// any step) and the failures before it.
[[nodiscard]] AfterFailure afterFailedAction(bool advanceRefused, std::int64_t failedBefore);
// The result of the "execute-browser-action" event.
[[nodiscard]] json::Json actionEventResult(bool succeeded, std::int64_t turn);

// ---- After "done" ----
// The agent stopped too early: the page now shows another form step, or questions the step's scan
// did not read that were not showing when it decided.
[[nodiscard]] bool doneGoesBack(const EmbeddedBrowserSnapshot& decided, const EmbeddedBrowserSnapshot& now,
                                const std::vector<FormField>& scanned);

// How a run ends: reported ready or not, with its message and the items left.
struct FinishReport {
  bool ready = false;
  std::string message;
  std::vector<std::string> missing;
  bool operator==(const FinishReport&) const = default;
};
// The end of a done that is not checked on the page: a final review the agent hands to the user, or
// a done outside a final review. None when the review page is to be checked. Such a run is never
// ready, so the agent's own words are kept only when it hands the application to the user; a done
// that claims the application complete gets the plain request to review it. `questionsLeft` are the
// required questions the page still shows unanswered (each listed once, in the page's order).
[[nodiscard]] std::optional<FinishReport> doneWithoutPageCheck(bool finalReview, const EmbeddedBrowserAction& action,
                                                               const std::vector<std::string>& questionsLeft);
// The end the review page's findings give.
[[nodiscard]] FinishReport reviewFinish(const ApplicationReview& review);

// What the review page's check is told: the step's scanned fields, the résumé by name and digest,
// whether an upload is required (the page shows a résumé input, or the résumé is not known to be
// attached to an application that has a résumé step), the page address expected, and never to submit.
struct ReviewRequest {
  std::vector<FormField> scannedFields;
  std::string resumeName;
  std::string resumeHash;
  bool pageHasResumeInput = false;
  bool resumeAttached = false;
  bool withoutResumeStep = false;  // the run walked the application from its first step and met no upload
  std::string expectedURL;
  // A form that has no submit control of its own (judged by what it holds): none is asked for.
  bool withoutSubmitControl = false;
};
[[nodiscard]] json::Json reviewScriptArguments(const ReviewRequest& request);
// Runs the review page's check in the tab's application frame, never submitting, and decodes its
// findings; a script that yields nothing is an unreadable answer. The script's error passes through.
Task<ApplicationReview> checkReviewPage(BrowserModel& tab, const ReviewRequest& request);

// ---- Questions left at the finish ----
struct QuestionsLeft {
  json::Json eventResult;                     // the "prepare-native-form" counts
  std::vector<PlannedField> candidates;       // the questions to read choices for, in order
  std::map<std::string, std::string> approvedValues;  // field id -> first approved value
  std::string message;                        // before the open questions are known
  std::vector<std::string> missingLabels;     // every missing field's label, in order
};
// Sorts the unanswered fields: `savedLocation` are the ids a saved location choice already answers,
// `approved` the tab's approved answers, `deferred` the ids whose Context check did not finish.
[[nodiscard]] QuestionsLeft sortQuestionsLeft(const std::vector<PlannedField>& missing,
                                              const std::set<std::string>& deferred,
                                              const std::vector<PlannedField>& approved,
                                              const std::set<std::string>& savedLocation);
// Of the questions with their choices, those the applicant must still answer for this job.
[[nodiscard]] std::vector<PlannedField> openQuestions(const std::vector<PlannedField>& withChoices, const Job& job,
                                                      const std::set<std::string>& answeredKeys,
                                                      const std::map<std::string, std::string>& approvedValues);

// The run's own questions at its end, beside the fields that stop it (ApplicationForm::
// questionsLeftToTheApplicant): none when the step was not read or the page cannot say.
Task<std::vector<PlannedField>> questionsLeftToTheApplicant(PreparationRun& run);
// The finish named with those questions, each once: a consent box among them is a required field
// left empty, so a ready finish becomes one that needs the applicant.
void nameQuestionsLeft(FinishReport& report, const std::vector<PlannedField>& questions);
// Parks the questions a popup can answer (every one but a consent box) for the end of the batch,
// in place of the job's earlier ones; nothing without the run's record.
void parkQuestions(PreparationRun& run, std::vector<PlannedField> open);

// Ends the run with the fields still unanswered: reports how they stand, ends it not ready in Review
// and parks the questions only the applicant can answer on the driver's browser for the end of the
// batch. Throws the guard's cancellation and the errors of reading choices and of the finish.
Task<void> finishMissingQuestions(PreparationRun& run, std::vector<PlannedField> missing,
                                  std::set<std::string> deferred);
// Ends the run after an action that failed for good (`failure`: an advance the page refused, or an
// action failed too often): the fields the page now shows unanswered, invalid or refused beside them
// end it as questions for the end of the batch, as `finishMissingQuestions` ends it; a page that names
// no such field ends the run with the failure's words (rethrows `failure`).
Task<void> finishAfterFailure(PreparationRun& run, std::exception_ptr failure);

}  // namespace ApplicationAgentWork

}  // namespace tavix
