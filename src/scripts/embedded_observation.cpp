#include "scripts/embedded_observation.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& embeddedControlHelpers() {
  static const std::string script = portalSearchGuardScript() + loadScriptLiteral("embedded_control_helpers.js");
  return script;
}

const std::string& embeddedBrowserObservationScript() {
  static const std::string script = embeddedControlHelpers() + loadScriptLiteral("embedded_browser_observation.js");
  return script;
}

const std::string& postingDescriptionScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("posting_description.js");
  return script;
}

}  // namespace tavix::scripts
