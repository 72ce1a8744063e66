/*
 * Holds the state of the cloud account that the application observes, and checks a saved session
 * against the service. Restoring verifies the identity, then loads the onboarding state, and only
 * then publishes the connection. The session revision ties late results to the session they began
 * with: renewing it drops the remembered catalog answers and makes an expiry report for an older
 * revision count for nothing.
 */
#include "cloud/hosted_account_model.h"

#include "cloud/account_operation_failure.h"
#include "cloud/desktop_service_error.h"
#include "cloud/keychain_refresh_token_store.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/random.h"

namespace tavix {

HostedAccountModel& HostedAccountModel::shared() {
  // Made once, thread-safely, and kept for the life of the process.
  static HostedAccountModel* instance = new HostedAccountModel();
  return *instance;
}

HostedAccountModel::HostedAccountModel() : HostedAccountModel(Bundle::main()) {}

HostedAccountModel::HostedAccountModel(const Bundle& bundle)
    : httpSession_(&HttpClient::shared()), accountClient_(HttpClient::shared()) {
  // Runs before the configuration is read, so the revision and the onboarding loader exist even
  // when reading fails. In that case the constructor returns before setting configured, status
  // holds the reason, and restore does nothing.
  initialise();
  std::optional<HostedConnectionConfiguration> read;
  try {
    read = HostedConnectionConfiguration::bundled(bundle);
  } catch (const std::exception& failure) {
    status = failure.what();
    return;
  }
  configuration_ = std::move(read);
  configured = true;
  tokens_ = HostedTokenSession::make(configuration_->api());
}

HostedAccountModel::HostedAccountModel(HostedConnectionConfiguration configuration,
                                       std::shared_ptr<RefreshTokenStore> store, HttpClient& session,
                                       std::chrono::milliseconds savedSessionTimeout)
    : httpSession_(&session), accountClient_(session) {
  initialise();
  configuration_ = std::move(configuration);
  configured = true;
  tokens_ = HostedTokenSession::make(configuration_->api(), std::move(store), std::nullopt, savedSessionTimeout);
}

HostedAccountModel::~HostedAccountModel() = default;

// The observer is connected before the first renewal, so no revision is ever set without the
// catalog answers being cleared.
void HostedAccountModel::initialise() {
  // Any new session revision makes the remembered catalog answers stale.
  sessionRevision.willChange().connect([this](const std::string&) {
    lastCatalogPage_.reset();
    lastCatalogPolicy_.reset();
  });
  renewSessionRevision();
  onboardingLoader_ = [](HostedAccountModel& model) { return model.loadOnboarding(); };
}

void HostedAccountModel::renewSessionRevision() { sessionRevision = crypto::randomUuid(); }

std::optional<std::string> HostedAccountModel::cloudAIURL() const {
  if (!configuration_) return std::nullopt;
  return configuration_->api();
}

void HostedAccountModel::expireSession(const std::string& message, const std::string& revision) {
  // If a request began under revision A and the session has moved on to B, its late failure
  // changes nothing here. Renewing right after this test also makes a second report for A harmless
  // to the published state.
  if (sessionRevision.get() != revision) return;  // that session was replaced already
  renewSessionRevision();
  connected = false;
  sessionChecked = true;
  errorMessage = message;
  status = message;
}

Task<void> HostedAccountModel::refreshOnboarding() {
  if (onboardingLoader_) co_await onboardingLoader_(*this);
}

Task<void> HostedAccountModel::verifyConnection() {
  // Returns without an error when there is nothing to verify with; restore keeps that case out by
  // testing configured first.
  if (!configuration_ || !tokens_) co_return;
  HttpRequest request;
  request.method = "GET";
  request.url = configuration_->url("v1/me");
  request.timeout = std::chrono::seconds(15);
  const HttpResponse response = co_await authenticatedData(std::move(request));

  std::optional<std::string> subject;
  std::optional<std::string> email;
  if (response.status == 200) {
    const json::Json answer = json::parse(response.body);  // the parser's error passes on
    bool allText = answer.is_object();
    if (allText) {
      // One member that is not text spoils the whole answer: a valid subject beside a null email
      // is refused. This also guarantees that the string references taken below are valid.
      for (const auto& [key, value] : answer.items()) allText = allText && value.is_string();
    }
    if (allText && answer.contains("subject") && !answer["subject"].get_ref<const std::string&>().empty()) {
      subject = answer["subject"].get<std::string>();
      if (answer.contains("email") && !answer["email"].get_ref<const std::string&>().empty()) {
        email = answer["email"].get<std::string>();
      }
    }
  }
  // Reached with no subject for any status but 200 and for an unusable answer. Throwing before the
  // assignments leaves the earlier subject and email in place.
  if (!subject) throw DesktopServiceError::server("The cloud service could not verify your session.");
  accountSubject_ = std::move(subject);
  accountEmail_ = std::move(email);
}

Task<void> HostedAccountModel::connectVerified() {
  co_await verifyConnection();
  // The onboarding state comes before the connection is published, so that the account gate never
  // opens the workspace of an account that still needs its onboarding.
  co_await refreshOnboarding();
  connected = true;
  status = "Connected";
}

Task<void> HostedAccountModel::restore() {
  // Nothing suspends between this test and setting busy, so a second restore started while the
  // first one waits returns here.
  if (!configured.get() || busy.get()) co_return;
  busy = true;
  std::optional<std::string> failure;
  try {
    co_await connectVerified();
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());  // none when the session changed
  }
  // After a cancellation there is no failure text, so the connection and the messages stay as the
  // session change left them, while the two lines at the end still run.
  if (failure) {
    connected = false;
    needsOnboarding = false;
    errorMessage = *failure;
    status = *failure;
  }
  busy = false;
  // Says that the check has finished, not that it succeeded; connected carries the outcome.
  sessionChecked = true;
}

}  // namespace tavix
