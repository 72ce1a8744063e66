#include "scripts/loading_application_frame.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& loadingApplicationFrameScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("loading_application_frame.js");
  return script;
}

}  // namespace tavix::scripts
