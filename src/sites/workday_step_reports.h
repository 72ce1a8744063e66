// The results of the two Workday inspection scripts: which account step a tenant page shows (the
// login inspection) and whether the My Experience step or the review page may proceed (the step
// inspection). Read-only records, decoded strictly from the scripts' JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct WorkdayLoginInspection {
  // "challenge", "verification", "email-choice", "authenticated-error", "page-error", "pending",
  // "none", "unsupported", "credentials", "error", "registration", "registration-error"; after an
  // operation also "opening", "native-ready", "attempted".
  std::string state;
  std::string id;  // the account form's observation identifier, "" outside a form
  std::string url;
  std::string username;
  bool canCreateAccount = false;
  bool canSignIn = false;
  std::vector<std::string> agreements;
  std::string passwordRequirements;
  std::optional<std::string> agreementContext;  // the form states only
  std::optional<bool> applicationReady;         // "none" and "pending"
  // "error": whether the sign-in error says the e-mail or password is wrong (else the site failed).
  std::optional<bool> credentialsRefused;

  // Every member but the two optional ones is required; other keys are ignored.
  static WorkdayLoginInspection fromJson(const json::Json& object);
};

// The verdict of the Workday step inspection.
struct WorkdayStepInspection {
  bool recognized = false;
  std::vector<std::string> blocked;  // one message per section the user must review first
  static WorkdayStepInspection fromJson(const json::Json& object);  // both keys required
};

}  // namespace tavix
