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

}  // namespace tavix::scripts
