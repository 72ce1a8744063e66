#include "scripts/smart_choice_probe.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& smartChoiceProbeScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("smart_choice_probe.js");
  return script;
}

}  // namespace tavix::scripts
