// The Workday sign-in and verification-code prompts: each request waits on the browser that asked
// until the user answers through the popup the column shows, skips, or the wait is withdrawn.
#include "browser/browser_model.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/prompts/prompt_wait.h"

namespace tavix {

namespace {
using SignInSlot = detail::PromptSlot<WorkdaySignInRequest, WorkdaySignInResponse>;
using VerificationSlot = detail::PromptSlot<ApplicationVerificationRequest, ApplicationVerificationResponse>;
}  // namespace

Task<WorkdaySignInResponse> BrowserPrompts::requestWorkdaySignIn(WorkdaySignInRequest request) {
  return detail::waitForPrompt(browser().shared_from_this(),
                               SignInSlot{&BrowserPrompts::workdaySignIn, &BrowserPrompts::workdaySignInContinuation_,
                                          &BrowserPrompts::resolveWorkdaySignIn},
                               std::move(request));
}

void BrowserPrompts::resolveWorkdaySignIn(WorkdaySignInResponse response) {
  detail::resolvePrompt(*this,
                        SignInSlot{&BrowserPrompts::workdaySignIn, &BrowserPrompts::workdaySignInContinuation_,
                                   &BrowserPrompts::resolveWorkdaySignIn},
                        std::move(response));
}

void BrowserPrompts::skipWorkdaySignIn() {
  const std::shared_ptr<BrowserModel> owner = browser().tabOwner();
  (owner ? owner->prompts() : *this).resolveWorkdaySignIn(WorkdaySignInResponse::skip());
}

Task<ApplicationVerificationResponse> BrowserPrompts::requestApplicationVerification(
    ApplicationVerificationRequest request) {
  return detail::waitForPrompt(
      browser().shared_from_this(),
      VerificationSlot{&BrowserPrompts::applicationVerification, &BrowserPrompts::applicationVerificationContinuation_,
                       &BrowserPrompts::resolveApplicationVerification},
      std::move(request));
}

void BrowserPrompts::resolveApplicationVerification(ApplicationVerificationResponse response) {
  detail::resolvePrompt(
      *this,
      VerificationSlot{&BrowserPrompts::applicationVerification, &BrowserPrompts::applicationVerificationContinuation_,
                       &BrowserPrompts::resolveApplicationVerification},
      std::move(response));
}

void BrowserPrompts::skipApplicationVerification() {
  const std::shared_ptr<BrowserModel> owner = browser().tabOwner();
  (owner ? owner->prompts() : *this).resolveApplicationVerification(ApplicationVerificationResponse::skip());
}

}  // namespace tavix
