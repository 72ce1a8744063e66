#include "answers/application_checkbox_policy.h"

#include <set>

#include "answers/answer_scope.h"
#include "platform/settings/user_defaults.h"
#include "platform/text/regex.h"

namespace tavix {

ApplicationCheckboxPreferences::ApplicationCheckboxPreferences(std::shared_ptr<UserDefaults> defaults)
    : defaults_(defaults ? std::move(defaults) : UserDefaults::standardShared()) {}

std::string ApplicationCheckboxPreferences::currentScope() { return currentAccountScope(); }

std::string ApplicationCheckboxPreferences::key(const std::string& scope) {
  return "application.autoAcceptCheckboxes." + scope;
}

bool ApplicationCheckboxPreferences::enabled(const std::string& scope) const {
  return defaults_->boolean(key(scope)).valueOr(false);
}

void ApplicationCheckboxPreferences::setEnabled(bool enabled, const std::string& scope) {
  defaults_->set(key(scope), enabled);
}

namespace ApplicationCheckboxPolicy {

bool eligible(const PlannedField& field) {
  static const text::RegexOptions ignoreCase{.caseInsensitive = true};
  static const text::Regex challenge("verification|captcha|security challenge", ignoreCase);
  static const text::Regex exclusion(
      "\\b(captcha|robots?|human|security|verification|certif\\w*|attest\\w*|verify|currently|veteran|disabil\\w*|"
      "citizen\\w*|criminal|convict\\w*|background|credit check|government|relative|conflict|non.?compet\\w*|"
      "authori[sz]ed to work|work permit|sponsor\\w*|years old|at least 18|over 18|race|ethnic\\w*|gender|military)\\b",
      ignoreCase);
  static const text::Regex consent(
      "\\b(accept|agree|consent|privacy|terms|acknowledge|opt.?in|subscribe|receive.{0,30}(?:messages|emails?|updates|"
      "notifications)|(?:may|can)\\s+contact\\s+me\\s+about\\s+(?:roles?|jobs?|positions?|applications?))\\b",
      ignoreCase);
  return field.type == "checkbox" && !field.historySection && !challenge.search(field.reason.value_or("")) &&
         !exclusion.search(field.label) && consent.search(field.label);
}

FieldPlan applying(const FieldPlan& plan, bool enabled) {
  if (!enabled) return plan;
  FieldPlan result = plan;
  std::set<std::string> ticked;
  for (const auto& field : plan.manual) {
    if (!eligible(field)) continue;
    PlannedField answer;
    answer.id = field.id;
    answer.label = field.label;
    answer.type = field.type;
    answer.value = "Yes";
    answer.source = kSource;
    answer.required = field.required;
    answer.options = field.options;
    result.planned.push_back(std::move(answer));
    ticked.insert(field.id);
  }
  std::erase_if(result.manual, [&](const PlannedField& field) { return ticked.contains(field.id); });
  result.summary.safe = static_cast<std::int64_t>(result.planned.size());
  result.summary.manual = static_cast<std::int64_t>(result.manual.size());
  result.summary.ignored = static_cast<std::int64_t>(result.ignored.size());
  return result;
}

}  // namespace ApplicationCheckboxPolicy

}  // namespace tavix
