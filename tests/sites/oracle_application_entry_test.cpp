// Tests of the Oracle identity step's pure rules: supported pages, the terms rule, the code rule,
// the special-cased employer's Apply control and the code e-mail's request.
#include <gtest/gtest.h>

#include "sites/oracle_application_entry.h"

namespace tavix {
namespace {

constexpr const char* kOraclePosting = "https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001";
constexpr const char* kOracleEmailPage =
    "https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001/apply/email";

// Tests which addresses the entry step runs on.
TEST(OracleApplicationEntry, Supports) {
  struct Case {
    std::optional<std::string> url;
    bool supported;
  };
  const Case cases[] = {
      {std::string(kOraclePosting), true},
      {std::string(kOraclePosting) + "/", true},
      {std::string(kOraclePosting) + "/details", false},
      {std::string(kOracleEmailPage), true},
      {"https://ACME.FA.US2.ORACLECLOUD.COM/hcmUI/CandidateExperience/en/sites/CX/job/7/apply/section/2", true},
      {"http://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001", false},
      {"https://oraclecloud.com.evil.test/hcmUI/CandidateExperience/en/sites/CX_1/job/3001", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("(none)"));
    EXPECT_EQ(OracleApplicationEntry::supports(c.url ? std::optional<std::string_view>(*c.url) : std::nullopt),
              c.supported);
  }
}

// Tests the terms rule: the interactive flag wins, the preference accepts any supported page, and
// without it only an authorised host's e-mail page.
TEST(OracleApplicationEntry, TermsRule) {
  const std::vector<std::string> hosts = {"eeho.fa.us2.oraclecloud.com"};
  using OracleApplicationEntry::mayAcceptEmailTerms;
  EXPECT_FALSE(mayAcceptEmailTerms(kOracleEmailPage, true, hosts, /*requireInteractiveApproval=*/true));
  EXPECT_TRUE(mayAcceptEmailTerms(kOraclePosting, true, {}, false));
  EXPECT_FALSE(mayAcceptEmailTerms(kOraclePosting, false, hosts, false));
  EXPECT_TRUE(mayAcceptEmailTerms(kOracleEmailPage, false, hosts, false));
  EXPECT_FALSE(mayAcceptEmailTerms(kOracleEmailPage, false, {"EEHO.fa.us2.oraclecloud.com"}, false));
  EXPECT_FALSE(mayAcceptEmailTerms("http://eeho.fa.us2.oraclecloud.com/x/apply/email", true, hosts, false));
}

// Tests the code rule.
TEST(OracleApplicationEntry, CodeRule) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"12 34-56", "123456"}, {"0000", "0000"}, {" 1234567890\n", "1234567890"}, {"123", std::nullopt},
      {"12345678901", std::nullopt}, {"12a456", std::nullopt}, {"١٢٣٤", std::nullopt}, {"", std::nullopt}};
  for (const auto& [typed, code] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(OracleApplicationEntry::validCode(typed), code);
  }
}

EmbeddedBrowserControl oracleControl(std::string id, std::string label, bool final = false) {
  EmbeddedBrowserControl c;
  c.id = std::move(id);
  c.label = std::move(label);
  c.type = "button";
  c.final = final;
  return c;
}

// Tests the special-cased employer's one Apply control.
TEST(OracleApplicationEntry, ApplicationEntry) {
  EmbeddedBrowserSnapshot snapshot;
  snapshot.url = kOraclePosting;
  snapshot.controls = {oracleControl("0", "Submit", true), oracleControl("1", "Apply"), oracleControl("2", "APPLY")};
  const auto found = OracleApplicationEntry::applicationEntry(snapshot);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "1");

  snapshot.controls.push_back(oracleControl("3", "Apply now"));
  EXPECT_FALSE(OracleApplicationEntry::applicationEntry(snapshot)) << "differently worded";
  snapshot.controls = {oracleControl("1", "Apply")};
  snapshot.hasForm = true;
  EXPECT_FALSE(OracleApplicationEntry::applicationEntry(snapshot));
  snapshot.hasForm = false;
  snapshot.url = "https://EEHO.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001";
  EXPECT_FALSE(OracleApplicationEntry::applicationEntry(snapshot));
  snapshot.url = std::string(kOraclePosting) + "/apply/email";
  EXPECT_FALSE(OracleApplicationEntry::applicationEntry(snapshot));
}

// Tests the code e-mail's request: the requisition of the page, the recipient's form, and which
// later pages belong to the same application.
TEST(OracleApplicationEntry, VerificationRequest) {
  const Date sent{std::chrono::milliseconds(1'700'000'000'000)};
  const auto request = OracleVerificationRequest::make(kOracleEmailPage, "  Jane.Doe@Example.com\n", sent);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->recipient(), "jane.doe@example.com");
  EXPECT_EQ(request->sentAfter(), sent);
  EXPECT_TRUE(request->matches(std::string(kOraclePosting) + "/apply/section/2"));
  EXPECT_TRUE(request->matches("https://eeho.fa.us2.oraclecloud.com:443/hcmUI/CandidateExperience/en/sites/CX_1/job/3001"));
  EXPECT_FALSE(request->matches("https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3002"));
  for (const char* page : {"https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/fr/sites/CX_1/job/3001",
                           "https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/EXT/job/3001",
                           "https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001abc",
                           "https://eeho.fa.us2.oraclecloud.com:8443/hcmUI/CandidateExperience/en/sites/CX_1/job/3001",
                           "https://EEHO.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001",
                           "https://a@eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001"}) {
    SCOPED_TRACE(page);
    EXPECT_FALSE(OracleVerificationRequest::make(page, "a@b.c", sent));
    EXPECT_FALSE(request->matches(page));
  }
}

}  // namespace
}  // namespace tavix
