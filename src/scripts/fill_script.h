#pragma once
// The fill script: one page script that writes an approved plan into the application form of a
// frame and returns the fill result (fourteen keys: filled, retryLimitCount, failed,
// choiceDiagnostics, the nine native lists and filledIds, the ids of the fields counted as filled). The text is fixed; the plan, the attempt scope and
// the three switches travel as JSON arguments of the call, so nothing from a plan or a page ever
// becomes part of the script.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tavix::scripts {

// Run as "return await " + text with the arguments of fillScriptArguments(). Built once.
const std::string& fillScript();

struct FillScriptSwitches {
  bool inspectChoices = false;         // collect choice diagnostics
  bool nativeDates = true;             // hand widgets that need real key presses to the native lists
  bool requireCurrentIdentity = true;  // write only controls that still match the last scan
  std::string phenomCareersHost;       // the Phenom careers site's host; empty: no site
};

// The call arguments {plan, attemptScope, inspectChoices, nativeDates, requireCurrentIdentity,
// phenomCareersHost}.
// `plan` is the JSON array of planned fields; an absent scope is null. Throws std::invalid_argument
// when `plan` is not an array of objects.
[[nodiscard]] nlohmann::json fillScriptArguments(const nlohmann::json& plan,
                                                 const std::optional<std::string>& attemptScope,
                                                 const FillScriptSwitches& switches = {});

}  // namespace tavix::scripts
