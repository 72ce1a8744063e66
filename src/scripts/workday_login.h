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

}  // namespace tavix::scripts
