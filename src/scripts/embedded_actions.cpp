#include "scripts/embedded_actions.h"

#include "scripts/application_dom.h"
#include "scripts/embedded_observation.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& embeddedBrowserActionScript() {
  static const std::string script = embeddedControlHelpers() + loadScriptLiteral("embedded_browser_action.js");
  return script;
}

const std::string& embeddedActionReadinessScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("embedded_action_readiness.js");
  return script;
}

const std::string& nativeNavigationPointScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("native_navigation_point.js");
  return script;
}

const std::string& nativeNavigationFlagsScript() {
  static const std::string script = loadScriptLiteral("native_navigation_flags.js");
  return script;
}

std::string workdayStepProgressScript() {
  return portalSearchGuardScript() + loadScriptLiteral("workday_step_progress.js");
}

}  // namespace tavix::scripts
