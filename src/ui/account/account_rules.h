#pragma once

// The rules of the sign-in, account creation and confirmation screens, free of widgets.

#include <optional>
#include <string>

namespace tavix {

enum class AccountAccessMode { signIn, signUp };
enum class AccountAccessStep { credentials, confirmation };

// "Sign in" / "Create account": the text of the mode switch.
[[nodiscard]] const char* accountAccessModeTitle(AccountAccessMode mode);

// The first failing rule's message, or nothing when the credentials may be sent.
[[nodiscard]] std::optional<std::string> credentialValidationMessage(AccountAccessMode mode, const std::string& email,
                                                                     const std::string& password,
                                                                     const std::string& passwordConfirmation);

// Whether "Confirm and continue" is enabled.
[[nodiscard]] bool confirmationEnabled(const std::string& code, bool busy);

// The subtitle of the confirmation step.
[[nodiscard]] std::string confirmationSubtitle(const std::optional<std::string>& destination);

struct AccountFeedback {
  std::string text;
  bool isError = false;  // shown in coral
};

// What the feedback area shows: the screen's validation message, else the account's error, else
// (confirmation step only) the account's status. Until the screen made its first attempt
// (`attempted`), the account's note that no session is saved yet is no error to show: it is what
// every first start reports.
[[nodiscard]] std::optional<AccountFeedback> accountFeedback(AccountAccessStep step,
                                                             const std::optional<std::string>& validationError,
                                                             const std::optional<std::string>& errorMessage,
                                                             const std::string& status, bool attempted);

// The root view's choice of screen.
enum class RootScreen {
  cloudUnavailable,    // "Cloud connection unavailable"
  restoring,           // "Opening your workspace"
  workspaceWithIdentity,  // the workspace of the account subject, under the sign-in screen while not connected
  signIn,
  onboarding,
  workspace,           // the workspace without an identity
};

struct RootInputs {
  bool configured = false;
  bool sessionChecked = false;
  std::optional<std::string> accountSubject;
  bool needsOnboarding = false;
  bool connected = false;
};

[[nodiscard]] RootScreen chooseRootScreen(const RootInputs& inputs);

}  // namespace tavix
