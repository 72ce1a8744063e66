#pragma once
// The page repairs of a preparation: declining a cookie notice, closing a Workday picker left open,
// removing a draft résumé. Each is the DOM library followed by its body. Built once, at first use.
#include <string>

namespace tavix::scripts {

// No arguments → true when the one decline button was clicked and went away.
const std::string& cookieScript();
// No arguments → true when the open picker's Done button was clicked and went away.
const std::string& workdayPickerScript();
// expectedURL, resumeName, resumeHash → true when the draft résumé was removed.
const std::string& resumeReplacementScript();

}  // namespace tavix::scripts
