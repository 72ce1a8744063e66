#include "scripts/workday_widgets.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

namespace {
std::string withLibrary(std::string_view fileName) {
  return replacingAll(loadScriptLiteral(fileName), "__DOM__", applicationDOMScript());
}
}  // namespace

const std::string& workdayDatePartScript() {
  static const std::string script = withLibrary("workday_date_part.js");
  return script;
}

const std::string& workdayDateMismatchesScript() {
  static const std::string script = withLibrary("workday_date_mismatches.js");
  return script;
}

const std::string& workdayHistoryTextScript() {
  static const std::string script = withLibrary("workday_history_text.js");
  return script;
}

const std::string& workdaySkillPromptScript() {
  static const std::string script = withLibrary("workday_skill_prompt.js");
  return script;
}

const std::string& workdaySkillLeaseCleanupScript() {
  static const std::string script = loadScriptLiteral("workday_skill_lease_cleanup.js");
  return script;
}

const std::string& workdayCareerSourceScript() {
  static const std::string script = withLibrary("workday_career_source.js");
  return script;
}

const std::string& workdayPromptLevelsScript() {
  static const std::string script = withLibrary("workday_prompt_levels.js");
  return script;
}

const std::string& workdayCatalogScript() {
  static const std::string script = withLibrary("workday_catalog.js");
  return script;
}

}  // namespace tavix::scripts
