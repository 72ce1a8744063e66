// LinkedInSession: the LinkedIn side of a tab — its view of the LinkedIn session (the site's own
// cookies in the tab's website data store; the application never keeps LinkedIn credentials), the
// sign-in, the LinkedIn workspace page, the Easy Apply job search and the external Apply opened in
// a new tab. A component of the tab (browser_component.h), reached as `browser.linkedIn()`; every
// tab has one, the workspace's LinkedIn browser is the one that uses it. Main thread only.
//
// What the views read (all published through the tab, so a view observing the tab sees them):
//   sessionState        the session as the last probe saw it (LinkedInSessionState below)
//   isSigningIn         a sign-in is filling and confirming LinkedIn's login form
//   isDiscoveringJobs   an Easy Apply search is running
//   discoveryMessage    the search's progress line ("Searching LinkedIn for recent … Easy Apply jobs…",
//                       "Found 3 LinkedIn Easy Apply jobs.", "No recent Easy Apply results matched this search.")
// What the views call:
//   refreshSession()                         "Check session again" (also run by the tab after every
//                                            finished LinkedIn page)
//   signIn(email, password)                  the session card's sign-in; the password is used for this one
//                                            attempt and kept nowhere; throws a message to show under the form
//   openWorkspace()                          switching to the LinkedIn page, or starting the queue signed out
//   discoverEasyApplyJobURLs(role, place, n) the search-and-start action: canonical job addresses
//   openApplyInNewTab()                      "Open Apply in new tab" on an external-apply job
// Learning mode (the learning card) works on the learning store (learning/browser_learning_store.h:
// events, recentEvents(), awaitingFeedbackEvent(), markCorrect, rejectAndStop, requestLearningMode,
// readinessSummary, revealExports) and on VisualClickTurn::teachNextBrowserClick (visual_click_turn.h).
//
// Errors: DesktopServiceError with a user-facing message (cloud/desktop_service_error.h), the
// page-script call's own errors, and CancellationError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browser/browser_component.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"

namespace tavix {

// The tab's view of its LinkedIn session. Equal when of the same kind and, for the two kinds that
// carry a message, with equal messages.
struct LinkedInSessionState {
  enum class Kind {
    verificationRequired,  // LinkedIn holds the user at a security check; `message` says what to do
    failed,                // undetermined after a probe; `message` says why
    unknown,               // not a LinkedIn page, or nothing probed yet
    checking,              // a probe, or the confirmation of a submitted sign-in, is running
    signedOut,             // LinkedIn shows its sign-in form or a sign-in control
    signedIn,              // LinkedIn shows the navigation of a signed-in member
  };
  Kind kind = Kind::unknown;
  std::string message;  // only for verificationRequired and failed

  static LinkedInSessionState verificationRequired(std::string message) { return {Kind::verificationRequired, std::move(message)}; }
  static LinkedInSessionState failed(std::string message) { return {Kind::failed, std::move(message)}; }
  static LinkedInSessionState unknown() { return {Kind::unknown, {}}; }
  static LinkedInSessionState checking() { return {Kind::checking, {}}; }
  static LinkedInSessionState signedOut() { return {Kind::signedOut, {}}; }
  static LinkedInSessionState signedIn() { return {Kind::signedIn, {}}; }

  friend bool operator==(const LinkedInSessionState& a, const LinkedInSessionState& b) {
    if (a.kind != b.kind) return false;
    const bool carries = a.kind == Kind::verificationRequired || a.kind == Kind::failed;
    return !carries || a.message == b.message;
  }
};

// What the session probe and the sign-in script answer: {"state": text, "message": text or null}.
struct LinkedInSessionProbe {
  std::string state;
  std::optional<std::string> message;

  // A page script's result as a probe. Throws DesktopServiceError::invalidResponse for no value or
  // a value that is neither an object nor an array, and a json::DecodingError for
  // an array, an object without a text "state", or a "message" that is neither text nor null.
  static LinkedInSessionProbe fromPageResult(const json::Json& result);
  [[nodiscard]] json::Json toJson() const;  // "message" left out when there is none
};

class LinkedInSession : public BrowserComponent {
 public:
  // The user-facing messages of the LinkedIn flows.
  static constexpr const char* kCouldNotCheck = "Could not check LinkedIn sign-in: ";
  static constexpr const char* kCompleteVerification = "Complete LinkedIn verification in the browser.";
  static constexpr const char* kUnidentified = "The LinkedIn session could not be identified.";
  static constexpr const char* kEnterCredentials = "Enter your LinkedIn email and password.";
  static constexpr const char* kLoginNotLoaded = "LinkedIn login did not finish loading.";
  static constexpr const char* kSignInCouldNotStart = "LinkedIn sign-in could not start.";
  static constexpr const char* kRedirectedOutside = "LinkedIn redirected outside its sign-in flow.";
  static constexpr const char* kSignInNotAccepted =
      "LinkedIn did not accept the sign-in. Check the credentials or complete the page manually.";
  static constexpr const char* kWorkspaceNotLoaded = "LinkedIn did not finish loading.";
  static constexpr const char* kSignInBeforeSearch = "Sign in to LinkedIn before searching for Easy Apply jobs.";
  static constexpr const char* kEnterRoleAndLocation = "Enter a role and location for the LinkedIn search.";
  static constexpr const char* kSearchNotLoaded = "LinkedIn search did not finish loading.";
  static constexpr const char* kSessionExpired = "The LinkedIn session expired while searching.";
  static constexpr const char* kNoResults = "No recent Easy Apply results matched this search.";
  static constexpr const char* kNoExternalApply =
      "No external Apply link is visible. Open a job with an external Apply button; Easy Apply stays on LinkedIn.";
  static constexpr int kMaxDiscoveredJobs = 25;

  LinkedInSession(BrowserModel& browser, ObservableObject& tabChanges);

  // ---- Published state ----
  Published<LinkedInSessionState> sessionState;
  Published<bool> isSigningIn;
  Published<bool> isDiscoveringJobs;
  Published<std::string> discoveryMessage;

  // The LinkedIn site the flows open (login, jobs, search and job pages are built from it). Its
  // host, without "www.", is the LinkedIn domain a page must be on; tests point it at a fixture.
  std::string siteAddress = "https://www.linkedin.com";

  // The page the tab shows is on LinkedIn (the domain itself or a subdomain of it).
  [[nodiscard]] bool isLinkedInApplication() const;
  // `url`'s host is the host of `site` (without "www.") or a subdomain of it; capitals and a leading
  // "www." allowed, a label that only contains the domain is not.
  [[nodiscard]] static bool isLinkedInAddress(const std::string& url, const std::string& site);

  // ---- The flows ----
  // Probes the current page and publishes the outcome; true exactly when it ends signed in. Never throws.
  Task<bool> refreshSession();
  // Signs in through LinkedIn's own login form. True: signed in; false: LinkedIn holds the user at
  // a security check (sessionState says what to do). Every other outcome throws its message.
  Task<bool> signIn(std::string email, std::string password);
  // Brings the tab to LinkedIn's jobs page unless it already shows LinkedIn, then checks the
  // session; true when signed in. Never throws.
  Task<bool> openWorkspace();
  // Recent Easy Apply jobs for a role and a place, at most `limit` (held within 1…25), as canonical
  // job addresses (<site>/jobs/view/<id>/) in the order the result list shows them; empty when
  // nothing matched within 15 s or another search is running.
  Task<std::vector<std::string>> discoverEasyApplyJobURLs(std::string role, std::string location, int limit);
  // Opens the external Apply of the job pane in a new tab of the owning browser (the LinkedIn page
  // stays in this tab). Nothing on a page that is not LinkedIn or still loading.
  Task<void> openApplyInNewTab();

  // The addresses built from `siteAddress`.
  [[nodiscard]] std::string loginAddress() const;
  [[nodiscard]] std::string jobsAddress() const;
  // The search page with keywords, location, Easy Apply only and the last three days; none when
  // no address can be formed.
  [[nodiscard]] std::optional<std::string> searchAddress(const std::string& role, const std::string& location) const;

 private:
  [[nodiscard]] bool isLinkedInPage() const { return isLinkedInApplication(); }
  [[nodiscard]] bool showsLoadedLinkedInPage() const;
  // Waits up to `limit` for a loaded LinkedIn page, checking every `pause`.
  Task<bool> waitForLoadedLinkedInPage(std::chrono::milliseconds limit, std::chrono::milliseconds pause,
                                       bool stopOnCancel);
};

}  // namespace tavix
