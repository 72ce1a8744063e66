// Tests of the credential record: its validity limits, counted in user-perceived characters, its
// exact equality and its JSON form.
#include "vault/workday_credential.h"

#include <gtest/gtest.h>

#include "platform/json/decoding_error.h"
#include "support/test_support/secrets.h"

namespace tavix::testing {
namespace {

std::string repeated(std::string_view unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

TEST(WorkdayCredentialTest, ValidityFollowsTheLimits) {
  // Each code point takes four bytes in UTF-8, so 2048 of these are 4096 code points and 16384
  // bytes, yet count as 2048 characters.
  const std::string thumbs = "\U0001F44D\U0001F3FD";  // one character of two code points
  struct Case {
    const char* name;
    WorkdayCredential credential;
    bool valid;
  };
  // The user name's length is taken before trimming: a space, 319 letters and a space make 321,
  // one over the limit of 320. Trimming matters only for blankness, so a user name of white space
  // fails, while a password may be a single space.
  const Case cases[] = {
      {"blank user name", {" \n\t ", "secret"}, false},
      {"user name with spaces around", {"  a@example.com  ", "secret"}, true},
      {"320 characters", {repeated("a", 320), "secret"}, true},
      {"321 characters, 319 after trimming", {" " + repeated("a", 319) + " ", "secret"}, false},
      {"password of one space", {"a@example.com", " "}, true},
      {"empty password", {"a@example.com", ""}, false},
      {"2048-character password", {"a@example.com", repeated("p", 2048)}, true},
      {"2049-character password", {"a@example.com", repeated("p", 2049)}, false},
      {"2048 emoji of two code points", {"a@example.com", repeated(thumbs, 2048)}, true},
      {"320 emoji user name", {repeated(thumbs, 320), "secret"}, true},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(entry.credential.valid(), entry.valid) << entry.name;
  }
}

TEST(WorkdayCredentialTest, EqualityIsExactAndTheJsonFormRoundTrips) {
  // Letter case counts here, unlike in the terms receipts, where e-mails are folded.
  EXPECT_NE((WorkdayCredential{"A@example.com", "x"}), (WorkdayCredential{"a@example.com", "x"}));
  // The leading space, slash and quote show that nothing is trimmed and that both escapes survive
  // the round trip.
  const WorkdayCredential credential{" a/b@example.com", "p\"ass"};
  EXPECT_TRUE(sameSecret(credential.json(), R"({"username":" a\/b@example.com","password":"p\"ass"})"));
  EXPECT_EQ(WorkdayCredential::fromJson(credential.json()), credential);
  // Unknown keys are skipped, so a record with additional fields still reads.
  EXPECT_EQ(WorkdayCredential::fromJson(R"({"username":"u","password":"p","extra":3})"),
            (WorkdayCredential{"u", "p"}));
  EXPECT_THROW((void)WorkdayCredential::fromJson(R"({"username":"u"})"), json::DecodingError);
  // A number is not converted to text; a wrong type fails just as a missing key does.
  EXPECT_THROW((void)WorkdayCredential::fromJson(R"({"username":"u","password":4})"), json::DecodingError);
}

}  // namespace
}  // namespace tavix::testing
