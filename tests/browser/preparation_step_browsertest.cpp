// A preparation step's work on fixture applications, judged by what each site recorded: a draft
// résumé left from an earlier visit is taken back and the prepared résumé is what the site
// receives; Workday's My Experience page shows the plan's work and education entries; a question
// that an answer revealed is read and filled on the second pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browser/attachment/document_attachment.h"
#include "browser/attachment/resume_attachment_store.h"
#include "browser/browser_test_support.h"
#include "browser/agent/page_agent.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation/approved_fill_work.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "platform/crypto/sha256.h"

namespace tavix::testing {
namespace preparation_step_pages {

namespace Scan = ScanAndAttachWork;
namespace Fill = ApprovedFillWork;

constexpr const char* kLeverHost = "jobs.lever.co";
constexpr const char* kDraftPosting = "jobs.lever.co/tavixtest/9d4b6e21-0c3f-4a8e-b5d7-6f1e2a3c4b50/apply";
constexpr const char* kResumeName = "Ada-Lovelace-Resume.pdf";
constexpr const char* kRevealing = "jobs.lever.co/tavixtest/4e7c2a19-5b3d-4f8a-a6c1-0d9e8b7f6a52/apply";
constexpr const char* kWorkdayHost = "tavix-test.wd5.myworkdayjobs.com";
constexpr const char* kWorkdayExperience =
    "tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Data-Engineer_R-20002/apply";

// The local service's plan: `planned` answers, and the résumé's entries counted in its summary.
std::string planReply(json planned, int work, int education) {
  json plan = {{"planned", std::move(planned)}, {"manual", json::array()}, {"ignored", json::array()},
               {"summary", {{"safe", 0}, {"manual", 0}, {"ignored", 0}, {"work_history_count", work},
                            {"education_history_count", education}}}};
  return json{{"policy", {{"mode", "guided"}, {"reason", ""}}}, {"plan", std::move(plan)}}.dump();
}

json answer(const std::string& id, const std::string& label, const std::string& value) {
  return {{"id", id}, {"label", label}, {"type", "text"}, {"value", value}};
}

class PreparationStepTest : public BrowserFixture {
 protected:
  PreparationStepTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-step-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    browser_->attachment().resumeAttachmentStore = std::make_shared<ResumeAttachmentStore>(folder_ / "receipts");
  }
  ~PreparationStepTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Opens `hostAndPath` over https as the selected job's application; answers the page's address.
  std::string openJob(const std::string& hostAndPath) {
    const std::string url = secureSite(hostAndPath);
    browser_->open(jobAt("job-1", url));
    waitForPage(browser_, hostAndPath);
    return webkit_web_view_get_uri(browser_->webView());
  }

  // The step as the page shows it now, for the functions that take one.
  EmbeddedBrowserSnapshot stepAt(const std::string& url) {
    EmbeddedBrowserSnapshot step;
    step.url = url;
    step.hasForm = true;
    return step;
  }

  const std::string bytes_ = "%PDF-1.4\n% Ada Lovelace, analytical engines\n%%EOF\n";
  const std::string hash_ = crypto::sha256Hex(std::string_view(bytes_));
  std::filesystem::path folder_;
};

TEST_F(PreparationStepTest, ADraftResumeIsTakenBackAndTheSiteReceivesThePreparedOne) {
  const std::string url = openJob(kDraftPosting);
  const EmbeddedBrowserSnapshot step = stepAt(url);

  // The page at another address is left alone.
  EXPECT_FALSE(blockOn(Scan::replaceDraftResume(*browser_, stepAt(url + "?other"), kResumeName, hash_)));
  EXPECT_EQ(run(browser_, "return !!document.getElementById('resume-draft');"), true);

  EXPECT_TRUE(blockOn(Scan::replaceDraftResume(*browser_, step, kResumeName, hash_)));
  EXPECT_EQ(run(browser_, "return !!document.getElementById('resume-draft');"), false);
  // Nothing left to take back.
  EXPECT_FALSE(blockOn(Scan::replaceDraftResume(*browser_, step, kResumeName, hash_)));

  EXPECT_TRUE(blockOn(Scan::uploadResume(*browser_, bytes_, kResumeName, {})));
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kLeverHost).at("files").empty(); }, 30s));
  const json file = server_.record(kLeverHost).at("files").at(0);
  EXPECT_EQ(file.at("field"), "resume");
  EXPECT_EQ(file.at("name"), kResumeName);
  EXPECT_EQ(file.at("sha256"), hash_);

  // The application the site receives names the prepared résumé, not the draft.
  run(browser_,
      "document.getElementById('name').value = 'Ada Lovelace';"
      "document.getElementById('email').value = 'ada@example.com';"
      "document.getElementById('flow-next').click(); return true;");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kLeverHost).at("steps").empty(); }, 30s))
      << server_.record(kLeverHost).dump(1);
  EXPECT_EQ(server_.record(kLeverHost).at("steps").at(0).at("values").at("resume"), kResumeName);
}

TEST_F(PreparationStepTest, WorkdayExperienceShowsThePlansEntriesAndTheSiteReceivesThemFilled) {
  openJob(kWorkdayExperience);
  ASSERT_TRUE(browser_->isWorkdayApplication());
  // The empty step's plan counts two jobs and two schools of the résumé.
  localService_.replyJson(200, planReply(json::array(), 2, 2));
  ASSERT_TRUE(blockOn(browser_->agent().scanEmbeddedForm(45s, false, [] {})));
  const FieldPlan counted = *browser_->form().plan.get();
  int additions = 0;
  for (;;) {
    const Scan::ExpansionAnswer expanded = blockOn(Scan::expandWorkdayEntries(*browser_, counted));
    ASSERT_EQ(expanded.blocked, "");
    if (!expanded.added) break;
    ASSERT_LT(++additions, 5) << "the sections keep growing";
  }
  EXPECT_EQ(run(browser_, "return [document.querySelectorAll('#workExperience-entries > .row').length,"
                          " document.querySelectorAll('#education-entries > .row').length];"),
            json::array({2, 2}));

  // Scanned again, the four entries are planned and filled, and the site receives them.
  json planned = json::array();
  const std::vector<std::pair<std::string, std::string>> jobs = {{"Engineer", "Analytical Engines Ltd"},
                                                                  {"Analyst", "Difference Engine Co"}};
  const std::vector<std::pair<std::string, std::string>> schools = {{"University of London", "BSc Mathematics"},
                                                                     {"Royal Institution", "Certificate"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string work = "workExperience-" + std::to_string(i + 1) + "--";
    const std::string school = "education-" + std::to_string(i + 1) + "--";
    planned.push_back(answer(work + "jobTitle", "Job Title", jobs[i].first));
    planned.push_back(answer(work + "companyName", "Company", jobs[i].second));
    planned.push_back(answer(school + "schoolName", "School or University", schools[i].first));
    planned.push_back(answer(school + "degree", "Degree", schools[i].second));
  }
  localService_.replyJson(200, planReply(planned, 2, 2));
  ASSERT_TRUE(blockOn(browser_->agent().scanEmbeddedForm(45s, false, [] {})));
  blockOn(browser_->fill().fillCurrentPlan(true, std::nullopt));
  run(browser_, "document.getElementById('flow-next').click(); return true;");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kWorkdayHost).at("steps").empty(); }, 30s))
      << server_.record(kWorkdayHost).dump(1);
  const json values = server_.record(kWorkdayHost).at("steps").at(0).at("values");
  EXPECT_EQ(values.at("workExperience"),
            json::array({{{"jobTitle", "Engineer"}, {"companyName", "Analytical Engines Ltd"}, {"location", ""}},
                         {{"jobTitle", "Analyst"}, {"companyName", "Difference Engine Co"}, {"location", ""}}}));
  EXPECT_EQ(values.at("education"),
            json::array({{{"schoolName", "University of London"}, {"degree", "BSc Mathematics"}},
                         {{"schoolName", "Royal Institution"}, {"degree", "Certificate"}}}));
}

TEST_F(PreparationStepTest, AQuestionAnAnswerRevealsIsFilledOnTheSecondPass) {
  openJob(kRevealing);
  const json relocate = {{"id", "relocate"},
                         {"label", "Are you willing to relocate?"},
                         {"type", "select"},
                         {"value", "Yes"},
                         {"options", json::array({{{"label", "Yes"}, {"value", "Yes"}}, {{"label", "No"}, {"value", "No"}}})}};
  json planned = json::array({answer("name", "Full name", "Ada Lovelace"), answer("email", "Email", "ada@example.com"),
                              relocate});
  localService_.replyJson(200, planReply(planned, 0, 0));
  ASSERT_TRUE(blockOn(browser_->agent().scanEmbeddedForm(45s, false, [] {})));
  blockOn(browser_->fill().fillCurrentPlan(true, std::nullopt));
  ASSERT_EQ(run(browser_, "return document.getElementById('relocationCities')?.value ?? null;"), "")
      << "the answer reveals the follow-up question, still empty";

  // The page is read again: the rescan's plan answers the revealed question, and only it is filled.
  EmbeddedBrowserSnapshot step = blockOn(browser_->agent().embeddedObservation());
  planned.push_back(answer("relocationCities", "Which cities would you move to?", "Edinburgh"));
  localService_.replyJson(200, planReply(planned, 0, 0));
  bool formReadable = true;
  const std::vector<PlannedField> missing =
      blockOn(Fill::readRevealedQuestions(*browser_, step, formReadable, true, [] {}));
  EXPECT_TRUE(formReadable);
  EXPECT_TRUE(missing.empty()) << missing.size() << " questions left unanswered";

  run(browser_, "document.getElementById('flow-next').click(); return true;");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kLeverHost).at("steps").empty(); }, 30s))
      << server_.record(kLeverHost).dump(1);
  EXPECT_EQ(server_.record(kLeverHost).at("steps").at(0).at("values"),
            (json{{"name", "Ada Lovelace"}, {"email", "ada@example.com"}, {"relocate", "Yes"},
                  {"relocationCities", "Edinburgh"}}));
}

}  // namespace preparation_step_pages
}  // namespace tavix::testing
