#include "scripts/application_flow.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

namespace {
constexpr std::string_view kGuardPlaceholder = "__PORTAL_SEARCH_GUARD__";

std::string withGuard(std::string_view fileName) {
  return replacingAll(loadScriptLiteral(fileName), kGuardPlaceholder, portalSearchGuardScript());
}
}  // namespace

const std::string& applicationReviewScript() {
  static const std::string script = withGuard("application_review.js");
  return script;
}

const std::string& missingAutoApplyAnswersScript() {
  static const std::string script = portalSearchGuardScript() + loadScriptLiteral("missing_auto_apply_answers.js");
  return script;
}

const std::string& applicationStepAdvanceScript() {
  static const std::string script = withGuard("application_step_advance.js");
  return script;
}

const std::string& applicationEntryScript() {
  static const std::string script = withGuard("application_entry.js");
  return script;
}

const std::string& submissionConfirmationScript() {
  static const std::string script = loadScriptLiteral("submission_confirmation.js");
  return script;
}

}  // namespace tavix::scripts
