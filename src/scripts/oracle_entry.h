#pragma once
// The Oracle Candidate Experience identity step's page script. Built once, at first use.
#include <string>

namespace tavix::scripts {

// The DOM library followed by the entry's body. Arguments: operation ("inspect", "email",
// "code"), observationID, expectedURL, email, allowTerms, code.
const std::string& oracleEntryScript();

}  // namespace tavix::scripts
