#pragma once
// The LinkedIn scripts: the selected-job user script, the session probe, the sign-in, the Easy
// Apply link collector, the Easy Apply review-step probe, the external Apply control, the Easy
// Apply modal, the step's controls and the click gate of visual-model clicks. Built once, at
// first use.
#include <string>

namespace tavix::scripts {

// A user script for document end in the main frame; posts "linkedin-selected-job" messages.
const std::string& linkedInSelectedJobScript();

// No arguments → {state: signed-in | signed-out | verification | unknown, message}.
const std::string& linkedInSessionProbeScript();

// email, password → {state: submitted | error, message}.
const std::string& linkedInSignInScript();

// limit → canonical job addresses, in the order found, without repeats.
const std::string& linkedInEasyApplyJobLinksScript();

// No arguments → true when the page shows the review step of the Easy Apply modal (no control to
// answer, one enabled "Submit application").
const std::string& linkedInEasyApplyReviewStepScript();

// No arguments → {found, url}: tags the external Apply control of the job pane.
const std::string& linkedInMarkExternalApplyScript();

// No arguments → true; clicks the control the mark script tagged, if it is still there.
const std::string& linkedInClickExternalApplyScript();

// click → "open" | "clicked" | "missing": the Easy Apply modal, opened from the job's Easy Apply
// button when `click` is true.
const std::string& linkedInEasyApplyModalScript();

// No arguments → whether the current step (the Easy Apply modal, else the page) shows a control
// to answer.
const std::string& linkedInStepControlsProbeScript();

// x, y (0–1000), execute (optional) → {clicked: false, reason} | {accepted, clicked, label, reason: null}.
// The portal search guard is put at its placeholder.
const std::string& uiTarsSafeLinkedInClickScript();

}  // namespace tavix::scripts
