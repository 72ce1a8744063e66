// Tests of a preparation run's step stages through the driver, on fixture applications over https
// with the Corvane stand-in as the local service: a Lever posting that sends the applicant to the
// company's job list or to another posting ends the run before anything is filled, while one that
// sends the applicant to the company's own careers page (another host) is prepared there; a draft
// résumé taken back and the prepared one sent; and a SmartRecruiters step whose Experience and
// Education editors are opened, filled and saved one entry at a time. What each site received is read from its own record, what the local service
// received from the stand-in's saved reviews and event log.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/preparation/preparation_driver.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "cloud/cloud_test_support.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"

namespace tavix::testing {
namespace preparation_step_driver_test {

constexpr const char* kLeverHost = "jobs.lever.co";
constexpr const char* kDraftPosting = "jobs.lever.co/tavixtest/9d4b6e21-0c3f-4a8e-b5d7-6f1e2a3c4b50/apply";
constexpr const char* kCareersHost = "careers.tavix-test.test";
constexpr const char* kSmartHost = "jobs.smartrecruiters.com";
constexpr const char* kSmartHistory = "jobs.smartrecruiters.com/TavixTest/900200-platform-engineer/apply/";
constexpr const char* kSmartSteps = "jobs.smartrecruiters.com/TavixTest/900100-backend-engineer/apply/";
constexpr const char* kRedirected =
    "The selected job redirected to a general list or a different role. Skipped before filling another application.";
constexpr const char* kReachedStep = "Ready for your review.";

// The stage after the gate for a run that this test follows for one step only: the real step
// stage, then the run finishes ready unless that stage ended it.
Task<StageOutcome> oneStepThenFinish(PreparationRun& run) {
  const StageOutcome outcome = co_await scanAndAttach(run);
  if (outcome == StageOutcome::finished) co_return outcome;
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

// The stages after the gate up to the approved fill and its rescan, the real ones, for a run that
// this test follows until the step is prepared: a pass that those stages end is theirs; one that
// they hand on finishes the run ready.
Task<StageOutcome> stepThenFinish(PreparationRun& run) {
  const StageOutcome scanned = co_await scanAndAttach(run);
  if (scanned != StageOutcome::nextStage) co_return scanned;
  const StageOutcome filled = co_await approvedFillAndRescan(run);
  if (filled != StageOutcome::nextStage) co_return filled;
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

class PreparationStepDriverTest : public BrowserFixture {
 protected:
  // `standInEnvironment`: more variables for the stand-in's process.
  explicit PreparationStepDriverTest(const std::vector<std::pair<std::string, std::string>>& standInEnvironment = {})
      : standIn_(standInEnvironment) {
    browser_->setService(service());
  }

  const std::shared_ptr<DesktopService>& service() { return standIn_.service(); }

  // Runs the driver for the job at `page` (over https) to its end; answers the error it ended with,
  // "" when it returned. `options` empty: the driver's own stages.
  std::string prepare(const std::string& page, PreparationOptions options = {}) {
    browser_->embeddedApplicationTab.reset();
    job_ = blockOn(service()->addJob(secureSite(page), false));
    browser_->selectedJob = job_;
    const TaskHandle<void> running = spawn(prepareInsideTavix(*browser_, std::nullopt, std::move(options)));
    EXPECT_TRUE(waitUntil([&] { return browser_->embeddedApplicationTab != nullptr; }));
    tab_ = browser_->embeddedApplicationTab;
    if (tab_ && tab_.get() != browser_.get()) show(tab_);
    EXPECT_TRUE(waitUntil([&] { return running.isDone(); }, 240s)) << "the driver did not end";
    return failureOf(running.value());
  }

  std::string runID() { return tab_ ? tab_->preparation().embeddedRunID.value_or("") : ""; }

  // The local service's saved review of the last run.
  BrowserReviewRun savedReview() {
    blockOn(service()->refreshApplicationReviews());
    for (const auto& review : service()->applicationReviews.get()) {
      if (review.id == runID()) return review;
    }
    ADD_FAILURE() << "the local service has no review of run " << runID();
    return {};
  }
  // The entries the SmartRecruiters fixture saved, from its record: each step and its values.
  static std::vector<json> savedEntries(const json& site) {
    std::vector<json> saved;
    for (const json& step : site.at("steps")) saved.push_back(json{{"step", step.at("step")}, {"values", step.at("values")}});
    return saved;
  }
  std::vector<std::string> eventNames() {
    std::vector<std::string> names;
    for (const json& event : standIn_.runEvents(runID())) names.push_back(event.at("event"));
    return names;
  }

  CorvaneStandIn standIn_;
  Job job_;
  std::shared_ptr<BrowserModel> tab_;
};

// Tests the Lever redirect through the driver: a posting that lands on the company's job list or
// on another posting ends the run, not ready, with the redirect message before any field is read
// or any file sent; one that lands on the company's careers page on another host is no redirect,
// and the embedded application there is read and receives the résumé.
TEST_F(PreparationStepDriverTest, ALeverPostingThatLeftTheSelectedJobIsSkippedBeforeFilling) {
  struct Case {
    const char* name;
    const char* posting;
    bool redirected;
  };
  const Case cases[] = {
      {"the company's job list", "jobs.lever.co/tavixtest/1b5d7f93-2c4e-4a6b-8d0f-3e5a7c9b1d24/apply", true},
      {"another posting", "jobs.lever.co/tavixtest/6c8e0a2b-4d1f-4e3a-9b5c-7a2d0f4e6b18/apply", true},
      {"the company's careers page", "jobs.lever.co/tavixtest/2f6a8c3e-1d5b-4e7f-9a0c-8b4d2e6f1a37/apply", false},
  };
  // The careers page is served over https too: its certificate is trusted like the job board's.
  (void)secureSite(std::string(kCareersHost) + "/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t filesBefore = server_.record(kLeverHost).at("files").size();
    PreparationOptions options;
    if (!c.redirected) options.afterGate = oneStepThenFinish;
    ASSERT_EQ(prepare(c.posting, options), "");
    const BrowserReviewRun review = savedReview();
    const std::vector<std::string> events = eventNames();
    if (!c.redirected) {
      EXPECT_TRUE(waitUntil([&] { return server_.record(kLeverHost).at("files").size() > filesBefore; }, 30s));
    }
    const json lever = server_.record(kLeverHost);
    if (c.redirected) {
      EXPECT_EQ(review.message, kRedirected);
      EXPECT_FALSE(review.ready);
      EXPECT_THAT(events, ::testing::Not(::testing::Contains("scan-application-fields")));
      EXPECT_EQ(lever.at("files").size(), filesBefore) << "no résumé went to the other role";
    } else {
      EXPECT_EQ(review.message, kReachedStep);
      EXPECT_THAT(events, ::testing::Contains("scan-application-fields"));
      ASSERT_EQ(lever.at("files").size(), filesBefore + 1) << lever.dump(1);
      EXPECT_EQ(lever.at("files").back().at("field"), "resume");
      EXPECT_EQ(lever.at("files").back().at("application"), "lever-5002");
    }
    EXPECT_TRUE(lever.at("steps").empty()) << "nothing is ever submitted";
  }
}

// Tests the draft résumé through the driver: a posting that shows a résumé left from an earlier
// visit has it taken back, and the résumé the run prepared is the one file the site receives, named
// in the application that the applicant then submits.
TEST_F(PreparationStepDriverTest, ADraftResumeIsTakenBackAndThePreparedOneSent) {
  PreparationOptions options;
  options.afterGate = stepThenFinish;
  ASSERT_EQ(prepare(kDraftPosting, options), "");
  EXPECT_EQ(savedReview().message, kReachedStep);
  EXPECT_THAT(eventNames(), ::testing::Contains("recover-draft-resume"));
  const DocumentsResponse documents = blockOn(service()->documents(job_));
  ASSERT_TRUE(documents.resume);
  const std::string hash = crypto::sha256Hex(std::string_view(files::readFile(*documents.resume)));

  ASSERT_TRUE(waitUntil([&] { return !server_.record(kLeverHost).at("files").empty(); }, 30s));
  const json files = server_.record(kLeverHost).at("files");
  ASSERT_EQ(files.size(), 1u) << files.dump(1);
  // The bytes are the prepared résumé's; its upload name is the app's own for this application
  // (from the applicant's name once the Context has it), so the name is read from the site.
  EXPECT_EQ(files[0].at("sha256"), hash);
  const std::string name = files[0].at("name");
  EXPECT_EQ(run(tab_, "return !!document.getElementById('resume-draft');"), false);

  run(tab_, "document.getElementById('flow-next').click(); return true;");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kLeverHost).at("steps").empty(); }, 30s))
      << server_.record(kLeverHost).dump(1);
  EXPECT_EQ(server_.record(kLeverHost).at("steps").at(0).at("values").at("resume"), name);
}

// Tests SmartRecruiters' history editors through the driver: over its passes the run opens the
// Experience editor, marks and fills it from the résumé's first job and saves it, then the second
// job, then the education entry, one editor at a time; the site receives each entry once, as the
// applicant's résumé gives it, typed into its inputs, and never a duplicate. The local service
// hears of every editor opened and saved.
TEST_F(PreparationStepDriverTest, SmartRecruitersHistoryEditorsAreFilledAndSavedOneEntryAtATime) {
  PreparationOptions options;
  options.afterGate = stepThenFinish;
  ASSERT_EQ(prepare(kSmartHistory, options), "");
  const json site = server_.record(kSmartHost);
  EXPECT_EQ(savedReview().message, kReachedStep) << site.dump(1);
  EXPECT_TRUE(site.at("refusals").empty()) << site.at("refusals").dump(1);

  // The stand-in's demo applicant: two jobs, the first to the present, and one school.
  const std::vector<json> saved = savedEntries(site);
  EXPECT_THAT(saved, ::testing::ElementsAre(
                         json{{"step", "Experience"},
                              {"values", {{"title", "Software Engineer"}, {"company", "Adventure Works"},
                                          {"description", "Order routing services in C++ and Python."},
                                          {"to", ""}, {"current", true}}}},
                         json{{"step", "Experience"},
                              {"values", {{"title", "Junior Developer"}, {"company", "Blue Yonder Airlines"},
                                          {"description", ""}, {"to", "2021"}, {"current", false}}}},
                         json{{"step", "Education"},
                              {"values", {{"institution", "University of Colorado"}, {"major", "Computer Science"},
                                          {"degree", "B.S. Computer Science"}, {"to", "2018"}}}}));
  EXPECT_EQ(run(tab_, "return document.querySelectorAll('.editor').length;"), 0) << "no editor is left open";
  EXPECT_TRUE(site.at("submissions").empty());

  // One event per editor opened, per editor marked and per entry saved.
  std::vector<bool> created;
  for (const json& event : standIn_.runEvents(runID())) {
    if (event.at("event") == "prepare-native-form") created.push_back(event.at("result").at("created"));
  }
  EXPECT_EQ(std::count(created.begin(), created.end(), true), 6) << ::testing::PrintToString(created);
}

// The cloud stand-in, started before the local one that asks it (a base class is made before the
// members of the classes that derive from it).
struct CloudFirst {
  test::CloudStandIn cloud_;
};

// A SmartRecruiters run for an account made in the cloud with its own résumé, the local service
// launched with the cloud's address and handed the account's session, as the application does.
class SignedInStepDriverTest : public CloudFirst, public PreparationStepDriverTest {
 protected:
  SignedInStepDriverTest() : PreparationStepDriverTest({{"TAVIX_CLOUD_AI_URL", cloud_.api()}}) {}

  // Signs up `email` with its name and e-mail saved in onboarding, and `facts` (profile keys and
  // values) and `answers` (saved questions and answers) beside them, and `resume` (a PDF) chosen as
  // its résumé, and hands its session to the local service.
  void signInWithOwnResume(const std::string& email, const std::string& fullName, const std::string& resume,
                           const std::vector<std::pair<std::string, std::string>>& facts = {},
                           const std::vector<std::pair<std::string, std::string>>& answers = {}) {
    cloud_.configure({{"signup_session", true}});
    const test::HttpReply signedUp = cloud_.call("POST", "v1/auth/sign-up", {{"email", email}, {"password", "correct horse battery"}});
    ASSERT_EQ(signedUp.status, 200) << signedUp.body.dump();
    const std::string token = signedUp.body.at("session").at("access_token");
    json profile = json::array({{{"id", "n"}, {"key", "personal.full_name"}, {"value", fullName}, {"kind", "text"}},
                                {{"id", "e"}, {"key", "personal.email"}, {"value", email}, {"kind", "text"}}});
    for (const auto& [key, value] : facts) profile.push_back({{"id", key}, {"key", key}, {"value", value}, {"kind", "text"}});
    ASSERT_EQ(cloud_.call("POST", "v1/onboarding", {{"profile_fields", profile}, {"complete", true}}, token).status, 200);
    if (!answers.empty()) {
      json saved = json::array();
      for (const auto& [question, answer] : answers) saved.push_back({{"label", question}, {"value", answer}, {"type", "text"}});
      const test::HttpReply reply = cloud_.call("POST", "v1/context", {{"answers", saved}}, token);
      ASSERT_EQ(reply.status, 200) << reply.body.dump();
    }
    const test::HttpReply document =
        test::httpSend(cloud_.port(), "POST", "v1/documents?filename=Own-Resume.pdf", resume, "application/pdf", token);
    ASSERT_EQ(document.status, 201) << document.body.dump();
    const std::string id = document.body.at("id");
    ASSERT_EQ(cloud_.call("POST", "v1/context/resume/" + id, json::object(), token).status, 200);
    ASSERT_EQ(test::httpCall(standIn_.port(), "POST", "api/cloud/session", {{"access_token", token}}, standIn_.token()).status,
              200);
  }

  // Ilse Marten's own one-page résumé: two jobs under EXPERIENCE, the first to the present, and one
  // school under EDUCATION; the jobs' dates are `firstDates` and `secondDates`.
  static std::string ownResume(const std::string& firstDates = "2021 - Present",
                               const std::string& secondDates = "2018 - 2021") {
    const std::string shown =
        "BT /F1 11 Tf 72 720 Td 14 TL (Ilse Marten) ' (EXPERIENCE) ' "
        "(Data Engineer, Columbia Freight Analytics, Portland, OR \\(" + firstDates + "\\)) ' "
        "(- Built the shipment data pipelines in Python.) ' "
        "(Backend Developer, Willamette Software, Salem, OR \\(" + secondDates + "\\)) ' (EDUCATION) ' "
        "(Oregon State University - B.S. Computer Science \\(2018\\)) ' ET";
    return "%PDF-1.4\n1 0 obj\n<< /Length " + std::to_string(shown.size()) + " >>\nstream\n" + shown +
           "\nendstream\nendobj\n%%EOF\n";
  }
};

// Tests that the history editors are filled from the signed-in account's own résumé: two jobs
// under EXPERIENCE and one school under EDUCATION, read by the local service, reach the site as
// the résumé gives them (nothing of the demo applicant's history).
TEST_F(SignedInStepDriverTest, SmartRecruitersHistoryEditorsTakeTheAccountsOwnResumeHistory) {
  signInWithOwnResume("ilse.marten@example.org", "Ilse Marten", ownResume());

  PreparationOptions options;
  options.afterGate = stepThenFinish;
  ASSERT_EQ(prepare(kSmartHistory, options), "");
  const json site = server_.record(kSmartHost);
  EXPECT_TRUE(site.at("refusals").empty()) << site.at("refusals").dump(1);
  const std::vector<json> saved = savedEntries(site);
  EXPECT_THAT(saved, ::testing::ElementsAre(
                         json{{"step", "Experience"},
                              {"values", {{"title", "Data Engineer"}, {"company", "Columbia Freight Analytics"},
                                          {"description", "Built the shipment data pipelines in Python."},
                                          {"to", ""}, {"current", true}}}},
                         json{{"step", "Experience"},
                              {"values", {{"title", "Backend Developer"}, {"company", "Willamette Software"},
                                          {"description", ""}, {"to", "2021"}, {"current", false}}}},
                         json{{"step", "Education"},
                              {"values", {{"institution", "Oregon State University"}, {"major", "Computer Science"},
                                          {"degree", "B.S. Computer Science"}, {"to", "2018"}}}}))
      << site.dump(1);
}

// Tests that a history entry saved without a detail its editor has no field for is named in the
// run's last message: the résumé dates both jobs by month and year, the editor asks no start date.
TEST_F(SignedInStepDriverTest, TheRunsLastMessageNamesTheEntriesSavedWithoutTheirStartDates) {
  signInWithOwnResume("ilse.marten@example.org", "Ilse Marten", ownResume("March 2021 - Present", "June 2018 - May 2021"));

  PreparationOptions options;
  options.afterGate = stepThenFinish;
  ASSERT_EQ(prepare(kSmartHistory, options), "");
  const json site = server_.record(kSmartHost);
  ASSERT_EQ(savedEntries(site).size(), 3u) << site.dump(1);
  const std::string left = " was saved without its start date: this work editor has no field for it. Check the entry in Review.";
  EXPECT_EQ(savedReview().message, std::string(kReachedStep) + " Data Engineer at Columbia Freight Analytics" + left +
                                       " Backend Developer at Willamette Software" + left);
}

// Tests a whole run for the signed-in account on SmartRecruiters' application in steps: on its
// Experience step each of the account's own résumé entries (two jobs, one school) is added through
// its section's editor and saved as a card of its own, one editor at a time over several passes,
// and the run goes on to the Review step, ready. The site's record holds the entries once each, as
// the résumé gives them, and no submission.
TEST_F(SignedInStepDriverTest, AWholeRunSavesTheAccountsOwnResumeHistoryOnItsWayToReview) {
  signInWithOwnResume("ilse.marten@example.org", "Ilse Marten", ownResume(),
                      {{"personal.phone", "503-555-0186"},
                       {"personal.city", "Seattle"},
                       {"personal.country", "United States"},
                       {"work_authorization.legally_authorized_to_work", "Yes"},
                       {"work_authorization.require_sponsorship", "No"}},
                      {{"What is your notice period?*", "Two weeks"}});

  ASSERT_EQ(prepare(kSmartSteps), "");
  const json site = server_.record(kSmartHost);
  const BrowserReviewRun review = savedReview();
  EXPECT_TRUE(review.ready) << review.message << " " << ::testing::PrintToString(review.missing) << site.dump(1);
  EXPECT_TRUE(site.at("refusals").empty()) << site.at("refusals").dump(1);
  EXPECT_TRUE(site.at("submissions").empty()) << "nothing is ever submitted";
  json experience;
  for (const json& step : site.at("steps")) {
    if (step.at("step") == "Experience") experience = step.at("values");
  }
  ASSERT_TRUE(experience.is_object()) << "the Experience step never reached the site: " << site.dump(1);
  // The résumé dates its jobs and school by years alone: no From month is made up. Each job's
  // office is the town the résumé names after its employer.
  EXPECT_EQ(experience.at("experience"),
            json::array({{{"title", "Data Engineer"}, {"company", "Columbia Freight Analytics"},
                          {"location", "Portland, OR"}, {"description", "Built the shipment data pipelines in Python."},
                          {"from", ""}, {"to", ""}, {"current", true}},
                         {{"title", "Backend Developer"}, {"company", "Willamette Software"}, {"location", "Salem, OR"},
                          {"description", ""}, {"from", ""}, {"to", "2021"}, {"current", false}}}));
  EXPECT_EQ(experience.at("education"),
            json::array({{{"institution", "Oregon State University"}, {"major", "Computer Science"},
                          {"degree", "B.S. Computer Science"}, {"from", ""}, {"to", "2018"}}}));
  EXPECT_EQ(run(tab_, "return document.title;"), "Review - Backend Engineer");
}

}  // namespace preparation_step_driver_test
}  // namespace tavix::testing
