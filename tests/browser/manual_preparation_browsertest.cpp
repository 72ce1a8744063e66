// Tests of the manual preparation on fixture applications with the Corvane stand-in as the local
// service (its Context answers the forms, its pipeline tailors the résumé): a one-page form is
// scanned, filled, given the tailored résumé and reviewed; a Workday application is walked step by
// step to its review page. What the sites received is read from their own record, and nothing is
// ever submitted.
#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/attachment/document_attachment.h"
#include "browser/attachment/resume_attachment_store.h"
#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/manual/manual_preparation.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"

namespace tavix::testing {
namespace manual_preparation_test {

using ::testing::ElementsAre;
using ::testing::IsSubsetOf;

constexpr const char* kOnePageHost = "jobs.example-careers.test";
constexpr const char* kOnePage = "jobs.example-careers.test/apply/one-page-application.html";
constexpr const char* kWorkdayHost = "tavix-test.wd5.myworkdayjobs.com";
constexpr const char* kWorkday =
    "tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Site-Reliability-Engineer_R-20003/apply";

// The learning records and the visual model's turns a run asked for.
class RecordingAssistance final : public StepAssistance {
 public:
  void recordLearningState(BrowserModel&, const Job&, int step, const std::string& state, const std::string&,
                           const std::string&) override {
    records.push_back(std::to_string(step) + " " + state);
  }
  Task<bool> advanceStepWithVisualModel(BrowserModel&, const Job&, int) override {
    ++visualTurns;
    co_return false;
  }
  std::vector<std::string> records;
  int visualTurns = 0;
};

class ManualPreparationTest : public BrowserFixture {
 protected:
  ManualPreparationTest() {
    // The fixture pages are plain HTTP; the upload script hashes with crypto.subtle.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(store_->context()),
                                                          "http");
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-manual-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    BrowserDependencies dependencies = fakes_->dependencies();
    dependencies.stepAssistance = assistance_;
    browser_ = BrowserModel::create(service(), std::move(dependencies), store_);
    browser_->attachment().resumeAttachmentStore = std::make_shared<ResumeAttachmentStore>(folder_ / "receipts");
    show(browser_);
    messages_ = browser_->preparation().preparationMessage.willChange().connect(
        [this](const std::string& message) { noteMessage(message); });
  }
  ~ManualPreparationTest() override {
    messages_.disconnect();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::shared_ptr<DesktopService>& service() { return standIn_.service(); }

  // Loads the page and selects it as a job queued at the local service.
  Job openJob(const std::string& page) {
    load(browser_, site(page));
    Job job = blockOn(service()->addJob(site(page), false));
    EXPECT_TRUE(job.policy.isGuided()) << "the stand-in's policy for " << page;
    browser_->selectedJob = job;
    return job;
  }

  // Prepares the selected job for review and waits for the outcome: the error, "" when it returned.
  std::string prepareForReview() {
    const TaskHandle<void> running = spawn(browser_->manual().prepareNativeApplicationForReview());
    EXPECT_TRUE(waitUntil([&] { return running.isDone(); }, 240s)) << "the preparation did not end";
    return failureOf(running.value());
  }

  std::string value(const std::string& selector) {
    return run(browser_, "return document.querySelector(selector).value;", {{"selector", selector}}).get<std::string>();
  }

  // The résumé the stand-in tailored for the job, and its digest.
  std::pair<DocumentsResponse, std::string> tailoredResume(const Job& job) {
    const DocumentsResponse documents = blockOn(service()->documents(job, false, /*forceRefresh=*/true));
    EXPECT_EQ(documents.resumeIsTailored, true);
    EXPECT_TRUE(documents.resume);
    return {documents, documents.resume ? crypto::sha256Hex(std::string_view(files::readFile(*documents.resume))) : ""};
  }

  // Every message the tab shows, in order (a repeat of the one before counts once).
  void noteMessage(const std::string& message) {
    if (!message.empty() && (seen_.empty() || seen_.back() != message)) seen_.push_back(message);
  }

  CorvaneStandIn standIn_;
  std::shared_ptr<RecordingAssistance> assistance_ = std::make_shared<RecordingAssistance>();
  std::filesystem::path folder_;
  sigc::connection messages_;
  std::vector<std::string> seen_;
};

// Tests the one-page preparation: the form is scanned and planned while the résumé tailored for
// the job is taken up again, filled with the applicant's Context, given that résumé and reviewed;
// the run ends ready for review, and the site received nothing.
TEST_F(ManualPreparationTest, PreparesAOnePageFormForReviewWithoutSubmitting) {
  const Job job = openJob(kOnePage);
  // The job's résumé is tailored first, by the local service's pipeline.
  blockOn(service()->tailorResume(job, "", {}, true));
  ASSERT_TRUE(waitUntil([&] {
    const auto& pipeline = service()->pipeline.get();
    return pipeline && !pipeline->isRunning();
  }, 60s));
  const auto [documents, digest] = tailoredResume(job);
  ASSERT_TRUE(documents.resume);

  ASSERT_EQ(prepareForReview(), "");

  const PreparationState& state = browser_->preparation();
  EXPECT_EQ(state.preparationMessage.get(), "Ready for your review");
  EXPECT_FALSE(state.isPreparingApplication.get());
  EXPECT_FALSE(state.preparationFailure);
  EXPECT_TRUE(browser_->review().applicationReview.get()) << "the review pass ran";
  EXPECT_FALSE(browser_->review().didRequestSubmission.get());
  EXPECT_THAT((std::vector<std::string>{"Scanning application + tailoring résumé…",
                                        "Using the existing verified tailored résumé · waiting for scan…",
                                        "Scan + tailoring succeeded · filling approved fields…", "Ready for your review"}),
              IsSubsetOf(seen_));
  EXPECT_LT(std::find(seen_.begin(), seen_.end(), "Scan + tailoring succeeded · filling approved fields…"),
            std::find(seen_.begin(), seen_.end(), "Ready for your review"));

  // The applicant's own values are on the page, with the résumé tailored for this job.
  EXPECT_EQ(value("#first_name"), "Avery");
  EXPECT_EQ(value("#last_name"), "Quinn");
  EXPECT_EQ(value("#email"), "avery.quinn@example.com");
  // The upload takes the applicant's name once the Context has loaded it, in the tailored résumé's
  // folder; its bytes are the tailored résumé's.
  ASSERT_TRUE(browser_->attachment().preparedResume);
  EXPECT_EQ(std::filesystem::path(*browser_->attachment().preparedResume).parent_path(),
            std::filesystem::path(*documents.resume).parent_path());
  EXPECT_EQ(browser_->attachment().preparedResumeHash, digest);
  EXPECT_EQ(run(browser_, "return document.getElementById('resume').files.length;").get<int>(), 1);

  // Nothing was sent to the site.
  const json record = server_.record(kOnePageHost);
  EXPECT_TRUE(record.value("submissions", json::array()).empty()) << record.dump();
  for (const auto& request : server_.requests()) EXPECT_EQ(request.path.find("/submit"), std::string::npos) << request.path;
}

// Tests the multi-step preparation of a Workday application: each step is filled from Context and
// continued, the résumé step gets the tailored résumé, and the run stops at the review page ready
// for the user's final review; the site's record holds the applicant's values and the résumé's
// bytes, and no submission.
TEST_F(ManualPreparationTest, WalksAWorkdayApplicationToItsReviewPageWithoutSubmitting) {
  const Job job = openJob(kWorkday);
  ASSERT_EQ(prepareForReview(), "");

  const PreparationState& state = browser_->preparation();
  EXPECT_EQ(state.preparationMessage.get(), "Workday application ready for your final review");
  EXPECT_FALSE(state.isPreparingApplication.get());
  EXPECT_FALSE(state.preparationFailure);
  EXPECT_TRUE(browser_->review().applicationReview.get());
  EXPECT_FALSE(browser_->review().didRequestSubmission.get());
  EXPECT_THAT((std::vector<std::string>{"Preparing Workday application from Context…",
                                        "Workday step 1 · scanning approved fields…", "Workday step 1 · continuing…",
                                        "Workday step 1 complete · loading the next step…",
                                        "Workday step 2 · attaching standard résumé…",
                                        "Workday step 3 · scanning approved fields…"}),
              IsSubsetOf(seen_));
  EXPECT_THAT(assistance_->records,
              ElementsAre("1 scanning", "1 fields-processed", "2 scanning", "2 fields-processed", "2 resume-attached",
                          "3 scanning", "3 fields-processed", "3 final-review"));
  EXPECT_EQ(assistance_->visualTurns, 0);

  const json record = server_.record(kWorkdayHost);
  const json steps = record.value("steps", json::array());
  ASSERT_EQ(steps.size(), 2u) << record.dump();
  EXPECT_EQ(steps[0]["step"], "My Information");
  EXPECT_EQ(steps[0]["values"], (json{{"legalNameSection_firstName", "Avery"},
                                      {"legalNameSection_lastName", "Quinn"},
                                      {"email", "avery.quinn@example.com"},
                                      {"phone-number", "+1 303 555 0142"},
                                      {"addressSection_city", "Denver"}}));
  EXPECT_EQ(steps[1]["step"], "My Experience");
  // The résumé the site received is, byte for byte, the applicant's standard résumé.
  const json files = record.value("files", json::array());
  ASSERT_EQ(files.size(), 1u) << record.dump();
  EXPECT_EQ(files[0]["field"], "resume");
  EXPECT_EQ(steps[1]["values"]["resume"], files[0]["name"]);
  const DocumentsResponse documents = blockOn(browser_->attachment().preferredApplicationDocuments(job, true));
  ASSERT_TRUE(documents.resume);
  EXPECT_EQ(files[0]["sha256"], crypto::sha256Hex(std::string_view(files::readFile(*documents.resume))));
  EXPECT_EQ(browser_->attachment().preparedResumeHash, files[0]["sha256"].get<std::string>());
  EXPECT_TRUE(record.value("submissions", json::array()).empty()) << record.dump();
  EXPECT_TRUE(record.value("refusals", json::array()).empty()) << record.dump();
}

// Tests how a run ends short of the review: a step that asks for a résumé the applicant has not
// got stops for that answer (no failure); a cancelled run says so and drops the prepared résumé;
// a page without a form fails with the assistant's message; and a run whose tab went to another
// page ends without a word. The sites receive no submission in any case.
TEST_F(ManualPreparationTest, EndsShortOfTheReviewWithTheOutcomeOfEachStop) {
  // No résumé: the Workday step with the file input stops the run for it.
  fakes_->on.loadApplicationDocuments = [](BrowserModel&, const Job&, bool) -> Task<DocumentsResponse> {
    co_return DocumentsResponse{};
  };
  openJob(kWorkday);
  ASSERT_EQ(prepareForReview(), "") << "a stop for answers is no failure";
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "Needs your answer: Add a résumé to Applicant Context");
  EXPECT_FALSE(browser_->preparation().preparationFailure);
  EXPECT_FALSE(browser_->preparation().isPreparingApplication.get());
  EXPECT_EQ(browser_->review().applicationReview.get(),
            (ApplicationReview{{"Add a résumé to Applicant Context"}, false, false}));
  EXPECT_EQ(server_.record(kWorkdayHost)["steps"].size(), 1u) << "the first step was sent, the résumé step was not";
  fakes_->on.loadApplicationDocuments = nullptr;

  // Cancelled while the first step is filled: the résumé prepared for the run is dropped, its digest kept.
  openJob(kWorkday);
  browser_->manual().prepareApplication();
  ASSERT_TRUE(browser_->preparation().preparationTask);
  const TaskHandle<void> cancelled = *browser_->preparation().preparationTask;
  ASSERT_TRUE(waitUntil([&] {
    return browser_->preparation().preparationMessage.get() == "Workday step 1 · filling from Context…";
  }, 120s)) << browser_->preparation().preparationMessage.get();
  cancelled.cancel();
  ASSERT_TRUE(waitUntil([&] { return cancelled.isDone(); }));
  EXPECT_EQ(browser_->preparation().preparationMessage.get(),
            "Preparation cancelled. Keep the current LinkedIn step open and retry.");
  EXPECT_TRUE(browser_->preparation().preparationFailure);
  EXPECT_FALSE(browser_->preparation().isPreparingApplication.get());
  EXPECT_FALSE(browser_->attachment().preparedResume);
  EXPECT_TRUE(browser_->attachment().preparedResumeHash);

  // A page without a form: the assistant's failure is the run's.
  openJob("jobs.example-careers.test/submit/received.html");
  EXPECT_EQ(prepareForReview(), "Open the application form before preparing it. No fields were found on this page.");
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::failed(
                "Open the application form before preparing it. No fields were found on this page."));
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), browser_->form().assistState.get().message);
  EXPECT_FALSE(browser_->preparation().isPreparingApplication.get());

  // The tab leaves the page while the one-page run scans and tailors: the run ends quietly.
  openJob(kOnePage);
  browser_->manual().prepareApplication();
  ASSERT_TRUE(browser_->preparation().preparationTask);
  const TaskHandle<void> superseded = *browser_->preparation().preparationTask;
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "Scanning application + tailoring résumé…");
  load(browser_, site("jobs.example-careers.test/submit/received.html"));
  ASSERT_TRUE(waitUntil([&] { return superseded.isDone(); }, 120s));
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "");
  EXPECT_FALSE(browser_->preparation().preparationFailure);
  EXPECT_FALSE(browser_->preparation().isPreparingApplication.get());

  EXPECT_TRUE(server_.record(kWorkdayHost).value("submissions", json::array()).empty());
  EXPECT_TRUE(server_.record(kOnePageHost).value("submissions", json::array()).empty());
}

}  // namespace manual_preparation_test
}  // namespace tavix::testing
