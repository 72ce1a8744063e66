// The plan and assist state of a tab's form: which manual fields the user may answer, the answers
// that count as approved, whether consent checkboxes may be ticked without asking, whether some
// operation owns the assist state, and what the form forgets with the page.
#include <set>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "answers/application_checkbox_policy.h"
#include "answers/saved_context_search.h"
#include "cloud/hosted_account_model.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/sha256.h"
#include "platform/settings/user_defaults.h"
#include "platform/text/text.h"
#include "sites/application_answers.h"
#include "browser/fill/form_filler.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"

namespace tavix {

namespace {

// The only reasons under which the user answers a manual field; any other reason (a sensitive
// question, a control the service refuses) keeps it closed.
const std::set<std::string>& editableReasons() {
  static const std::set<std::string> reasons = {
      "No approved answer is stored.", "Stored answer does not exactly match an available option.",
      ApplicationQuestionRecovery::missingWorkExample};
  return reasons;
}

}  // namespace

ApplicationForm::ApplicationForm(BrowserModel& browser, ObservableObject& tabChanges)
    : BrowserComponent(browser, tabChanges), answerAutosaver(browser.dependencies().answerMemory) {
  // The user's edits belong to a plan: without one there is nothing they were made to.
  plan.willChange().connect([this](const std::optional<FieldPlan>& next) {
    if (!next) reviewedAnswerIDs.clear();
  });
}

void ApplicationForm::resetForPage() {
  scanRequestID.reset();
  frameScanQuestion_.close();
  frameScanErrorQuestion_.close();
  frameScanFailed_ = false;
  scannedFields.clear();
  plan = std::nullopt;  // also forgets the reviewed answers
  planUsesEmbeddedFrame = false;
  answerDrafts = std::map<std::string, std::string>{};
  assistState = AssistState::idle();
}

bool ApplicationForm::assistStateIsTaken() const {
  const AssistState::Case kind = assistState.get().kind;
  return kind == AssistState::Case::scanning || kind == AssistState::Case::drafting ||
         kind == AssistState::Case::filling || fill().isFillingSafeFields.get() ||
         review().isReviewingApplication.get() || preparation().isPreparingApplication.get() ||
         preparation().isPreparingInBrowser.get();
}

std::vector<PlannedField> ApplicationForm::editableManualFields(const FieldPlan& plan) {
  std::vector<PlannedField> editable;
  for (const auto& field : plan.manual) {
    const std::string type = text::lowercased(field.type);
    if (type == "password" || type == "file") continue;
    if (field.reason && editableReasons().contains(*field.reason)) editable.push_back(field);
  }
  return editable;
}

std::vector<PlannedField> ApplicationForm::editableManualFields() const {
  if (!plan.get()) return {};
  return editableManualFields(*plan.get());
}

std::vector<PlannedField> ApplicationForm::restrictedManualFields() const {
  if (!plan.get()) return {};
  std::set<std::string> editable;
  for (const auto& field : editableManualFields(*plan.get())) editable.insert(field.id);
  std::vector<PlannedField> restricted;
  for (const auto& field : plan.get()->manual) {
    if (!editable.contains(field.id)) restricted.push_back(field);
  }
  return restricted;
}

bool ApplicationForm::hasFillableAnswers() const {
  if (!plan.get()) return false;
  for (const auto& field : plan.get()->planned) {
    if (!text::isBlank(answerDraft(field))) return true;
  }
  for (const auto& field : editableManualFields(*plan.get())) {
    if (!text::isBlank(answerDraft(field))) return true;
  }
  return false;
}

std::vector<PlannedField> ApplicationForm::effectiveApprovedFields() const {
  if (!plan.get()) return {};
  return ApplicationQuestionRecovery::effectiveFields(plan.get()->planned, editableManualFields(*plan.get()),
                                                      answerDrafts.get(), reviewedAnswerIDs);
}

bool ApplicationForm::defaultAutomaticCheckboxesEnabled() {
  if (Bundle::main().isTrue("TavixRequireInteractiveTermsApproval")) return false;
  return ApplicationCheckboxPreferences().enabled(ApplicationCheckboxPreferences::currentScope());
}

}  // namespace tavix
