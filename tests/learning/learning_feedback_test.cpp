// Tests of the verdict operations, the frames folder, the autopilot readiness and the training
// exports read back line by line.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "learning/browser_learning_store.h"
#include "learning_test_support.h"
#include "platform/async/task.h"
#include "platform/crypto/random.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::testing {
namespace {

using Store = BrowserLearningStore;

class LearningFeedbackTest : public TemporaryFolderTest {
 protected:
  LearningFeedbackTest() : TemporaryFolderTest("learning-feedback") {}
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    store_ = Store::forFolder(root_ / "Learning", defaults_);
  }
  void TearDown() override {
    store_.reset();
    TemporaryFolderTest::TearDown();
  }
  std::string propose(std::optional<std::string> output = std::string("click(500,500)"),
                      std::optional<std::string> screenshot = std::string("/frames/a.jpg"),
                      std::string state = "guard-approved") {
    return store_->record(learningJob(), 2, "visual-proposal", std::move(state), "Click Next", "why", "ctx/step",
                          std::string("vellom"), std::string("medium"), std::move(output), std::nullopt,
                          std::move(screenshot), std::int64_t{500}, std::int64_t{500});
  }
  const BrowserLearningEvent& event(const std::string& id) {
    for (const auto& e : store_->events.get()) {
      if (e.id == id) return e;
    }
    throw std::runtime_error("no event " + id);
  }

  std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  std::shared_ptr<Store> store_;
};

// Tests the verdicts: what each writes into the event, which marks it clears and what a waiting
// turn then receives.
TEST_F(LearningFeedbackTest, Verdicts) {
  // A teaching click after an armed note.
  const auto corrected = propose();
  store_->awaitingFeedbackID = corrected;
  defaults_->set(Store::awaitingFeedbackKey, DefaultsValue(corrected));
  store_->armCorrection(corrected, "  use the blue one \n");
  EXPECT_EQ(store_->correctionCaptureID.get(), corrected);
  EXPECT_EQ(store_->captureCorrection("", -5, 1400), corrected);
  EXPECT_EQ(event(corrected).correction, "use the blue one · User chose browser control");
  EXPECT_EQ(event(corrected).correctedX, 0);
  EXPECT_EQ(event(corrected).correctedY, 1000);
  EXPECT_FALSE(store_->awaitingFeedbackID->has_value());
  EXPECT_FALSE(defaults_->object(Store::awaitingFeedbackKey).has_value());
  EXPECT_EQ(store_->feedback(corrected), (BrowserLearningFeedback{-1, true}));
  EXPECT_EQ(store_->captureCorrection("Next", 1, 1), std::nullopt);  // nothing armed any more

  // Arming another proposal than the waiting one changes nothing.
  const auto other = propose();
  store_->armCorrection(other, "note");
  EXPECT_FALSE(store_->correctionCaptureID->has_value());
  EXPECT_FALSE(event(other).correction.has_value());

  // A rejection with a blank note, then an approval that is not the waiting proposal.
  const auto rejected = propose();
  store_->rejectAndStop(rejected, "   ");
  EXPECT_EQ(event(rejected).correction, "Rejected by user");
  EXPECT_EQ(store_->feedback(rejected), (BrowserLearningFeedback{-1, false}));
  store_->awaitingFeedbackID = other;
  defaults_->set(Store::awaitingFeedbackKey, DefaultsValue(other));
  store_->markCorrect(rejected);
  EXPECT_EQ(store_->awaitingFeedbackID.get(), other);
  EXPECT_FALSE(defaults_->object(Store::awaitingFeedbackKey).has_value());
  EXPECT_EQ(store_->feedback(rejected), (BrowserLearningFeedback{1, false}));
  EXPECT_FALSE(event(rejected).correction.has_value());
  // The verdicts reached the file.
  const auto stored = storedEvents(store_->eventsFile());
  EXPECT_EQ(stored[0].correctedY, 1000);
}

// Tests that a wait ends with the verdict given while it polls, and at once when learning mode is off.
TEST_F(LearningFeedbackTest, AwaitFeedback) {
  const auto id = propose();
  auto waiting = spawn(store_->awaitFeedback(id));
  // Give the verdict once the turn marked the proposal as waiting.
  auto judge = [&]() -> Task<void> {
    while (store_->awaitingFeedbackID.get() != id) co_await sleepFor(std::chrono::milliseconds(1));
    EXPECT_EQ(defaults_->string(Store::awaitingFeedbackKey).valueOr(""), id);
    store_->rejectAndStop(id, "wrong button");
  };
  blockOn(judge());
  EXPECT_EQ(blockOn(waiting.value()), (BrowserLearningFeedback{-1, false}));

  store_->setLearningMode(false);
  const auto second = propose();
  EXPECT_EQ(blockOn(store_->awaitFeedback(second)), (BrowserLearningFeedback{1, false}));
  EXPECT_FALSE(store_->awaitingFeedbackID->has_value());
  EXPECT_FALSE(event(second).reward.has_value());
}

// Tests that frames are written 0600 in a 0700 folder and the folder keeps the 250 newest files,
// undated entries going first.
TEST_F(LearningFeedbackTest, FramesStayPrivateAndBounded) {
  const auto frames = store_->framesDirectory();
  for (int index = 0; index < 250; ++index) {
    char name[64];
    std::snprintf(name, sizeof name, "old-%03d.jpg", index);
    files::writeAtomically(frames / name, "x");
    const utimbuf times{1000000 + index, 1000000 + index};
    ::utime((frames / name).c_str(), &times);
  }
  std::filesystem::create_symlink("/nonexistent", frames / "dangling.jpg");
  const auto path = store_->saveFrame("\xFF\xD8jpeg", "6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8");
  EXPECT_EQ(path.filename(), "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8.jpg");
  EXPECT_EQ(files::readFile(path), "\xFF\xD8jpeg");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(frames), 0700u);
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) {
    (void)entry;
    ++count;
  }
  EXPECT_EQ(count, 250u);
  EXPECT_FALSE(std::filesystem::is_symlink(frames / "dangling.jpg"));
  EXPECT_FALSE(std::filesystem::exists(frames / "old-000.jpg"));
  EXPECT_TRUE(std::filesystem::exists(frames / "old-001.jpg"));
  EXPECT_THROW(store_->saveFrame("x", "../escape"), std::invalid_argument);
}

// Tests the readiness line, the autopilot rule and the switch over sets of reviewed proposals.
TEST_F(LearningFeedbackTest, Readiness) {
  struct Case {
    const char* name;
    int rejectedOld;      // reviewed proposals before the window, all rejected
    int approved;         // then this many approved
    int rejectedNew;      // then this many rejected
    std::optional<std::int64_t> rate;
    bool ready;
    const char* summary;
  };
  const std::vector<Case> cases = {
      {"none", 0, 0, 0, std::nullopt, false, "AUTOPILOT LOCKED · 0/20 reviewed · awaiting first reward"},
      {"19 approved", 0, 19, 0, 100, false, "AUTOPILOT LOCKED · 19/20 reviewed · 100% approved"},
      {"18 of the newest 20", 10, 18, 2, 90, true,
       "AUTOPILOT READY · 90% approved across the latest reviewed actions"},
      {"17 of 20", 0, 17, 3, 85, false, "AUTOPILOT LOCKED · 20/20 reviewed · 85% approved"},
      {"1 of 8", 0, 1, 7, 13, false, "AUTOPILOT LOCKED · 8/20 reviewed · 13% approved"},
      {"3 of 8", 0, 3, 5, 38, false, "AUTOPILOT LOCKED · 8/20 reviewed · 38% approved"},
  };
  // The counts cover every reviewed proposal, not only the window; a reward of 0 or -1 is reviewed
  // and not approved.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_->events = std::vector<BrowserLearningEvent>{};
    store_->setLearningMode(true);
    std::vector<BrowserLearningEvent> events;
    const auto add = [&](std::int64_t reward) {
      auto event = sampleEvent(crypto::randomUuid());
      event.reward = reward;
      events.push_back(event);
    };
    for (int i = 0; i < c.rejectedOld; ++i) add(-1);
    for (int i = 0; i < c.approved; ++i) add(1);
    for (int i = 0; i < c.rejectedNew; ++i) add(i % 2 == 0 ? -1 : 0);
    auto note = sampleEvent(crypto::randomUuid());
    note.phase = "state";
    note.reward = 1;
    events.push_back(note);  // progress notes count nowhere
    events.push_back(sampleEvent(crypto::randomUuid()));  // nor do unrated proposals
    store_->events = events;
    EXPECT_EQ(store_->reviewedProposalCount(), c.rejectedOld + c.approved + c.rejectedNew);
    EXPECT_EQ(store_->approvedProposalCount(), c.approved);
    EXPECT_EQ(store_->recentApprovalRate(), c.rate);
    EXPECT_EQ(store_->autopilotReady(), c.ready);
    EXPECT_EQ(store_->readinessSummary(), c.summary);
    store_->requestLearningMode(false);
    EXPECT_EQ(store_->learningMode(), !c.ready);
  }
}

// Tests the guidance text for the next prompt.
TEST_F(LearningFeedbackTest, GuidanceSummary) {
  EXPECT_EQ(store_->guidanceSummary(), "No reviewed visual-model examples yet.");
  std::vector<BrowserLearningEvent> events;
  for (int step = 1; step <= 6; ++step) {
    auto event = sampleEvent(crypto::randomUuid());
    event.step = step;
    event.reward = step % 2 == 0 ? 1 : -1;
    if (step == 5) event.correction = "  pick Save ";
    if (step == 3) event.correction = "   ";
    events.push_back(event);
  }
  store_->events = events;
  EXPECT_EQ(store_->guidanceSummary(),
            "Approved on step 6: Click Next.\n"
            "Rejected on step 5: Click Next. User guidance:   pick Save .\n"
            "Approved on step 4: Click Next.\n"
            "Rejected on step 3: Click Next. User guidance: choose a different control.");
  EXPECT_EQ(store_->guidanceSummary(0), "No reviewed visual-model examples yet.");
}

// Tests that the exports are JSON Lines that read back with the expected lines, and that events
// which teach nothing reach neither file.
TEST_F(LearningFeedbackTest, TrainingExportsReadBack) {
  propose();  // unrated
  const auto approved = propose(std::string("Thought: next\nclick(500,500) é"));
  store_->markCorrect(approved);
  EXPECT_EQ(files::readFile(store_->preferenceFile()), "");
  const auto corrected = propose();
  store_->awaitingFeedbackID = corrected;
  store_->armCorrection(corrected, "");
  store_->captureCorrection("Save & Continue", 412, 880);
  // No model action, corrected with a teaching click: a supervised line of the user's point.
  const auto taught = store_->record(learningJob(), 3, "visual-proposal", "no-action", "none", "why", "ctx",
                                     std::string(" "), std::nullopt, std::nullopt, std::nullopt,
                                     std::string("/frames/b.jpg"));
  store_->awaitingFeedbackID = taught;
  store_->armCorrection(taught, "");
  store_->captureCorrection("Next", 10, 20);
  const auto rejected = propose();
  store_->rejectAndStop(rejected, "wrong");  // no corrected point: no line
  const auto noFrame = propose(std::string("click(1,1)"), std::nullopt);
  store_->markCorrect(noFrame);  // no screenshot: no line
  store_->record(learningJob(), 4, "state", "final-review", "Review", "done", "ctx");

  const auto supervised = jsonLines(store_->supervisedFile());
  ASSERT_EQ(supervised.size(), 2u);
  const json::Json expectedApproved = {
      {"messages",
       {{{"content", {{{"image", "/frames/a.jpg"}, {"type", "image"}}, {{"text", "ctx/step"}, {"type", "text"}}}},
         {"role", "user"}},
        {{"content", "Thought: next\nclick(500,500) é"}, {"role", "assistant"}}}},
      {"metadata", {{"job_id", "job-7"}, {"model", "vellom"}, {"step", 2}, {"thinking_level", "medium"}}},
      {"reward", 1}};
  EXPECT_EQ(supervised[0], expectedApproved);
  EXPECT_EQ(supervised[1]["messages"][1]["content"],
            "Action: click(start_box='<|box_start|>(10,20)<|box_end|>')");
  EXPECT_EQ(supervised[1]["metadata"],
            (json::Json{{"job_id", "job-7"}, {"source", "human-correction-after-no-action"}, {"step", 3}}));

  const auto preference = jsonLines(store_->preferenceFile());
  ASSERT_EQ(preference.size(), 1u);
  EXPECT_EQ(preference[0]["chosen"], "Action: click(start_box='<|box_start|>(412,880)<|box_end|>')");
  EXPECT_EQ(preference[0]["rejected"], "click(500,500)");
  EXPECT_EQ(preference[0]["correction"], "User chose Save & Continue");
  EXPECT_EQ(preference[0]["images"], json::Json::array({"/frames/a.jpg"}));
  EXPECT_EQ(preference[0]["prompt"], "ctx/step");
  // Sorted keys, escaped slashes and raw characters beyond ASCII, as the lines are written.
  const std::string text = files::readFile(store_->supervisedFile());
  EXPECT_EQ(text.find("{\"messages\":[{\"content\":[{\"image\":\"\\/frames\\/a.jpg\",\"type\":\"image\"}"), 0u);
  EXPECT_NE(text.find("é"), std::string::npos);
  EXPECT_EQ(modeOf(store_->preferenceFile()), 0600u);
}

// Tests that a page text that is not valid UTF-8 is stored readable, so the file still loads.
TEST_F(LearningFeedbackTest, InvalidTextIsStoredReadable) {
  const auto id = store_->record(learningJob(), 1, "visual-proposal", "guard-approved", "Click \xFF\xFE", "why",
                                 "ctx \xC3", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::string("/frames/c.jpg"), std::int64_t{1}, std::int64_t{2});
  store_->markCorrect(id);
  const auto stored = storedEvents(store_->eventsFile());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].action, "Click \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(jsonLines(store_->supervisedFile()).size(), 1u);
}

}  // namespace
}  // namespace tavix::testing
