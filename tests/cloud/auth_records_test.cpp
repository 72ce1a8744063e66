// Tests the authentication reply records and the messages of refused account requests.
#include <gtest/gtest.h>

#include "cloud/hosted_auth_records.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

// Tests that a complete token reply decodes with every field.
TEST(HostedAuthTokensTest, DecodesAFullReply) {
  // The line break inside the raw string falls between two members, where JSON allows whitespace.
  // The unknown member `extra` must be ignored, so a service that adds members doesn't break
  // sign-in.
  const auto tokens = HostedAuthTokens::fromJson(json::parse(
      R"({"access_token":"a","refresh_token":"r","expires_in":900,"token_type":"bearer",
          "user":{"id":"u1","email":"e@x.com","role":"applicant"},"extra":1})"));
  // Comparing whole records covers each field at once. The values are positional, so reordering
  // the record's members would change what this line checks.
  EXPECT_EQ(tokens, (HostedAuthTokens{"a", "r", 900, "bearer", HostedAuthTokens::User{"u1", "e@x.com", "applicant"}}));
}

// Rows that expect a refusal stop after `decodes`; aggregate initialization then sets the two
// remaining flags to false, and the test doesn't read them.
struct TokenCase {
  const char* reply;
  bool decodes;
  bool hasRefreshToken;
  bool hasUser;
};

class HostedAuthTokensCaseTest : public ::testing::TestWithParam<TokenCase> {};

// Tests which replies decode, and that optional members read as absent when missing or null.
TEST_P(HostedAuthTokensCaseTest, DecodesOrRefuses) {
  const auto& c = GetParam();
  // A refused reply has no record to inspect, so the case ends here. An exception of an unrelated
  // type fails the check too, which holds the decoder to `json::DecodingError`.
  if (!c.decodes) {
    EXPECT_THROW(HostedAuthTokens::fromJson(json::parse(c.reply)), json::DecodingError) << c.reply;
    return;
  }
  const auto tokens = HostedAuthTokens::fromJson(json::parse(c.reply));
  EXPECT_EQ(tokens.refreshToken.has_value(), c.hasRefreshToken) << c.reply;
  EXPECT_EQ(tokens.user.has_value(), c.hasUser) << c.reply;
}

// Null counts as absent only for optional members: `refresh_token` and `user` may be null, but a
// null `token_type` is refused. A `user` that is present must be complete, so the one without
// `role` fails the whole reply instead of reading as absent. `expires_in` is not converted: both
// the text "1" and the fraction 1.5 are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, HostedAuthTokensCaseTest,
    ::testing::Values(
        TokenCase{R"({"access_token":"a","expires_in":1,"token_type":"bearer"})", true, false, false},
        TokenCase{R"({"access_token":"a","refresh_token":null,"expires_in":1,"token_type":"x","user":null})", true,
                  false, false},
        TokenCase{R"({"access_token":"a","expires_in":1,"token_type":"bearer","user":{"id":"u","email":"e"}})", false},
        TokenCase{R"({"access_token":"a","expires_in":"1","token_type":"bearer"})", false},
        TokenCase{R"({"access_token":"a","expires_in":1.5,"token_type":"bearer"})", false},
        TokenCase{R"({"expires_in":1,"token_type":"bearer"})", false},
        TokenCase{R"({"access_token":"a","expires_in":1,"token_type":null})", false}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.reply); });

// Tests the sign-up, resend and deletion replies.
TEST(HostedReplyRecordsTest, DecodeTheirReplies) {
  EXPECT_EQ(HostedSignUpResult::fromJson(json::parse(R"({"verification_required":true,"destination":"a***@x.com"})")),
            (HostedSignUpResult{true, "a***@x.com", std::nullopt}));
  const auto withSession = HostedSignUpResult::fromJson(json::parse(
      R"({"verification_required":false,"session":{"access_token":"a","expires_in":5,"token_type":"bearer"}})"));
  // This has to be an ASSERT: the next line dereferences the optional, which is undefined when it
  // is empty.
  ASSERT_TRUE(withSession.session);
  EXPECT_EQ(withSession.session->accessToken, "a");
  EXPECT_EQ(HostedResendResult::fromJson(json::parse(R"({"sent":false,"destination":"d"})")),
            (HostedResendResult{false, "d"}));
  EXPECT_EQ(HostedDeleteResult::fromJson(json::parse(R"({"deleted":true,"deleted_at":1700000000})")),
            (HostedDeleteResult{true, 1700000000}));
  // This differs from the accepted deletion reply just above only by the missing `deleted_at`, so
  // that member alone causes the refusal.
  EXPECT_THROW(HostedDeleteResult::fromJson(json::parse(R"({"deleted":true})")), json::DecodingError);
  EXPECT_THROW(HostedResendResult::fromJson(json::parse(R"({"sent":1})")), json::DecodingError);
}

// `code` is the code expected to be read from the body, with nullopt where none can be; `message`
// is the text expected from both `message()` and `what()`.
struct FailureCase {
  int status;
  const char* body;
  std::optional<std::string> code;
  const char* message;
};

class HostedAccountFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Tests the code, message and status of a refused reply.
TEST_P(HostedAccountFailureTest, ReadsTheRefusal) {
  const auto& c = GetParam();
  const auto failure = HostedAccountFailure::fromReply(c.status, c.body);
  EXPECT_EQ(failure.statusCode(), c.status) << c.body;
  EXPECT_EQ(failure.code(), c.code) << c.body;
  EXPECT_EQ(failure.message(), c.message) << c.body;
  // `what()` returns a C string, so the texts are compared with STREQ; EXPECT_EQ would compare two
  // pointers.
  EXPECT_STREQ(failure.what(), c.message);
}

// The rows fix an order of choice: a non-empty `detail` wins over the text for the code, then a
// known code gives its own text, then the general text applies. An empty `detail` falls through to
// the code, but one of three spaces is kept as it is. Codes match by exact case, so `INVALID_CODE`
// is reported yet gets the general text. One bad member discards the whole body: with a `detail`
// that is a list or object, or a number such as 1e400 that exceeds the range of a double, even a
// readable code is lost.
INSTANTIATE_TEST_SUITE_P(
    Table, HostedAccountFailureTest,
    ::testing::Values(
        FailureCase{401, R"({"code":"invalid_credentials"})", "invalid_credentials", "The email or password is incorrect."},
        FailureCase{403, R"({"code":"email_unverified"})", "email_unverified", "Confirm your email before signing in."},
        FailureCase{400, R"({"code":"invalid_code"})", "invalid_code", "That verification code is incorrect."},
        FailureCase{400, R"({"code":"expired_code","detail":""})", "expired_code",
                    "That verification code expired. Request a new one."},
        FailureCase{429, R"({"code":"account_locked"})", "account_locked", "Too many attempts. Try again later."},
        FailureCase{401, R"({"code":"refresh_reused"})", "refresh_reused", "Session expired. Sign in again."},
        FailureCase{401, R"({"code":"invalid_refresh_token"})", "invalid_refresh_token", "Session expired. Sign in again."},
        FailureCase{400, R"({"code":"INVALID_CODE"})", "INVALID_CODE", "Account request failed. Try again."},
        FailureCase{401, R"({"code":"invalid_credentials","detail":"Use your work address."})", "invalid_credentials",
                    "Use your work address."},
        FailureCase{400, R"({"detail":"   "})", std::nullopt, "   "},
        FailureCase{500, "<html>oops</html>", std::nullopt, "Account request failed. Try again."},
        FailureCase{500, "", std::nullopt, "Account request failed. Try again."},
        FailureCase{429, R"({"code":"account_locked","retry_after":1e400})", std::nullopt,
                    "Account request failed. Try again."},
        FailureCase{422, R"({"code":"invalid_code","detail":["a"]})", std::nullopt, "Account request failed. Try again."},
        FailureCase{422, R"({"code":"invalid_code","detail":{"a":1}})", std::nullopt, "Account request failed. Try again."},
        FailureCase{409, R"({"code":"email_taken"})", "email_taken", "Account request failed. Try again."}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.body); });

// Tests that the service's failure body is read leniently.
TEST(HostedServiceFailureTest, ReadsDetailLeniently) {
  // None of these bodies may throw, since an exception would fail the test. The number 7 is not
  // turned into text, and `[]` is valid JSON but no object, so both give no detail, just as
  // unparsable text does.
  EXPECT_EQ(HostedServiceFailure::readLeniently(R"({"detail":"No access."})").detail, "No access.");
  EXPECT_EQ(HostedServiceFailure::readLeniently(R"({"detail":7})").detail, std::nullopt);
  EXPECT_EQ(HostedServiceFailure::readLeniently("not json").detail, std::nullopt);
  EXPECT_EQ(HostedServiceFailure::readLeniently("[]").detail, std::nullopt);
}

}  // namespace
}  // namespace tavix
