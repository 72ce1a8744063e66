#pragma once
// The page script of the mailed code's entry on any family's page (browser/sign_in/sent_code_entry.h).
#include <string>

namespace tavix::scripts {

// The DOM library followed by the entry's body. Arguments: operation ("inspect", "focus", "read",
// "continue"), index.
const std::string& sentCodeEntryScript();

}  // namespace tavix::scripts
