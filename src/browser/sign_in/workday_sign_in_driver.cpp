// The Workday sign-in driver: the entry, the verification pass on a page that starts with the
// verification notice, the decision on the employer's account page, the sign-in cycles with their
// automatic answers, the prompt or the parking of the job, and the answer step. The submission and
// what follows it are workday_sign_in_submission.cpp and its stages (workday_submission_stages.h).
#include <webkit2/webkit2.h>

#include <chrono>
#include <utility>

#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_credential_typing.h"
#include "browser/sign_in/workday_sign_in.h"
#include "browser/sign_in/workday_sign_in_run.h"
#include "platform/async/awaiters.h"
#include "platform/bundle/bundle.h"
#include "platform/text/text.h"
#include "scripts/workday_login.h"
#include "service/desktop_service.h"
#include "sites/workday_email_verification.h"
#include "sites/workday_sign_in_site.h"

namespace tavix {

namespace sign_in_driver {

namespace {

using namespace std::chrono_literals;

constexpr int kCycles = 4;
constexpr int kFormStepPasses = 32;
constexpr auto kFormStepPause = 250ms;

constexpr const char* kVerificationNeedsAttention = "Email verification needs attention. Saved in Review.";
constexpr const char* kNoVerificationEmail = "No matching recent verification email was found. Saved in Review.";
constexpr const char* kEmployerUnknown = "The Workday employer could not be identified. Saved in Review.";
constexpr const char* kAlreadyAttempted =
    "Workday authentication was already attempted or skipped for this employer. Saved in Review.";
constexpr const char* kManualAttention =
    "Workday authentication needs verification or manual attention. Saved in Review.";
constexpr const char* kParkInteractiveCreation =
    "Workday account creation needs your entry and confirmation in this employer’s page. Saved in Review; continuing "
    "with the other jobs.";
constexpr const char* kParkDetails =
    "Workday needs your sign-in or account details for this employer. Saved in Review; continuing with the other jobs.";
constexpr const char* kParkTerms =
    "Workday account creation needs your review of this employer’s account terms. Saved in Review; continuing with "
    "the other jobs.";
constexpr const char* kSkipped = "Workday authentication skipped. Saved in Review; continuing with the other jobs.";
constexpr const char* kNeedsConfirmation = "Workday account creation needs your confirmation. Saved in Review.";
constexpr const char* kNeedsCredential = "Workday needs an email and password. Saved in Review.";
constexpr const char* kNeedsAccountProgress = "Workday needs an account for this employer…";
constexpr const char* kNeedsSignInProgress = "Workday needs your sign-in for this employer…";

bool creationForm(const WorkdayLoginInspection& inspection) {
  return inspection.state == "registration" || inspection.state == "registration-error";
}

bool signInForm(const WorkdayLoginInspection& inspection) {
  return inspection.state == "credentials" || inspection.state == "error";
}

}  // namespace

std::optional<std::string> addressOf(const BrowserModel& tab) {
  const char* uri = webkit_web_view_get_uri(tab.webView());
  if (uri == nullptr || *uri == '\0') return std::nullopt;
  return std::string(uri);
}

std::string normalisedEmail(const std::string& text) { return text::lowercased(text::trimWhitespaceAndNewlines(text)); }

bool sameEmail(const std::string& a, const std::string& b) { return text::lowercased(a) == text::lowercased(b); }

std::string verificationFailure(std::exception_ptr error, bool verificationOff) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const CancellationError&) {
    throw CancellationError();
  } catch (const WorkdayGmailVerificationError& ambiguous) {
    return std::string(ambiguous.what()) + " Saved in Review.";
  } catch (const std::exception& failure) {
    if (verificationOff) return kGmailVerificationOff;
    std::string named = text::trimWhitespaceAndNewlines(failure.what());
    if (named.empty()) return kGmailUnavailable;
    if (!named.ends_with('.') && !named.ends_with('!') && !named.ends_with('?')) named += '.';
    return std::string(kVerificationStopped) + named + " Check this application in Review.";
  } catch (...) {
    return verificationOff ? kGmailVerificationOff : kGmailUnavailable;
  }
}

bool isCancellation(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const CancellationError&) {
    return true;
  } catch (...) {
    return false;
  }
}

Task<bool> employerVerificationOff(const BrowserModel& driver) {
  const std::shared_ptr<DesktopService> service = driver.service();
  if (!service) co_return false;
  if (!service->gmailInbox.get()) co_await service->refreshGmailInbox();
  const std::optional<GmailInbox>& inbox = service->gmailInbox.get();
  co_return inbox && inbox->connection.configured && inbox->connection.verificationAvailable != true;
}

std::string withoutSecret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "••••");
  }
  return text;
}

SignInRun::SignInRun(std::shared_ptr<BrowserModel> driver, std::shared_ptr<BrowserModel> worker,
                     std::set<std::string>& attempted, std::function<void()> check)
    : driver(std::move(driver)), worker(std::move(worker)), attempted(attempted), check(std::move(check)) {}

BrowserModel& SignInRun::owner() const {
  const auto tabOwner = driver->tabOwner();
  return tabOwner ? *tabOwner : *driver;
}

std::optional<std::string> SignInRun::credentialSiteOf(const std::string& url) const {
  if (auto site = WorkdaySignInSite::credentialSite(url)) return site;
  const auto parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return std::nullopt;
  const char* host = g_uri_get_host(parsed);
  const bool loopback = host != nullptr && std::string(host) == "127.0.0.1";
  g_uri_unref(parsed);
  if (!loopback) return std::nullopt;
  return driver->signIn().workdaySignInOrigin(url);
}

bool SignInRun::sameSite() const {
  const auto address = addressOf(*worker);
  if (!address || driver->signIn().workdaySignInOrigin(*address) != origin) return false;
  return credentialSiteOf(*address) == credentialSite;
}

std::string SignInRun::profileEmail() const {
  const auto service = driver->service();
  if (!service) return "";
  const auto& context = service->context.get();
  if (!context) return "";
  for (const auto& field : context->profileFields) {
    if (field.key == "personal.email") return field.value;
  }
  return "";
}

Task<WorkdayLoginInspection> SignInRun::inspect(std::string username) {
  std::string inspected = origin;
  co_return co_await worker->signIn().inspectWorkdayLogin(std::move(inspected), std::move(username));
}

Task<json::Json> SignInRun::runLoginScript(std::string operation, const WorkdayLoginInspection& observed) {
  std::string observation = operation == "switch-mode" ? observed.id : std::string();
  json::Json arguments = loginScriptArguments(
      {.operation = std::move(operation), .allowedOrigin = origin, .expectedURL = observed.url,
       .observationID = std::move(observation)},
      "");
  std::string body = scripts::workdayLoginScript();
  co_return co_await worker->callInApplicationFrame(std::move(body), std::move(arguments));
}

Task<std::optional<WorkdayLoginInspection>> SignInRun::openEmailSignIn(WorkdayLoginInspection inspection) {
  if (inspection.state != "email-choice") co_return inspection;
  check();
  (void)co_await runLoginScript("open-email", inspection);
  WorkdayLoginInspection current = std::move(inspection);
  for (int pass = 0; pass < kFormStepPasses; ++pass) {
    co_await sleepFor(kFormStepPause);
    check();
    const auto address = addressOf(*worker);
    if (!address || driver->signIn().workdaySignInOrigin(*address) != origin) co_return std::nullopt;
    current = co_await inspect();
    const bool waiting = current.state == "email-choice" || current.state == "pending" || current.state == "none";
    if (!waiting || current.applicationReady.value_or(false)) co_return current;
  }
  co_return current;
}

Task<std::optional<WorkdayLoginInspection>> SignInRun::switchForm(WorkdayLoginInspection inspection) {
  check();
  if (!sameSite()) co_return std::nullopt;
  (void)co_await runLoginScript("switch-mode", inspection);
  for (int pass = 0; pass < kFormStepPasses; ++pass) {
    co_await sleepFor(kFormStepPause);
    check();
    if (!sameSite()) co_return std::nullopt;
    if (worker->isLoading.get()) continue;
    WorkdayLoginInspection current = co_await inspect();
    if ((creationForm(current) || signInForm(current)) && current.id != inspection.id) co_return current;
    if (current.state == "challenge" || current.state == "verification" || current.state == "unsupported") {
      co_return current;
    }
  }
  co_return std::nullopt;
}

Task<std::optional<std::string>> SignInRun::run() {
  const auto entry = addressOf(*worker);
  if (!entry) co_return std::nullopt;
  const auto runOrigin = driver->signIn().workdaySignInOrigin(*entry);
  if (!runOrigin) co_return std::nullopt;
  entryAddress = *entry;
  origin = *runOrigin;
  const WorkdayLoginInspection first = co_await inspect();
  const auto opened = co_await openEmailSignIn(first);
  if (!opened) co_return std::string(kPageChanged);
  if (opened->state == "verification") co_return co_await verificationPass(*opened);
  co_return co_await decide(*opened);
}

Task<std::optional<std::string>> SignInRun::verificationPass(WorkdayLoginInspection inspection) {
  worker->preparation().preparationMessage = std::string(kFindingVerificationEmail);
  const std::string key =
      WorkdaySignInSite::credentialSite(entryAddress).value_or(origin) + std::string(kEmailVerificationMark);
  if (!attempted.insert(key).second) co_return std::string(kVerificationNeedsAttention);
  std::string recipient = inspection.username;
  if (recipient.empty()) recipient = driver->signIn().workdayVerificationMailbox().value_or("");

  std::optional<std::string> unverified =
      co_await verifyThroughInbox(std::move(recipient), std::nullopt, std::string(kNoVerificationEmail));
  if (unverified) co_return unverified;
  // Verified: the page read again, and signed in from there; what ends the run now is the
  // sign-in's own outcome.
  check();
  const WorkdayLoginInspection again = co_await inspect();
  const auto refreshed = co_await openEmailSignIn(again);
  if (!refreshed) co_return std::string(kPageChanged);
  if (refreshed->state == "verification") co_return std::string(kVerificationNeedsAttention);
  co_return co_await decide(*refreshed);
}

Task<std::optional<std::string>> SignInRun::decide(WorkdayLoginInspection inspection) {
  const auto site = credentialSiteOf(entryAddress);
  if (!site) {
    if (inspection.state == "none") co_return std::nullopt;
    co_return std::string(kEmployerUnknown);
  }
  credentialSite = *site;
  if (inspection.state == "none" || inspection.state == "pending") co_return std::nullopt;
  if (attempted.contains(credentialSite) || driver->prompts().unavailableWorkdaySites.contains(credentialSite)) {
    co_return std::string(kAlreadyAttempted);
  }

  scope = driver->workdayCredentialScope();
  const auto shared = driver->prompts().sharedWorkdayCredential();
  std::optional<WorkdayCredential> saved;
  if (const auto& vault = driver->dependencies().workdayCredentials) {
    try {
      saved = vault->read(scope, credentialSite);
    } catch (const std::exception&) {
      saved.reset();  // an unreadable saved sign-in counts as none
    }
  }
  // A saved sign-in made with another e-mail address than the shared one is not offered while a
  // shared sign-in exists.
  if (saved && sameEmail(saved->username, shared ? shared->username : std::string())) {
    stored = saved;
    storedIsEmployers = true;
  } else if (shared) {
    stored = shared;
  } else if (saved) {
    stored = saved;
    storedIsEmployers = true;
  }

  cyclesUsed = 0;
  signInSubmitted = promptSignInSubmitted = accountSubmitted = false;
  const bool switchToSignIn = creationForm(inspection) && stored && inspection.canSignIn;
  const bool switchToCreation = signInForm(inspection) && !stored && inspection.canCreateAccount;
  if (switchToSignIn || switchToCreation) {
    const auto switched = co_await switchForm(inspection);
    if (!switched) co_return std::string(kPageChanged);
    inspection = *switched;
  }
  co_return co_await cycles(std::move(inspection), /*askUser=*/false);
}

Task<std::optional<std::string>> SignInRun::cycles(WorkdayLoginInspection inspection, bool askUser) {
  while (true) {
    if (cyclesUsed == kCycles) co_return std::string(kCycleLimit);
    ++cyclesUsed;

    if (inspection.state == "verification") {
      if (!sameSite()) co_return std::string(kSiteChanged);
      co_return co_await driver->signIn().signInToWorkdayIfNeeded(worker, attempted, check);
    }
    const auto shared = driver->prompts().sharedWorkdayCredential();
    const bool creating = creationForm(inspection);
    const bool refusedForm = inspection.state == "error" && (inspection.canCreateAccount || askUser);
    if (!creating && inspection.state != "credentials" && !refusedForm) co_return std::string(kManualAttention);
    if (!sameSite()) co_return std::string(kSiteChanged);
    const std::optional<std::string> inspectedAddress = addressOf(*worker);

    std::optional<WorkdaySignInResponse> answer = automaticAnswer(inspection, shared, askUser);
    askUser = false;
    const bool fromPrompt = !answer;
    if (!answer) {
      if (driver->signIn().defersAutoApplyPrompts) co_return parkedMessage(inspection);
      answer = co_await askForAnswer(inspection, shared);
    }

    // The answer step.
    check();
    if (answer->kind == WorkdaySignInResponse::Case::switchMode) {
      const auto switched = co_await switchForm(inspection);
      if (!switched) co_return std::string(kPageChanged);
      inspection = *switched;
      stored.reset();
      storedIsEmployers = false;
      continue;
    }
    if (auto refused = acceptAnswer(*answer, inspection, fromPrompt)) co_return refused;

    SubmissionOutcome outcome = co_await submitAnswer(*answer, inspection, inspectedAddress, fromPrompt);
    if (!outcome.nextForm) co_return outcome.message;
    inspection = std::move(*outcome.nextForm);
    askUser = outcome.askUser;
  }
}

std::optional<WorkdaySignInResponse> SignInRun::automaticAnswer(const WorkdayLoginInspection& inspection,
                                                                const std::optional<WorkdayCredential>& shared,
                                                                bool askUser) const {
  const bool creating = creationForm(inspection);
  bool termsApproved = false;
  const auto& terms = owner().dependencies().workdayAccountTerms;
  if (creating && shared && terms) {
    try {
      termsApproved = terms->approved(scope, credentialSite, shared->username, inspection.agreements,
                                      inspection.agreementContext.value_or(""));
    } catch (const std::exception&) {
      termsApproved = false;
    }
  }

  std::optional<WorkdaySignInResponse> answer;
  if (!creating && !askUser) {
    const auto offered = stored ? stored : shared;
    if (offered && !signInSubmitted) answer = WorkdaySignInResponse{WorkdaySignInResponse::Case::credential, *offered, true, {}};
  }
  if (creating && !owner().signIn().requiresInteractiveAccountCreation() && shared &&
      (inspection.agreements.empty() || termsApproved ||
       owner().dependencies().answerMemory->automaticCheckboxesEnabled()) &&
      !accountSubmitted) {
    answer = WorkdaySignInResponse{WorkdaySignInResponse::Case::createAccount, *shared, true, inspection.agreements};
  }
  return answer;
}

std::string SignInRun::parkedMessage(const WorkdayLoginInspection& inspection) {
  const bool creating = creationForm(inspection);
  driver->prompts().unavailableWorkdaySites.insert(credentialSite);
  if (creating && owner().signIn().requiresInteractiveAccountCreation()) return kParkInteractiveCreation;
  if (!creating || inspection.agreements.empty()) return kParkDetails;
  return kParkTerms;
}

Task<WorkdaySignInResponse> SignInRun::askForAnswer(const WorkdayLoginInspection& inspection,
                                                    const std::optional<WorkdayCredential>& shared) {
  const bool creating = creationForm(inspection);
  driver->preparation().preparationMessage = std::string(creating ? kNeedsAccountProgress : kNeedsSignInProgress);
  std::string username = shared ? shared->username : inspection.username;
  if (username.empty()) username = profileEmail();
  // A sign-in form asks after a submitted sign-in was refused: the user types this employer's
  // password, since offering the shared sign-in again would only repeat what the site refused.
  const bool offersShared = shared && (creating || !signInSubmitted);
  WorkdaySignInRequest request = WorkdaySignInRequest::make(
      credentialSite, username, creating ? WorkdayAccountMode::createAccount : WorkdayAccountMode::signIn,
      creating ? inspection.canSignIn : inspection.canCreateAccount, inspection.agreements,
      inspection.passwordRequirements, offersShared);
  co_return co_await driver->prompts().requestWorkdaySignIn(std::move(request));
}

std::optional<std::string> SignInRun::acceptAnswer(const WorkdaySignInResponse& answer,
                                                   const WorkdayLoginInspection& inspection, bool fromPrompt) {
  const bool creating = creationForm(inspection);
  using Case = WorkdaySignInResponse::Case;
  switch (answer.kind) {
    case Case::switchMode:
      break;  // the cycle switches the form itself
    case Case::skip:
      driver->prompts().unavailableWorkdaySites.insert(credentialSite);
      return std::string(kSkipped);
    case Case::cancelled:
      throw CancellationError();
    case Case::credential:
      // One automatic sign-in and one of the user's own per run of cycles: a refused automatic
      // sign-in does not make the user's answer useless.
      if (creating || (fromPrompt ? promptSignInSubmitted : signInSubmitted)) return std::string(kNeedsConfirmation);
      signInSubmitted = true;
      if (fromPrompt) promptSignInSubmitted = true;
      break;
    case Case::createAccount:
      if (!creating || accountSubmitted || answer.agreements != inspection.agreements) {
        return std::string(kNeedsConfirmation);
      }
      accountSubmitted = true;
      break;
  }
  if (!answer.credential.valid()) return std::string(kNeedsCredential);
  return std::nullopt;
}

Task<SubmissionOutcome> SignInRun::submitAnswer(WorkdaySignInResponse answer, WorkdayLoginInspection inspection,
                                                std::optional<std::string> inspectedAddress, bool fromPrompt) {
  Submission submission;
  submission.credential = answer.credential;
  submission.remember = answer.remember;
  submission.creatingAccount = answer.kind == WorkdaySignInResponse::Case::createAccount;
  submission.agreements = submission.creatingAccount ? answer.agreements : std::vector<std::string>{};
  submission.recordApproval = fromPrompt && creationForm(inspection);
  submission.fromPrompt = fromPrompt;
  submission.base = std::move(inspection);
  submission.inspectedAddress = std::move(inspectedAddress);
  submission.fresh = co_await inspect();
  co_return co_await submit(std::move(submission));
}

}  // namespace sign_in_driver

bool WorkdaySignIn::requiresInteractiveAccountCreation() const {
  return Bundle::main().isTrue("TavixRequireInteractiveTermsApproval");
}

Task<std::optional<std::string>> WorkdaySignIn::signInToWorkdayIfNeeded(std::shared_ptr<BrowserModel> worker,
                                                                        std::set<std::string>& attempted,
                                                                        std::function<void()> check) {
  sign_in_driver::SignInRun run(browser().shared_from_this(), std::move(worker), attempted, std::move(check));
  co_return co_await run.run();
}

Task<bool> WorkdaySignIn::hasNativeWorkdayAccountStep() {
  auto self = browser().shared_from_this();
  const auto address = sign_in_driver::addressOf(*self);
  if (!address) co_return false;
  const auto origin = workdaySignInOrigin(*address);
  if (!origin) co_return false;
  std::string inspected = *origin;
  const WorkdayLoginInspection inspection = co_await self->signIn().inspectWorkdayLogin(std::move(inspected));
  static const std::set<std::string> kAccountSteps = {"email-choice", "credentials", "registration",
                                                      "registration-error", "error", "verification"};
  co_return kAccountSteps.contains(inspection.state);
}

}  // namespace tavix
