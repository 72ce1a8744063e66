#include "scripts/workday_login.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& workdayLoginScript() {
  static const std::string script =
      replacingAll(loadScriptLiteral("workday_login.js"), "__APPLICATION_DOM__", applicationDOMScript());
  return script;
}

const std::string& workdayNativeSignInPointerRetryScript() {
  static const std::string script = loadScriptLiteral("workday_native_sign_in_pointer_retry.js");
  return script;
}

const std::string& workdaySignInButtonPointScript() {
  static const std::string script = loadScriptLiteral("workday_sign_in_button_point.js");
  return script;
}

const std::string& workdaySignInActivityScript() {
  static const std::string script =
      "return Object.fromEntries(Object.entries(window.__tavixAuthDiagnostics||{}).filter(([k,v])=>typeof v==='boolean'));";
  return script;
}

const std::string& workdaySignInPageChangeScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("workday_sign_in_page_change.js");
  return script;
}

}  // namespace tavix::scripts
