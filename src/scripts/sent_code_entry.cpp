#include "scripts/sent_code_entry.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& sentCodeEntryScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("sent_code_entry.js");
  return script;
}

}  // namespace tavix::scripts
