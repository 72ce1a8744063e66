// Tests the authentication client against the cloud stand-in.
#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_client.h"
#include "cloud_test_support.h"

namespace tavix {
namespace {

using test::kEmail;
using test::kPassword;

class AccountClientTest : public ::testing::Test {
 protected:
  template <class T>
  static std::string failureOf(Task<T> task) {
    try {
      blockOn(std::move(task));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }
  test::CloudStandIn cloud_;
  HostedAccountClient client_;
};

// Tests sign-up, a wrong and a right e-mail code, and sign-in with the new account.
TEST_F(AccountClientTest, SignUpConfirmAndSignIn) {
  const auto signUp = blockOn(client_.signUp(kEmail, kPassword, cloud_.api()));
  EXPECT_TRUE(signUp.verificationRequired);
  EXPECT_EQ(signUp.destination, "a***@example.com");
  EXPECT_EQ(failureOf(client_.signIn(kEmail, kPassword, cloud_.api())), "Confirm your email before signing in.");
  const std::string code = cloud_.latestCode(kEmail);
  const std::string wrong = code == "000000" ? "111111" : "000000";
  EXPECT_EQ(failureOf(client_.verify(kEmail, wrong, cloud_.api())), "That verification code is incorrect.");
  const auto confirmed = blockOn(client_.verify(kEmail, code, cloud_.api()));
  EXPECT_EQ(confirmed.tokenType, "bearer");
  ASSERT_TRUE(confirmed.user);
  EXPECT_EQ(confirmed.user->email, kEmail);
  const auto tokens = blockOn(client_.signIn(kEmail, kPassword, cloud_.api()));
  EXPECT_FALSE(tokens.accessToken.empty());
  EXPECT_TRUE(tokens.refreshToken);
}

// Tests the refusals of sign-in: status, code and message as the service sent them.
TEST_F(AccountClientTest, RefusedSignInCarriesStatusCodeAndMessage) {
  cloud_.createAccount(kEmail, kPassword);
  try {
    blockOn(client_.signIn(kEmail, "wrong password", cloud_.api()));
    FAIL() << "expected a refusal";
  } catch (const HostedAccountFailure& failure) {
    EXPECT_EQ(failure.statusCode(), 401);
    EXPECT_EQ(failure.code(), "invalid_credentials");
    EXPECT_EQ(failure.message(), "The email or password is incorrect.");
  }
  for (int i = 0; i < 4; ++i) (void)failureOf(client_.signIn(kEmail, "wrong password", cloud_.api()));
  EXPECT_EQ(failureOf(client_.signIn(kEmail, kPassword, cloud_.api())), "Too many attempts. Try again later.");
}

// Tests refresh rotation and the refusal of a used refresh token.
TEST_F(AccountClientTest, RefreshRotatesAndRefusesReuse) {
  cloud_.createAccount(kEmail, kPassword);
  const auto first = blockOn(client_.signIn(kEmail, kPassword, cloud_.api()));
  const auto second = blockOn(client_.refresh(*first.refreshToken, cloud_.api()));
  EXPECT_NE(second.refreshToken, first.refreshToken);
  try {
    blockOn(client_.refresh(*first.refreshToken, cloud_.api()));
    FAIL() << "a used refresh token must be refused";
  } catch (const HostedAccountFailure& failure) {
    EXPECT_EQ(failure.statusCode(), 401);
    EXPECT_EQ(failure.code(), "refresh_reused");
    EXPECT_EQ(failure.message(), "Session expired. Sign in again.");
  }
}

// Tests sign-out: a confirmed sign-out, one the service reports as not done, and a malformed reply.
TEST_F(AccountClientTest, SignOutNeedsSignedOutTrue) {
  cloud_.createAccount(kEmail, kPassword);
  const auto tokens = blockOn(client_.signIn(kEmail, kPassword, cloud_.api()));
  EXPECT_EQ(failureOf(client_.signOut(*tokens.refreshToken, cloud_.api())), "");
  cloud_.inject("v1/auth/sign-out", 200, 1, {{"signed_out", false}});
  EXPECT_EQ(failureOf(client_.signOut("any", cloud_.api())), "Could not end the cloud session.");
  cloud_.inject("v1/auth/sign-out", 200, 1, {{"done", true}});
  EXPECT_EQ(failureOf(client_.signOut("any", cloud_.api())), "The account service returned an invalid response.");
}

// Tests that a 2xx reply that is not the expected record is an invalid response, not a refusal.
TEST_F(AccountClientTest, MalformedSuccessIsInvalidResponse) {
  cloud_.inject("v1/auth/sign-in", 200, 1, {{"access_token", "a"}, {"expires_in", 5}, {"token_type", "bearer"},
                                            {"user", {{"id", "u"}, {"email", "e"}}}});
  try {
    blockOn(client_.signIn(kEmail, kPassword, cloud_.api()));
    FAIL() << "expected an invalid response";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::server);
    EXPECT_STREQ(error.what(), "The account service returned an invalid response.");
  }
}

// Tests account deletion with the access token and the password.
TEST_F(AccountClientTest, DeletesTheAccount) {
  cloud_.createAccount(kEmail, kPassword);
  const auto tokens = blockOn(client_.signIn(kEmail, kPassword, cloud_.api()));
  EXPECT_EQ(failureOf(client_.deleteAccount("wrong", tokens.accessToken, cloud_.api())),
            "The email or password is incorrect.");
  const auto deleted = blockOn(client_.deleteAccount(kPassword, tokens.accessToken, cloud_.api()));
  EXPECT_TRUE(deleted.deleted);
  EXPECT_GT(deleted.deletedAt, 0);
  EXPECT_EQ(failureOf(client_.signIn(kEmail, kPassword, cloud_.api())), "The email or password is incorrect.");
}

// Tests that a base address with and without its trailing slash reach the same path.
TEST(AppendingPathTest, JoinsWithOneSlash) {
  EXPECT_EQ(appendingPath("https://api.example.com", "v1/auth/sign-in"), "https://api.example.com/v1/auth/sign-in");
  EXPECT_EQ(appendingPath("https://api.example.com/", "v1/auth/sign-in"), "https://api.example.com/v1/auth/sign-in");
}

// Tests that a service that cannot be reached gives the transport's error.
TEST(AccountClientTransportTest, UnreachableServiceIsTransportError) {
  HostedAccountClient client;
  int port = 0;
  {
    test::CloudStandIn gone;
    port = gone.port();
  }
  EXPECT_THROW(blockOn(client.resendCode(kEmail, "http://127.0.0.1:" + std::to_string(port) + "/")), HttpError);
}

}  // namespace
}  // namespace tavix
