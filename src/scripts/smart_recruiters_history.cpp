#include "scripts/smart_recruiters_history.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& smartRecruitersHistoryScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("smart_recruiters_history.js");
  return script;
}

const std::string& smartRecruitersSourceCountryFunction() {
  static const std::string script = loadScriptLiteral("smart_recruiters_source_country_function.js");
  return script;
}

}  // namespace tavix::scripts
