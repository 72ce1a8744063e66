// Tests of Workday e-mail verification: page targets, activation links good and hostile, and the
// Gmail resolution records.
#include <gtest/gtest.h>

#include "sites/workday_email_verification.h"

namespace tavix {
namespace {

using WorkdayEmailVerification::Target;

// Tests the tenant a page address names, and the addresses that name none.
TEST(WorkdayEmailVerification, PageTargets) {
  const std::string host = "acme.wd5.myworkdayjobs.com";
  struct Case {
    std::string url;
    std::optional<Target> target;
  };
  const Case cases[] = {
      {"https://Acme.WD5.myworkdayjobs.com/en-US/Acme/job/123", Target{host, "Acme"}},
      {"https://acme.wd5.myworkdayjobs.com/Acme", Target{host, "Acme"}},
      {"https://acme.wd5.myworkdayjobs.com/en-us/Acme", Target{host, "en-us"}},
      {"https://acme.wd5.myworkdayjobs.com:443/Acme", Target{host, "Acme"}},
      {"https://wd3.myworkdaysite.com/recruiting/Acme", {}},
      {"https://acme.wd5.myworkdayjobs.com/" + std::string(161, 'a'), {}},
      {"https://acme.wd5.myworkdayjobs.com/" + std::string(160, 'a'), Target{host, std::string(160, 'a')}},
      {"https://acme.wd5.myworkdayjobs.com/en-US/", {}},
      {"https://acme.wd5.myworkdayjobs.com:8443/Acme", {}},
      {"http://acme.wd5.myworkdayjobs.com/Acme", {}},
      {"HTTPS://acme.wd5.myworkdayjobs.com/Acme", Target{host, "Acme"}},  // schemes ignore case
      {"https://user@acme.wd5.myworkdayjobs.com/Acme", {}},
      {"https://myworkdayjobs.com/Acme", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(WorkdayEmailVerification::target(c.url), c.target);
  }
}

struct LinkCase {
  const char* name;
  std::string link;
  bool accepted;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kVerificationPage = "https://acme.wd5.myworkdayjobs.com/en-US/Acme/job/Austin/Engineer_R-1/apply";
const std::string kTenantBase = "https://acme.wd5.myworkdayjobs.com";
const std::string kActivationToken = "AbCdEf0123456789";  // 16 characters

class ActivationLinkTest : public ::testing::TestWithParam<LinkCase> {};

// Tests that a link is accepted, unchanged, exactly when it is an activation link of the page's tenant.
TEST_P(ActivationLinkTest, AcceptsOnlyTheTenantsActivation) {
  const auto result = WorkdayEmailVerification::activation(GetParam().link, kVerificationPage);
  if (GetParam().accepted) {
    EXPECT_EQ(result, GetParam().link);
  } else {
    EXPECT_FALSE(result) << *result;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, ActivationLinkTest,
    ::testing::Values(
        LinkCase{"plain", kTenantBase + "/Acme/activate/" + kActivationToken, true},
        LinkCase{"with_locale", kTenantBase + "/fr-FR/Acme/activate/" + kActivationToken, true},
        LinkCase{"long_token", kTenantBase + "/Acme/activate/" + std::string(2048, 'x'), true},
        LinkCase{"redirect_on_tenant", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2FAcme%2Fjob%2F1", true},
        LinkCase{"redirect_without_value", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect", true},
        LinkCase{"short_token", kTenantBase + "/Acme/activate/" + kActivationToken.substr(1), false},
        LinkCase{"token_too_long", kTenantBase + "/Acme/activate/" + std::string(2049, 'x'), false},
        LinkCase{"token_with_dot", kTenantBase + "/Acme/activate/" + kActivationToken + ".x", false},
        LinkCase{"missing_token", kTenantBase + "/Acme/activate/", false},
        LinkCase{"other_tenant", kTenantBase + "/Other/activate/" + kActivationToken, false},
        LinkCase{"tenant_in_other_case", kTenantBase + "/acme/activate/" + kActivationToken, false},
        LinkCase{"other_host", "https://evil.wd5.myworkdayjobs.com/Acme/activate/" + kActivationToken, false},
        LinkCase{"lookalike_host", "https://acme.wd5.myworkdayjobs.com.evil.test/Acme/activate/" + kActivationToken, false},
        LinkCase{"plain_http", "http://acme.wd5.myworkdayjobs.com/Acme/activate/" + kActivationToken, false},
        LinkCase{"credentials_in_link", "https://a:b@acme.wd5.myworkdayjobs.com/Acme/activate/" + kActivationToken, false},
        LinkCase{"other_port", "https://acme.wd5.myworkdayjobs.com:444/Acme/activate/" + kActivationToken, false},
        LinkCase{"not_activate", kTenantBase + "/Acme/verify/" + kActivationToken, false},
        LinkCase{"extra_segment", kTenantBase + "/Acme/activate/" + kActivationToken + "/more", false},
        LinkCase{"fragment", kTenantBase + "/Acme/activate/" + kActivationToken + "#x", false},
        LinkCase{"two_query_items", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2FAcme&x=1", false},
        LinkCase{"other_query_item", kTenantBase + "/Acme/activate/" + kActivationToken + "?next=%2FAcme", false},
        LinkCase{"redirect_empty", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=", false},
        LinkCase{"redirect_other_site", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=https%3A%2F%2Fevil.test%2F",
                 false},
        LinkCase{"redirect_protocol_relative", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2F%2Fevil.test%2FAcme",
                 false},
        LinkCase{"redirect_backslash", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2F%5Cevil.test", false},
        LinkCase{"redirect_line_break", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2FAcme%0A%2Fx", false},
        LinkCase{"redirect_format_character", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2FAcme%E2%80%8B", false},
        LinkCase{"redirect_other_tenant", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2FOther%2Fjob", false},
        LinkCase{"redirect_dot_segments", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2FAcme%2F..%2FOther", false},
        LinkCase{"too_long", kTenantBase + "/Acme/activate/" + kActivationToken + "?redirect=%2FAcme%2F" + std::string(8192, 'a'),
                 false},
        LinkCase{"not_a_link", "not a link", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that an expected page without a target accepts no link.
TEST(WorkdayEmailVerification, PageWithoutTargetAcceptsNothing) {
  EXPECT_FALSE(WorkdayEmailVerification::activation(kTenantBase + "/Acme/activate/" + kActivationToken,
                                                     "https://wd3.myworkdaysite.com/recruiting/Acme"));
}

// Tests the Gmail resolution: only "found" required, choices with numeric dates, a text date failing.
TEST(WorkdayEmailVerification, GmailResolution) {
  const auto bare = GmailVerificationResolution::fromJson(json::Json::parse(R"({"found": false})"));
  EXPECT_FALSE(bare.found);
  EXPECT_FALSE(bare.url || bare.code || bare.recipient || bare.message || bare.requiresManual || bare.choices);

  const auto full = GmailVerificationResolution::fromJson(json::Json::parse(
      R"({"found": true, "requires_manual": true, "recipient": "jane@example.com",
          "choices": [{"id": "m1", "received_at": 1700000000.5}, {"id": "m2", "received_at": 1700000100}]})"));
  ASSERT_TRUE(full.choices);
  ASSERT_EQ(full.choices->size(), 2u);
  EXPECT_EQ((*full.choices)[0].receivedAt.time_since_epoch(), std::chrono::milliseconds(1700000000500));
  EXPECT_EQ((*full.choices)[1].id, "m2");
  EXPECT_EQ(full.requiresManual, true);

  for (const char* bad : {R"({"found": true, "choices": [{"id": "m1", "received_at": "2024-01-01"}]})",
                          R"({"found": true, "choices": [{"id": "m1"}]})", R"({"found": "yes"})",
                          R"({"found": true, "url": 3})"}) {
    SCOPED_TRACE(bad);
    EXPECT_ANY_THROW((void)GmailVerificationResolution::fromJson(json::Json::parse(bad)));
  }
  EXPECT_EQ(WorkdayGmailVerificationError::ambiguous().what(),
            std::string("Multiple Workday verification emails match. Open Inbox and choose Find verification emails."));
  const WorkdayVerificationPage page{"tab-1", kVerificationPage, std::nullopt};
  EXPECT_NE(page, (WorkdayVerificationPage{"tab-1", kVerificationPage, "subject"}));
  EXPECT_EQ(page, (WorkdayVerificationPage{"tab-1", kVerificationPage, std::nullopt}));
}

}  // namespace
}  // namespace tavix
