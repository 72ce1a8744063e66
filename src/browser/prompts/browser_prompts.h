// BrowserPrompts: the popups the tab asks the user through: the end-of-batch questions, the Workday sign-in and the verification code.
// A component of the tab (browser_component.h). All popup state lives on the root browser: save,
// submit, keep in Review and skip called on a child tab act on its owner.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/browser_component.h"
#include "answers/auto_apply_question.h"
#include "model/form_field.h"
#include "model/wire_review.h"
#include "platform/async/awaiters.h"
#include "platform/async/task.h"
#include "platform/crypto/random.h"
#include "platform/observation/published.h"
#include "sites/prompt_requests.h"

namespace tavix {

// One job's questions left unanswered by its preparation, kept until the end of the batch.
struct PendingApplicationQuestions {
  Job job;
  std::string tabID;
  std::string revision;  // the tab's page revision when they were recorded
  BrowserReviewRun review;
  std::vector<PlannedField> fields;
};

// The owner of a tab's popup state: its `tabOwner`, else the browser itself.
[[nodiscard]] BrowserModel& popupOwner(BrowserModel& browser);

class BrowserPrompts : public BrowserComponent {
 public:
  BrowserPrompts(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // End-of-batch questions (prompts_questions.cpp)
  // The open questions popup (the column shows it while set), its error text and whether its
  // answers are being saved.
  Published<std::optional<AutoApplyQuestionRequest>> autoApplyQuestions{tabChanges()};
  Published<std::optional<std::string>> autoApplyQuestionError{tabChanges()};
  Published<bool> isSavingAutoApplyAnswers{tabChanges(), false};
  // Each job's unanswered questions, kept for the end-of-batch popup (the preparation driver adds
  // them, the batch side takes them out).
  std::vector<PendingApplicationQuestions> pendingApplicationQuestions;
  // The identity keys (`AutoApplyQuestion::key`) of every field answered through the popup in the
  // current batch.
  std::set<std::string> answeredPopupKeys;
  // The current batch of questions, and its renewal: an open popup's answers and a finish in
  // progress are tied to the batch they began in.
  [[nodiscard]] const std::string& currentQuestionBatchID() const { return questionBatchID; }
  void renewQuestionBatch() { questionBatchID = crypto::randomUuid(); }
  // Opens the popup with the questions and waits for the user; `cancelled` when the calling task is
  // (or gets) cancelled. The batch side calls it on the root browser. Never throws.
  Task<AutoApplyQuestionResponse> requestAutoApplyAnswers(std::vector<AutoApplyQuestion> questions);
  // Closes the popup and hands the waiting batch the response, when one waits.
  void resolveAutoApplyQuestions(AutoApplyQuestionResponse response);
  // Closes the popup; a waiting batch gets `skip` (its applications stay unfinished in Review).
  void keepAutoApplyQuestionsInReview();
  // Checks and saves the popup's answers (Context through the local service), records them as the
  // batch's overrides and closes the popup with them; true when all of that happened. Failures are
  // published in `autoApplyQuestionError`. Never throws.
  Task<bool> submitAutoApplyQuestions(std::string requestID, std::map<std::string, std::string> answers);
  // The planner's suggestions for the draftable questions, by question id, each in its accepted
  // form. Throws CancellationError when this browser's popup does not (or no longer) shows the request.
  Task<std::map<std::string, std::string>> draftAutoApplyAnswers(std::string requestID,
                                                                 std::vector<AutoApplyQuestion> unanswered);
  // Keeps one typed or chosen answer before submission: a Context answer goes to the answer
  // autosaver; a blank answer withdraws the one waiting. Never throws.
  void saveAutoApplyQuestionDraft(const std::string& requestID, const AutoApplyQuestion& question,
                                  const std::string& raw);

  // Popup answers and their account scope (popup_answers.cpp). A tab keeps none of its own: every
  // operation works on its owner's maps (`tabOwner`, else this browser).
  // The popup answers, per job url under the field's override key, and the choices each was given from.
  std::map<std::string, std::map<std::string, std::string>> popupAnswerOverrides;
  std::map<std::string, std::map<std::string, std::vector<FormOption>>> popupChoiceOverrides;
  // The account scope the two maps belong to, the jobs whose stored answers are merged into them,
  // and the scopes whose stored answers were promoted into Context.
  std::optional<std::string> popupAnswerScope;
  std::set<std::string> loadedPopupJobs;
  std::set<std::string> promotedPopupContextScopes;
  // Empties the maps and the loaded jobs when the account scope changed.
  void ensurePopupAnswerScope();
  // Merges the job's stored answers into the maps once per scope; an answer in memory wins. A file
  // that cannot be read leaves the job unloaded, so the next plan reads it again.
  void restoreApplicationAnswers(const Job& job);
  // Lays the selected job's popup answers over this browser's freshly drafted plan: an answered
  // planned field takes the answer, an answered editable manual field moves to the planned list.
  void applyPopupAnswerOverrides();
  // Keeps a history-row answer as the selected job's popup answer (removed when not accepted).
  void recordHistoryAnswer(const PlannedField& field, const std::string& text);
  // Copies the scope's reusable stored answers into the applicant Context, once per scope; throws
  // with a message for the user. An answer file that cannot be read is skipped and recorded as a
  // diagnostic.
  Task<void> promotePopupAnswersToUserContext();

  // Option harvesting (option_harvest.cpp)
  // The fields with the choices their option-less comboboxes offer in the live page, read one
  // field after the other (8 seconds each at most). `check` throws when the caller's work must stop;
  // a navigation ends it with CancellationError.
  Task<std::vector<PlannedField>> popupQuestionsWithChoices(std::vector<PlannedField> fields,
                                                            std::function<void()> check);

  // Sign-in and verification prompts (prompts_sign_in.cpp)
  // The pending Workday sign-in and verification-code prompts; the column shows each while set.
  // A request waits for its answer and gets `cancelled` when the calling task is cancelled; skip
  // (the popups' way out, and every closing of their sheets) answers on the root browser.
  Published<std::optional<WorkdaySignInRequest>> workdaySignIn{tabChanges()};
  Task<WorkdaySignInResponse> requestWorkdaySignIn(WorkdaySignInRequest request);
  void resolveWorkdaySignIn(WorkdaySignInResponse response);
  void skipWorkdaySignIn();
  // Answers from the sign-in popup, for the browser that owns the tab; each does nothing unless the
  // pending request has this id and the answer fits it (the mode, a valid credential, the request's
  // own agreements in order; switching only when the page offers the other form).
  void submitWorkdaySignIn(const std::string& requestID, const WorkdayCredential& credential, bool remember);
  void submitWorkdayAccount(const std::string& requestID, const WorkdayCredential& credential, bool remember,
                            const std::vector<std::string>& agreements);
  void switchWorkdayAccountMode(const std::string& requestID);

  // Saved sign-ins of the account scope (prompts_sign_in.cpp), kept in the store the workspace
  // handed in. The shared sign-in's e-mail, the employer sites with a saved sign-in (without the
  // shared key), and the failure of the last saved-sign-in operation that failed.
  Published<std::optional<std::string>> sharedWorkdayEmail{tabChanges()};
  Published<std::vector<std::string>> savedWorkdaySites{tabChanges()};
  Published<std::optional<std::string>> workdayCredentialMessage{tabChanges()};
  // Employer sites the sign-in flow set aside (the user skipped them).
  std::set<std::string> unavailableWorkdaySites;
  // Re-reads the sites and the shared e-mail; clears the message, or sets it when a read fails.
  void refreshWorkdaySignIns();
  // The scope's shared sign-in, or none when none is saved or it cannot be read.
  [[nodiscard]] std::optional<WorkdayCredential> sharedWorkdayCredential();
  // Saves the shared sign-in of the scope; false (with the message set) when that fails.
  bool saveSharedWorkdaySignIn(const WorkdayCredential& credential);
  void forgetSharedWorkdaySignIn();
  // Forgets one employer's sign-in; a key that is not a normalised employer site is ignored.
  void forgetWorkdaySignIn(const std::string& site);
  // The onboarding saved a new shared password: the sites set aside are tried again.
  void workdayCredentialSettingsChanged();

  Published<std::optional<ApplicationVerificationRequest>> applicationVerification{tabChanges()};
  Task<ApplicationVerificationResponse> requestApplicationVerification(ApplicationVerificationRequest request);
  void resolveApplicationVerification(ApplicationVerificationResponse response);
  void skipApplicationVerification();
  // Hands the waiting flow the cleaned code when the request is pending and the code is valid.
  void submitApplicationVerification(const std::string& requestID, const std::string& code);

 private:
  // The current batch; a submission writes nothing once it changed.
  std::string questionBatchID = crypto::randomUuid();
  // The waiting side of each open prompt (at most one each).
  std::optional<Continuation<AutoApplyQuestionResponse>> questionContinuation_;
  std::optional<Continuation<WorkdaySignInResponse>> workdaySignInContinuation_;
  std::optional<Continuation<ApplicationVerificationResponse>> applicationVerificationContinuation_;
};

}  // namespace tavix
