// The Workday sign-in and verification-code prompts: each request waits on the browser that asked
// until the user answers through the popup the column shows, skips, or the wait is withdrawn.
#include "browser/browser_model.h"
#include "browser/browser_prompt_wait.h"

namespace tavix {

namespace {
using SignInSlot = detail::PromptSlot<WorkdaySignInRequest, WorkdaySignInResponse>;
using VerificationSlot = detail::PromptSlot<ApplicationVerificationRequest, ApplicationVerificationResponse>;
}  // namespace

// The slot names three members: the published request, the stored continuation and the resolver.
// They tell the shared template which prompt it handles. shared_from_this() needs a model already
// owned by a shared_ptr, so this cannot be called on a model held by value or from its
// constructor.
Task<WorkdaySignInResponse> BrowserModel::requestWorkdaySignIn(WorkdaySignInRequest request) {
  return detail::waitForPrompt(shared_from_this(),
                               SignInSlot{&BrowserModel::workdaySignIn, &BrowserModel::workdaySignInContinuation_,
                                          &BrowserModel::resolveWorkdaySignIn},
                               std::move(request));
}

// The slot has to name the same members as the one in requestWorkdaySignIn; with another
// continuation, the answer would not go to the request that waits.
void BrowserModel::resolveWorkdaySignIn(WorkdaySignInResponse response) {
  detail::resolvePrompt(*this,
                        SignInSlot{&BrowserModel::workdaySignIn, &BrowserModel::workdaySignInContinuation_,
                                   &BrowserModel::resolveWorkdaySignIn},
                        std::move(response));
}

// Called on a child tab, this answers the prompt held by the tab's owner; on a root browser
// ownerOrSelf() is the model itself.
void BrowserModel::skipWorkdaySignIn() { ownerOrSelf()->resolveWorkdaySignIn(WorkdaySignInResponse::skip()); }

Task<ApplicationVerificationResponse> BrowserModel::requestApplicationVerification(
    ApplicationVerificationRequest request) {
  return detail::waitForPrompt(
      shared_from_this(),
      VerificationSlot{&BrowserModel::applicationVerification, &BrowserModel::applicationVerificationContinuation_,
                       &BrowserModel::resolveApplicationVerification},
      std::move(request));
}

// Acts on this very model and does not look for an owner, so a caller holding a child tab has to
// pick the model first, as skipApplicationVerification does.
void BrowserModel::resolveApplicationVerification(ApplicationVerificationResponse response) {
  detail::resolvePrompt(
      *this,
      VerificationSlot{&BrowserModel::applicationVerification, &BrowserModel::applicationVerificationContinuation_,
                       &BrowserModel::resolveApplicationVerification},
      std::move(response));
}

void BrowserModel::skipApplicationVerification() {
  ownerOrSelf()->resolveApplicationVerification(ApplicationVerificationResponse::skip());
}

}  // namespace tavix
