// The Workday experience step as the agent reads it: the inspection of the step's sections, with
// the page's structure written for diagnostics when they are enabled.
#include "browser/agent/page_agent.h"
#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/workday_experience.h"
#include "sites/page_state_rules.h"

namespace tavix {

using namespace tavix::scripts;

Task<std::optional<WorkdayStepInspection>> PageAgent::inspectWorkdayExperienceStep(bool expand) {
  if (!browser().isWorkdayApplication()) co_return std::nullopt;
  auto self = browser().shared_from_this();
  json::Json arguments = json::Json::object();
  arguments["expand"] = expand;
  json::Json result =
      co_await browser().callInMainFrame("return await " + workdayStepInspectionScript(), std::move(arguments));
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
