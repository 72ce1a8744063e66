#pragma once
// The agent's page observation: the control helpers shared with the action script, and the
// observation that returns an EmbeddedBrowserSnapshot in its JSON form. Built once, at first use.
#include <string>

namespace tavix::scripts {

// The portal search guard followed by the helpers (clean, scannedChoice, scannedFieldID, label,
// postingEntry, postingPage, final, verification, forbidden).
const std::string& embeddedControlHelpers();

// The helpers followed by the observation body; no arguments.
const std::string& embeddedBrowserObservationScript();

// The DOM library followed by the read of the posting's description; title → {text, title}.
const std::string& postingDescriptionScript();

}  // namespace tavix::scripts
