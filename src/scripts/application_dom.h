#pragma once
// The shared DOM library (`dom`) and the portal search guard that every control-enumerating
// script carries.
#include <string>

namespace tavix::scripts {

// One statement declaring the constant `dom`; ends in "})();". Built once.
const std::string& applicationDOMScript();

// The answer equivalences table (answer_equivalences.json: degree, month, state, country, yes/no
// wordings) as JSON text; the library's answer fitting carries it, the local service stand-in reads
// the same file.
const std::string& answerEquivalencesTable();

// The library directly followed by the guard text (declares `dom`, `isPortalSearchControl`,
// `portalSearchScan`, `isExpandedWorkdayChoice`, `activeWorkdayChoiceRoot`, `choiceIsActionable`).
// Built once.
const std::string& portalSearchGuardScript();

}  // namespace tavix::scripts
