#include "scripts/oracle_entry.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& oracleEntryScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("oracle_entry.js");
  return script;
}

}  // namespace tavix::scripts
