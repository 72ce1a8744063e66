// The Workday sign-in and verification-code prompts: each request waits on the browser that asked
// until the user answers through the popup the column shows, skips, or the wait is withdrawn.
#include "browser/browser_model.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/prompts/prompt_wait.h"
#include "sites/oracle_application_entry.h"
#include "sites/workday_sign_in_site.h"

namespace tavix {

namespace {
using SignInSlot = detail::PromptSlot<WorkdaySignInRequest, WorkdaySignInResponse>;
using VerificationSlot = detail::PromptSlot<ApplicationVerificationRequest, ApplicationVerificationResponse>;
constexpr const char* kSaveFailed = "Could not save the shared Workday sign-in in Tavix. Try again.";
constexpr const char* kReadFailed = "Could not read saved Workday sign-ins.";
constexpr const char* kForgetSharedFailed = "Could not forget the shared Workday sign-in.";
constexpr const char* kForgetFailed = "Could not forget this Workday sign-in.";

// The store of saved sign-ins; a browser handed none keeps nothing.
WorkdayCredentialStoring& credentialStore(BrowserModel& browser) {
  const auto& store = browser.dependencies().workdayCredentials;
  if (!store) throw std::runtime_error("This browser keeps no Workday sign-ins.");
  return *store;
}

}  // namespace

Task<WorkdaySignInResponse> BrowserPrompts::requestWorkdaySignIn(WorkdaySignInRequest request) {
  // A handler answers in place of the user: nothing is shown.
  if (const auto handler = browser().dependencies().workdaySignInHandler) {
    return handler->answerWorkdaySignIn(std::move(request));
  }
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

void BrowserPrompts::submitWorkdaySignIn(const std::string& requestID, const WorkdayCredential& credential,
                                         bool remember) {
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  const auto& request = owner.workdaySignIn.get();
  if (!request || request->id != requestID || request->mode != WorkdayAccountMode::signIn || !credential.valid()) {
    return;
  }
  owner.resolveWorkdaySignIn({WorkdaySignInResponse::Case::credential, credential, remember, {}});
}

void BrowserPrompts::submitWorkdayAccount(const std::string& requestID, const WorkdayCredential& credential,
                                          bool remember, const std::vector<std::string>& agreements) {
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  const auto& request = owner.workdaySignIn.get();
  if (!request || request->id != requestID || request->mode != WorkdayAccountMode::createAccount ||
      !credential.valid() || agreements != request->agreements) {
    return;
  }
  owner.resolveWorkdaySignIn({WorkdaySignInResponse::Case::createAccount, credential, remember, agreements});
}

void BrowserPrompts::switchWorkdayAccountMode(const std::string& requestID) {
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  const auto& request = owner.workdaySignIn.get();
  if (!request || request->id != requestID || !request->canSwitch) return;
  owner.resolveWorkdaySignIn({WorkdaySignInResponse::Case::switchMode, {}, false, {}});
}

void BrowserPrompts::refreshWorkdaySignIns() {
  const std::string scope = browser().workdayCredentialScope();
  try {
    auto sites = credentialStore(browser()).sites(scope);
    std::erase(sites, kSharedWorkdayOrigin);
    savedWorkdaySites = std::move(sites);
    const auto shared = credentialStore(browser()).read(scope, kSharedWorkdayOrigin);
    sharedWorkdayEmail = shared ? std::optional(shared->username) : std::nullopt;
    workdayCredentialMessage = std::nullopt;
  } catch (const std::exception&) {
    workdayCredentialMessage = std::string(kReadFailed);
  }
}

std::optional<WorkdayCredential> BrowserPrompts::sharedWorkdayCredential() {
  try {
    return credentialStore(browser()).read(browser().workdayCredentialScope(), kSharedWorkdayOrigin);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool BrowserPrompts::saveSharedWorkdaySignIn(const WorkdayCredential& credential) {
  try {
    credentialStore(browser()).write(credential, browser().workdayCredentialScope(), kSharedWorkdayOrigin);
  } catch (const std::exception&) {
    workdayCredentialMessage = std::string(kSaveFailed);
    return false;
  }
  popupOwner(browser()).prompts().unavailableWorkdaySites.clear();
  refreshWorkdaySignIns();
  return true;
}

void BrowserPrompts::forgetSharedWorkdaySignIn() {
  try {
    credentialStore(browser()).remove(browser().workdayCredentialScope(), kSharedWorkdayOrigin);
  } catch (const std::exception&) {
    workdayCredentialMessage = std::string(kForgetSharedFailed);
    return;
  }
  refreshWorkdaySignIns();
}

void BrowserPrompts::forgetWorkdaySignIn(const std::string& site) {
  if (WorkdaySignInSite::credentialSite(site) != site) return;
  try {
    credentialStore(browser()).remove(browser().workdayCredentialScope(), site);
  } catch (const std::exception&) {
    workdayCredentialMessage = std::string(kForgetFailed);
    return;
  }
  popupOwner(browser()).prompts().unavailableWorkdaySites.erase(site);
  refreshWorkdaySignIns();
}

void BrowserPrompts::workdayCredentialSettingsChanged() {
  popupOwner(browser()).prompts().unavailableWorkdaySites.clear();
  refreshWorkdaySignIns();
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

void BrowserPrompts::submitApplicationVerification(const std::string& requestID, const std::string& code) {
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  const auto& request = owner.applicationVerification.get();
  const auto cleaned = OracleApplicationEntry::validCode(code);
  if (!request || request->id != requestID || !cleaned) return;
  owner.resolveApplicationVerification({ApplicationVerificationResponse::Case::code, *cleaned});
}

}  // namespace tavix
