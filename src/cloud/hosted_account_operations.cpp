// The account operations of the account object: sign-in, sign-up, e-mail confirmation, new code,
// sign-out on this computer and account deletion. None of them throws to its caller: outcomes are
// published in `status` and `errorMessage`, and a call made while `busy` is refused silently.
#include "cloud/account_operation_failure.h"
#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "platform/text/text.h"

namespace tavix {
namespace {

// E-mail addresses reach the service trimmed and in lower case; codes trimmed; passwords as typed.
std::string normalisedEmail(const std::string& email) {
  return text::lowercased(text::trimWhitespaceAndNewlines(email));
}

// An operation starts busy with no error shown.
void beginOperation(HostedAccountModel& model) {
  model.busy = true;
  model.errorMessage = std::nullopt;
}

// An operation ends by publishing its failure, if any, in `errorMessage` and `status`, then
// clearing `busy`.
void endOperation(HostedAccountModel& model, const std::optional<std::string>& failure) {
  if (failure) {
    model.errorMessage = *failure;
    model.status = *failure;
  }
  model.busy = false;
}

}  // namespace

void HostedAccountModel::resetAccountState() {
  connected = false;
  needsOnboarding = false;
  onboardingContext = nullptr;
  resumeSourceReady = false;
  resumeSourceFilename = std::nullopt;
}

// The tokens of a new session: a new revision, then the hand-over, the identity check and the
// onboarding state.
Task<void> HostedAccountModel::acceptAndVerify(HostedAuthTokens tokens) {
  renewSessionRevision();
  co_await tokens_->acceptSignedInSession(std::move(tokens));
  co_await connectVerified();
}

Task<bool> HostedAccountModel::signIn(std::string email, std::string password) {
  if (busy.get() || !configuration_ || !tokens_) co_return false;
  beginOperation(*this);
  bool signedIn = false;
  std::optional<std::string> failure;
  try {
    auto tokens = co_await accountClient_.signIn(normalisedEmail(email), std::move(password), configuration_->api());
    co_await acceptAndVerify(std::move(tokens));
    signedIn = true;
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());
  }
  if (failure) connected = false;
  endOperation(*this, failure);
  sessionChecked = true;
  co_return signedIn;
}

Task<std::optional<HostedSignUpResult>> HostedAccountModel::createAccount(std::string email, std::string password) {
  if (busy.get() || !configuration_) co_return std::nullopt;
  beginOperation(*this);
  std::optional<HostedSignUpResult> result;
  std::optional<std::string> failure;
  try {
    auto answer = co_await accountClient_.signUp(normalisedEmail(email), std::move(password), configuration_->api());
    if (answer.verificationRequired) {
      status = "Enter the verification code sent to your email.";
      result = std::move(answer);
    } else if (answer.session && tokens_) {
      co_await acceptAndVerify(*answer.session);
      status = "Account created";
      result = std::move(answer);
    } else {
      throw DesktopServiceError::server("The account service returned an invalid session.");
    }
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());
  }
  endOperation(*this, failure);
  sessionChecked = true;
  co_return result;
}

Task<bool> HostedAccountModel::confirmAccount(std::string email, std::string code) {
  if (busy.get() || !configuration_) co_return false;
  beginOperation(*this);
  bool confirmed = false;
  std::optional<std::string> failure;
  try {
    auto tokens = co_await accountClient_.verify(normalisedEmail(email), text::trimWhitespaceAndNewlines(code),
                                                 configuration_->api());
    if (tokens_) {
      co_await acceptAndVerify(std::move(tokens));
      status = "Email verified.";
      confirmed = true;
    }
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());
  }
  endOperation(*this, failure);
  co_return confirmed;
}

Task<void> HostedAccountModel::resendConfirmation(std::string email) {
  if (busy.get() || !configuration_) co_return;
  beginOperation(*this);
  std::optional<std::string> failure;
  try {
    const auto result = co_await accountClient_.resendCode(normalisedEmail(email), configuration_->api());
    // The `sent` flag is not consulted: a destination means the code went there.
    status = result.destination ? "A new code was sent to " + *result.destination + "."
                                : std::string("A new verification code was sent.");
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());
  }
  endOperation(*this, failure);
}

TaskHandle<void> HostedAccountModel::disconnect() { return spawn(disconnectNow()); }

Task<void> HostedAccountModel::disconnectNow() {
  // First, so that work started under the old session ends with a cancellation.
  renewSessionRevision();
  accountSubject_.reset();
  accountEmail_.reset();
  connected = false;
  showPortalTour = false;

  if (configuration_) {
    std::optional<std::string> refreshToken;
    std::optional<std::string> failure;
    try {
      if (tokens_) refreshToken = co_await tokens_->savedRefreshToken();
    } catch (const CancellationError&) {
      co_return;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) {
      status = *failure;  // the saved session stays
      co_return;
    }
    if (refreshToken) {
      try {
        co_await accountClient_.signOut(*refreshToken, configuration_->api());
      } catch (...) {
        // Offline or refused: the sign-out still completes on this computer.
      }
    }
  }
  if (tokens_) {
    std::optional<std::string> failure;
    try {
      co_await tokens_->signOutSharedSession();
    } catch (const CancellationError&) {
      co_return;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) {
      status = *failure;
      co_return;
    }
  }
  resetAccountState();
  sessionChecked = true;
  status = kSignedOutMessage;
}

Task<bool> HostedAccountModel::deleteAccount(std::string password) {
  if (busy.get() || !configuration_ || !tokens_) co_return false;
  beginOperation(*this);
  bool deleted = false;
  std::optional<std::string> failure;
  const std::string revision = sessionRevision.get();
  try {
    const std::string token = co_await authenticatedToken(std::nullopt, 60);
    if (sessionRevision.get() != revision) throw CancellationError();
    const auto result = co_await accountClient_.deleteAccount(std::move(password), token, configuration_->api());
    if (!result.deleted) throw DesktopServiceError::server("The account could not be deleted.");
    renewSessionRevision();
    co_await tokens_->signOutSharedSession();
    resetAccountState();
    sessionChecked = true;
    status = "Account deleted";
    deleted = true;
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());
  }
  endOperation(*this, failure);
  co_return deleted;
}

}  // namespace tavix
