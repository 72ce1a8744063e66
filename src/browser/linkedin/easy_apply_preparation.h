// The LinkedIn queue's preparation: a LinkedIn job opened in a tab of the LinkedIn browser is
// applied to through its Easy Apply modal. The modal is opened from the job's Easy Apply button,
// then walked step by step by the manual multi-step preparation (browser/manual/): each step filled
// from the applicant's Context and saved answers, given the résumé when it asks for one, and
// continued through its single continuation control, or, where the step shows none or several,
// through the visual model's click that the click gate verified (the browser's StepAssistance).
// The walk stops at the modal's review step: the final "Submit application" always stays with the
// user.
//
// A job without Easy Apply (an Apply that leaves for the employer's site) is passed over with
// kNoEasyApply; the user opens it with "Open Apply in new tab".
//
// The ApplicationPreparer of the LinkedIn queue's driver (BrowserAutoApplyDriver) and of the
// LinkedIn jobs' saved reviews continued in the LinkedIn browser. Main thread only.
#pragma once

#include "browser/application_preparer.h"

namespace tavix {

namespace easy_apply {

inline constexpr const char* kOpening = "Opening LinkedIn Easy Apply…";
inline constexpr const char* kNoJob = "Open a LinkedIn job before preparing it.";
inline constexpr const char* kNotLinkedIn = "The job did not open on LinkedIn. Check the browser, then Retry or Skip.";
inline constexpr const char* kNoEasyApply =
    "This LinkedIn job has no Easy Apply. Use Open Apply in new tab to apply on the employer's site.";
inline constexpr const char* kModalDidNotOpen =
    "LinkedIn's Easy Apply form did not open. Check the browser, then Retry or Skip.";

}  // namespace easy_apply

class LinkedInEasyApplyPreparer final : public ApplicationPreparer {
 public:
  // Prepares the selected LinkedIn job of the browser through its Easy Apply modal, in the
  // browser's application tab (`embeddedApplicationTab`, else the browser itself), up to the
  // modal's review (a saved run it is given is not read). The run's progress is shown on the
  // browser as well as in the tab; its outcome (the review, or the answers a step still needs) is
  // the browser's afterwards. Throws the run's failure, AutoApplyDriverError::skip(kNoEasyApply),
  // or CancellationError.
  Task<void> prepare(BrowserModel& model, std::optional<BrowserReviewRun> resuming) override;
};

}  // namespace tavix
