#include "ui/account/account_rules.h"

#include <string_view>

#include "cloud/hosted_token_session.h"
#include "platform/text/text.h"

namespace tavix {

const char* accountAccessModeTitle(AccountAccessMode mode) {
  return mode == AccountAccessMode::signIn ? "Sign in" : "Create account";
}

std::optional<std::string> credentialValidationMessage(AccountAccessMode mode, const std::string& email,
                                                       const std::string& password,
                                                       const std::string& passwordConfirmation) {
  const std::string trimmed = text::trimWhitespaceAndNewlines(email);
  if (trimmed.empty()) return "Enter your email address.";
  if (trimmed.find('@') == std::string::npos || trimmed.find('.') == std::string::npos) {
    return "Enter a valid email address.";
  }
  if (password.empty()) return "Enter your password.";
  if (text::graphemeCount(password) < 12) return "Password must contain at least 12 characters.";
  if (mode == AccountAccessMode::signIn) return std::nullopt;
  if (passwordConfirmation.empty()) return "Confirm your password.";
  if (password != passwordConfirmation) return "Passwords do not match.";
  return std::nullopt;
}

bool confirmationEnabled(const std::string& code, bool busy) {
  return !busy && text::graphemeCount(text::trimWhitespaceAndNewlines(code)) >= 6;
}

std::string confirmationSubtitle(const std::optional<std::string>& destination) {
  if (destination) return "Enter the six-digit code sent to " + *destination + ".";
  return "Enter the six-digit confirmation code sent to your email.";
}

std::optional<AccountFeedback> accountFeedback(AccountAccessStep step, const std::optional<std::string>& validationError,
                                               const std::optional<std::string>& errorMessage,
                                               const std::string& status, bool attempted) {
  if (validationError) return AccountFeedback{*validationError, true};
  const bool noSessionYet = errorMessage == std::string_view(HostedTokenSession::kMissingSessionMessage);
  if (errorMessage && (attempted || !noSessionYet)) return AccountFeedback{*errorMessage, true};
  if (step == AccountAccessStep::confirmation) return AccountFeedback{status, false};
  return std::nullopt;
}

RootScreen chooseRootScreen(const RootInputs& inputs) {
  if (!inputs.configured) return RootScreen::cloudUnavailable;
  if (!inputs.sessionChecked) return RootScreen::restoring;
  if (inputs.accountSubject && !inputs.needsOnboarding) return RootScreen::workspaceWithIdentity;
  if (!inputs.connected) return RootScreen::signIn;
  if (inputs.needsOnboarding) return RootScreen::onboarding;
  return RootScreen::workspace;
}

}  // namespace tavix
