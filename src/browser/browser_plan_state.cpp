// The plan and assist state of a tab: which manual fields the user may answer, the answers that
// count as approved, and whether consent checkboxes may be ticked without asking.
#include <set>

#include "browser/browser_model.h"
#include "cloud/hosted_account_model.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/sha256.h"
#include "platform/settings/user_defaults.h"
#include "platform/text/text.h"
#include "sites/application_answers.h"

namespace tavix {

namespace {

// The only reasons under which the user answers a manual field; any other reason (a sensitive
// question, a control the service refuses) keeps it closed.
const std::set<std::string>& editableReasons() {
  static const std::set<std::string> reasons = {
      "No approved answer is stored.", "Stored answer does not exactly match an available option.",
      "Review this question and add a matching example from your work history."};
  return reasons;
}

}  // namespace

std::vector<PlannedField> BrowserModel::editableManualFields(const FieldPlan& plan) {
  std::vector<PlannedField> editable;
  for (const auto& field : plan.manual) {
    const std::string type = text::lowercased(field.type);
    if (type == "password" || type == "file") continue;
    if (field.reason && editableReasons().contains(*field.reason)) editable.push_back(field);
  }
  return editable;
}

std::vector<PlannedField> BrowserModel::editableManualFields() const {
  if (!plan.get()) return {};
  return editableManualFields(*plan.get());
}

std::vector<PlannedField> BrowserModel::restrictedManualFields() const {
  if (!plan.get()) return {};
  std::set<std::string> editable;
  for (const auto& field : editableManualFields(*plan.get())) editable.insert(field.id);
  std::vector<PlannedField> restricted;
  for (const auto& field : plan.get()->manual) {
    if (!editable.contains(field.id)) restricted.push_back(field);
  }
  return restricted;
}

bool BrowserModel::hasFillableAnswers() const {
  if (!plan.get()) return false;
  for (const auto& field : plan.get()->planned) {
    if (!text::isBlank(answerDraft(field))) return true;
  }
  for (const auto& field : editableManualFields(*plan.get())) {
    if (!text::isBlank(answerDraft(field))) return true;
  }
  return false;
}

std::vector<PlannedField> BrowserModel::effectiveApprovedFields() const {
  if (!plan.get()) return {};
  return ApplicationQuestionRecovery::effectiveFields(plan.get()->planned, editableManualFields(*plan.get()),
                                                      answerDrafts.get(), reviewedAnswerIDs);
}

bool BrowserModel::defaultAutomaticCheckboxesEnabled() {
  if (Bundle::main().isTrue("TavixRequireInteractiveTermsApproval")) return false;
  // The preference belongs to one account on one cloud: its key names both through a digest.
  const HostedAccountModel& account = HostedAccountModel::shared();
  const std::string api = account.cloudAIURL().value_or("local");
  const std::string subject = account.accountSubject().value_or("local");
  const std::string scope = crypto::sha256Hex(api + "|" + subject);
  return UserDefaults::standard().boolean("application.autoAcceptCheckboxes." + scope).valueOr(false);
}

}  // namespace tavix
