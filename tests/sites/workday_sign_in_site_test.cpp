// Tests of the keys of Workday sign-ins: account scope, tenant origin and credential site.
#include <gtest/gtest.h>

#include "sites/prompt_requests.h"
#include "sites/workday_sign_in_site.h"

namespace tavix {
namespace {

// Tests that only the path of an address makes it the activation page, never its query or fragment.
TEST(WorkdaySignInSite, ActivationPageIsReadFromThePath) {
  struct Case {
    const char* url;
    bool activation;
  };
  const Case cases[] = {
      {"https://acme.wd5.myworkdayjobs.com/en-US/External/activate/ACME-7F3K9Q2M", true},
      {"https://acme.wd5.myworkdayjobs.com/en-US/External/activate/ACME-7F3K9Q2M?redirect=%2Flogin", true},
      {"https://acme.wd5.myworkdayjobs.com/en-US/External/login?next=/activate/ACME-7F3K9Q2M", false},
      {"https://acme.wd5.myworkdayjobs.com/en-US/External/login#/activate/ACME-7F3K9Q2M", false},
      {"https://acme.wd5.myworkdayjobs.com/en-US/External/activated/ACME", false},
      {"https://activate.example/activate", false},
      {"not an address /activate/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WorkdaySignInSite::isActivationPage(c.url), c.activation) << c.url;
}

// Tests that the scope is the SHA-256 of "api|subject" in hex, and that order and case count.
TEST(WorkdaySignInSite, AccountScope) {
  EXPECT_EQ(WorkdaySignInSite::accountScope("local", "local"),
            "2be1be0bf5a4bbf8615f33a099bdceb8d953b6a1ed728649b72ba7c19dfea5d4");
  EXPECT_EQ(WorkdaySignInSite::accountScope("https://api.tavix.test", "user-1"),
            "a0a1306d726d540c7965e51e09ea87d47b1caf01dcc4d2e5a2aa316787b2c60c");
  EXPECT_EQ(WorkdaySignInSite::accountScope("user-1", "https://api.tavix.test"),
            "dc591123978dcc1f2aad5f977487e3d340164d7e03f938a8af48419df76c8a0c");
  EXPECT_NE(WorkdaySignInSite::accountScope("Local", "local"), WorkdaySignInSite::accountScope("local", "local"));
}

struct SiteCase {
  const char* url;
  std::optional<std::string> origin;
  std::optional<std::string> credentialSite;
};

// Tests the origin and the credential site of tenant addresses and of addresses that are none.
TEST(WorkdaySignInSite, OriginAndCredentialSite) {
  const std::string acme = "https://acme.wd5.myworkdayjobs.com";
  const std::string shared = "https://wd3.myworkdaysite.com";
  const SiteCase cases[] = {
      {"HTTPS://Acme.WD5.MyWorkdayJobs.com/en-US/External/job/1", acme, acme},
      {"https://acme.wd5.myworkdayjobs.com", acme, acme},
      {"https://acme.wd5.myworkdayjobs.com:443/x", acme, acme},
      {"https://acme.wd5.myworkdayjobs.com:8443/x", {}, {}},
      {"http://acme.wd5.myworkdayjobs.com/x", {}, {}},
      {"https://user@acme.wd5.myworkdayjobs.com/x", {}, {}},
      {"https://user:secret@acme.wd5.myworkdayjobs.com/x", {}, {}},
      {"https://myworkdayjobs.com/x", {}, {}},
      {"https://acme.myworkdayjobs.com.evil.test/x", {}, {}},
      {"https://evilmyworkdayjobs.com/x", {}, {}},
      {"not a url", {}, {}},
      {"https://wd3.myworkdaysite.com/recruiting/Acme/job/123", shared, shared + "/recruiting/acme"},
      {"https://wd3.myworkdaysite.com/en-US/recruiting/Acme", shared, shared + "/recruiting/acme"},
      {"https://wd3.myworkdaysite.com/en-US/recruiting/Acme_Co-2?q=1", shared, shared + "/recruiting/acme_co-2"},
      {"https://wd3.myworkdaysite.com/a/b/recruiting/Acme", shared, {}},
      {"https://wd3.myworkdaysite.com/recruiting", shared, {}},
      {"https://wd3.myworkdaysite.com/Recruiting/Acme", shared, {}},
      {"https://wd3.myworkdaysite.com/recruiting/Ac.me", shared, {}},
      {"https://wd3.myworkdaysite.com/recruiting/Ac%20me", shared, {}},
      {"https://wd3.myworkdaysite.com", shared, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(WorkdaySignInSite::origin(c.url), c.origin);
    const auto site = WorkdaySignInSite::credentialSite(c.url);
    EXPECT_EQ(site, c.credentialSite);
    if (site) EXPECT_EQ(WorkdaySignInSite::credentialSite(*site), site) << "read back, the key gives itself";
  }
}

// Tests that each sign-in request is a new identity.
TEST(WorkdaySignInSite, RequestsAreNewIdentities) {
  const auto make = [] {
    return WorkdaySignInRequest::make("https://acme.wd5.myworkdayjobs.com", "", WorkdayAccountMode::signIn, false, {},
                                      "", false);
  };
  EXPECT_NE(make().id, make().id);
  EXPECT_EQ(make().id.size(), 36u);
}

}  // namespace
}  // namespace tavix
