// Tests the account object against the cloud stand-in: operations, restore, the authenticated
// request with its retry and expiry, and single-flight renewal end to end.
#include <gtest/gtest.h>

#include <fstream>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "cloud/keychain_refresh_token_store.h"
#include "cloud_test_support.h"
#include "platform/bundle/bundle.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

using test::kEmail;
using test::kPassword;

// The identity record of "v1/me".
struct Me {
  std::string subject;
  static Me fromJson(const json::Json& value) { return Me{json::required<std::string>(value, "subject")}; }
};

class AccountModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = std::make_unique<test::CloudStandIn>();
    cloud_->createAccount(kEmail, kPassword);
    store_ = std::make_shared<KeychainRefreshTokenStore>(keychain_);
    model_ = makeModel();
  }
  std::unique_ptr<HostedAccountModel> makeModel() {
    return std::make_unique<HostedAccountModel>(HostedConnectionConfiguration(cloud_->api()), store_);
  }
  void signIn() { ASSERT_TRUE(blockOn(model_->signIn(kEmail, kPassword))) << model_->status.get(); }
  std::string me() { return blockOn(model_->request<Me>("v1/me", "GET")).subject; }
  static void spinFor(std::chrono::milliseconds duration) {
    blockOn([](std::chrono::milliseconds d) -> Task<void> { co_await sleepFor(d); }(duration));
  }
  static void spinUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) spinFor(10ms);
    ASSERT_TRUE(done());
  }
  std::optional<std::string> savedToken() const { return blockOn(store_->read(cloud_->api())); }

  std::unique_ptr<test::CloudStandIn> cloud_;
  std::shared_ptr<InMemoryKeychain> keychain_ = std::make_shared<InMemoryKeychain>();
  std::shared_ptr<KeychainRefreshTokenStore> store_;
  std::unique_ptr<HostedAccountModel> model_;
};

// Tests a sign-in with an address typed with spaces and capitals: the published state afterwards.
TEST_F(AccountModelTest, SignInConnects) {
  const std::string before = model_->sessionRevision.get();
  EXPECT_TRUE(blockOn(model_->signIn("  Ada@Example.COM \n", kPassword)));
  EXPECT_TRUE(model_->connected.get());
  EXPECT_EQ(model_->status.get(), "Connected");
  EXPECT_EQ(model_->errorMessage.get(), std::nullopt);
  EXPECT_TRUE(model_->sessionChecked.get());
  EXPECT_FALSE(model_->busy.get());
  ASSERT_TRUE(model_->accountSubject());
  EXPECT_EQ(*model_->accountSubject(), me());
  EXPECT_NE(model_->sessionRevision.get(), before);
  EXPECT_TRUE(savedToken());
}

struct RefusalCase {
  const char* name;
  std::function<void(const test::CloudStandIn&)> arrange;
  const char* password;
  const char* message;
};

class SignInRefusalTest : public AccountModelTest, public ::testing::WithParamInterface<RefusalCase> {};

// Tests that each refusal of the service reaches `status` and `errorMessage` with its message.
TEST_P(SignInRefusalTest, PublishesTheRefusal) {
  GetParam().arrange(*cloud_);
  EXPECT_FALSE(blockOn(model_->signIn(kEmail, GetParam().password)));
  EXPECT_FALSE(model_->connected.get());
  EXPECT_TRUE(model_->sessionChecked.get());
  EXPECT_FALSE(model_->busy.get());
  EXPECT_EQ(model_->status.get(), GetParam().message);
  EXPECT_EQ(model_->errorMessage.get(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignInRefusalTest,
    ::testing::Values(
        RefusalCase{"WrongPassword", [](const test::CloudStandIn&) {}, "wrong", "The email or password is incorrect."},
        RefusalCase{"Locked",
                    [](const test::CloudStandIn& cloud) {
                      for (int i = 0; i < 5; ++i) {
                        cloud.call("POST", "v1/auth/sign-in", {{"email", kEmail}, {"password", "wrong"}});
                      }
                    },
                    kPassword, "Too many attempts. Try again later."},
        RefusalCase{"Unverified",
                    [](const test::CloudStandIn& cloud) {
                      cloud.inject("v1/auth/sign-in", 403, 1, {{"code", "email_unverified"}});
                    },
                    kPassword, "Confirm your email before signing in."},
        RefusalCase{"ServiceDetail",
                    [](const test::CloudStandIn& cloud) {
                      cloud.inject("v1/auth/sign-in", 503, 1, {{"detail", "Maintenance until noon."}});
                    },
                    kPassword, "Maintenance until noon."}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests sign-up with an e-mail code: the request for the code, a wrong code, then the right one
// typed with spaces around it.
TEST_F(AccountModelTest, CreateAccountAndConfirm) {
  const auto result = blockOn(model_->createAccount("New@Example.com", "another password"));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->verificationRequired);
  EXPECT_EQ(model_->status.get(), "Enter the verification code sent to your email.");
  EXPECT_FALSE(model_->connected.get());
  EXPECT_TRUE(model_->sessionChecked.get());

  blockOn(model_->resendConfirmation("new@example.com"));
  EXPECT_EQ(model_->status.get(), "A new code was sent to n***@example.com.");

  const std::string code = cloud_->latestCode("new@example.com");
  EXPECT_FALSE(blockOn(model_->confirmAccount("new@example.com", code == "000000" ? "111111" : "000000")));
  EXPECT_EQ(model_->status.get(), "That verification code is incorrect.");
  EXPECT_TRUE(blockOn(model_->confirmAccount("new@example.com", "  " + code + "\n")));
  EXPECT_EQ(model_->status.get(), "Email verified.");
  EXPECT_EQ(model_->errorMessage.get(), std::nullopt);
  EXPECT_TRUE(model_->connected.get());
}

// Tests a sign-up answered with a session at once, and one with neither code nor session.
TEST_F(AccountModelTest, CreateAccountWithSessionOrInvalidAnswer) {
  cloud_->configure({{"signup_session", true}});
  EXPECT_TRUE(blockOn(model_->createAccount("direct@example.com", "another password")));
  EXPECT_EQ(model_->status.get(), "Account created");
  EXPECT_TRUE(model_->connected.get());

  cloud_->inject("v1/auth/sign-up", 200, 1, {{"verification_required", false}});
  EXPECT_EQ(blockOn(model_->createAccount("other@example.com", "another password")), std::nullopt);
  EXPECT_EQ(model_->status.get(), "The account service returned an invalid session.");
}

// Tests that an operation started while another runs is refused and changes nothing.
TEST_F(AccountModelTest, BusyRefusesOperations) {
  model_->busy = true;
  EXPECT_FALSE(blockOn(model_->signIn(kEmail, kPassword)));
  EXPECT_EQ(blockOn(model_->createAccount(kEmail, kPassword)), std::nullopt);
  EXPECT_FALSE(blockOn(model_->deleteAccount(kPassword)));
  blockOn(model_->restore());
  EXPECT_EQ(model_->status.get(), "Not signed in");
  EXPECT_FALSE(model_->sessionChecked.get());
  EXPECT_EQ(cloud_->requests("POST v1/auth/sign-in"), 0);
}

// Tests restore after a restart: a new account object finds the saved refresh token.
TEST_F(AccountModelTest, RestoreAfterRestartUsesTheSavedSession) {
  signIn();
  const auto subject = model_->accountSubject();
  model_.reset();
  auto restarted = makeModel();
  blockOn(restarted->restore());
  EXPECT_TRUE(restarted->connected.get()) << restarted->status.get();
  EXPECT_TRUE(restarted->sessionChecked.get());
  EXPECT_FALSE(restarted->busy.get());
  EXPECT_EQ(restarted->accountSubject(), subject);
  EXPECT_EQ(cloud_->requests("POST v1/auth/refresh"), 1);
}

// Tests a first start with nothing saved.
TEST_F(AccountModelTest, RestoreWithoutSavedSession) {
  blockOn(model_->restore());
  EXPECT_FALSE(model_->connected.get());
  EXPECT_TRUE(model_->sessionChecked.get());
  EXPECT_FALSE(model_->busy.get());
  EXPECT_EQ(model_->status.get(), "Sign in to connect to your account.");
  EXPECT_EQ(model_->errorMessage.get(), "Sign in to connect to your account.");
}

// Tests that an identity answer that is not an object of texts with a subject fails the restore.
TEST_F(AccountModelTest, RestoreRefusesAMalformedIdentity) {
  signIn();
  for (const json::Json& answer : {json::Json{{"subject", "u1"}, {"age", 3}}, json::Json{{"subject", ""}},
                                   json::Json{{"email", "e"}}}) {
    cloud_->inject("v1/me", 200, 1, answer);
    blockOn(model_->restore());
    EXPECT_FALSE(model_->connected.get()) << answer.dump();
    EXPECT_EQ(model_->status.get(), "The cloud service could not verify your session.") << answer.dump();
  }
}

// Tests that a failing onboarding load after a good identity check leaves the subject but not
// the connection.
TEST_F(AccountModelTest, RestoreWithFailingOnboarding) {
  signIn();
  model_->setOnboardingLoader([](HostedAccountModel&) -> Task<void> {
    throw DesktopServiceError::server("Onboarding could not be loaded.");
    co_return;
  });
  blockOn(model_->restore());
  EXPECT_FALSE(model_->connected.get());
  EXPECT_TRUE(model_->accountSubject());
  EXPECT_EQ(model_->status.get(), "Onboarding could not be loaded.");
}

// Tests that an expired access token is renewed once and then served from memory.
TEST_F(AccountModelTest, ExpiredAccessTokenIsRenewed) {
  // Valid for 6 s longer than a request asks: room for a slow sign-in on a busy machine.
  cloud_->configure({{"access_ttl", 66}});
  signIn();
  me();
  EXPECT_EQ(cloud_->requests("POST v1/auth/refresh"), 0);
  spinFor(6500ms);
  me();
  EXPECT_EQ(cloud_->requests("POST v1/auth/refresh"), 1);
  me();
  EXPECT_EQ(cloud_->requests("POST v1/auth/refresh"), 1);
  EXPECT_TRUE(model_->connected.get());
}

// Tests single flight end to end: two requests that both need a new token make one refresh call.
TEST_F(AccountModelTest, ConcurrentRequestsMakeOneRefreshCall) {
  cloud_->configure({{"access_ttl", 5}, {"refresh_delay_ms", 300}});  // always too short: every request renews
  signIn();
  const int before = cloud_->requests("POST v1/auth/refresh");
  auto first = spawn(model_->request<Me>("v1/me", "GET"));
  auto second = spawn(model_->request<Me>("v1/me", "GET"));
  EXPECT_EQ(blockOn(first.value()).subject, blockOn(second.value()).subject);
  EXPECT_EQ(cloud_->requests("POST v1/auth/refresh"), before + 1);
}

// Tests that a renewal started before a sign-out drops its result.
TEST_F(AccountModelTest, SignOutDuringRenewalDropsItsResult) {
  cloud_->configure({{"access_ttl", 5}, {"refresh_delay_ms", 500}});
  signIn();
  // The sign-in's own requests (identity, onboarding state) renewed the token already.
  const int renewals = cloud_->requests("POST v1/auth/refresh");
  auto pending = spawn(model_->request<Me>("v1/me", "GET"));
  spinUntil([&] { return cloud_->requests("POST v1/auth/refresh") == renewals + 1; });
  auto signOut = model_->disconnect();
  EXPECT_THROW(blockOn(pending.value()), CancellationError);
  blockOn(signOut.value());
  EXPECT_EQ(model_->status.get(), "Signed out on this computer");
  EXPECT_EQ(savedToken(), std::nullopt);
  EXPECT_FALSE(model_->accountSubject());
}

// Tests that one 401 is answered by one renewal and a retry that succeeds.
TEST_F(AccountModelTest, OneRejectionRetriesOnce) {
  signIn();
  cloud_->inject("v1/me", 401, 1);
  EXPECT_FALSE(me().empty());
  EXPECT_EQ(cloud_->requests("POST v1/auth/refresh"), 1);
  EXPECT_EQ(cloud_->requests("GET v1/me"), 3);  // the sign-in's check, the refused one, the retry
  EXPECT_TRUE(model_->connected.get());
}

struct ExpiryCase {
  const char* name;
  json::Json body;
  const char* message;
};

class SecondRejectionTest : public AccountModelTest, public ::testing::WithParamInterface<ExpiryCase> {};

// Tests that a second 401 in a row expires the session once, with the service's detail or the
// standard text.
TEST_P(SecondRejectionTest, ExpiresTheSession) {
  signIn();
  const std::string revision = model_->sessionRevision.get();
  cloud_->inject("v1/me", 401, 2, GetParam().body);
  try {
    me();
    FAIL() << "expected the session to expire";
  } catch (const HostedAccountFailure& failure) {
    EXPECT_EQ(failure.statusCode(), 401);
    EXPECT_EQ(failure.code(), "session_expired");
    EXPECT_EQ(failure.message(), GetParam().message);
  }
  EXPECT_FALSE(model_->connected.get());
  EXPECT_EQ(model_->status.get(), GetParam().message);
  EXPECT_EQ(model_->errorMessage.get(), GetParam().message);
  EXPECT_NE(model_->sessionRevision.get(), revision);
  EXPECT_TRUE(savedToken()) << "expiry leaves the saved session for the next sign-in to replace";
}

INSTANTIATE_TEST_SUITE_P(Table, SecondRejectionTest,
                         ::testing::Values(ExpiryCase{"Detail", {{"detail", "Your session ended."}}, "Your session ended."},
                                         ExpiryCase{"BlankDetail", {{"detail", "  "}}, "Session expired. Sign in again."},
                                         ExpiryCase{"NoBody", json::Json::object(), "Session expired. Sign in again."}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests that a refused refresh expires the session with the service's message.
TEST_F(AccountModelTest, RefusedRefreshExpiresTheSession) {
  cloud_->configure({{"access_ttl", 5}});
  signIn();
  cloud_->inject("v1/auth/refresh", 401, 1, {{"code", "refresh_reused"}});
  EXPECT_THROW(me(), HostedAccountFailure);
  EXPECT_FALSE(model_->connected.get());
  EXPECT_EQ(model_->status.get(), "Session expired. Sign in again.");
}

// A keychain whose reads, once `hang` is set, wait until the test lets them go, as a keychain
// waiting on a locked desktop might.
class HangingKeychain final : public Keychain {
 public:
  Task<std::optional<std::string>> read(std::string service, std::string account) override {
    if (hang) {
      ++hangingReads;
      auto gate = release;
      co_await gate;
    }
    co_return co_await inner.read(std::move(service), std::move(account));
  }
  Task<void> write(std::string s, std::string a, std::string secret) override {
    return inner.write(std::move(s), std::move(a), std::move(secret));
  }
  Task<void> remove(std::string s, std::string a) override { return inner.remove(std::move(s), std::move(a)); }

  InMemoryKeychain inner;
  bool hang = false;
  int hangingReads = 0;
  Continuation<void> release;
};

// Tests that a renewal whose keychain read hangs gives up at the read's time limit with its
// message, without expiring the session. (The outer limit only keeps a broken race from hanging
// the suite.)
TEST(AccountModelKeychainTest, HangingKeychainReadTimesOutWithoutExpiry) {
  test::CloudStandIn cloud;
  cloud.createAccount(kEmail, kPassword);
  cloud.configure({{"access_ttl", 5}});
  auto keychain = std::make_shared<HangingKeychain>();
  HostedAccountModel model(HostedConnectionConfiguration(cloud.api()), std::make_shared<KeychainRefreshTokenStore>(keychain),
                           HttpClient::shared(), 200ms);
  ASSERT_TRUE(blockOn(model.signIn(kEmail, kPassword))) << model.status.get();
  const int refreshes = cloud.requests("POST v1/auth/refresh");
  keychain->hang = true;
  try {
    blockOn(withTimeout(60s, model.request<Me>("v1/me", "GET")));
    FAIL() << "expected the time-out";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Saved session could not be restored. Sign in again.");
  }
  EXPECT_EQ(keychain->hangingReads, 1);
  keychain->release.resume();
  EXPECT_TRUE(model.connected.get());
  EXPECT_EQ(model.status.get(), "Connected");
  EXPECT_EQ(cloud.requests("POST v1/auth/refresh"), refreshes);
}

// Tests replies other than 200 and the message they give.
TEST_F(AccountModelTest, NonOkRepliesFail) {
  signIn();
  cloud_->inject("v1/context", 201, 1, {{"saved", 1}});
  try {
    blockOn(model_->request<json::Json>("v1/context", "GET"));
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Cloud request failed (HTTP 201).");
  }
  cloud_->inject("v1/context", 500, 1, {{"detail", "Context store is down."}});
  try {
    blockOn(model_->request<json::Json>("v1/context", "GET"));
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Context store is down.");
  }
  EXPECT_TRUE(model_->connected.get()) << "a refused request is no expiry";
}

// Tests the context and visual-proposal paths through the authenticated request.
TEST_F(AccountModelTest, ContextAndVisualProposal) {
  signIn();
  const json::Json body = {{"answers", json::Json::array({{{"label", "Years of C++?"}, {"value", "9"}, {"type", "text"}}})},
                           {"profile_fields", json::Json::array()}};
  const auto saved = blockOn(model_->request<json::Json>("v1/context/answers/save", "POST", body));
  EXPECT_EQ(saved["saved"], 1);
  const auto context = blockOn(model_->request<json::Json>("v1/context", "GET"));
  EXPECT_EQ(context["answers"][0]["answer"], "9");
  const auto proposal = blockOn(model_->request<json::Json>(
      "v1/visual-proposal", "POST", json::Json{{"prompt", "Next"}, {"image_base64", "aGVsbG8="}}));
  EXPECT_TRUE(proposal.contains("output") && proposal.contains("model") && proposal.contains("thinking_level"));
}

// Tests the token for the local service: refused while not connected, even with a cached token.
TEST_F(AccountModelTest, LocalServiceTokenNeedsConnection) {
  signIn();
  EXPECT_FALSE(blockOn(model_->accessTokenForLocalService()).empty());
  model_->connected = false;
  try {
    blockOn(model_->accessTokenForLocalService());
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Sign in to Tavix Cloud to use Vellom.");
  }
}

// Tests sign-out while the service cannot be reached: it completes on this computer.
TEST_F(AccountModelTest, SignOutOfflineCompletes) {
  signIn();
  model_->needsOnboarding = true;
  cloud_.reset();
  blockOn(model_->disconnect().value());
  EXPECT_EQ(model_->status.get(), "Signed out on this computer");
  EXPECT_FALSE(model_->connected.get());
  EXPECT_FALSE(model_->needsOnboarding.get());
  EXPECT_FALSE(model_->accountSubject());
  EXPECT_TRUE(model_->sessionChecked.get());
  EXPECT_EQ(keychain_->itemCount(), 0u);
}

// Tests sign-out whose keychain read fails: the saved session stays and the failure is shown.
TEST_F(AccountModelTest, SignOutWithFailingKeychainKeepsTheSession) {
  signIn();
  keychain_->setFailure(KeychainError(KeychainError::Kind::locked, "locked"));
  blockOn(model_->disconnect().value());
  keychain_->setFailure(std::nullopt);
  EXPECT_EQ(model_->status.get(), "Could not read the saved sign-in session.");
  EXPECT_FALSE(model_->connected.get());
  EXPECT_FALSE(model_->accountSubject());
  EXPECT_TRUE(savedToken());
  EXPECT_EQ(cloud_->requests("POST v1/auth/sign-out"), 0);
}

// Tests account deletion: a wrong password keeps the session; the right one ends it.
TEST_F(AccountModelTest, DeleteAccount) {
  signIn();
  EXPECT_FALSE(blockOn(model_->deleteAccount("wrong")));
  EXPECT_EQ(model_->status.get(), "The email or password is incorrect.");
  EXPECT_TRUE(model_->connected.get());
  cloud_->inject("v1/auth/account", 200, 1, {{"deleted", false}, {"deleted_at", 0}});
  EXPECT_FALSE(blockOn(model_->deleteAccount(kPassword)));
  EXPECT_EQ(model_->status.get(), "The account could not be deleted.");
  EXPECT_TRUE(savedToken());

  const auto subject = model_->accountSubject();
  EXPECT_TRUE(blockOn(model_->deleteAccount(kPassword)));
  EXPECT_EQ(model_->status.get(), "Account deleted");
  EXPECT_FALSE(model_->connected.get());
  EXPECT_EQ(model_->accountSubject(), subject) << "the subject stays until the next sign-in or sign-out";
  EXPECT_EQ(savedToken(), std::nullopt);
}

// Tests that a sign-out while a deletion waits for its token makes the deletion return false silently.
TEST_F(AccountModelTest, SignOutDuringDeletionCancelsIt) {
  cloud_->configure({{"access_ttl", 5}, {"refresh_delay_ms", 500}});
  signIn();
  const int renewals = cloud_->requests("POST v1/auth/refresh");
  auto deletion = spawn(model_->deleteAccount(kPassword));
  spinUntil([&] { return cloud_->requests("POST v1/auth/refresh") == renewals + 1; });
  auto signOut = model_->disconnect();
  EXPECT_FALSE(blockOn(deletion.value()));
  blockOn(signOut.value());
  EXPECT_EQ(model_->errorMessage.get(), std::nullopt);
  EXPECT_EQ(cloud_->requests("DELETE v1/auth/account"), 0);
  EXPECT_EQ(cloud_->call("POST", "v1/auth/sign-in", {{"email", kEmail}, {"password", kPassword}}).status, 200);
}

// Tests that an expiry naming an older session revision changes nothing.
TEST_F(AccountModelTest, StaleExpiryChangesNothing) {
  signIn();
  const std::string old = model_->sessionRevision.get();
  blockOn(model_->disconnect().value());
  model_->expireSession("late", old);
  EXPECT_EQ(model_->status.get(), "Signed out on this computer");
  EXPECT_EQ(model_->errorMessage.get(), std::nullopt);
}

// Reads every regular file under `folder` and reports the first that contains `secret`.
std::optional<std::filesystem::path> fileContaining(const std::filesystem::path& folder, const std::string& secret) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, std::filesystem::directory_options::skip_permission_denied, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error || !it->is_regular_file(error)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (contents.find(secret) != std::string::npos) return it->path();
  }
  return std::nullopt;
}

// Tests that the refresh token, through sign-in, renewals and restore, is kept only in the
// keychain: no file under the home and XDG folders, the lock folder or the service's data holds
// it, and nothing printed does.
TEST(RefreshTokenSecrecyTest, NeverInAFileOrLogInTheClear) {
  test::CloudStandIn cloud;
  cloud.createAccount(kEmail, kPassword);
  cloud.configure({{"access_ttl", 5}});  // every request renews, so tokens rotate
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  {
    HostedAccountModel model(HostedConnectionConfiguration(cloud.api()), std::make_shared<KeychainRefreshTokenStore>());
    EXPECT_TRUE(blockOn(model.signIn(kEmail, kPassword))) << model.status.get();
    blockOn(model.request<Me>("v1/me", "GET"));
    blockOn(model.request<Me>("v1/me", "GET"));
  }
  HostedAccountModel restarted(HostedConnectionConfiguration(cloud.api()), std::make_shared<KeychainRefreshTokenStore>());
  blockOn(restarted.restore());
  const std::string printed = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(restarted.connected.get()) << restarted.status.get();

  KeychainRefreshTokenStore keychain;
  const auto token = blockOn(keychain.read(cloud.api()));
  ASSERT_TRUE(token && token->size() > 16);
  EXPECT_EQ(printed.find(*token), std::string::npos);
  std::vector<std::filesystem::path> folders = {cloud.dataFolder(), HostedTokenSession::defaultCoordinationDirectory()};
  for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    if (const char* value = getenv(variable)) folders.emplace_back(value);
  }
  // The scan itself finds what is there.
  const auto canary = HostedTokenSession::defaultCoordinationDirectory() / "canary";
  std::ofstream(canary) << "canary-" << cloud.port();
  EXPECT_EQ(fileContaining(HostedTokenSession::defaultCoordinationDirectory(), "canary-" + std::to_string(cloud.port())),
            canary);
  std::filesystem::remove(canary);
  for (const auto& folder : folders) {
    const auto found = fileContaining(folder, *token);
    EXPECT_FALSE(found) << "the refresh token is in the clear in " << found->string();
  }
  blockOn(restarted.disconnect().value());
  EXPECT_EQ(blockOn(keychain.read(cloud.api())), std::nullopt);
}

// Tests the URL of a cloud request: "+" in a query value is sent as "%2B", no empty "?".
TEST(CloudRequestShapeTest, URLAndTimeOut) {
  EXPECT_EQ(HostedAccountModel::requestURL("https://api.example.com/", "v1/jobs/catalog", {{"q", "c++ dev"}, {"page", "2"}}),
            "https://api.example.com/v1/jobs/catalog?q=c%2B%2B%20dev&page=2");
  EXPECT_EQ(HostedAccountModel::requestURL("https://api.example.com", "v1/context/", {}),
            "https://api.example.com/v1/context/");
  EXPECT_EQ(HostedAccountModel::requestURL("https://api.example.com/", "v1/x", {{"a", "b&c=d"}}),
            "https://api.example.com/v1/x?a=b%26c%3Dd");
  struct Case {
    const char* path;
    long seconds;
  };
  for (const auto& c : {Case{"v1/jobs/tailor", 660}, Case{"v1/jobs/tailor/x", 180}, Case{"v1/context/resume/upload", 360},
                        Case{"v1/context/resume", 180}, Case{"v1/me", 180}}) {
    EXPECT_EQ(HostedAccountModel::requestTimeout(c.path), std::chrono::seconds(c.seconds)) << c.path;
  }
}

// Tests an address in the bundle's configuration that is not allowed: the object stays unconfigured.
TEST(AccountModelConfigurationTest, InvalidBundledAddressLeavesItUnconfigured) {
  test::TempFolder resources;
  std::ofstream(resources.path() / "HostedConfiguration.json") << R"({"APIURL": "http://api.example.com/"})";
  HostedAccountModel model{Bundle(resources.path(), true)};
  EXPECT_FALSE(model.configured.get());
  EXPECT_EQ(model.status.get(), "Invalid cloud connection configuration.");
  EXPECT_EQ(model.cloudAIURL(), std::nullopt);
  blockOn(model.restore());
  EXPECT_FALSE(model.sessionChecked.get());
  EXPECT_FALSE(blockOn(model.signIn(kEmail, kPassword)));
  try {
    blockOn(model.request<json::Json>("v1/context", "GET"));
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::backendUnavailable);
    EXPECT_STREQ(error.what(), "Cloud service is not configured.");
  }
}

}  // namespace
}  // namespace tavix
