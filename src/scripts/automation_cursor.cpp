#include "scripts/automation_cursor.h"

#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& automationCursorScript() {
  static const std::string script = loadScriptLiteral("automation_cursor.js");
  return script;
}

}  // namespace tavix::scripts
