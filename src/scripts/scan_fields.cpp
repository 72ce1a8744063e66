#include "scripts/scan_fields.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& scanFieldsScript() {
  static const std::string script =
      replacingAll(loadScriptLiteral("scan_fields.js"), "__PORTAL_SEARCH_GUARD__", portalSearchGuardScript());
  return script;
}

}  // namespace tavix::scripts
