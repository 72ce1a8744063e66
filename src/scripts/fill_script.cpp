#include "scripts/fill_script.h"

#include <stdexcept>

#include "scripts/application_dom.h"
#include "scripts/fill_fragments.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& fillScript() {
  // Only code-owned texts are inserted; each step replaces one placeholder of the text before it.
  static const std::string script = [] {
    std::string text = loadScriptLiteral("fill_script.js");
    text = replacingAll(std::move(text), "__PORTAL_SEARCH_GUARD__", portalSearchGuardScript());
    text = replacingAll(std::move(text), "__SMART_HISTORY_MONTH_FILL__", smartRecruitersHistoryMonthFillScript());
    text = replacingAll(std::move(text), "__FILL_WRITES__", loadScriptLiteral("fill_writes.js"));
    text = replacingAll(std::move(text), "__FILL_CHOICE_RULES__", loadScriptLiteral("fill_choice_rules.js"));
    text = replacingAll(std::move(text), "__FILL_CHOICES__", loadScriptLiteral("fill_choices.js"));
    return replacingAll(std::move(text), "__WORKDAY_SKILLS_FILL__", workdaySkillsFillScript());
  }();
  return script;
}

nlohmann::json fillScriptArguments(const nlohmann::json& plan, const std::optional<std::string>& attemptScope,
                                   const FillScriptSwitches& switches) {
  if (!plan.is_array()) throw std::invalid_argument("the fill plan is not a JSON array");
  for (const auto& item : plan) {
    if (!item.is_object()) throw std::invalid_argument("a planned field of the fill plan is not a JSON object");
  }
  return {
      {"plan", plan},
      {"attemptScope", attemptScope ? nlohmann::json(*attemptScope) : nlohmann::json(nullptr)},
      {"inspectChoices", switches.inspectChoices},
      {"nativeDates", switches.nativeDates},
      {"requireCurrentIdentity", switches.requireCurrentIdentity},
      {"phenomCareersHost", switches.phenomCareersHost},
  };
}

}  // namespace tavix::scripts
