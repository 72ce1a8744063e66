// A preparation step's work on fixture applications, judged by what each site recorded: a draft
// résumé left from an earlier visit is taken back and the prepared résumé is what the site
// receives; Workday's My Experience page shows the plan's work and education entries; a question
// that an answer revealed is read and filled on the second pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "browser/attachment/document_attachment.h"
#include "browser/attachment/resume_attachment_store.h"
#include "browser/browser_test_support.h"
#include "browser/agent/page_agent.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation/approved_fill_work.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "platform/async/spawn.h"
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

  // Runs `task` while it asks the local service for a plan, and answers that request for the fields
  // it names: a field whose page element has an id in `values` is planned with that value; the
  // summary counts `work` and `education` entries.
  template <typename T>
  T withPlan(Task<T> task, const std::map<std::string, std::string>& values, int work = 0, int education = 0) {
    const std::size_t asked = localService_.received().size();
    localService_.hold();
    TaskHandle<T> running = spawn(std::move(task));
    const bool requested = waitUntil([&] { return localService_.received().size() > asked || running.isDone(); }, 60s);
    if (requested && localService_.received().size() > asked) {
      const json body = json::parse(localService_.received().at(asked).body);
      json planned = json::array();
      for (const auto& field : body.at("fields")) {
        const json element = run(browser_, "return document.querySelector(`[data-vorn-apply-field=\"${id}\"]`)?.id ?? null;",
                                 {{"id", field.at("id")}});
        if (!element.is_string() || !values.contains(element.get<std::string>())) continue;
        json item = {{"id", field.at("id")}, {"label", field.at("label")}, {"type", field.at("type")},
                     {"value", values.at(element.get<std::string>())}};
        if (field.contains("options")) item["options"] = field.at("options");
        planned.push_back(std::move(item));
      }
      localService_.replyJson(200, planReply(planned, work, education));
    }
    localService_.release();
    EXPECT_TRUE(waitUntil([&] { return running.isDone(); }, 120s)) << "the task did not end";
    return blockOn(running.value());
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
  // The page counts the file as attached once it has the site's answer to the upload, which comes
  // after the site kept it.
  ASSERT_TRUE(waitUntil(
      [&] {
        return run(browser_,
                   "return [...document.querySelectorAll('[data-automation-id=\"file-upload-item-name\"]')]"
                   ".some((shown) => shown.textContent === name);",
                   {{"name", kResumeName}}) == json(true);
      },
      30s));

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
  // The scan's first look at the step opens each empty section once: its "Add" button, named
  // "Add Work Experience", is no saved entry to review first.
  const std::optional<WorkdayStepInspection> inspected = blockOn(browser_->agent().inspectWorkdayExperienceStep(true));
  ASSERT_TRUE(inspected && inspected->recognized);
  EXPECT_TRUE(inspected->blocked.empty()) << inspected->blocked.front();
  EXPECT_EQ(run(browser_, "return [document.querySelectorAll('#workExperience-entries > .row').length,"
                          " document.querySelectorAll('#education-entries > .row').length];"),
            json::array({1, 1}));
  // The step's plan counts two jobs and two schools of the résumé.
  FieldPlan counted;
  counted.summary.work_history_count = 2;
  counted.summary.education_history_count = 2;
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

  // Scanned, the four entries are planned and filled, and the site receives them.
  const std::map<std::string, std::string> values = {
      {"workExperience-1--jobTitle", "Engineer"},           {"workExperience-1--companyName", "Analytical Engines Ltd"},
      {"workExperience-2--jobTitle", "Analyst"},            {"workExperience-2--companyName", "Difference Engine Co"},
      {"education-1--schoolName", "University of London"}, {"education-1--degree", "BSc Mathematics"},
      {"education-2--schoolName", "Royal Institution"},     {"education-2--degree", "Certificate"}};
  ASSERT_TRUE(withPlan(browser_->agent().scanEmbeddedForm(45s, false, [] {}), values, 2, 2))
      << browser_->form().assistState.get().message;
  blockOn(browser_->fill().fillCurrentPlan(true, std::nullopt));
  run(browser_, "document.getElementById('flow-next').click(); return true;");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kWorkdayHost).at("steps").empty(); }, 30s))
      << server_.record(kWorkdayHost).dump(1);
  const json received = server_.record(kWorkdayHost).at("steps").at(0).at("values");
  EXPECT_EQ(received.at("workExperience"),
            json::array({{{"jobTitle", "Engineer"}, {"companyName", "Analytical Engines Ltd"}, {"location", ""}},
                         {{"jobTitle", "Analyst"}, {"companyName", "Difference Engine Co"}, {"location", ""}}}));
  EXPECT_EQ(received.at("education"),
            json::array({{{"schoolName", "University of London"}, {"degree", "BSc Mathematics"}},
                         {{"schoolName", "Royal Institution"}, {"degree", "Certificate"}}}));
}

TEST_F(PreparationStepTest, AQuestionAnAnswerRevealsIsFilledOnTheSecondPass) {
  openJob(kRevealing);
  std::map<std::string, std::string> values = {
      {"name", "Ada Lovelace"}, {"email", "ada@example.com"}, {"relocate", "Yes"}};
  ASSERT_TRUE(withPlan(browser_->agent().scanEmbeddedForm(45s, false, [] {}), values))
      << browser_->form().assistState.get().message;
  blockOn(browser_->fill().fillCurrentPlan(true, std::nullopt));
  ASSERT_EQ(run(browser_, "return document.getElementById('relocationCities')?.value ?? null;"), "")
      << "the answer reveals the follow-up question, still empty: " << browser_->form().assistState.get().message;

  // The page is read again: the rescan's plan answers the revealed question too, and it is filled.
  EmbeddedBrowserSnapshot step = blockOn(browser_->agent().embeddedObservation());
  values["relocationCities"] = "Edinburgh";
  bool formReadable = true;
  const std::vector<PlannedField> missing =
      withPlan(Fill::readRevealedQuestions(*browser_, step, formReadable, true, [] {}), values);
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
