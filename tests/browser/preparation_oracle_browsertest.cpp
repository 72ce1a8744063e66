// Tests of the preparation driver on the employer's Oracle application (the fixture application
// served on that employer's host): the identity step, an e-mail address and the code the employer
// mails, passed before any résumé is tailored. What the site received is read from its own record,
// what the local service received from the Corvane stand-in's event log.
#include <glib.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/oracle_fixture_copy.h"
#include "browser/preparation/preparation_driver.h"
#include "browser/preparation/preparation_state.h"

namespace tavix::testing {
namespace preparation_oracle_test {

constexpr const char* kHost = "eeho.fa.us2.oraclecloud.com";
constexpr const char* kPosting = "eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/2/";
// The stand-in's applicant when it runs without a cloud; its inbox holds the employer's mail.
constexpr const char* kEmail = "avery.quinn@example.com";
constexpr const char* kReachedStep = "Ready for your review.";

// The stage after the gate: notes the page the gate handed on and finishes the run ready.
Task<StageOutcome> finishAtStep(PreparationRun& run, std::shared_ptr<std::vector<std::string>> pages) {
  pages->push_back(run.observation->url);
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

// Seconds since 1970 of an RFC 3339 time as the fixture sites write it.
double secondsOf(const std::string& stamp) {
  GDateTime* time = g_date_time_new_from_iso8601(stamp.c_str(), nullptr);
  if (time == nullptr) return -1;
  const double seconds = static_cast<double>(g_date_time_to_unix(time));
  g_date_time_unref(time);
  return seconds;
}

class PreparationOracleTest : protected OracleFixtureCopy, public BrowserFixture {
 protected:
  PreparationOracleTest() : OracleFixtureCopy(kHost), BrowserFixture(root, spool) {
    fakes_->on.automaticCheckboxesEnabled = [] { return true; };
    browser_->setService(standIn_.service());
    blockOn(standIn_.service()->setGmailVerification(true, kEmail));
    // The applicant's saved Context names the address the identity step is given.
    ApplicantContext context;
    context.profileFields.push_back({"email", "personal.email", "Email", kEmail, "text"});
    standIn_.service()->context = context;
  }

  CorvaneStandIn standIn_;
  std::shared_ptr<std::vector<std::string>> pages_ = std::make_shared<std::vector<std::string>>();
};

// Tests that the driver opens the posting's application, passes the e-mail step and the code step
// with the code from the applicant's inbox, and only then asks for a résumé: the site mailed one
// code and signed the applicant in with it before the local service heard of the sign-in, and the
// local service heard of the sign-in before the résumé's preparation.
TEST_F(PreparationOracleTest, PassesTheIdentityStepBeforeTailoring) {
  browser_->selectedJob = blockOn(standIn_.service()->addJob(secureSite(kPosting), false));
  PreparationOptions options;
  options.afterGate = [pages = pages_](PreparationRun& run) { return finishAtStep(run, pages); };
  const TaskHandle<void> running = spawn(prepareInsideTavix(*browser_, std::nullopt, options));
  ASSERT_TRUE(waitUntil([&] { return browser_->embeddedApplicationTab != nullptr; }));
  const std::shared_ptr<BrowserModel> tab = browser_->embeddedApplicationTab;
  show(tab);
  ASSERT_TRUE(waitUntil([&] { return running.isDone(); }, 240s)) << "the driver did not end";
  ASSERT_EQ(failureOf(running.value()), "");
  ASSERT_THAT(*pages_, ::testing::ElementsAre(::testing::EndsWith("/apply/section/1/")))
      << "the gate hands on the application form";

  const json site = server_.record(kHost);
  ASSERT_EQ(site["mails"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["mails"][0]["to"], kEmail);
  ASSERT_EQ(site["sign_ins"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["sign_ins"][0]["email"], kEmail);
  EXPECT_EQ(site["sign_ins"][0]["method"], "code");
  EXPECT_TRUE(site["refusals"].empty()) << site["refusals"].dump(1);

  ASSERT_TRUE(tab->preparation().embeddedRunID);
  const std::vector<json> events = standIn_.runEvents(*tab->preparation().embeddedRunID);
  const auto named = [&](const char* name) {
    return std::find_if(events.begin(), events.end(), [&](const json& event) { return event["event"] == name; });
  };
  const auto signedIn = named("authenticate-employer");
  const auto resume = named("prepare-resume");
  ASSERT_NE(signedIn, events.end()) << ::testing::PrintToString(events);
  ASSERT_NE(resume, events.end());
  EXPECT_LT(signedIn, resume) << "no résumé before the employer sign-in";
  EXPECT_EQ((*signedIn)["result"], (json{{"succeeded", true}, {"before_tailoring", true}}));
  // The site's record is kept to the second.
  EXPECT_LE(secondsOf(site["sign_ins"][0]["at"]), (*signedIn)["at"].get<double>())
      << "the site signed the applicant in before the local service heard of it";
}

}  // namespace preparation_oracle_test
}  // namespace tavix::testing
