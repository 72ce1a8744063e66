#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cloud/hosted_account_client.h"
#include "cloud/hosted_connection_configuration.h"
#include "cloud/hosted_token_session.h"
#include "cloud/portal_tour_history.h"
#include "model/wire_job_search.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"

namespace tavix {

class Bundle;
struct ApplicantContext;
struct OnboardingResponse;

// A remembered catalog answer of the cloud context data.
struct CatalogResponse {
  std::string revision;  // UUID
  std::string url;
  std::string etag;
  std::string data;  // bytes
};

// The one cloud account object of the process: the connection configuration, the token session,
// the authentication client, the network session of authenticated requests, and the published
// account state that the root view, the account screens and the local service client observe.
// Main context only. The account operations, restore and the authenticated request are members
// too (hosted_account_operations.cpp, hosted_account_request.cpp).
//
// Guards: `sessionRevision` gets a new UUID on every change of session (sign-in, sign-up with a
// session, e-mail confirmation, sign-out, deletion, expiry); work notes it before it waits and
// ends with CancellationError when it changed meanwhile. Setting it clears both catalog caches.
class HostedAccountModel : public ObservableObject {
 public:
  using QueryItems = std::vector<std::pair<std::string, std::string>>;

  // The process-wide instance, made on first use by the plain constructor (thread-safe).
  [[nodiscard]] static HostedAccountModel& shared();

  // Reads HostedConfiguration.json of the main bundle; a failure leaves the object unconfigured
  // with the failure's message in `status`.
  HostedAccountModel();
  // The same over a given bundle.
  explicit HostedAccountModel(const Bundle& bundle);
  // A given configuration, refresh-token store and network session; no file is read.
  // `savedSessionTimeout` limits a renewal's read of the saved refresh token.
  HostedAccountModel(HostedConnectionConfiguration configuration, std::shared_ptr<RefreshTokenStore> store,
                     HttpClient& session = HttpClient::shared(),
                     std::chrono::milliseconds savedSessionTimeout = HostedTokenSession::kSavedSessionTimeout);
  ~HostedAccountModel() override;

  // -- published state -----------------------------------------------------------------------------
  Published<std::string> sessionRevision{*this};
  Published<std::string> status{*this, "Not signed in"};
  Published<bool> connected{*this, false};
  Published<bool> busy{*this, false};
  Published<bool> configured{*this, false};
  Published<bool> sessionChecked{*this, false};
  Published<bool> needsOnboarding{*this, false};
  Published<bool> showPortalTour{*this, false};
  Published<std::shared_ptr<const ApplicantContext>> onboardingContext{*this};  // null: none
  Published<bool> resumeSourceReady{*this, false};
  Published<std::optional<std::string>> resumeSourceFilename{*this};
  Published<std::optional<std::string>> errorMessage{*this};

  // The account's stable identifier from the identity check; per-account local data is keyed on it.
  [[nodiscard]] const std::optional<std::string>& accountSubject() const noexcept { return accountSubject_; }
  // The account's e-mail address as the identity check last reported it; none when it named none.
  [[nodiscard]] const std::optional<std::string>& accountEmail() const noexcept { return accountEmail_; }
  // The API base address, or nullopt without a configuration.
  [[nodiscard]] std::optional<std::string> cloudAIURL() const;

  // -- account operations (refused at once while `busy`; outcomes are published, never thrown) -------
  [[nodiscard]] Task<bool> signIn(std::string email, std::string password);
  [[nodiscard]] Task<std::optional<HostedSignUpResult>> createAccount(std::string email, std::string password);
  [[nodiscard]] Task<bool> confirmAccount(std::string email, std::string code);
  [[nodiscard]] Task<void> resendConfirmation(std::string email);
  // Signs out on this computer without waiting; ignores `busy`. The handle is for callers that
  // want to wait (tests); dropping it does not stop the sign-out.
  TaskHandle<void> disconnect();
  [[nodiscard]] Task<bool> deleteAccount(std::string password);

  // Checks the saved session and loads the onboarding state; never fails.
  [[nodiscard]] Task<void> restore();

  // Loads the onboarding state of the signed-in account with the installed loader: by default
  // loadOnboarding(); a test may install another, or none (nothing is loaded). Throws the loader's error.
  [[nodiscard]] Task<void> refreshOnboarding();
  using OnboardingLoader = std::function<Task<void>(HostedAccountModel&)>;
  void setOnboardingLoader(OnboardingLoader loader) { onboardingLoader_ = std::move(loader); }

  // -- onboarding (hosted_onboarding.cpp) -------------------------------------------------------------
  // One profile fact as the onboarding sends it: "id", "key", "value", "kind".
  using ProfileFieldRecord = std::map<std::string, std::string>;
  // GET v1/onboarding: publishes the context, the résumé readiness and `needsOnboarding`. Throws.
  [[nodiscard]] Task<void> loadOnboarding();
  // POST v1/onboarding {"profile_fields", "complete"}; refused (false, nothing sent) while busy.
  // Publishes the answer like loadOnboarding(), or the failure in `errorMessage` and `status`.
  [[nodiscard]] Task<bool> saveOnboarding(std::vector<ProfileFieldRecord> fields, bool complete);
  void clearOnboardingError() { errorMessage = std::nullopt; }
  // Uploads the résumé file the user chose (PDF or DOCX, 1 byte to 4,000,000 bytes) to
  // v1/documents, makes it the context's résumé and reloads the onboarding context. Refused
  // (false, no message) while busy or without a session; a changed session ends it silently.
  [[nodiscard]] Task<bool> importResume(std::string file);

  // Records that the workspace showed the guided tour for this account and address.
  void markPortalTourPresented() { tourHistory_.markPresented(accountSubject_, cloudAIURL()); }

  // -- cloud context data (hosted_cloud_data.cpp) ------------------------------------------------------
  // One conditional download of a job's documents: no data when the copy of `etag` is current.
  struct DocumentData {
    std::optional<std::string> data;  // the JSON of a DocumentTransferEnvelope
    std::optional<std::string> etag;
  };
  [[nodiscard]] Task<DocumentData> documentData(std::string jobID, bool baseResume, std::optional<std::string> etag);
  // The catalog's search policy and one page of results, revalidated with the entity tag of the
  // last answer of each kind in this session. A reply that is not the record fails with its
  // json::DecodingError (json::ParseError when it is not JSON) and is not remembered.
  [[nodiscard]] Task<CatalogSearchPolicy> catalogPolicy();
  [[nodiscard]] Task<CatalogSearchPage> catalogSearch(json::Json criteria);
  // Asks where to save a file, proposing a name; nothing when the user cancels.
  using SaveFileChooser = std::function<Task<std::optional<std::string>>(std::string proposedName)>;
  // Downloads the LaTeX source of the résumé tailored for a job and saves it where the user
  // chooses; the saved file's name, or nothing when cancelled. Throws.
  [[nodiscard]] Task<std::optional<std::string>> saveTailoredOverleafSource(std::string jobURL, SaveFileChooser choose);
  // Saves the base résumé's LaTeX source where the user chooses; reports in `status`. Never throws.
  [[nodiscard]] Task<void> exportOverleafSource(SaveFileChooser choose);
  // Sends the user's own LaTeX source of the résumé, kept as the layout for tailoring. Throws.
  [[nodiscard]] Task<void> uploadOriginalOverleafSource(std::string source);
  // Reads the .tex file the user picked and uploads it; reports in `status`. Never throws.
  [[nodiscard]] Task<void> importOriginalOverleafSource(std::string file);

  static constexpr std::size_t kLongestCatalogSearchURL = 7'500;

  // -- authenticated cloud requests ------------------------------------------------------------------
  // A JSON request on the API base address with the bearer token; a reply other than 200 fails
  // with DesktopServiceError::server (the service's detail or "Cloud request failed (HTTP n).").
  // `T` is a record with fromJson, or json::Json for the reply as it is.
  template <class T>
  [[nodiscard]] Task<T> request(std::string path, std::string method = "POST",
                                std::optional<json::Json> body = std::nullopt, QueryItems queryItems = {}) {
    const HttpResponse response = co_await sendRequest(std::move(path), std::move(method), std::move(body),
                                                       std::move(queryItems));
    if constexpr (std::is_same_v<T, json::Json>) {
      co_return json::parse(response.body);
    } else {
      co_return json::decode<T>(json::parse(response.body));
    }
  }
  // Sends a prepared request with the bearer token; retries once with a renewed token after a
  // 401, and expires the session after a second 401. The caller judges the status.
  [[nodiscard]] Task<HttpResponse> authenticatedData(HttpRequest request);
  // A token valid for `minimumValidity` seconds; a 401 failure of the token session expires the session.
  [[nodiscard]] Task<std::string> authenticatedToken(std::optional<std::string> rejecting = std::nullopt,
                                                     double minimumValidity = 60);
  // The token handed to the local service: valid for at least 660 s, only while connected.
  [[nodiscard]] Task<std::string> accessTokenForLocalService();
  // Publishes the end of a session the service no longer accepts, when `revision` is current.
  void expireSession(const std::string& message, const std::string& revision);

  // The full URL of a cloud request (the query's "+" sent as "%2B"), and its time-out by path.
  [[nodiscard]] static std::string requestURL(const std::string& api, const std::string& path, const QueryItems& queryItems);
  [[nodiscard]] static std::chrono::milliseconds requestTimeout(const std::string& path);

  static constexpr const char* kSignedOutMessage = "Signed out on this computer";

 private:
  void initialise();
  void configure(HostedConnectionConfiguration configuration, std::shared_ptr<RefreshTokenStore> store);
  void renewSessionRevision();
  [[nodiscard]] Task<HttpResponse> sendRequest(std::string path, std::string method, std::optional<json::Json> body,
                                               QueryItems queryItems);
  [[nodiscard]] Task<void> verifyConnection();  // the identity check: sets the account subject
  // The identity check and the onboarding state, then `connected` and "Connected".
  [[nodiscard]] Task<void> connectVerified();
  [[nodiscard]] Task<void> disconnectNow();
  [[nodiscard]] Task<void> acceptAndVerify(HostedAuthTokens tokens);
  void resetAccountState();
  void acceptOnboarding(const OnboardingResponse& answer);
  // One conditional catalog GET decoded as `Record` (defined and used in hosted_cloud_data.cpp).
  template <class Record>
  [[nodiscard]] Task<Record> revalidateCatalog(std::string url, bool isPolicy);

  std::optional<std::string> accountSubject_;
  std::optional<std::string> accountEmail_;
  std::optional<HostedConnectionConfiguration> configuration_;
  std::shared_ptr<HostedTokenSession> tokens_;
  HttpClient* httpSession_;
  HostedAccountClient accountClient_;
  PortalTourHistory tourHistory_;
  std::optional<CatalogResponse> lastCatalogPage_;
  std::optional<CatalogResponse> lastCatalogPolicy_;
  OnboardingLoader onboardingLoader_;
};

}  // namespace tavix
