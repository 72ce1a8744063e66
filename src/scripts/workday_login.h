#pragma once
// The Workday account scripts: the sign-in / account-creation script and the one pointer retry of
// a native sign-in click. Built once, at first use.
#include <string>

namespace tavix::scripts {

// The literal with the DOM library at its placeholder. Arguments: operation, allowedOrigin,
// expectedURL, observationID, username, password, approvedAgreements.
const std::string& workdayLoginScript();

// origin, expectedURL, observationID, username → {x, y} or null. A literal.
const std::string& workdayNativeSignInPointerRetryScript();

// origin → the centre {x, y} of the sign-in button the login script prepared for a native click,
// or null (the button went, is covered, or already received a click). A literal.
const std::string& workdaySignInButtonPointScript();

// No arguments → the truth-valued entries of the page's sign-in activity record. A literal.
const std::string& workdaySignInActivityScript();

// The DOM library followed by the wait for the account page's next change: since (a former
// signature or ""), waitLimit (ms) → {signature, changed}.
const std::string& workdaySignInPageChangeScript();

}  // namespace tavix::scripts
