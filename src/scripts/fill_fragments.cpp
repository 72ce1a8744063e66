#include "scripts/fill_fragments.h"

#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& workdaySkillsFillScript() {
  static const std::string script = loadScriptLiteral("workday_skills_fill.js");
  return script;
}

const std::string& smartRecruitersHistoryMonthFillScript() {
  static const std::string script = loadScriptLiteral("smart_recruiters_history_month_fill.js");
  return script;
}

}  // namespace tavix::scripts
