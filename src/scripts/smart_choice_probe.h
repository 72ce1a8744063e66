#pragma once
// The SmartRecruiters choice-discovery probe: what a screening question and the document's option
// lists looked like when reading the question's choices found none.
#include <string>

namespace tavix::scripts {

// The DOM library followed by the probe. Argument fieldID → the discovery record ({} when no
// element carries the field's tag).
const std::string& smartChoiceProbeScript();

}  // namespace tavix::scripts
