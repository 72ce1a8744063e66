#pragma once
// The page scripts of the Workday widget drivers (src/browser/agent/workday_widget_drivers.h): each
// is the body of an async function with named arguments, the shared page library in front. Built
// once, at first use.
#include <string>

namespace tavix::scripts {

// domID, focus → {valid, focused, value, invalid} of one date spin-button, {} when unusable.
const std::string& workdayDatePartScript();
// requests → the ids of the requests whose date part does not hold their number.
const std::string& workdayDateMismatchesScript();
// operation, fieldID, value, sponsorshipDetails → the history textarea's state (point on "prepare").
const std::string& workdayHistoryTextScript();
// The Skills and Field of Study prompt probe (its arguments: workday_skill_prompt.js).
const std::string& workdaySkillPromptScript();
// pickerLease → nothing: removes that lease's submit guard and opening marker.
const std::string& workdaySkillLeaseCleanupScript();
// operation, fieldID, approvedChoiceLabel, employerName, allowExactApprovedSource → the career-source
// question's state and next target.
const std::string& workdayCareerSourceScript();
const std::string& workdayPromptLevelsScript();
// The field-of-study catalog's page side (its operations: workday_catalog.js).
const std::string& workdayCatalogScript();

}  // namespace tavix::scripts
