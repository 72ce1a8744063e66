// Tests of the browser's address rules and of the agent records it reads.
#include <gtest/gtest.h>

#include "sites/url_rules.h"
#include "browser/load_failure.h"
#include "sites/action_waits.h"
#include "sites/application_answers.h"
#include "sites/application_routes.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;
using namespace tavix::browser;
using namespace tavix::url_rules;

TEST(UrlRules, NormalizedHostLowerCasesAndDropsEveryWww) {
  EXPECT_EQ(normalizedHost("https://WWW.Example.COM/path"), "example.com");
  EXPECT_EQ(normalizedHost("https://newwww.example.com/"), "newexample.com") << "a 'www.' inside the host goes too";
  EXPECT_EQ(normalizedHost("about:blank"), std::nullopt);
  EXPECT_EQ(normalizedHost("not an address"), std::nullopt);
}

TEST(UrlRules, CanonicalURLIgnoresQueryFragmentSlashesAndCase) {
  const auto base = canonicalURL("https://jobs.example.com/apply/42");
  EXPECT_EQ(base, "https://jobs.example.com/apply/42");
  for (const char* same : {"https://jobs.example.com/apply/42?ref=board", "https://jobs.example.com/apply/42#top",
                           "https://jobs.example.com/apply/42/", "HTTPS://Jobs.Example.com/Apply/42"}) {
    EXPECT_EQ(canonicalURL(std::string(same)), base) << same;
  }
  EXPECT_NE(canonicalURL(std::string("http://jobs.example.com/apply/42")), base) << "the scheme still counts";
  EXPECT_EQ(canonicalURL(std::nullopt), std::nullopt);
}

// Tests that hosts share a site only through their registrable domain, never through a public suffix.
TEST(UrlRules, SiteFamilyIsTheRegistrableDomain) {
  struct Case {
    const char* host;
    const char* family;
  };
  for (const Case& c : {Case{"careers.acme.co.uk", "acme.co.uk"}, Case{"acme.co.uk", "acme.co.uk"},
                        Case{"other.co.uk", "other.co.uk"}, Case{"co.uk", "co.uk"},
                        Case{"boards.greenhouse.io", "greenhouse.io"}, Case{"127.0.0.1", "127.0.0.1"},
                        Case{"localhost", "localhost"}, Case{"jobs.example-careers.test", "example-careers.test"}}) {
    EXPECT_EQ(siteFamily(c.host), c.family) << c.host;
  }
}

TEST(UrlRules, RecognisedHostsMatchDomainsAndTheirSubdomainsOnly) {
  EXPECT_TRUE(isRecognizedApplicationHost("boards.greenhouse.io"));
  EXPECT_TRUE(isRecognizedApplicationHost("acme.wd5.myworkdayjobs.com"));
  EXPECT_FALSE(isRecognizedApplicationHost("notgreenhouse.io"));
  EXPECT_TRUE(isRecognizedAuthenticationHost("accounts.google.com"));
  EXPECT_TRUE(isRecognizedAuthenticationHost("linkedin.com"));
  EXPECT_FALSE(isRecognizedAuthenticationHost("google.com"));
  EXPECT_TRUE(isWorkdayTenantHost("acme.wd5.myworkdayjobs.com"));
  EXPECT_FALSE(isWorkdayTenantHost("myworkdayjobs.com")) << "the bare domain is no tenant";
  EXPECT_TRUE(isJobBoardFrameHost("indeed.com"));
  EXPECT_TRUE(isJobBoardFrameHost("www.dice.com"));
}

// Tests the settle rule: a new ready signature must hold 100 ms; anything else waits to 700 ms.
TEST(AgentRecords, ReadinessSettleRule) {
  const EmbeddedActionReadiness before{"a", true};
  EmbeddedActionReadinessWait wait(before);
  EXPECT_TRUE(wait.shouldWait(10ms, EmbeddedActionReadiness{"a", true})) << "same signature";
  EXPECT_TRUE(wait.shouldWait(20ms, EmbeddedActionReadiness{"b", true}));
  EXPECT_TRUE(wait.shouldWait(119ms, EmbeddedActionReadiness{"b", true}));
  EXPECT_FALSE(wait.shouldWait(120ms, EmbeddedActionReadiness{"b", true})) << "held for 100 ms";
  EmbeddedActionReadinessWait busy(before);
  EXPECT_TRUE(busy.shouldWait(20ms, EmbeddedActionReadiness{"b", false}));
  EXPECT_TRUE(busy.shouldWait(300ms, EmbeddedActionReadiness{"b", false})) << "not ready keeps waiting";
  EXPECT_FALSE(busy.shouldWait(700ms, EmbeddedActionReadiness{"c", true}));
  EmbeddedActionReadinessWait none(std::nullopt);
  EXPECT_TRUE(none.shouldWait(600ms, std::nullopt));
  EXPECT_FALSE(none.shouldWait(700ms, std::nullopt));
}

TEST(AgentRecords, WorkdayContinuationLimitGrowsOnceBusyWasSeen) {
  WorkdayContinuationWait wait;
  EXPECT_TRUE(wait.shouldWait(29'999ms, false));
  EXPECT_FALSE(wait.shouldWait(30'000ms, false));
  EXPECT_TRUE(wait.shouldWait(30'000ms, true));
  EXPECT_TRUE(wait.shouldWait(119'999ms, false)) << "the latch stays";
  EXPECT_FALSE(wait.shouldWait(120'000ms, false));
}

TEST(AgentRecords, SameRequisition) {
  const std::string apply = "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply";
  EXPECT_TRUE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply/applyManually"));
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-2/apply"));
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "http://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply"));
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition("https://acme.wd5.myworkdayjobs.com/en-US/External/job",
                                                        "https://acme.wd5.myworkdayjobs.com/en-US/External/job"));
  // The segments before "job" (locale, site) belong to the requisition.
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/fr-FR/Internal/job/Austin/Engineer_R-1/apply"));
  EXPECT_TRUE(WorkdayApplicationRoute::sameRequisition(
      "https://acme.wd5.myworkdayjobs.com/apply/x/job/Austin/Engineer%5F1",
      "https://ACME.wd5.myworkdayjobs.com/apply/x/job/Austin/Engineer_1/apply/step"));
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com:443/en-US/External/job/Austin/Engineer_R-1/apply"));
  EXPECT_FALSE(WorkdayApplicationRoute::sameRequisition(
      apply, "https://acme.wd5.myworkdayjobs.com/en-US/External/Job/Austin/Engineer_R-1/apply"));
}

// Tests when a Lever page has left the selected posting.
TEST(AgentRecords, LeverLeftSelectedJob) {
  const std::string posting = "https://jobs.lever.co/acme/0b6f1c2e-3d4a-4b5c-8d9e-0f1a2b3c4d5e";
  const std::pair<std::string, bool> cases[] = {
      {posting + "/apply", false},
      {"https://JOBS.lever.co/ACME/0B6F1C2E-3D4A-4B5C-8D9E-0F1A2B3C4D5E/apply?x=1", false},
      {"https://jobs.lever.co/acme", true},
      {"https://jobs.lever.co/acme/11111111-2222-3333-4444-555555555555", true},
      {"https://jobs.lever.co/other/0b6f1c2e-3d4a-4b5c-8d9e-0f1a2b3c4d5e", true},
      {"https://example.com/acme", false},
      {"not a url", false},
  };
  for (const auto& [current, left] : cases) {
    SCOPED_TRACE(current);
    EXPECT_EQ(LeverApplicationRoute::leftSelectedJob(posting, current), left);
  }
  EXPECT_FALSE(LeverApplicationRoute::leftSelectedJob("https://jobs.lever.co/acme/not-a-uuid", "https://jobs.lever.co/x"));
  EXPECT_FALSE(LeverApplicationRoute::leftSelectedJob("https://lever.co/acme/0b6f1c2e-3d4a-4b5c-8d9e-0f1a2b3c4d5e",
                                                      "https://lever.co/acme"));
}

// Tests that the two failures a typed address meets most (a host that does not resolve, a
// certificate not trusted) read in plain words with their host, and that others keep WebKit's text.
TEST(UrlRules, LoadFailuresSayWhatHappenedToTheAddress) {
  struct Case {
    const char* domain;
    const char* message;
    const char* address;
    const char* shown;
  };
  const Case cases[] = {
      {"g-resolver-error-quark", "Error resolving \u201cnosuchhost.invalid\u201d: Name or service not known",
       "https://nosuchhost.invalid/", "No site was found at nosuchhost.invalid. Check the address and try again."},
      {"g-tls-error-quark", "Unacceptable TLS certificate", "https://Jobs.Example.test/apply",
       "Tavix did not open jobs.example.test: the site's security certificate is not trusted."},
      {"WebKitNetworkError", "Load request cancelled", "https://jobs.example.test/", "Load request cancelled"},
      {"g-tls-error-quark", "Unacceptable TLS certificate", "", "Unacceptable TLS certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(loadFailureMessage(c.domain, c.message, c.address), c.shown);
  }
}

TEST(AgentRecords, ApprovedTargetNeedsExactlyOneUndraftedMatch) {
  PlannedField email{.id = "email", .label = "Email", .type = "text", .value = "ada@example.com"};
  PlannedField drafted = email;
  drafted.id = "cover";
  drafted.source = "model draft";
  EXPECT_TRUE(ApplicationQuestionRecovery::approvedTarget("email", "ada@example.com", {email, drafted}, {}));
  EXPECT_FALSE(ApplicationQuestionRecovery::approvedTarget("email", "other@example.com", {email}, {}));
  EXPECT_FALSE(ApplicationQuestionRecovery::approvedTarget("cover", "ada@example.com", {drafted}, {}));
  EXPECT_FALSE(ApplicationQuestionRecovery::approvedTarget("email", "ada@example.com", {email},
                                                           {{"email", "edited@example.com"}}))
      << "the user's edit is the current answer";
}

}  // namespace
}  // namespace tavix
