#include "browser/sign_in/workday_sign_in.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_credential_typing.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "model/url_host.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "scripts/workday_login.h"
#include "service/desktop_service.h"
#include "sites/application_routes.h"
#include "sites/site_urls.h"
#include "sites/workday_sign_in_site.h"

namespace tavix {

namespace {

using namespace std::chrono_literals;

// The watch after the link was opened and the return to the page it started from.
constexpr int kWatchSteps = 120;
constexpr auto kWatchPause = 250ms;
constexpr int kLinkPageLooks = 8;  // looks at the link's own page, loaded, before it counts as its answer
constexpr int kRestoreSteps = 120;
constexpr auto kRestorePause = 150ms;
constexpr auto kInboxPause = 2s;
constexpr auto kInboxDeadline = 60s;
// The address of a page's one visible "Sign In" link on its own origin, or null.
constexpr const char* kSignInLink = R"JS(
const named = [...document.querySelectorAll('a[href]')].filter((element) => {
  const rect = element.getBoundingClientRect();
  const text = String(element.innerText || element.getAttribute('aria-label') || '').replace(/\s+/g, ' ').trim();
  return rect.width > 0 && rect.height > 0 && /^(?:sign in|log in|back to sign in|continue to sign in|sign in now)$/i.test(text);
});
if (named.length !== 1) return null;
const url = new URL(named[0].getAttribute('href'), location.href);
return url.origin === location.origin ? url.href : null;
)JS";
// The words a page shows (the answer to a verification link is read in them).
constexpr const char* kPageWords = "return document.body ? String(document.body.innerText || '').slice(0, 4000) : '';";

// Time on a clock that keeps counting while the computer sleeps.
std::chrono::nanoseconds continuousNow() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::optional<std::string> pageAddress(const BrowserModel& tab) {
  const char* uri = webkit_web_view_get_uri(tab.webView());
  if (uri == nullptr || *uri == '\0') return std::nullopt;
  return std::string(uri);
}

std::string normalisedAddress(const std::string& address) {
  return text::lowercased(text::trimWhitespaceAndNewlines(address));
}

std::optional<std::string> accountSubject(const BrowserModel& browser) {
  const auto service = browser.service();
  if (!service || !service->cloudAccount()) return std::nullopt;
  return service->cloudAccount()->accountSubject();
}

// The path of an address split at "/", without empty pieces (none for an address that does not parse).
std::vector<std::string> pathPieces(const std::string& url) {
  const auto uri = site_urls::parse(url);
  if (!uri) return {};
  return site_urls::segments(g_uri_get_path(uri.get()));
}

// An account form the sign-in driver goes on from: the sign-in, the e-mail choice before it, or the
// account creation with its switch to sign in.
bool signInWay(const WorkdayLoginInspection& inspection) {
  return inspection.state == "credentials" || inspection.state == "email-choice" ||
         (inspection.state == "registration" && inspection.canSignIn);
}

bool offers(const WorkdayVerificationSelection& selection, const std::string& messageID) {
  for (const auto& choice : selection.choices) {
    if (choice.id == messageID) return true;
  }
  return false;
}

// The shared state of one resolution: the page it started from and its tenant, the account then,
// and the checks every step repeats.
struct Resolution {
  BrowserModel& receiver;
  std::shared_ptr<BrowserModel> worker;
  std::string expected;
  WorkdayEmailVerification::Target target;
  std::optional<std::string> account;
  bool chosen = false;  // a message chosen in the Inbox panel: the active tab must stay the worker

  Task<void> checkScope() {
    co_await checkCancellation();
    if (accountSubject(receiver) != account) throw CancellationError();
    if (chosen && (receiver.activeBrowser() != worker || receiver.preparation().isPreparingApplication.get())) {
      throw CancellationError();
    }
  }
  [[nodiscard]] bool onSameSite(const std::string& url) const { return WorkdayEmailVerification::target(url) == target; }
  [[nodiscard]] bool isConfirmation(const std::string& url) const {
    const auto pieces = pathPieces(url);
    return pieces.size() >= 3 && pieces[pieces.size() - 3] == target.tenant && pieces[pieces.size() - 2] == "login" &&
           pieces.back() == "ok";
  }
  [[nodiscard]] bool isOriginalApplication(const std::string& url) const {
    const auto pieces = pathPieces(url);
    return std::find(pieces.begin(), pieces.end(), "apply") != pieces.end() &&
           WorkdayApplicationRoute::sameRequisition(expected, url);
  }
  [[nodiscard]] bool loadingOrBlank() const { return worker->isLoading.get() || !pageAddress(*worker); }
  // Before the link is opened the tab must still show the page the resolution started from.
  void checkPage() const {
    if (pageAddress(*worker) != expected) throw CancellationError();
  }
  // Inspects the worker's page on `origin`: none while what the script saw is not what the tab shows,
  // also when the page moved on under the script (a site's own redirect, a load that replaced it).
  Task<std::optional<WorkdayLoginInspection>> inspectCurrent(std::string origin, std::string current) {
    const std::optional<WorkdayLoginInspection> inspection =
        co_await unlessPageMovedOn(worker->signIn().inspectWorkdayLogin(std::move(origin)));
    co_await checkScope();
    if (!inspection || inspection->url != current || pageAddress(*worker) != current) co_return std::nullopt;
    co_return inspection;
  }

  // What the page shown after the link says of it: accepted (the account verified, confirmed,
  // activated), refused (the link expired, invalid, failed; these words win), or none while it says
  // neither or moved on under the look.
  Task<std::optional<bool>> linkAccepted(std::string current) {
    const std::optional<json::Json> words = co_await unlessPageMovedOn(worker->callInApplicationFrame(kPageWords));
    co_await checkScope();
    if (!words || !words->is_string() || pageAddress(*worker) != current) co_return std::nullopt;
    const std::string said = words->get<std::string>();
    static const text::Regex refused(
        "\\b(?:expired|invalid|no longer valid|not (?:be )?(?:verified|confirmed|activated)|could not|failed|went wrong)\\b",
        text::RegexOptions{.caseInsensitive = true});
    static const text::Regex verified("\\b(?:verified|confirmed|activated|success(?:ful(?:ly)?)?)\\b",
                                      text::RegexOptions{.caseInsensitive = true});
    if (refused.search(said)) co_return false;
    if (verified.search(said)) co_return true;
    co_return std::nullopt;
  }

  // The tenant's own way on from the page it shows: the address of its one "Sign In" link on the
  // same origin, or none.
  Task<std::optional<std::string>> signInLink(std::string current) {
    const std::optional<json::Json> link = co_await unlessPageMovedOn(worker->callInApplicationFrame(kSignInLink));
    co_await checkScope();
    if (!link || !link->is_string() || pageAddress(*worker) != current) co_return std::nullopt;
    const std::string address = link->get<std::string>();
    if (!onSameSite(address)) co_return std::nullopt;
    co_return address;
  }

  // Opens the page it started from again, or the tenant's own link on to it (`via`), and waits for
  // an account form (the sign-in, or the account creation whose sign-in the driver switches to) or
  // the ready application.
  Task<bool> restoreApplication(std::string origin, std::optional<std::string> via = std::nullopt) {
    co_await checkScope();
    const auto start = pageAddress(*worker);
    if (!start || !onSameSite(*start)) throw CancellationError();
    worker->loadURL(via.value_or(expected));
    for (int step = 0; step < kRestoreSteps; ++step) {
      co_await sleepFor(kRestorePause);
      co_await checkScope();
      if (loadingOrBlank()) continue;
      const std::string current = *pageAddress(*worker);
      if (!onSameSite(current)) throw CancellationError();
      if (WorkdaySignInSite::isActivationPage(current) || isConfirmation(current)) continue;
      std::string inspectedOrigin = origin;
      std::string shown = current;
      const auto inspection = co_await inspectCurrent(std::move(inspectedOrigin), std::move(shown));
      if (!inspection) continue;
      if (signInWay(*inspection)) co_return true;
      if (inspection->state == "none" && inspection->applicationReady.value_or(false) &&
          (current == expected || isOriginalApplication(current))) {
        co_return true;
      }
    }
    co_return false;
  }
};

}  // namespace

std::optional<std::string> WorkdaySignIn::workdaySignInOrigin(const std::string& url) const {
  return WorkdaySignInSite::origin(url);
}

namespace {

// The flags the login script adds to an "unsupported" answer (an object of truth values), kept in
// the structure diagnostics under "auth-inspection-unsupported-" and the origin's host.
void recordUnsupportedForm(const json::Json& answer, const std::string& origin) {
  if (!answer.is_object()) return;
  const auto found = answer.find("diagnostics");
  if (found == answer.end() || !found->is_object()) return;
  std::map<std::string, bool> flags;
  for (const auto& [key, value] : found->items()) {
    if (!value.is_boolean()) return;
    flags[key] = value.get<bool>();
  }
  const std::optional<std::string> host = model_detail::urlHost(origin);
  WorkdayNativeInput::recordNavigation(
      "auth-inspection-unsupported-" + (host && !host->empty() ? *host : std::string("unknown")), flags);
}

}  // namespace

Task<WorkdayLoginInspection> WorkdaySignIn::inspectWorkdayLogin(std::string origin, std::string username) {
  auto self = browser().shared_from_this();
  json::Json arguments =
      sign_in_driver::loginScriptArguments({.operation = "inspect", .allowedOrigin = origin}, username);
  std::string body = scripts::workdayLoginScript();
  // Named outside the try: GCC 12 destroys locals of a try block holding a co_await twice when
  // the awaited task throws.
  Task<json::Json> call = self->callInApplicationFrame(std::move(body), std::move(arguments));
  json::Json answer;
  std::exception_ptr failure;
  try {
    answer = co_await std::move(call);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  std::optional<WorkdayLoginInspection> inspection;
  if (!failure) {
    try {
      inspection = WorkdayLoginInspection::fromJson(answer.is_null() ? json::Json::object() : answer);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    self->dependencies().diagnostics->recordNativeDiagnostic(*self, "authentication", "failed", failure);
    std::rethrow_exception(failure);
  }
  recordUnsupportedForm(answer, origin);
  co_return std::move(*inspection);
}

std::optional<std::string> WorkdaySignIn::workdayVerificationMailbox() {
  std::string mailbox;
  if (const auto shared = popupOwner(browser()).prompts().sharedWorkdayCredential()) {
    mailbox = shared->username;
  } else if (const auto service = browser().service()) {
    if (const auto& context = service->context.get()) {
      for (const auto& field : context->profileFields) {
        if (field.key == "personal.email") {
          mailbox = field.value;
          break;
        }
      }
    }
  }
  mailbox = normalisedAddress(mailbox);
  if (mailbox.empty()) return std::nullopt;
  return mailbox;
}

Task<bool> WorkdaySignIn::resolveWorkdayEmailVerification(std::shared_ptr<BrowserModel> worker, std::string recipient,
                                                          std::optional<std::string> messageID,
                                                          std::optional<Date> requestedAfter, int attempts) {
  auto self = browser().shared_from_this();
  const auto expected = pageAddress(*worker);
  if (!expected) co_return false;
  const auto target = WorkdayEmailVerification::target(*expected);
  if (!target) co_return false;
  const auto service = self->service();
  if (!service) co_return false;
  const std::string mailbox = normalisedAddress(recipient);
  if (mailbox.empty()) co_return false;
  Resolution run{*self, worker, *expected, *target, accountSubject(*self), messageID.has_value()};
  const auto deadline = continuousNow() + kInboxDeadline;
  const int requests = messageID ? 1 : std::max(1, attempts);

  std::optional<double> after;
  if (requestedAfter) after = std::chrono::duration<double>(requestedAfter->time_since_epoch()).count();
  std::optional<GmailVerificationResolution> resolution;
  for (int attempt = 0; attempt < requests; ++attempt) {
    co_await run.checkScope();
    run.checkPage();
    std::string expected = run.expected;
    std::string asked = mailbox;
    const json::Json reply = co_await service->resolveGmailVerification(std::move(expected), std::move(asked),
                                                                        messageID, after);
    resolution = GmailVerificationResolution::fromJson(reply);
    if (resolution->requiresManual.value_or(false)) throw WorkdayGmailVerificationError::ambiguous();
    if (resolution->found || continuousNow() >= deadline) break;
    if (!messageID && attempt + 1 < attempts) co_await sleepFor(kInboxPause);
  }

  co_await run.checkScope();
  run.checkPage();
  if (!resolution || !resolution->found || resolution->recipient != mailbox || !resolution->url) co_return false;
  const auto activation = WorkdayEmailVerification::activation(*resolution->url, run.expected);
  if (!activation) co_return false;
  const auto origin = worker->signIn().workdaySignInOrigin(run.expected);
  if (!origin) co_return false;
  std::string inspectedOrigin = *origin;
  const WorkdayLoginInspection before = co_await worker->signIn().inspectWorkdayLogin(std::move(inspectedOrigin));
  co_await run.checkScope();
  if (pageAddress(*worker) != run.expected || before.url != run.expected) throw CancellationError();
  if (before.state != "verification") co_return false;
  if (!before.username.empty() && normalisedAddress(before.username) != mailbox) co_return false;
  worker->loadURL(*activation);

  int onLinkPage = 0;
  for (int step = 0; step < kWatchSteps; ++step) {
    co_await sleepFor(kWatchPause);
    co_await run.checkScope();
    if (run.loadingOrBlank()) continue;
    const std::string current = *pageAddress(*worker);
    if (!run.onSameSite(current)) throw DesktopServiceError::server(kVerificationDestinationChanged);
    if (run.isConfirmation(current)) {
      std::string restoredOrigin = *origin;
      const bool restored = co_await run.restoreApplication(std::move(restoredOrigin));
      co_return restored;
    }
    if (run.isOriginalApplication(current)) {
      std::string inspectedOrigin = *origin;
      std::string shown = current;
      const auto inspection = co_await run.inspectCurrent(std::move(inspectedOrigin), std::move(shown));
      if (!inspection) continue;
      if (inspection->state == "none" && inspection->applicationReady.value_or(false)) co_return true;
      // The link brought the application back to its account form: the site took the link.
      if (signInWay(*inspection)) co_return true;
      if (inspection->state == "none" || inspection->state == "pending" || inspection->state == "verification") {
        continue;
      }
    }
    // The link's own page may go on by itself (a redirect, a script); once it stays, or on any
    // other page of the tenant, the site has answered the link in its own words. An account it
    // says is verified goes back to the page it started from (its sign-in form, or the
    // application); a link it refused (expired, invalid) is no verification.
    if (current == run.expected) continue;
    if (WorkdaySignInSite::isActivationPage(current) && ++onLinkPage < kLinkPageLooks) continue;
    const std::optional<bool> accepted = co_await run.linkAccepted(current);
    if (!accepted) continue;
    if (!*accepted) break;
    std::optional<std::string> onward = co_await run.signInLink(current);
    std::string restoredOrigin = *origin;
    co_return co_await run.restoreApplication(std::move(restoredOrigin), std::move(onward));
  }
  // Every false answer after the link was opened leaves the tab on the page it started from.
  std::string restoredOrigin = *origin;
  (void)co_await run.restoreApplication(std::move(restoredOrigin));
  co_return false;
}

std::optional<WorkdayVerificationPage> WorkdaySignIn::activeWorkdayVerificationPage() {
  const auto active = browser().activeBrowser();
  if (!active) return std::nullopt;
  const auto address = pageAddress(*active);
  if (!address || !WorkdayEmailVerification::target(*address)) return std::nullopt;
  return WorkdayVerificationPage{active->tabID, *address, accountSubject(browser())};
}

Task<std::string> WorkdaySignIn::activeWorkdayVerificationRecipient(WorkdayVerificationPage page) {
  auto self = browser().shared_from_this();
  if (preparation().isPreparingApplication.get()) throw DesktopServiceError::server(kWaitForPreparation);
  if (activeWorkdayVerificationPage() != page) throw DesktopServiceError::server(kOpenMatchingVerificationPage);
  const auto active = self->activeBrowser();
  const auto origin = active->signIn().workdaySignInOrigin(page.url);
  if (!origin) throw DesktopServiceError::server(kOpenMatchingVerificationPage);
  std::string inspectedOrigin = *origin;
  const WorkdayLoginInspection inspection = co_await active->signIn().inspectWorkdayLogin(std::move(inspectedOrigin));
  co_await checkCancellation();
  if (self->signIn().activeWorkdayVerificationPage() != page || inspection.state != "verification") {
    throw DesktopServiceError::server(kOpenMatchingVerificationPage);
  }
  std::string recipient = inspection.username;
  if (recipient.empty()) recipient = self->signIn().workdayVerificationMailbox().value_or("");
  recipient = normalisedAddress(recipient);
  if (recipient.empty()) throw DesktopServiceError::server(kEnterVerificationAddress);
  co_return recipient;
}

Task<WorkdayVerificationSelection> WorkdaySignIn::findActiveWorkdayVerificationEmails() {
  auto self = browser().shared_from_this();
  const auto service = self->service();
  const auto page = activeWorkdayVerificationPage();
  if (!service || !page) throw DesktopServiceError::server(kOpenWorkdayVerificationPage);
  WorkdayVerificationPage started = *page;
  const std::string recipient = co_await activeWorkdayVerificationRecipient(std::move(started));
  std::string expected = page->url;
  std::string asked = recipient;
  const json::Json reply = co_await service->resolveGmailVerification(std::move(expected), std::move(asked),
                                                                      std::nullopt, std::nullopt, /*listChoices=*/true);
  auto resolution = GmailVerificationResolution::fromJson(reply);
  co_await checkCancellation();
  if (self->signIn().activeWorkdayVerificationPage() != page) throw CancellationError();
  WorkdayVerificationSelection selection{*page, recipient, {}};
  if (resolution.choices) selection.choices = std::move(*resolution.choices);
  co_return selection;
}

Task<void> WorkdaySignIn::completeActiveGmailVerification(std::string messageID, WorkdayVerificationSelection selection) {
  auto self = browser().shared_from_this();
  if (!offers(selection, messageID)) throw CancellationError();
  WorkdayVerificationPage page = selection.page;
  const std::string recipient = co_await activeWorkdayVerificationRecipient(std::move(page));
  if (recipient != selection.recipient || self->preparation().isPreparingApplication.get()) throw CancellationError();
  std::shared_ptr<BrowserModel> worker = self->activeBrowser();
  std::string asked = recipient;
  std::optional<std::string> chosen = messageID;
  const bool verified = co_await self->signIn().resolveWorkdayEmailVerification(std::move(worker), std::move(asked),
                                                                               std::move(chosen), std::nullopt);
  if (!verified) throw DesktopServiceError::server(kVerificationEmailGone);
}

}  // namespace tavix
