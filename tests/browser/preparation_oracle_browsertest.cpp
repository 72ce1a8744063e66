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
#include "browser/prompts/browser_prompts.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"

namespace tavix::testing {
namespace preparation_oracle_test {

constexpr const char* kHost = "eeho.fa.us2.oraclecloud.com";
constexpr const char* kPosting = "eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/2/";
// Another employer's tenant of the same application: its identity step comes inside the steps.
constexpr const char* kTenantHost = "tavix-test.fa.us2.oraclecloud.com";
constexpr const char* kTenantPosting = "tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/2/";
// The stand-in's applicant when it runs without a cloud; its inbox holds the employer's mail.
constexpr const char* kEmail = "avery.quinn@example.com";
constexpr const char* kReachedStep = "Ready for your review.";

// The stage after the gate: notes the page the gate handed on and finishes the run ready.
Task<StageOutcome> finishAtStep(PreparationRun& run, std::shared_ptr<std::vector<std::string>> pages) {
  pages->push_back(run.observation->url);
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

// The driver's own stages after the gate until a step of the application form: that one is noted
// and the run finishes ready there. A step whose gate submitted an identity step notes its page and
// what the stages did with its snapshot, which shows the page as it was before the submission.
Task<StageOutcome> finishAtApplicationForm(PreparationRun& run, std::shared_ptr<std::vector<std::string>> pages,
                                           std::shared_ptr<std::vector<std::string>> submitted) {
  if (run.observation->url.find("/apply/section/") != std::string::npos) co_return co_await finishAtStep(run, pages);
  const bool movedOn = run.oracleOutcome == OracleEntryOutcome::advanced();
  for (auto stage : {scanAndAttach, approvedFillAndRescan, recoverContextAndFormAgent, applicationAgent}) {
    const StageOutcome outcome = co_await stage(run);
    if (movedOn) {
      submitted->push_back(run.observation->url + (outcome == StageOutcome::nextPass ? " looked at again" : " used"));
    }
    if (outcome != StageOutcome::nextStage) co_return outcome;
  }
  co_return StageOutcome::nextPass;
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

// Tests that on a tenant whose identity step comes inside the application's steps (the posting's
// Apply, the e-mail step, the code step), the e-mail and the code that the gate's Oracle entry
// submits move the page on to the application form. The step's snapshot was taken before the entry
// acted: the stages look at the page again instead of scanning the e-mail page that is going away or
// ending the run on the code page's verification-code field as a page that blocks automation.
TEST_F(PreparationOracleTest, PassesTheIdentityStepInsideTheSteps) {
  browser_->selectedJob = blockOn(standIn_.service()->addJob(secureSite(kTenantPosting), false));
  PreparationOptions options;
  const auto submitted = std::make_shared<std::vector<std::string>>();
  options.afterGate = [pages = pages_, submitted](PreparationRun& run) {
    return finishAtApplicationForm(run, pages, submitted);
  };
  const TaskHandle<void> running = spawn(prepareInsideTavix(*browser_, std::nullopt, options));
  ASSERT_TRUE(waitUntil([&] { return browser_->embeddedApplicationTab != nullptr; }));
  const std::shared_ptr<BrowserModel> tab = browser_->embeddedApplicationTab;
  show(tab);
  // This tenant's code is asked of the applicant, who reads it from the mail the site sent.
  ASSERT_TRUE(waitUntil([&] { return browser_->prompts().applicationVerification->has_value() || running.isDone(); },
                        120s))
      << "no verification-code prompt: " << tab->preparation().preparationMessage.get();
  ASSERT_FALSE(running.isDone()) << tab->preparation().preparationMessage.get();
  const json mails = server_.record(kTenantHost)["mails"];
  ASSERT_EQ(mails.size(), 1u) << mails.dump(1);
  browser_->prompts().submitApplicationVerification(browser_->prompts().applicationVerification.get()->id,
                                                    mails[0]["verification"]["code"].get<std::string>());
  ASSERT_TRUE(waitUntil([&] { return running.isDone(); }, 240s))
      << "the driver did not end: " << tab->preparation().preparationMessage.get() << " at "
      << currentPageURL(*tab).value_or("no page") << "\n" << server_.record(kTenantHost).dump(1);
  ASSERT_EQ(failureOf(running.value()), "");
  EXPECT_EQ(tab->preparation().preparationMessage.get(), kReachedStep);
  EXPECT_THAT(*pages_, ::testing::ElementsAre(::testing::EndsWith("/apply/section/1/")));
  EXPECT_THAT(*submitted, ::testing::Each(::testing::EndsWith(" looked at again")))
      << "a snapshot of a page the identity step left was scanned or filled";

  const json site = server_.record(kTenantHost);
  ASSERT_EQ(site["sign_ins"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["sign_ins"][0]["email"], kEmail);
  EXPECT_EQ(site["sign_ins"][0]["method"], "code");
}

}  // namespace preparation_oracle_test
}  // namespace tavix::testing
