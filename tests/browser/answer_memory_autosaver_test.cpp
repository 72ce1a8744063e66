// Tests of the answer autosaver's quiet period, its states and its failure rule, on the main loop
// without a display.
#include <gtest/gtest.h>

#include "browser/default_browser_dependencies.h"
#include "browser/form/answer_memory_autosaver.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/spawn.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;
using State = AnswerMemoryAutosaver::State;

PlannedField answer(const std::string& label, const std::string& value) {
  PlannedField field;
  field.id = label;
  field.label = label;
  field.type = "text";
  field.value = value;
  return field;
}

// Makes the edits and flushes in the same main-loop turn, as a caller that edits and then saves does.
Task<bool> editAndFlush(AnswerMemoryAutosaver& saver, std::function<void()> edits) {
  edits();
  co_return co_await saver.flush();
}

void turn() {
  for (int index = 0; index < 50; ++index) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
}

class AutosaverTest : public ::testing::Test {
 protected:
  // A saver whose quiet period never ends by itself within a test: only flush() saves.
  explicit AutosaverTest(std::chrono::milliseconds delay = 1h) : saver_(defaultBrowserDependencies().answerMemory, delay) {
    saver_.onChange([this](const State& state) { states_.push_back(state); });
  }

  AnswerMemoryAutosaver::Save save() {
    return [this](std::string url, std::vector<PlannedField> answers) -> Task<SavedAnswersResponse> {
      saved_.push_back(answers.at(0).label + "=" + answers.at(0).value.value_or("") + "@" + url);
      if (duringSave_) std::exchange(duringSave_, nullptr)();
      if (throwing_) throw DesktopServiceError::backendUnavailable("Context is disconnected. Reconnect and retry saving.");
      co_return SavedAnswersResponse{savedCount_, 0};
    };
  }

  AnswerMemoryAutosaver saver_;
  std::vector<State> states_;
  std::vector<std::string> saved_;
  std::int64_t savedCount_ = 1;
  bool throwing_ = false;
  std::function<void()> duringSave_;
};

// Tests that edits wait out the quiet period, the newest edit of a question wins, and a flush
// saves them in the order of their last edits, one save each.
TEST_F(AutosaverTest, EditsWaitAndTheNewestOfEachQuestionIsSaved) {
  EXPECT_TRUE(blockOn(editAndFlush(saver_, [&] {
    saver_.enqueue(answer("City", "Aus"), "u1", save());
    saver_.enqueue(answer("Team", "Data"), "u1", save());
    saver_.enqueue(answer("City", "Austin"), "u2", save());
    EXPECT_EQ(saver_.state(), State::pending());
  }))) << "a flush in the turn of the edits saves at once";
  EXPECT_EQ(saved_, (std::vector<std::string>{"Team=Data@u1", "City=Austin@u2"}));
  EXPECT_EQ(states_, (std::vector<State>{State::pending(), State::pending(), State::pending(), State::saving(),
                                          State::saving(), State::saved()}));
}

// Tests how edits are keyed: by the trimmed, lower-cased label, and per page for a question about
// work authorisation in the job's own country.
TEST_F(AutosaverTest, JurisdictionQuestionsAreKeptApartPerPage) {
  EXPECT_TRUE(blockOn(editAndFlush(saver_, [&] {
    saver_.enqueue(answer("Are you authorized to work?", "Yes"), "u1", save());
    saver_.enqueue(answer("Are you authorized to work?", "No"), "u2", save());
    saver_.enqueue(answer("Team", "Data"), "u1", save());
    saver_.enqueue(answer(" TEAM ", "Web"), "u2", save());
    EXPECT_EQ(saver_.pendingCount(), 3u);
  })));
  EXPECT_EQ(saved_, (std::vector<std::string>{"Are you authorized to work?=Yes@u1", "Are you authorized to work?=No@u2",
                                              " TEAM =Web@u2"}));
}

// Tests that the worker waits out the quiet period before it saves. (Its wait of an hour outlives
// the test, as a flush would wait it out too.)
TEST_F(AutosaverTest, NothingIsSavedDuringTheQuietPeriod) {
  saver_.enqueue(answer("City", "Austin"), "u", save());
  turn();
  EXPECT_TRUE(saved_.empty());
  EXPECT_EQ(saver_.state(), State::pending());
}

// Tests that a blank edit withdraws the waiting one and ignored fields change nothing.
TEST_F(AutosaverTest, BlankAndSecretEditsQueueNothing) {
  saver_.enqueue(answer("City", "  "), "u", save());
  EXPECT_EQ(saver_.state(), State::idle()) << "nothing queued and no worker";
  saver_.enqueue(answer("City", "Austin"), "u", save());
  saver_.enqueue(answer("City", "  "), "u", save());
  EXPECT_EQ(saver_.state(), State::saving()) << "the worker started by the first edit still runs";
  PlannedField secret = answer("Password", "hunter2");
  saver_.enqueue(secret, "u", save());
  PlannedField hidden = answer("Token", "x");
  hidden.type = "hidden";
  saver_.enqueue(hidden, "u", save());
  saver_.enqueue(answer("Enter the verification code", "123456"), "u", save());
  EXPECT_EQ(states_, (std::vector<State>{State::idle(), State::pending(), State::saving()}));
  EXPECT_TRUE(blockOn(saver_.flush()));
  EXPECT_TRUE(saved_.empty());
  EXPECT_EQ(states_.back(), State::saved());
  const std::size_t heard = states_.size();
  EXPECT_TRUE(blockOn(saver_.flush()));
  EXPECT_EQ(states_.size(), heard) << "a flush with nothing queued leaves the state alone";
}

// Tests that a refused save keeps the edit, reports the failure and is saved by the next flush.
TEST_F(AutosaverTest, AFailedSaveStaysQueuedForTheNextFlush) {
  savedCount_ = 0;
  EXPECT_FALSE(blockOn(editAndFlush(saver_, [&] { saver_.enqueue(answer("City", "Austin"), "u", save()); })));
  EXPECT_EQ(saver_.state(), State::failed("This answer could not be saved to Context."));
  EXPECT_EQ(saver_.pendingCount(), 1u);
  throwing_ = true;
  savedCount_ = 1;
  EXPECT_FALSE(blockOn(saver_.flush()));
  EXPECT_EQ(saver_.state(), State::failed("Context is disconnected. Reconnect and retry saving."));
  throwing_ = false;
  EXPECT_TRUE(blockOn(saver_.flush()));
  EXPECT_EQ(saver_.state(), State::saved());
  EXPECT_EQ(saved_, (std::vector<std::string>(3, "City=Austin@u")));
}

// Tests that a newer edit arriving during a failing save replaces the failed one.
TEST_F(AutosaverTest, ANewerEditReplacesTheOneWhoseSaveFailed) {
  savedCount_ = 0;
  duringSave_ = [this] { saver_.enqueue(answer("City", "Boston"), "u", save()); };
  EXPECT_FALSE(blockOn(editAndFlush(saver_, [&] { saver_.enqueue(answer("City", "Austin"), "u", save()); })))
      << "the newer edit still waits";
  EXPECT_EQ(saver_.state().kind, State::Case::failed);
  savedCount_ = 1;
  EXPECT_TRUE(blockOn(saver_.flush()));
  EXPECT_EQ(saved_, (std::vector<std::string>{"City=Austin@u", "City=Boston@u"}));
}

class QuickAutosaverTest : public AutosaverTest {
 protected:
  QuickAutosaverTest() : AutosaverTest(0ms) {}
};

// Tests that the worker saves by itself once the quiet period is over.
TEST_F(QuickAutosaverTest, SavesWithoutAFlushAfterTheQuietPeriod) {
  saver_.enqueue(answer("City", "Austin"), "u", save());
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (saver_.state() != State::saved() && std::chrono::steady_clock::now() < deadline) turn();
  EXPECT_EQ(saver_.state(), State::saved());
  EXPECT_EQ(saved_, (std::vector<std::string>{"City=Austin@u"}));
}

}  // namespace
}  // namespace tavix
