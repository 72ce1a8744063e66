#include "scripts/application_dom.h"

#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& applicationDOMScript() {
  static const std::string script = loadScriptLiteral("application_dom.js");
  return script;
}

const std::string& portalSearchGuardScript() {
  // No separator: the library ends in "})();" and the guard starts with its first declaration.
  static const std::string script = applicationDOMScript() + loadScriptLiteral("portal_search_guard.js");
  return script;
}

}  // namespace tavix::scripts
