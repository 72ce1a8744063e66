#include "scripts/page_recovery.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& cookieScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("cookie.js");
  return script;
}

const std::string& workdayPickerScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("workday_picker.js");
  return script;
}

const std::string& applicationEntryLinkScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("application_entry_link.js");
  return script;
}

const std::string& resumeReplacementScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("resume_replacement.js");
  return script;
}

}  // namespace tavix::scripts
