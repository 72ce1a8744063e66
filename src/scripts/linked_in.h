#pragma once
// The LinkedIn scripts: the selected-job user script, the session probe, the sign-in, the Easy
// Apply link collector, the Easy Apply review-step probe and the click gate of visual-model clicks. Built once, at first use.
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

// x, y (0–1000), execute (optional) → {clicked: false, reason} | {accepted, clicked, label, reason: null}.
// The portal search guard is put at its placeholder.
const std::string& uiTarsSafeLinkedInClickScript();

}  // namespace tavix::scripts
