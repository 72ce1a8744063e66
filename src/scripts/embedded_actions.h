#pragma once
// The agent's action layer in the page: one action against the last observation, the readiness
// probe, and the three small scripts of Workday's native continuation click.
#include <string>

namespace tavix::scripts {

// The control helpers followed by the action body. Arguments: action, snapshotID, approved,
// inFrame, nativeNavigation, boundFormInput. Refusals are thrown errors with a sentence for the user.
const std::string& embeddedBrowserActionScript();

// The DOM library followed by the probe; no arguments → {ready, signature}.
const std::string& embeddedActionReadinessScript();

// The DOM library followed by the point's body: snapshotURL (and waitLimit after the button's key)
// → {x, y} or null.
const std::string& nativeNavigationPointScript();

// No arguments → the Boolean entries of the native navigation record. A literal.
const std::string& nativeNavigationFlagsScript();

// The portal search guard followed by the progress body; built at each use.
// Arguments: priorStep, priorURL (and waitLimit, sawBusy to wait on the page for the step's
// answer) → {advanced, busy, validation}.
std::string workdayStepProgressScript();

}  // namespace tavix::scripts
