// Workday tenant pages: the page test and the experience-step inspection.
#include "browser/browser_model.h"
#include "browser/browser_url_rules.h"
#include "browser/workday_native_input.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/workday_experience.h"
#include "sites/page_state_rules.h"

namespace tavix {

using namespace tavix::scripts;

bool BrowserModel::isWorkdayApplication() const {
  const char* uri = webkit_web_view_get_uri(webView_);
  if (uri == nullptr) return false;
  const auto host = browser::lowerCasedHost(uri);
  return host && browser::isWorkdayTenantHost(*host);
}

Task<std::optional<WorkdayStepInspection>> BrowserModel::inspectWorkdayExperienceStep(bool expand) {
  if (!isWorkdayApplication()) co_return std::nullopt;
  auto self = shared_from_this();
  json::Json arguments = json::Json::object();
  arguments["expand"] = expand;
  json::Json result = co_await callInMainFrame("return await " + workdayStepInspectionScript(), std::move(arguments));
  if (WorkdayNativeInput::structureDiagnosticsEnabled() && result.is_object() && result.contains("diagnostics")) {
    try {
      const auto folder = folders::home() / ".corvane" / "diagnostics";
      files::createDirectories(folder);
      files::writeAtomically(folder / "workday-structure.json", result.at("diagnostics").dump(2));
    } catch (...) {
      // Diagnostics never stop the inspection.
    }
  }
  if (result.is_null()) result = json::Json::object();
  co_return WorkdayStepInspection::fromJson(result);
}

}  // namespace tavix
