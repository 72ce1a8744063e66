// The consent-checkbox preference of an account scope and the policy that ticks the consent and
// terms checkboxes of a plan when the applicant allows it.
#pragma once

#include <memory>
#include <string>

#include "model/plan.h"

namespace tavix {

class UserDefaults;

// Whether the application may tick consent checkboxes for the applicant: one boolean per account
// scope under "application.autoAcceptCheckboxes." and the scope; off until the applicant turns it on.
class ApplicationCheckboxPreferences {
 public:
  // Over the standard user defaults unless another store is given.
  explicit ApplicationCheckboxPreferences(std::shared_ptr<UserDefaults> defaults = nullptr);

  // The scope of the signed-in cloud account (or the signed-out state) on the configured cloud:
  // the same scope as the browser's popup answers.
  [[nodiscard]] static std::string currentScope();
  [[nodiscard]] static std::string key(const std::string& scope);

  [[nodiscard]] bool enabled(const std::string& scope) const;
  void setEnabled(bool enabled, const std::string& scope);

 private:
  std::shared_ptr<UserDefaults> defaults_;
};

namespace ApplicationCheckboxPolicy {
// The source of a checkbox the policy ticked.
inline constexpr const char* kSource = "automatic checkbox preference";
// A plain checkbox outside history sections, no robot or security challenge, whose label asks for
// consent (terms, privacy, contact) and states no fact about the applicant.
[[nodiscard]] bool eligible(const PlannedField& field);
// With the preference on, the eligible manual checkboxes become planned "Yes" answers appended to
// `planned`, and the summary counts follow the lists; with it off, the plan unchanged.
[[nodiscard]] FieldPlan applying(const FieldPlan& plan, bool enabled);
}  // namespace ApplicationCheckboxPolicy

}  // namespace tavix
