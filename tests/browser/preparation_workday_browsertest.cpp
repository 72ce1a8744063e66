// Tests of the preparation driver on the Workday tenant fixture over https: the application opened
// through the posting's Apply control and signed in before any résumé is tailored, and the sign-in
// repeated at the step gate after the site signed the user out. What the tenant received is read
// from its own record, what the local service received from the Corvane stand-in's event log.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/workday_tenant_fixture.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "sites/workday_sign_in_site.h"
#include "support/test_support/case_name.h"

namespace tavix::testing {
namespace preparation_workday_test {

// The stand-in's applicant when it runs without a cloud.
constexpr const char* kEmail = "avery.quinn@example.com";
constexpr const char* kPassword = "Avery-Quinn-2026!";
constexpr const char* kReachedStep = "Ready for your review.";

// The stage after the gate: on the first pass (with `signOut`) the site signs the user out and
// shows its page again; otherwise the run finishes ready.
Task<StageOutcome> afterTheGate(PreparationRun& run, std::shared_ptr<int> passes, bool signOut) {
  ++*passes;
  if (signOut && *passes == 1) {
    co_await run.tab->callInMainFrame(
        "await fixtureSite.post('sign-out', {}); setTimeout(() => location.reload(), 0); return true;");
    co_return StageOutcome::nextPass;
  }
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

class PreparationWorkdayTest : public WorkdayTenantFixture {
 protected:
  PreparationWorkdayTest() : WorkdayTenantFixture(kEmail, kPassword) {}

  // Runs the driver for the posting's job to its end; the stages after the gate are the test's.
  std::string prepare(bool signOutOnce) {
    PreparationOptions options;
    options.afterGate = [passes = passes_, signOutOnce](PreparationRun& run) {
      return afterTheGate(run, passes, signOutOnce);
    };
    return prepareWith(std::move(options));
  }

  // The names of the local service's events of the run, in order.
  std::vector<std::string> eventNames() {
    std::vector<std::string> names;
    for (const json& event : standIn_.runEvents(*tab_->preparation().embeddedRunID)) names.push_back(event["event"]);
    return names;
  }
  std::vector<json> eventsNamed(const std::string& name) {
    std::vector<json> found;
    for (const json& event : standIn_.runEvents(*tab_->preparation().embeddedRunID)) {
      if (event["event"] == name) found.push_back(event);
    }
    return found;
  }
  // The questions the run's review leaves to the applicant.
  std::vector<std::string> finalMissing() {
    const std::optional<BrowserReviewRun> review = finalReview();
    return review ? review->missing : std::vector<std::string>{};
  }
  std::shared_ptr<int> passes_ = std::make_shared<int>(0);
};

// Tests that the driver clicks the posting's Apply control, signs in with the shared sign-in and
// verifies the signed-in application before it asks for a résumé: the tenant records the one
// sign-in, and the local service hears the sign-in's success before the résumé's preparation.
TEST_F(PreparationWorkdayTest, OpensAndSignsInBeforeTailoring) {
  tenantAccount();
  ASSERT_EQ(prepare(/*signOutOnce=*/false), "");
  EXPECT_EQ(finalMessage(), kReachedStep);
  ASSERT_EQ(record()["sign_ins"].size(), 1u) << record().dump(1);
  EXPECT_EQ(record()["sign_ins"][0]["email"], kEmail);

  const std::vector<std::string> names = eventNames();
  const auto opened = std::find(names.begin(), names.end(), "open-application-before-tailoring");
  const auto signedIn = std::find(names.begin(), names.end(), "authenticate-employer");
  const auto resume = std::find(names.begin(), names.end(), "prepare-resume");
  ASSERT_NE(opened, names.end()) << ::testing::PrintToString(names);
  ASSERT_NE(signedIn, names.end());
  ASSERT_NE(resume, names.end());
  EXPECT_LT(opened, signedIn);
  EXPECT_LT(signedIn, resume) << "no résumé before the employer sign-in";
  const json authenticated = eventsNamed("authenticate-employer").front()["result"];
  EXPECT_EQ(authenticated, (json{{"succeeded", true}, {"before_tailoring", true}}));
}

// Tests the gate's sign-in: a user signed in before the run is not signed in again before
// tailoring; once the site signed the user out mid-run, the next step's gate signs in again and
// the run goes on.
TEST_F(PreparationWorkdayTest, SignsInAgainWhenTheSiteSignedTheUserOut) {
  tenantAccount();
  load(driver_, apply_);
  ASSERT_EQ(run(driver_, "return await fixtureSite.post('sign-in', {email, password});",
                {{"email", kEmail}, {"password", kPassword}})
                .at("status"),
            200);
  const std::size_t signInsBefore = record()["sign_ins"].size();

  ASSERT_EQ(prepare(/*signOutOnce=*/true), "");
  EXPECT_EQ(finalMessage(), kReachedStep);
  EXPECT_EQ(*passes_, 2);
  ASSERT_EQ(record()["sign_ins"].size(), signInsBefore + 1) << record().dump(1);
  EXPECT_EQ(record()["sign_ins"].back()["email"], kEmail);
  const std::vector<json> signIns = eventsNamed("authenticate-employer");
  ASSERT_EQ(signIns.size(), 2u);
  EXPECT_EQ(signIns[0]["result"], (json{{"succeeded", true}, {"before_tailoring", true}}));
  EXPECT_EQ(signIns[1]["result"], (json{{"succeeded", true}, {"attempted", true}}));
}

// Tests the whole run on the tenant with the driver's own stages: signed in, the run fills My
// Information (its prompt answered from the account's saved Context answer), attaches the prepared
// résumé on My Experience and adds and fills one entry per job and school of the résumé (the months
// the résumé leaves out given by the applicant), answers Application Questions from the Context and
// stops on Voluntary Disclosures, whose consent and self-identification are the applicant's own:
// the run names exactly those. The tenant's record shows the file it received and the entries of
// each step it accepted; a skill the tenant does not list (the résumé's AWS) is left out, no key
// typed for the Field of Study lands in the Skills search, and nothing is submitted. The same on
// each variant of the tenant's widgets: the kit's, and pickers that show their choice only as their
// caption, as real tenants draw them.
struct TenantVariant {
  const char* label;
  const char* cookie;  // the fixtureSiteVariant cookie of the tenant, empty for the kit's widgets
};

class PreparationWorkdayVariantTest : public PreparationWorkdayTest,
                                      public ::testing::WithParamInterface<TenantVariant> {};

TEST_P(PreparationWorkdayVariantTest, TheDriverWalksTheTenantToTheApplicantsOwnQuestionsWithTheResumeAndItsHistory) {
  tenantAccount();
  if (*GetParam().cookie != '\0') {
    run(driver_, "document.cookie = `fixtureSiteVariant=${variant}; path=/`; return true;",
        {{"variant", GetParam().cookie}});
  }
  standIn_.saveContextAnswer("How Did You Hear About Us?", "Company Website");
  standIn_.saveContextAnswer("Are you willing to relocate?", "No");
  // The résumé's second job says "2018 - 2021": the months are the applicant's.
  const std::string failure = prepareWith({}, {{"work:1:start_month", "6"}, {"work:1:end_month", "5"}});
  const json site = record();
  ASSERT_EQ(failure, "") << site.dump(1);
  EXPECT_THAT(finalMissing(), ::testing::UnorderedElementsAre(
                                  "I have read and consent to the terms and conditions*", "Gender",
                                  "Ethnicity", "Veteran Status"))
      << finalMessage() << ::testing::PrintToString(eventNames()) << site.dump(1);
  std::vector<std::string> accepted;
  for (const json& step : site.at("steps")) accepted.push_back(step.at("step"));
  EXPECT_THAT(accepted, ::testing::Contains("Application Questions")) << site.at("steps").dump(1);

  const DocumentsResponse documents = blockOn(standIn_.service()->documents(job_));
  ASSERT_TRUE(documents.resume);
  ASSERT_EQ(site.at("files").size(), 1u) << site.dump(1);
  EXPECT_EQ(site.at("files")[0].at("field"), "resume");
  EXPECT_EQ(site.at("files")[0].at("sha256"), crypto::sha256Hex(std::string_view(files::readFile(*documents.resume))));

  json experience;
  for (const json& step : site.at("steps")) {
    if (step.at("step") == "My Experience") experience = step.at("values");
  }
  ASSERT_TRUE(experience.is_object()) << "My Experience was never accepted: " << site.at("steps").dump(1);
  // The stand-in's applicant: two jobs and one school.
  ASSERT_EQ(experience.at("workExperience").size(), 2u) << experience.dump(1);
  EXPECT_EQ(experience.at("workExperience")[0].at("jobTitle"), "Software Engineer");
  EXPECT_EQ(experience.at("workExperience")[0].at("companyName"), "Adventure Works");
  EXPECT_EQ(experience.at("workExperience")[1].at("jobTitle"), "Junior Developer");
  EXPECT_EQ(experience.at("workExperience")[1].at("companyName"), "Blue Yonder Airlines");
  ASSERT_EQ(experience.at("education").size(), 1u) << experience.dump(1);
  EXPECT_EQ(experience.at("education")[0].at("schoolName"), "University of Colorado");
  EXPECT_EQ(experience.at("education")[0].at("fieldOfStudy"), json::array({"Computer Science"}));
  // The résumé's Golang is the tenant's Go; its AWS is not offered and is left out, not replaced.
  EXPECT_EQ(experience.at("skills"), json::array({"Go", "Python"}));
  EXPECT_EQ(experience.at("resume"), site.at("files")[0].at("name"));
  EXPECT_TRUE(site.at("submissions").empty()) << "nothing is submitted";
}

const TenantVariant kTenantVariants[] = {{"Kit", ""}, {"CaptionPickers", "caption-pickers"}};
INSTANTIATE_TEST_SUITE_P(Variants, PreparationWorkdayVariantTest, ::testing::ValuesIn(kTenantVariants),
                         caseName<TenantVariant>);

}  // namespace preparation_workday_test
}  // namespace tavix::testing
