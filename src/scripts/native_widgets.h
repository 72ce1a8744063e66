#pragma once
// The page scripts of the native widget drivers (src/browser/widgets/), each the DOM library and the
// widget helpers followed by the driver's body, built once at first use; and the careers host the
// Phenom input serves.
#include <string>

namespace tavix::scripts {

// The helpers every widget script carries after the library (declares `widget`).
const std::string& nativeWidgetHelpersScript();
// Arguments: fieldID, value, operation ("prepare", "replace", "inspect", "target", "verify").
const std::string& applicationCityKeyboardScript();
// Arguments: fieldID, value, operation ("prepare", "replace", "inspect", "verify"), careersHost.
const std::string& phenomTextInputScript();
// Arguments: operation ("focus", "blur", "verify", "choice", "read"), fieldID, value.
const std::string& smartRecruitersQuestionScript();

// Arguments: fieldID, value, operation, diagnosticsEnabled. With the history location's country
// function (smartRecruitersSourceCountryFunction) in place of its placeholder.
const std::string& smartRecruitersHistoryInputScript();
// Arguments: fieldID, value, qualifiedCity, operation ("searched", "verify", "query", else the
// target step), domID. The DOM library followed by the body, without the helpers.
const std::string& oracleCountryPickerScript();

// The host of the employer's careers site whose Phenom apply pages take keyboard-backed text inputs
// on any of its paths: the bundle's Info key TavixPhenomCareersHost (a string; trimmed and
// lower-cased), or the empty text when the key is missing, not a string or blank, which names no
// host (the Phenom sites known by their markup are served all the same).
std::string phenomCareersHost();

}  // namespace tavix::scripts
