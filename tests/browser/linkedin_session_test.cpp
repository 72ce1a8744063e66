// The LinkedIn session's values: the probe answer as the page scripts give it, the session state's
// equality and which addresses are LinkedIn's.
#include <gtest/gtest.h>

#include "browser/linkedin/linkedin_session.h"
#include "cloud/desktop_service_error.h"
#include "platform/json/decoding_error.h"

namespace tavix {
namespace {

using Json = ::tavix::json::Json;

// The shape of the answer picks the error. Text, a number or null is an invalid response, while an
// array, or an object with a missing or mistyped key, is a decoding error.
TEST(LinkedInSessionProbe, ReadsThePageAnswerOrRefusesIt) {
  struct Case {
    const char* name;
    Json result;
    const char* failure;  // "" reads; "invalid" the invalid-response error; "decoding" a decoding error
    // Compared only for answers that read. A null message and an absent one both give no value.
    std::optional<std::string> message;
  } cases[] = {
      {"signed in", Json{{"state", "signed-in"}, {"message", nullptr}}, "", std::nullopt},
      {"extra keys", Json{{"state", "verification"}, {"message", "Do it"}, {"other", 3}}, "", "Do it"},
      {"no message", Json{{"state", "signed-out"}}, "", std::nullopt},
      {"text", Json("signed-in"), "invalid", std::nullopt},
      {"number", Json(4), "invalid", std::nullopt},
      {"nothing", Json(), "invalid", std::nullopt},
      {"array", Json::array({"signed-in"}), "decoding", std::nullopt},
      {"no state", Json{{"message", "x"}}, "decoding", std::nullopt},
      {"state not text", Json{{"state", 1}}, "decoding", std::nullopt},
      {"message not text", Json{{"state", "unknown"}, {"message", 5}}, "decoding", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied into a string so that the comparison below is of text, not of pointers.
    const std::string failure = c.failure;
    if (failure.empty()) {
      const LinkedInSessionProbe probe = LinkedInSessionProbe::fromPageResult(c.result);
      EXPECT_EQ(probe.state, c.result.at("state").get<std::string>());
      EXPECT_EQ(probe.message, c.message);
      EXPECT_EQ(LinkedInSessionProbe::fromPageResult(probe.toJson()).message, c.message);  // written and read back
    } else if (failure == "invalid") {
      // Caught by hand because both the error's kind and its text are checked, which a plain throw
      // expectation would not do.
      try {
        (void)LinkedInSessionProbe::fromPageResult(c.result);
        ADD_FAILURE() << "read";
      } catch (const DesktopServiceError& error) {
        EXPECT_EQ(error.kind(), DesktopServiceError::Kind::invalidResponse);
        EXPECT_STREQ(error.what(), "The local service returned an invalid response.");
      }
    } else {
      EXPECT_THROW((void)LinkedInSessionProbe::fromPageResult(c.result), ::tavix::json::DecodingError);
    }
  }
  // A missing message is left out of the JSON, not written as null. The extra parentheses keep the
  // comma inside the braces from splitting the macro's argument.
  EXPECT_FALSE((LinkedInSessionProbe{"signed-in", std::nullopt}.toJson().contains("message")));
}

TEST(LinkedInSessionState, MessagesCountOnlyForTheKindsThatCarryThem) {
  using S = LinkedInSessionState;
  EXPECT_EQ(S::verificationRequired("a"), S::verificationRequired("a"));
  EXPECT_NE(S::verificationRequired("a"), S::verificationRequired("b"));
  // The text is the same on both sides, so the kind alone must make them differ.
  EXPECT_NE(S::failed("a"), S::verificationRequired("a"));
  EXPECT_NE(S::failed("a"), S::failed("b"));
  EXPECT_EQ(S::signedIn(), S::signedIn());
  EXPECT_NE(S::signedIn(), S::signedOut());
  // A state built without arguments starts as unknown, not as signed out.
  EXPECT_EQ(S().kind, S::Kind::unknown);
}

TEST(LinkedInSession, LinkedInAddresses) {
  // The host decides, not the whole prefix: other letter case, plain http and subdomains such as
  // "uk." are accepted. "notlinkedin.com" fails for want of a dot before the name, and
  // "linkedin.com.example.test" because the name is not at the host's end.
  const std::string site = "https://www.linkedin.com";
  struct Case {
    const char* url;
    bool linkedIn;
  } cases[] = {
      {"https://www.linkedin.com/jobs/", true},     {"https://LinkedIn.com/feed/", true},
      {"https://WWW.LINKEDIN.COM/login", true},     {"https://uk.linkedin.com/in/someone", true},
      {"http://www.linkedin.com/", true},           {"https://notlinkedin.com/", false},
      {"https://linkedin.com.example.test/", false}, {"https://www.linkedin.community/", false},
      {"about:blank", false},                       {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(LinkedInSession::isLinkedInAddress(c.url, site), c.linkedIn);
  }
}

}  // namespace
}  // namespace tavix
