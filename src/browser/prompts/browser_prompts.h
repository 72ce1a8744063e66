// BrowserPrompts: the popups the tab asks the user through: the end-of-batch questions, the Workday sign-in and the verification code.
// A component of the tab (browser_component.h). All popup state lives on the root browser: save,
// submit, keep in Review and skip called on a child tab act on its owner.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/browser_component.h"
#include "browser/prompts/auto_apply_question.h"
#include "model/form_field.h"
#include "platform/async/awaiters.h"
#include "platform/async/task.h"
#include "platform/crypto/random.h"
#include "platform/observation/published.h"
#include "sites/prompt_requests.h"

namespace tavix {

class BrowserPrompts : public BrowserComponent {
 public:
  BrowserPrompts(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // End-of-batch questions (prompts_questions.cpp)
  // The open questions popup (the column shows it while set), its error text and whether its
  // answers are being saved.
  Published<std::optional<AutoApplyQuestionRequest>> autoApplyQuestions{tabChanges()};
  Published<std::optional<std::string>> autoApplyQuestionError{tabChanges()};
  Published<bool> isSavingAutoApplyAnswers{tabChanges(), false};
  // The popup answers of the batch, per job url under the field's override key.
  std::map<std::string, std::map<std::string, std::string>> popupAnswerOverrides;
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

  // Sign-in and verification prompts (prompts_sign_in.cpp)
  // The pending Workday sign-in and verification-code prompts; the column shows each while set.
  // A request waits for its answer and gets `cancelled` when the calling task is cancelled; skip
  // (the popups' way out, and every closing of their sheets) answers on the root browser.
  Published<std::optional<WorkdaySignInRequest>> workdaySignIn{tabChanges()};
  Task<WorkdaySignInResponse> requestWorkdaySignIn(WorkdaySignInRequest request);
  void resolveWorkdaySignIn(WorkdaySignInResponse response);
  void skipWorkdaySignIn();
  Published<std::optional<ApplicationVerificationRequest>> applicationVerification{tabChanges()};
  Task<ApplicationVerificationResponse> requestApplicationVerification(ApplicationVerificationRequest request);
  void resolveApplicationVerification(ApplicationVerificationResponse response);
  void skipApplicationVerification();

 private:
  // The current batch; a submission writes nothing once it changed.
  std::string questionBatchID = crypto::randomUuid();
  // The choices the batch's popup answers were given from, per job url under the field's override
  // key, and the question keys answered through the popup.
  std::map<std::string, std::map<std::string, std::vector<FormOption>>> popupChoiceOverrides;
  std::set<std::string> answeredPopupKeys;
  // The waiting side of each open prompt (at most one each).
  std::optional<Continuation<AutoApplyQuestionResponse>> questionContinuation_;
  std::optional<Continuation<WorkdaySignInResponse>> workdaySignInContinuation_;
  std::optional<Continuation<ApplicationVerificationResponse>> applicationVerificationContinuation_;
};

}  // namespace tavix
