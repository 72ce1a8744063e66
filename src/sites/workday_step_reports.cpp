#include "sites/workday_step_reports.h"

namespace tavix {

WorkdayLoginInspection WorkdayLoginInspection::fromJson(const json::Json& object) {
  WorkdayLoginInspection inspection;
  inspection.state = json::required<std::string>(object, "state");
  inspection.id = json::required<std::string>(object, "id");
  inspection.url = json::required<std::string>(object, "url");
  inspection.username = json::required<std::string>(object, "username");
  inspection.canCreateAccount = json::required<bool>(object, "canCreateAccount");
  inspection.canSignIn = json::required<bool>(object, "canSignIn");
  inspection.agreements = json::required<std::vector<std::string>>(object, "agreements");
  inspection.passwordRequirements = json::required<std::string>(object, "passwordRequirements");
  inspection.agreementContext = json::optional<std::string>(object, "agreementContext");
  inspection.applicationReady = json::optional<bool>(object, "applicationReady");
  inspection.credentialsRefused = json::optional<bool>(object, "credentialsRefused");
  return inspection;
}

WorkdayStepInspection WorkdayStepInspection::fromJson(const json::Json& object) {
  WorkdayStepInspection inspection;
  inspection.recognized = json::required<bool>(object, "recognized");
  inspection.blocked = json::required<std::vector<std::string>>(object, "blocked");
  return inspection;
}

}  // namespace tavix
