#pragma once
// The application-flow scripts: the review before submission (the only script that presses a
// final submit control), the list of missing planned answers, the multi-step advance and the entry
// of a job posting. Each is built once, at first use.
#include <string>

namespace tavix::scripts {

// fields, resumeName, resumeHash, requireResumeUpload (optional), expectedURL, submit
// → {missing, canSubmit, submitted}. The portal search guard is put at its placeholder.
const std::string& applicationReviewScript();

// fields (planned fields) → identifiers still unanswered or invalid. The guard followed by the body.
const std::string& missingAutoApplyAnswersScript();

// requiredFields (optional), visualOnly (optional) → {kind, missing, reason}.
const std::string& applicationStepAdvanceScript();

// No arguments → {kind: ready | needs-user | navigate (with url) | opened}.
const std::string& applicationEntryScript();

// No arguments → whether the page's visible text says that the application arrived.
const std::string& submissionConfirmationScript();

}  // namespace tavix::scripts
