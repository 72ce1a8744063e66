#pragma once
// Workday's "My Experience" step: the section membership fragment, the step inspection and the
// résumé-entry expansion. Both scripts are one immediately awaited async function: the caller puts
// "return await " in front. Built once, at first use.
#include <string>

namespace tavix::scripts {

// A fragment that defines sectionName, sectionHeadings, historyDataText, after, sectionElements.
const std::string& workdaySectionMembershipScript();

// expand → {recognized, blocked, diagnostics?}.
const std::string& workdayStepInspectionScript();

// workCount, educationCount → {added, created?, capabilities?, blocked?}.
const std::string& workdayResumeEntryExpansionScript();

}  // namespace tavix::scripts
