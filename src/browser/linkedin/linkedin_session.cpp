// The LinkedIn session of a tab: the probe and its state, the sign-in, the workspace page, the Easy
// Apply search and the external Apply in a new tab.
#include "browser/linkedin/linkedin_session.h"

#include <glib.h>

#include <algorithm>
#include <chrono>

#include "browser/browser_model.h"
#include "sites/url_rules.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "platform/json/decoding_error.h"
#include "platform/text/text.h"
#include "scripts/linked_in.h"

namespace tavix {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPagePause = 150ms;
constexpr auto kPageLimit = 30s;
constexpr auto kConfirmPause = 400ms;
constexpr auto kConfirmLimit = 30s;
constexpr auto kCollectPause = 500ms;
constexpr auto kCollectLimit = 15s;
constexpr auto kApplyMarkerLife = 10s;

// Blank-only text returns early because substr would throw on npos. For "  a b " the first kept
// index is 2 and the last is 4, so 3 characters remain: "a b".
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

[[noreturn]] void fail(const std::string& message) { throw DesktopServiceError::server(message); }

// Escapes every reserved character, and non-ASCII text as well, so a value cannot end its own
// query parameter: "C++ & Qt" becomes "C%2B%2B%20%26%20Qt". GLib allocates the result, hence the
// copy before g_free.
std::string queryEscaped(const std::string& value) {
  char* escaped = g_uri_escape_string(value.c_str(), nullptr, false);
  std::string text = escaped ? escaped : "";
  g_free(escaped);
  return text;
}

}  // namespace

// ---- LinkedInSessionProbe ----

LinkedInSessionProbe LinkedInSessionProbe::fromPageResult(const json::Json& result) {
  if (!result.is_object() && !result.is_array()) throw DesktopServiceError::invalidResponse();
  using Kind = json::DecodingError::Kind;
  if (!result.is_object()) throw json::DecodingError(Kind::typeMismatch, "expected an object but found an array");
  const auto state = result.find("state");
  if (state == result.end()) throw json::DecodingError(Kind::keyNotFound, "no value for the key", {"state"});
  if (!state->is_string()) throw json::DecodingError(Kind::typeMismatch, "expected a string", {"state"});
  LinkedInSessionProbe probe{state->get<std::string>(), std::nullopt};
  // A missing message and a null one both stay empty, which lets callers put in their own text
  // with value_or. An empty string counts as a message and is kept.
  if (const auto message = result.find("message"); message != result.end() && !message->is_null()) {
    if (!message->is_string()) throw json::DecodingError(Kind::typeMismatch, "expected a string", {"message"});
    probe.message = message->get<std::string>();
  }
  return probe;
}

json::Json LinkedInSessionProbe::toJson() const {
  json::Json object = {{"state", state}};
  if (message) object["message"] = *message;
  return object;
}

// ---- LinkedInSession ----

LinkedInSession::LinkedInSession(BrowserModel& browser, ObservableObject& tabChanges)
    : BrowserComponent(browser, tabChanges),
      sessionState(tabChanges, LinkedInSessionState::unknown()),
      isSigningIn(tabChanges, false),
      isDiscoveringJobs(tabChanges, false),
      discoveryMessage(tabChanges, std::string()) {}

bool LinkedInSession::isLinkedInAddress(const std::string& url, const std::string& site) {
  const std::optional<std::string> host = url_rules::normalizedHost(url);
  const std::optional<std::string> domain = url_rules::normalizedHost(site);
  if (!host || host->empty() || !domain || domain->empty()) return false;
  // The added dot is what separates a subdomain from a lookalike. With the domain "linkedin.com",
  // "uk.linkedin.com" matches and "notlinkedin.com" does not.
  return *host == *domain || (host->size() > domain->size() && host->ends_with("." + *domain));
}

bool LinkedInSession::isLinkedInApplication() const {
  // A tab without a web view, or a view that has no address yet, counts as not being on LinkedIn.
  const char* uri = browser().webView() ? webkit_web_view_get_uri(browser().webView()) : nullptr;
  return uri && isLinkedInAddress(uri, siteAddress);
}

std::string LinkedInSession::loginAddress() const { return siteAddress + "/login"; }
std::string LinkedInSession::jobsAddress() const { return siteAddress + "/jobs/"; }

std::optional<std::string> LinkedInSession::searchAddress(const std::string& role, const std::string& location) const {
  if (!url_rules::normalizedHost(siteAddress)) return std::nullopt;
  // Role "C++ Dev" and location "Oslo" give "keywords=C%2B%2B%20Dev&location=Oslo". The three-day
  // window is written in seconds: 3 × 86400 = 259200.
  return siteAddress + "/jobs/search/?keywords=" + queryEscaped(role) + "&location=" + queryEscaped(location) +
         "&f_AL=true&f_TPR=r259200";
}

// Publishes `checking` first, then replaces it with the outcome. Script errors and unreadable
// answers become a `failed` state and return false, so callers read the reason from sessionState.
Task<bool> LinkedInSession::refreshSession() {
  if (!isLinkedInPage()) {
    sessionState = LinkedInSessionState::unknown();
    co_return false;
  }
  sessionState = LinkedInSessionState::checking();
  json::Json result;
  try {
    result = co_await browser().callInMainFrame(scripts::linkedInSessionProbeScript());
  } catch (const CancellationError&) {
    // Cancellation is passed on and not recorded as a failed check; the state remains `checking`
    // until the next probe.
    throw;
  } catch (const std::exception& error) {
    sessionState = LinkedInSessionState::failed(std::string(kCouldNotCheck) + error.what());
    co_return false;
  }
  // The tab may have moved on while the script ran. Its answer would then describe a page no
  // longer shown, so it is dropped.
  if (!isLinkedInPage()) {
    sessionState = LinkedInSessionState::unknown();
    co_return false;
  }
  LinkedInSessionProbe probe;
  try {
    probe = LinkedInSessionProbe::fromPageResult(result);
  } catch (const std::exception& error) {
    sessionState = LinkedInSessionState::failed(std::string(kCouldNotCheck) + error.what());
    co_return false;
  }
  if (probe.state == "signed-in") {
    sessionState = LinkedInSessionState::signedIn();
  } else if (probe.state == "signed-out") {
    sessionState = LinkedInSessionState::signedOut();
  } else if (probe.state == "verification") {
    sessionState = LinkedInSessionState::verificationRequired(probe.message.value_or(kCompleteVerification));
  } else {
    // A state word not recognised above also ends here, so a new answer from the script shows up
    // as a failure and never as signed in.
    sessionState = LinkedInSessionState::failed(probe.message.value_or(kUnidentified));
  }
  co_return sessionState->kind == LinkedInSessionState::Kind::signedIn;
}

// A loaded LinkedIn page: on LinkedIn, not loading, and finished (right after a navigation starts,
// the view already names the new address while WebKit has not yet reported the load).
bool LinkedInSession::showsLoadedLinkedInPage() const {
  return isLinkedInPage() && !browser().isLoading.get() && browser().applicationPageLoaded;
}

// Polls until the page is loaded or the limit passes. `stopOnCancel` chooses what cancellation
// does: true throws CancellationError, even if the page has loaded by then; false ends the wait
// quietly.
Task<bool> LinkedInSession::waitForLoadedLinkedInPage(std::chrono::milliseconds limit, std::chrono::milliseconds pause,
                                                      bool stopOnCancel) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (stopOnCancel && (co_await currentCancellation())->isCancelled()) throw CancellationError();
    if (showsLoadedLinkedInPage()) break;
    if (stopOnCancel) {
      co_await sleepFor(pause);
    } else {
      try {
        co_await sleepFor(pause);
      } catch (const CancellationError&) {
        break;  // the caller's task was stopped: the page is judged as it is now
      }
    }
  }
  // Asked afresh instead of assumed from how the loop ended, so a page that finished during the
  // last pause still counts.
  co_return showsLoadedLinkedInPage();
}

Task<bool> LinkedInSession::signIn(std::string email, std::string password) {
  const std::string address = trimmed(email);
  // Checked before the page is touched. Only the email is trimmed; blanks in a password are kept
  // because they may belong to it.
  if (address.find('@') == std::string::npos || password.empty()) fail(kEnterCredentials);
  // An existing session makes the sign-in succeed at once, without the credentials reaching the
  // page.
  if (co_await refreshSession()) co_return true;
  // A page already probed as signed out is used as it stands; from any other state the tab goes to
  // the login address first.
  if (sessionState->kind != LinkedInSessionState::Kind::signedOut) browser().navigate(loginAddress());
  const bool loaded = co_await waitForLoadedLinkedInPage(kPageLimit, kPagePause, true);
  if (!loaded) fail(kLoginNotLoaded);

  isSigningIn = true;
  // Lowers the flag on every way out, including the many throws below. discoverEasyApplyJobURLs
  // uses the same kind of guard.
  struct Clear {
    Published<bool>& flag;
    ~Clear() { flag = false; }
  } clear{isSigningIn};

  json::Json credentials = json::Json::object();
  credentials["email"] = address;
  credentials["password"] = password;
  const json::Json result = co_await browser().callInMainFrame(scripts::linkedInSignInScript(), std::move(credentials));
  const LinkedInSessionProbe submitted = LinkedInSessionProbe::fromPageResult(result);
  // The sign-in script answers in the probe's shape, but only "submitted" lets the flow go on.
  // This says the form was sent, not that LinkedIn accepted it.
  if (submitted.state != "submitted") fail(submitted.message.value_or(kSignInCouldNotStart));

  sessionState = LinkedInSessionState::checking();
  const Clock::time_point deadline = Clock::now() + kConfirmLimit;
  // Each round pauses before it looks, giving the submitted form time to navigate. Leaving
  // LinkedIn ends the attempt at once and a loading page is skipped. A probe that finds signed out
  // or failed is simply tried again until 30 s have passed.
  while (Clock::now() < deadline) {
    co_await sleepFor(kConfirmPause);
    if (!isLinkedInPage()) fail(kRedirectedOutside);
    if (browser().isLoading.get()) continue;
    if (co_await refreshSession()) co_return true;
    if (sessionState->kind == LinkedInSessionState::Kind::verificationRequired) co_return false;
  }
  // Settles the state before throwing, so it is not left at `checking` or at the last probe's
  // failure.
  sessionState = LinkedInSessionState::signedOut();
  fail(kSignInNotAccepted);
}

Task<bool> LinkedInSession::openWorkspace() {
  if (!isLinkedInPage()) {
    // The wait's result is ignored on purpose: what decides is whether the tab is on LinkedIn
    // afterwards, so a page still loading at the limit is probed all the same.
    browser().navigate(jobsAddress());
    (void)co_await waitForLoadedLinkedInPage(kPageLimit, kPagePause, false);
  }
  if (isLinkedInPage()) co_return co_await refreshSession();
  sessionState = LinkedInSessionState::failed(kWorkspaceNotLoaded);
  co_return false;
}

Task<std::vector<std::string>> LinkedInSession::discoverEasyApplyJobURLs(std::string role, std::string location,
                                                                        int limit) {
  // Relies on the last published probe, so refreshSession, signIn or openWorkspace must have found
  // a signed-in session before a search.
  if (sessionState->kind != LinkedInSessionState::Kind::signedIn) fail(kSignInBeforeSearch);
  const std::string wantedRole = trimmed(role);
  const std::string wantedPlace = trimmed(location);
  if (wantedRole.empty() || wantedPlace.empty()) fail(kEnterRoleAndLocation);
  // No suspension lies between this test and setting the flag, so on the main thread two searches
  // cannot both get past it. The second gets an empty list and leaves the running search and its
  // message untouched.
  if (isDiscoveringJobs.get()) co_return std::vector<std::string>{};

  isDiscoveringJobs = true;
  struct Clear {
    Published<bool>& flag;
    ~Clear() { flag = false; }
  } clear{isDiscoveringJobs};

  const std::optional<std::string> search = searchAddress(wantedRole, wantedPlace);
  if (!search) throw DesktopServiceError::invalidResponse();
  discoveryMessage = "Searching LinkedIn for recent " + wantedRole + " Easy Apply jobs…";
  browser().navigate(*search);
  if (!co_await waitForLoadedLinkedInPage(kPageLimit, kPagePause, true)) fail(kSearchNotLoaded);
  // The search page is a new load and may arrive signed out, so the session is probed again before
  // links are collected.
  if (!co_await refreshSession()) fail(kSessionExpired);

  // Holds the request within 1 to 25: 100 becomes 25, 10 stays 10, and 0 or -3 becomes 1.
  const int asked = std::max(1, std::min(limit, kMaxDiscoveredJobs));
  const Clock::time_point deadline = Clock::now() + kCollectLimit;
  while (Clock::now() < deadline) {
    if ((co_await currentCancellation())->isCancelled()) throw CancellationError();
    json::Json arguments = json::Json::object();
    arguments["limit"] = asked;
    const json::Json answer = co_await browser().callInMainFrame(scripts::linkedInEasyApplyJobLinksScript(), std::move(arguments));
    // An empty list, or one with an entry that is not text, is taken as results not yet rendered
    // and asked for again after 500 ms. The first usable list is returned even when it is short: 3
    // links end the search although 25 were asked for.
    if (answer.is_array() && !answer.empty() &&
        std::all_of(answer.begin(), answer.end(), [](const json::Json& link) { return link.is_string(); })) {
      std::vector<std::string> links;
      for (const auto& link : answer) links.push_back(link.get<std::string>());
      discoveryMessage = "Found " + std::to_string(links.size()) + " LinkedIn Easy Apply job" +
                         (links.size() == 1 ? "" : "s") + ".";
      co_return links;
    }
    co_await sleepFor(kCollectPause);
  }
  // Running out of time is a normal outcome here, reported through the message and an empty list,
  // not an exception.
  discoveryMessage = std::string(kNoResults);
  co_return std::vector<std::string>{};
}

namespace {

// Holds the browser weakly, so the 10 s timer does not keep a closed tab alive. A cancelled sleep
// still falls through to the clearing, which does nothing once the browser is gone.
Task<void> clearApplyMarkerLater(std::weak_ptr<BrowserModel> browser) {
  try {
    co_await sleepFor(kApplyMarkerLife);
  } catch (const CancellationError&) {
    // The tab closed first; a closed tab has nothing to clear.
  }
  if (auto tab = browser.lock()) tab->opensNextApplyNavigationInTab = false;
}

bool isWebAddress(const std::string& url) {
  const std::optional<std::string> host = url_rules::normalizedHost(url);
  if (!host || host->empty()) return false;
  char* scheme = g_uri_parse_scheme(url.c_str());
  const std::string lowered = scheme ? text::lowercased(scheme) : "";
  g_free(scheme);
  return lowered == "http" || lowered == "https";
}

}  // namespace

Task<void> LinkedInSession::openApplyInNewTab() {
  if (!isLinkedInPage() || browser().isLoading.get()) co_return;
  const json::Json answer = co_await browser().callInMainFrame(scripts::linkedInMarkExternalApplyScript());
  // An answer that is not an object becomes null here, because value() throws on other JSON types.
  // Past the check below, `answer` is known to be an object, so reading "url" from it needs no
  // test.
  const json::Json found = answer.is_object() ? answer.value("found", json::Json()) : json::Json();
  if (!found.is_boolean() || !found.get<bool>()) fail(kNoExternalApply);
  const json::Json url = answer.value("url", json::Json());
  // When the script could read a web address, the tab is opened directly. Otherwise the page's own
  // control has to be clicked and the resulting navigation caught.
  if (url.is_string() && isWebAddress(url.get<std::string>())) {
    std::shared_ptr<BrowserModel> owner = browser().tabOwner();
    std::shared_ptr<BrowserModel> self = browser().shared_from_this();
    // A browser without an owner opens the new tab itself.
    if (!owner) owner = self;
    owner->openTab(url.get<std::string>(), std::nullopt, self);
    co_return;
  }
  // Set before the click, since the navigation can begin while the click script is still running.
  browser().opensNextApplyNavigationInTab = true;
  browser().setJavaScriptCanOpenWindows(true);
  // Scripts may open windows only while the click call runs; the permission is withdrawn even if
  // that call throws.
  struct Restore {
    BrowserModel& tab;
    ~Restore() { tab.setJavaScriptCanOpenWindows(false); }
  } restore{browser()};
  (void)co_await browser().callInMainFrame(scripts::linkedInClickExternalApplyScript());
  // The marker outlasts the click because the navigation may follow after the script has returned.
  // The timer then clears it, so a much later navigation is not sent to a new tab.
  browser().runInTab(clearApplyMarkerLater(browser().weak_from_this()));
}

}  // namespace tavix
