// The LinkedIn queue on the LinkedIn fixture site, with the Corvane stand-in as the local service:
// each Easy Apply job opens in a tab of the LinkedIn browser, its modal is walked step by step from
// the applicant's own data to the modal's review, and nothing is submitted; a job whose Apply leaves
// for the employer's site is passed over. What LinkedIn received is read from the fixture's record.
#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "answers/auto_apply_question.h"
#include "browser/attachment/document_attachment.h"
#include "browser/attachment/resume_attachment_store.h"
#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/linkedin/easy_apply_preparation.h"
#include "browser/linkedin/visual_click_turn.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "learning/browser_learning_store.h"
#include "platform/crypto/random.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"

namespace tavix::testing {
namespace easy_apply_queue {

using ::testing::ElementsAre;

constexpr const char* kHost = "www.linkedin.com";

// A model that must not be needed: every fixture step has its one Next.
class UnusedProposer final : public VisualProposer {
 public:
  Task<VisualProposalResponse> visualProposal(std::string, std::string) override {
    ++asked;
    co_return VisualProposalResponse{"Thought: none.\nAction: call_user()", "vellom-test", "medium"};
  }
  int asked = 0;
};

class EasyApplyQueueTest : public BrowserFixture {
 protected:
  EasyApplyQueueTest() {
    folder_ = std::filesystem::path(g_get_tmp_dir()) / ("easy-apply-queue-" + crypto::randomUuid());
    learning_ = BrowserLearningStore::forFolder(folder_ / "learning", UserDefaults::inMemory());
    BrowserDependencies dependencies = fakes_->dependencies();
    dependencies.stepAssistance = std::make_shared<LearningStepAssistance>(learning_, proposer_);
    browser_ = BrowserModel::create(standIn_.service(), std::move(dependencies), store_);
    browser_->attachment().resumeAttachmentStore = std::make_shared<ResumeAttachmentStore>(folder_ / "receipts");
    show(browser_);
    queue_ = AutoApplyQueue::create(
        std::make_shared<BrowserAutoApplyDriver>(browser_, std::make_shared<LinkedInEasyApplyPreparer>()), nullptr, 1,
        std::nullopt);
  }
  ~EasyApplyQueueTest() override {
    queue_->stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The LinkedIn job as the local service lists it.
  Job addJob(const std::string& id) {
    return blockOn(standIn_.service()->addJob(secureSite(std::string(kHost) + "/jobs/view/" + id + "/"), false));
  }

  // Answers the applicant gave for the job before (in the questions popup), which Context has no
  // rule for: laid over every plan of the job as the applicant's own.
  void rememberAnswers(const Job& job) {
    BrowserPrompts& prompts = browser_->prompts();
    prompts.ensurePopupAnswerScope();
    const auto keyOf = [](const char* label) {
      PlannedField field;
      field.label = label;
      return AutoApplyQuestion::overrideKey(field);
    };
    auto& answers = prompts.popupAnswerOverrides[job.url];
    answers[keyOf("Phone country code")] = "United States (+1)";
    answers[keyOf("How many years of work experience do you have with Python?")] = "6";
  }

  // The window shows the LinkedIn browser's active tab, as the browser column does.
  void showActiveTab() {
    WebKitWebView* view = browser_->activeBrowser()->webView();
    if (window_.get_child() && window_.get_child()->gobj() == GTK_WIDGET(view)) return;
    if (Gtk::Widget* shown = window_.get_child()) gtk_container_remove(GTK_CONTAINER(window_.gobj()), shown->gobj());
    moveWebView(view, window_);
    gtk_widget_show(GTK_WIDGET(view));
  }

  CorvaneStandIn standIn_;
  std::filesystem::path folder_;
  std::shared_ptr<BrowserLearningStore> learning_;
  std::shared_ptr<UnusedProposer> proposer_ = std::make_shared<UnusedProposer>();
  std::shared_ptr<AutoApplyQueue> queue_;
};

// Tests the LinkedIn queue end to end: two Easy Apply jobs are prepared through the multi-step modal
// to its review (the site received every step, with the applicant's values and résumé, and no
// submission), and an external-apply job between them is passed over without a step sent.
TEST_F(EasyApplyQueueTest, PreparesEasyApplyJobsThroughTheModalToTheirReview) {
  const Job first = addJob("4100000001");
  const Job external = addJob("4100000002");
  const Job second = addJob("4100000004");
  for (const Job& job : {first, second}) rememberAnswers(job);
  for (const Job& job : {first, external, second}) queue_->enqueue(job);
  // The LinkedIn browser shows LinkedIn, as the workspace's LinkedIn page has it before a run.
  load(browser_, secureSite(std::string(kHost) + "/jobs/"));

  queue_->startQueuedJobs();
  ASSERT_TRUE(waitUntil([&] {
    showActiveTab();
    return queue_->state().get() == AutoApplyQueue::State::completed;
  }, 600s)) << queue_->message().get();

  const auto& outcomes = queue_->outcomes().get();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].id, first.id);
  EXPECT_EQ(outcomes[1].id, external.id);
  EXPECT_EQ(outcomes[1].reason, easy_apply::kNoEasyApply);
  EXPECT_EQ(outcomes[2].id, second.id);
  // The two prepared jobs are ready for the user's final review, with nothing left to complete: the
  // modal's review step has no questions and is no failed scan.
  for (const std::size_t prepared : {0u, 2u}) {
    EXPECT_TRUE(outcomes[prepared].readyForReview) << outcomes[prepared].reason;
    EXPECT_EQ(outcomes[prepared].reason, "Verified application ready to submit.");
  }
  for (const auto& tab : browser_->tabs()) {
    const auto& shown = tab->selectedJob.get();
    if (tab == browser_ || !shown || (shown->id != first.id && shown->id != second.id)) continue;
    SCOPED_TRACE(shown->id);
    const auto& review = tab->review().applicationReview.get();
    ASSERT_TRUE(review);
    EXPECT_THAT(review->missing, ::testing::IsEmpty());
    EXPECT_TRUE(review->canSubmit);
    EXPECT_FALSE(review->submitted);
  }

  // What LinkedIn received: each application's three steps, in order, with the applicant's values.
  const json record = server_.record(kHost);
  const json steps = record.value("steps", json::array());
  const DocumentsResponse documents = blockOn(browser_->attachment().preferredApplicationDocuments(first, true));
  ASSERT_TRUE(documents.resume);
  const std::string resumeDigest = crypto::sha256Hex(std::string_view(files::readFile(*documents.resume)));
  for (const char* application : {"4100000001", "4100000004"}) {
    SCOPED_TRACE(application);
    std::vector<json> sent;
    for (const json& step : steps) {
      if (step.value("application", "") == application) sent.push_back(step);
    }
    ASSERT_EQ(sent.size(), 3u) << record.dump();
    EXPECT_EQ(sent[0]["step"], "Contact info");
    EXPECT_EQ(sent[0]["values"], (json{{"firstName", "Avery"},
                                       {"lastName", "Quinn"},
                                       {"email", "avery.quinn@example.com"},
                                       {"phoneCountry", "United States (+1)"},
                                       {"phone", "303 555 0142"}}));  // the number beside its code
    EXPECT_EQ(sent[1]["step"], "Resume");
    EXPECT_EQ(sent[2]["step"], "Additional Questions");
    EXPECT_EQ(sent[2]["values"], (json{{"yearsPython", "6"}, {"authorized", "Yes"}, {"sponsorship", "No"}}));
  }
  // The résumé LinkedIn received for each application is the applicant's, byte for byte.
  const json files = record.value("files", json::array());
  ASSERT_EQ(files.size(), 2u) << record.dump();
  for (const json& file : files) EXPECT_EQ(file["sha256"], resumeDigest);
  EXPECT_TRUE(record.value("submissions", json::array()).empty()) << record.dump();
  EXPECT_TRUE(record.value("refusals", json::array()).empty()) << "no step was refused: " << record.dump();

  // Each prepared application waits at the modal's review in its own tab.
  std::vector<std::string> reviewing;
  for (const auto& tab : browser_->tabs()) {
    if (tab == browser_ || !tab->selectedJob.get()) continue;
    const json shown = run(tab, "return document.querySelector('#flow-submit')?.innerText || '';");
    if (shown == "Submit application") reviewing.push_back(tab->selectedJob.get()->id);
  }
  EXPECT_THAT(reviewing, ElementsAre(first.id, second.id));
  EXPECT_EQ(proposer_->asked, 0) << "every step had its one safe Next";
  std::vector<std::string> learned;
  for (const auto& event : learning_->events.get()) {
    if (event.state == "final-review") learned.push_back(event.jobID);
  }
  EXPECT_THAT(learned, ElementsAre(first.id, second.id)) << "each walk ended at the review and said so";
}

}  // namespace easy_apply_queue
}  // namespace tavix::testing
