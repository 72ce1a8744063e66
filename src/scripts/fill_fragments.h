#pragma once
// Fragments that the plan filling engine inserts into its fill script: Workday's skills picker
// (at "__WORKDAY_SKILLS_FILL__") and SmartRecruiters' history month picker (at
// "__SMART_HISTORY_MONTH_FILL__"). Each only defines functions; each is its text alone, built once.
#include <string>

namespace tavix::scripts {

// Defines skillKey, skillTokens, isSkill, skillHeld and async fillWorkdaySkills(item) → {requested, selected, unavailable}.
const std::string& workdaySkillsFillScript();

// Defines async fillSmartHistoryMonth(field, "YYYY-MM") → true when the field shows that month.
const std::string& smartRecruitersHistoryMonthFillScript();

}  // namespace tavix::scripts
