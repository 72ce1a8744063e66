// The SmartRecruiters history step of a preparation run: the one call through which the driver
// inspects the Experience and Education sections, has the next editor opened and saves a finished
// one. It fills nothing and waits for nothing; the fill run writes the editor's inputs.
#include <webkit2/webkit2.h>

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/smart_recruiters_history.h"
#include "sites/site_urls.h"

namespace tavix {

namespace {

// Writes one diagnostics file when the switch is on; every failure is ignored.
void writeHistoryDiagnostics(const std::string& name, const json::Json& value) {
  if (!WorkdayNativeInput::structureDiagnosticsEnabled()) return;
  try {
    const std::string text = value.dump(2);
    const auto folder = folders::home() / ".corvane" / "diagnostics";
    files::createDirectories(folder);
    files::writeAtomically(folder / name, text);
  } catch (...) {
    // Diagnostics never change the step's answer.
  }
}

}  // namespace

Task<json::Json> PreparationState::smartRecruitersHistoryStep(bool save, bool waitForFields,
                                                              std::optional<FieldPlan> earlierPlan) {
  const char* uri = webkit_web_view_get_uri(browser().webView());
  const site_urls::UriPtr parsed = site_urls::parse(uri ? uri : "");
  const char* host = parsed ? g_uri_get_host(parsed.get()) : nullptr;
  if (!host || site_urls::lowerCased(host) != "jobs.smartrecruiters.com") co_return json::Json::object();

  const std::optional<FieldPlan> current = browser().form().plan.get();
  const std::optional<FieldPlan>& plan = current ? current : earlierPlan;
  json::Json entries = nullptr;
  if (plan && plan->summary.resume_history) {
    entries = json::Json::object();
    for (const auto& [section, list] : *plan->summary.resume_history) {
      json::Json rows = json::Json::array();
      for (const auto& entry : list) rows.push_back(entry.toJson());
      entries[section] = std::move(rows);
    }
  }
  json::Json planned = json::Json::array();
  if (plan) {
    for (const auto& field : plan->planned) planned.push_back(field.toJson());
  }
  const char* operation = !save ? "inspect" : waitForFields ? "save-when-ready" : "save";
  json::Json arguments = json::Json::object();
  arguments["operation"] = operation;
  arguments["entries"] = std::move(entries);
  arguments["planned"] = std::move(planned);
  const json::Json value =
      co_await browser().callInApplicationFrame(scripts::smartRecruitersHistoryScript(), std::move(arguments));
  const json::Json result = value.is_object() ? value : json::Json::object();

  if (const auto coverage = result.find("coverage"); coverage != result.end()) {
    writeHistoryDiagnostics("smart-history-coverage.json", *coverage);
  }
  if (const auto structure = result.find("structure"); structure != result.end()) {
    const auto comparison = result.find("comparison");
    writeHistoryDiagnostics("smart-history-structure.json",
                            {{"structure", *structure},
                             {"comparison", comparison != result.end() ? *comparison : json::Json::object()}});
  }
  co_return result;
}

}  // namespace tavix
