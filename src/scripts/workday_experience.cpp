#include "scripts/workday_experience.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

namespace {
std::string withLibraryAndMembership(std::string_view fileName) {
  std::string text = replacingAll(loadScriptLiteral(fileName), "__APPLICATION_DOM__", applicationDOMScript());
  return replacingAll(std::move(text), "__WORKDAY_SECTION_MEMBERSHIP__", workdaySectionMembershipScript());
}
}  // namespace

const std::string& workdaySectionMembershipScript() {
  static const std::string script = loadScriptLiteral("workday_section_membership.js");
  return script;
}

const std::string& workdayStepInspectionScript() {
  static const std::string script = withLibraryAndMembership("workday_experience_step.js");
  return script;
}

const std::string& workdayResumeEntryExpansionScript() {
  static const std::string script = withLibraryAndMembership("workday_resume_entry_expansion.js");
  return script;
}

}  // namespace tavix::scripts
