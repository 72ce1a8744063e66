#pragma once
// The page repairs of a preparation: declining a cookie notice, closing a Workday picker left open,
// following a posting's entry to its application, removing a draft résumé. Each is the DOM library followed by its body. Built once, at first use.
#include <string>

namespace tavix::scripts {

// No arguments → true when the one decline button was clicked and went away.
const std::string& cookieScript();
// No arguments → true when the open picker's Done button was clicked and went away.
const std::string& workdayPickerScript();
// No arguments → true when the one place a posting's Apply links and Application tabs lead to (on
// its own site) was followed with a click.
const std::string& applicationEntryLinkScript();
// expectedURL, resumeName, resumeHash → true when the draft résumé was removed.
const std::string& resumeReplacementScript();

}  // namespace tavix::scripts
