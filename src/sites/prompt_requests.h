// The prompt records the browser publishes while a preparation waits for the user: a Workday
// sign-in and an employer's e-mailed verification code, with their answers. Each request is a new
// identity (`id`, a random UUID) even when its texts equal another's.
#pragma once

#include <string>
#include <vector>

#include "vault/workday_credential.h"

namespace tavix {

struct WorkdaySignInRequest {
  std::string id;
  std::string origin;    // the Workday origin of the page that asks
  std::string username;  // the e-mail address proposed; may be ""
  WorkdayAccountMode mode = WorkdayAccountMode::signIn;
  bool canSwitch = false;
  std::vector<std::string> agreements;
  std::string passwordRequirements;
  bool usesSharedCredential = false;

  static WorkdaySignInRequest make(std::string origin, std::string username, WorkdayAccountMode mode, bool canSwitch,
                                   std::vector<std::string> agreements, std::string passwordRequirements,
                                   bool usesSharedCredential);
  bool operator==(const WorkdaySignInRequest&) const = default;
};

// The answer to a sign-in prompt; the credential cases come with the sign-in flow.
struct WorkdaySignInResponse {
  enum class Case { credential, createAccount, switchMode, skip, cancelled };
  Case kind = Case::cancelled;
  WorkdayCredential credential;
  bool remember = false;
  std::vector<std::string> agreements;
  static WorkdaySignInResponse skip() { return {Case::skip}; }
  static WorkdaySignInResponse cancelled() { return {Case::cancelled}; }
  bool operator==(const WorkdaySignInResponse&) const = default;
};

struct ApplicationVerificationRequest {
  std::string id;
  std::string employer;
  std::string origin;
  std::string message;
  // The page revision of the tab whose page asks for the code: a reset of that tab's page withdraws
  // the prompt, another tab's does not. Empty: any reset withdraws it.
  std::string pageRevision;
  static ApplicationVerificationRequest make(std::string employer, std::string origin, std::string message);
  bool operator==(const ApplicationVerificationRequest&) const = default;
};

// The answer to a verification-code prompt: the cleaned code, skip (the application stays in
// Review) or cancelled (withdrawn without the user).
struct ApplicationVerificationResponse {
  enum class Case { code, skip, cancelled };
  Case kind = Case::cancelled;
  std::string code;
  static ApplicationVerificationResponse skip() { return {Case::skip, {}}; }
  static ApplicationVerificationResponse cancelled() { return {Case::cancelled, {}}; }
  bool operator==(const ApplicationVerificationResponse&) const = default;
};

}  // namespace tavix
