#include "scripts/native_widgets.h"

#include "platform/bundle/bundle.h"
#include "platform/text/text.h"
#include "scripts/application_dom.h"
#include "scripts/script_literal.h"
#include "scripts/smart_recruiters_history.h"

namespace tavix::scripts {

namespace {

std::string widgetScript(std::string_view fileName) {
  std::string text = loadScriptLiteral(fileName);
  text = replacingAll(std::move(text), "__DOM__", applicationDOMScript());
  return replacingAll(std::move(text), "__WIDGET_HELPERS__", nativeWidgetHelpersScript());
}

}  // namespace

const std::string& nativeWidgetHelpersScript() {
  static const std::string script = loadScriptLiteral("native_widget_helpers.js");
  return script;
}

const std::string& applicationCityKeyboardScript() {
  static const std::string script = widgetScript("application_city_keyboard.js");
  return script;
}

const std::string& phenomTextInputScript() {
  static const std::string script = widgetScript("phenom_text_input.js");
  return script;
}

const std::string& smartRecruitersQuestionScript() {
  static const std::string script = widgetScript("smart_recruiters_question.js");
  return script;
}

const std::string& smartRecruitersHistoryInputScript() {
  static const std::string script = replacingAll(widgetScript("smart_recruiters_history_input.js"),
                                                 "__SOURCE_COUNTRY__", smartRecruitersSourceCountryFunction());
  return script;
}

const std::string& oracleCountryPickerScript() {
  static const std::string script = widgetScript("oracle_country_picker.js");
  return script;
}

std::string phenomCareersHost() {
  const std::string host = Bundle::main().string("TavixPhenomCareersHost").value_or("");
  return text::lowercased(text::trimWhitespaceAndNewlines(host));
}

}  // namespace tavix::scripts
