// Tests of a preparation run on the Workday tenant fixture for an account made in the cloud with
// its own one-page résumé: the run signs in, fills My Information, and on My Experience adds one
// entry per job and school of that résumé, fills them from it and from the months the applicant
// gave, and the tenant accepts the step. What the tenant received is read from its own record.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "answers/auto_apply_question.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/workday_tenant_fixture.h"
#include "cloud/cloud_test_support.h"

namespace tavix::testing {
namespace workday_own_history_test {

constexpr const char* kEmail = "ilse.marten@example.org";
constexpr const char* kPassword = "Ilse-Marten-2026!";
constexpr const char* kReachedStep = "Past My Experience.";

// A one-page PDF résumé whose content stream shows `lines`, one a line.
std::string onePagePdf(const std::vector<std::string>& lines) {
  std::string shown = "BT /F1 11 Tf 72 720 Td 14 TL";
  for (const std::string& line : lines) {
    std::string escaped;
    for (char c : line) {
      if (c == '(' || c == ')' || c == '\\') escaped += '\\';
      escaped += c;
    }
    shown += " (" + escaped + ") '";
  }
  shown += " ET";
  return "%PDF-1.4\n1 0 obj\n<< /Length " + std::to_string(shown.size()) + " >>\nstream\n" + shown +
         "\nendstream\nendobj\n%%EOF\n";
}

// The stages after the gate: the driver's own, until the tenant shows a step after My Experience,
// where the run finishes ready (the later steps ask what this test does not follow).
Task<StageOutcome> untilPastMyExperience(PreparationRun& run) {
  const json step = co_await run.tab->callInMainFrame(
      "return document.querySelector('[data-automation-id=\"progressBarActiveStep\"]')?.textContent ?? '';");
  if (step == "Application Questions" || step == "Voluntary Disclosures" || step == "Self Identify" || step == "Review") {
    co_await run.finish(true, kReachedStep);
    co_return StageOutcome::finished;
  }
  for (auto stage : {scanAndAttach, approvedFillAndRescan, recoverContextAndFormAgent, applicationAgent}) {
    const StageOutcome outcome = co_await stage(run);
    if (outcome != StageOutcome::nextStage) co_return outcome;
  }
  co_return StageOutcome::nextPass;
}

// The cloud stand-in, started before the local one that asks it.
struct CloudFirst {
  test::CloudStandIn cloud_;
};

class WorkdayOwnHistoryTest : public CloudFirst, public WorkdayTenantFixture {
 protected:
  WorkdayOwnHistoryTest() : WorkdayTenantFixture(kEmail, kPassword, {{"TAVIX_CLOUD_AI_URL", cloud_.api()}}) {}

  // Signs up the applicant with her name, e-mail, phone and city saved in onboarding, her referral
  // source saved in Context and `resume` (a PDF) chosen as her résumé, and hands the session to the
  // local service.
  void signInWithOwnResume(const std::string& resume) {
    cloud_.configure({{"signup_session", true}});
    const test::HttpReply signedUp = cloud_.call("POST", "v1/auth/sign-up", {{"email", kEmail}, {"password", "correct horse battery"}});
    ASSERT_EQ(signedUp.status, 200) << signedUp.body.dump();
    const std::string token = signedUp.body.at("session").at("access_token");
    const auto fact = [](const char* key, const char* value) {
      return json{{"id", key}, {"key", key}, {"value", value}, {"kind", "text"}};
    };
    const json facts = json::array({fact("personal.full_name", "Ilse Marten"), fact("personal.email", kEmail),
                                    fact("personal.phone", "+1 503 555 0142"), fact("personal.city", "Portland"),
                                    fact("personal.country", "United States of America")});
    ASSERT_EQ(cloud_.call("POST", "v1/onboarding", {{"profile_fields", facts}, {"complete", true}}, token).status, 200);
    const json source = {{"label", "How Did You Hear About Us?"}, {"value", "Company Website"}, {"type", "text"},
                         {"options", json::array()}};
    ASSERT_EQ(cloud_.call("POST", "v1/context/answers/save",
                          {{"answers", json::array({source})}, {"profile_fields", json::array()}}, token)
                  .status,
              200);
    const test::HttpReply document =
        test::httpSend(cloud_.port(), "POST", "v1/documents?filename=Ilse-Marten.pdf", resume, "application/pdf", token);
    ASSERT_EQ(document.status, 201) << document.body.dump();
    const std::string id = document.body.at("id");
    ASSERT_EQ(cloud_.call("POST", "v1/context/resume/" + id, json::object(), token).status, 200);
    ASSERT_EQ(test::httpCall(standIn_.port(), "POST", "api/cloud/session", {{"access_token", token}}, standIn_.token()).status,
              200);
  }

  // Runs the driver to its end with the months the applicant gave for this job in the questions
  // popup, which the résumé does not give; the stages after the gate stop past My Experience.
  std::string prepareWithMonths(const std::map<std::string, std::string>& months) {
    PreparationOptions options;
    options.afterGate = untilPastMyExperience;
    return prepareWith(std::move(options), months, 300s);
  }

  // The questions the run left for the applicant, by their history placement and label.
  std::vector<std::string> questionsLeft() {
    std::vector<std::string> left;
    for (const PendingApplicationQuestions& parked : driver_->prompts().pendingApplicationQuestions) {
      for (const PlannedField& field : parked.fields) left.push_back(AutoApplyQuestion::overrideKey(field) + " " + field.label);
    }
    return left;
  }
};

// Tests My Experience from the account's own résumé: her two jobs (the first to the present) and
// her school reach the tenant as the résumé gives them; the degree the résumé abbreviates ("B.S.")
// is the tenant's "Bachelor's Degree", her field of study is committed, and the months the résumé
// leaves out are those she gave in the questions popup; her résumé's skills that the tenant lists
// are added and the others left out; no question is left for her.
TEST_F(WorkdayOwnHistoryTest, MyExperienceIsAcceptedWithTheResumesJobsSchoolAndDates) {
  signInWithOwnResume(onePagePdf({
      "Ilse Marten",
      "Portland, Oregon | ilse.marten@example.org | +1 503 555 0142",
      "EXPERIENCE",
      "Data Engineer, Columbia Freight Analytics, Portland, OR (2021 - Present)",
      "- Built streaming pipelines in Python and Kafka moving 2 billion events a day",
      "Software Engineer, Willamette Health Systems, Salem, OR (2018 - 2021)",
      "- Wrote C++ and Go services for claims intake handling 40,000 claims a day",
      "EDUCATION",
      "Oregon State University - B.S. Computer Science (2018)",
      "SKILLS",
      "Python, Go, C++, SQL, Kafka, Airflow, Spark, PostgreSQL, Kubernetes",
  }));
  tenantAccount();
  const std::string failure =
      prepareWithMonths({{"work:0:start_month", "3"}, {"work:1:start_month", "9"}, {"work:1:end_month", "6"}});
  const json site = record();
  ASSERT_EQ(failure, "") << site.dump(1);
  EXPECT_THAT(questionsLeft(), ::testing::IsEmpty());
  EXPECT_EQ(finalMessage(), kReachedStep) << site.dump(1);

  json experience;
  for (const json& step : site.at("steps")) {
    if (step.at("step") == "My Experience") experience = step.at("values");
  }
  ASSERT_TRUE(experience.is_object()) << "My Experience was never accepted: " << site.dump(1);
  const auto job = [](const json& entry) {
    return json{{"jobTitle", entry.at("jobTitle")}, {"companyName", entry.at("companyName")},
                {"currentlyWorkHere", entry.at("currentlyWorkHere")}, {"startDate", entry.at("startDate")},
                {"endDate", entry.at("endDate")}};
  };
  ASSERT_EQ(experience.at("workExperience").size(), 2u) << experience.dump(1);
  EXPECT_EQ(job(experience.at("workExperience")[0]),
            (json{{"jobTitle", "Data Engineer"}, {"companyName", "Columbia Freight Analytics"},
                  {"currentlyWorkHere", true}, {"startDate", "03/2021"}, {"endDate", ""}}));
  EXPECT_EQ(job(experience.at("workExperience")[1]),
            (json{{"jobTitle", "Software Engineer"}, {"companyName", "Willamette Health Systems"},
                  {"currentlyWorkHere", false}, {"startDate", "09/2018"}, {"endDate", "06/2021"}}));
  EXPECT_EQ(experience.at("education"),
            (json::array({{{"schoolName", "Oregon State University"}, {"degree", "Bachelor's Degree"},
                           {"fieldOfStudy", {"Computer Science"}}}})));
  EXPECT_THAT(experience.at("skills").get<std::vector<std::string>>(),
              ::testing::UnorderedElementsAre("Python", "Go", "C++", "SQL", "Kubernetes"));
  EXPECT_TRUE(site.at("submissions").empty()) << "nothing is submitted";
}

}  // namespace workday_own_history_test
}  // namespace tavix::testing
