// Tests of the résumé editor model over scripted load and update functions: local undo and redo
// with their cap, the checks before an update, what a failed save keeps, the service's undo and
// redo once the local history is used up, and the busy guard while a call is in flight.
#include "resume/resume_editor_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "platform/async/spawn_holding.h"

namespace tavix {
namespace {

// The tests edit a point by its id but read it back by its position, so p1 must stay at index 0
// and p2 at index 1.
ResumeEditorPoint point(std::string id, std::string text, std::string heading = "Engineer · Northwind") {
  return {std::move(id), "Experience", std::move(heading), std::move(text)};
}

// Both flags default to false, so a reply built without them offers no further undo or redo from
// the service.
ResumeEditorState savedState(std::string revision, std::vector<ResumeEditorPoint> points, bool canUndo = false,
                             bool canRedo = false) {
  ResumeEditorState state;
  state.jobID = "job-1";
  state.revision = std::move(revision);
  state.versionNumber = 2;
  state.totalVersions = 3;
  state.canUndo = canUndo;
  state.canRedo = canRedo;
  state.origin = "tailor";
  state.points = std::move(points);
  return state;
}

// What the update function was given.
struct UpdateCall {
  // `state` is the last saved state and `points` the current wording, so the two differ while
  // there are unsaved edits.
  ResumeEditorState state;
  std::vector<ResumeEditorPoint> points;
  std::string action;
  std::string conditions;
};

// The cloud as the model sees it: a load answer, and one scripted reply (or failure) per update; an
// update may also be held until the test lets it go.
class ScriptedEditor {
 public:
  // Both flags are set, so the service's undo and redo are on offer right after a load. What then
  // blocks them is the model's own local history or unsaved edits.
  ResumeEditorState loaded = savedState("r1", {point("p1", "Built billing APIs."), point("p2", "Led the queue move.")},
                                        /*canUndo=*/true, /*canRedo=*/true);
  std::optional<std::string> loadFailure;
  // Each update takes one reply from the front. The pair is a success, holding the new state and
  // perhaps the path of a PDF; the plain string is the message of a failure.
  std::deque<std::variant<std::pair<ResumeEditorState, std::optional<std::string>>, std::string>> replies;
  std::vector<UpdateCall> calls;
  // When set, an update stops after being recorded and before it takes its reply, until the test
  // resumes this continuation.
  std::optional<Continuation<bool>> hold;

  // The two functions capture `this`, so the ScriptedEditor must outlive the models made from it.
  // As a fixture member it does, since the models are locals of the test bodies.
  std::shared_ptr<ResumeEditorModel> model(std::optional<std::string> preview = "/tmp/saved.pdf") {
    return std::make_shared<ResumeEditorModel>(
        std::move(preview),
        [this]() -> Task<ResumeEditorState> {
          // The failure and the answer are read when a load runs, not when the model is made, so a
          // test can change them between two loads.
          if (loadFailure) throw std::runtime_error(*loadFailure);
          co_return loaded;
        },
        [this](ResumeEditorState state, std::vector<ResumeEditorPoint> points, std::string action,
               std::string conditions) -> Task<std::pair<ResumeEditorState, std::optional<std::string>>> {
          // Recording comes first, so `calls` also counts updates that are held or fail, and a
          // test can wait for it to fill while the call is still in flight.
          calls.push_back({std::move(state), std::move(points), std::move(action), std::move(conditions)});
          if (hold) {
            Continuation<bool> waiting = *hold;
            co_await waiting;
          }
          // An update the test did not script becomes an error that the test can see. Taking the
          // front of an empty deque would be undefined behaviour.
          if (replies.empty()) throw std::runtime_error("No scripted reply.");
          auto reply = std::move(replies.front());
          replies.pop_front();
          // The reply has already left the queue, so a scripted failure hits one update and the
          // next one gets the following reply.
          if (auto* failure = std::get_if<std::string>(&reply)) throw std::runtime_error(*failure);
          co_return std::get<0>(std::move(reply));
        });
  }
};

// GoogleTest builds a new fixture for each test, so recorded calls and scripted replies do not
// carry over.
class ResumeEditorModelTest : public ::testing::Test {
 protected:
  std::shared_ptr<ResumeEditorModel> loadedModel() {
    auto model = editor_.model();
    blockOn(model->load());
    return model;
  }
  ScriptedEditor editor_;
};

TEST_F(ResumeEditorModelTest, EditsAreUndoneAndRedoneLocallyNewestFirst) {
  auto model = loadedModel();
  EXPECT_FALSE(model->dirty());
  model->edit("p1", "Built billing APIs in Go.");
  model->edit("p2", "Led the move to a queue.");
  EXPECT_TRUE(model->dirty());
  EXPECT_EQ(model->message(), ResumeEditorModel::kUnsavedMessage);
  EXPECT_TRUE(model->canSave());
  // With unsaved edits and no local redo, the saved state's redo is not offered.
  EXPECT_FALSE(model->canRedo());

  // p2 was edited last, so its text returns first while the edit of p1 stays in place.
  blockOn(model->undo());
  EXPECT_EQ(model->points()[1].text, "Led the queue move.");
  EXPECT_EQ(model->points()[0].text, "Built billing APIs in Go.");
  EXPECT_TRUE(model->canRedo());
  blockOn(model->redo());
  EXPECT_EQ(model->points()[1].text, "Led the move to a queue.");
  blockOn(model->undo());
  blockOn(model->undo());
  EXPECT_FALSE(model->dirty());
  EXPECT_TRUE(editor_.calls.empty()) << "local history never calls the service";

  // An edit after an undo empties the redo list.
  blockOn(model->redo());
  // Both edits were undone and only the older one, p1, was redone, so the edit of p2 is still
  // waiting for redo. Typing something new has to discard it.
  model->edit("p2", "Another wording.");
  EXPECT_EQ(model->redoDepth(), 0u);
}

// An unknown id and a text equal to the current one are both ignored. Neither adds a history
// entry, so undo never has an empty step, and the status line does not claim unsaved changes.
TEST_F(ResumeEditorModelTest, EditsThatChangeNothingLeaveNoTrace) {
  auto model = loadedModel();
  model->edit("missing", "text");
  model->edit("p1", "Built billing APIs.");
  EXPECT_EQ(model->undoDepth(), 0u);
  EXPECT_EQ(model->message(), ResumeEditorModel::kInitialMessage);
}

TEST_F(ResumeEditorModelTest, HistoryKeepsTheLastHundredEditsThenUndoAsksTheService) {
  auto model = loadedModel();
  // The 101st edit pushes out the oldest entry, the step from the loaded text to "draft 1". A
  // hundred undos therefore stop at "draft 1" and cannot reach the loaded text.
  for (int i = 1; i <= 101; ++i) model->edit("p1", "draft " + std::to_string(i));
  EXPECT_EQ(model->undoDepth(), 100u);
  for (int i = 0; i < 100; ++i) blockOn(model->undo());
  EXPECT_EQ(model->points()[0].text, "draft 1");
  EXPECT_TRUE(editor_.calls.empty());

  editor_.replies.emplace_back(std::pair{savedState("r0", {point("p1", "Older version."), point("p2", "x")}),
                                         std::optional<std::string>("/tmp/v1.pdf")});
  // The local history is empty now, so the same undo() goes to the service.
  blockOn(model->undo());
  ASSERT_EQ(editor_.calls.size(), 1u);
  EXPECT_EQ(editor_.calls[0].action, "undo");
  EXPECT_EQ(editor_.calls[0].points[0].text, "draft 1") << "the unsaved points go with the service's undo";
  EXPECT_EQ(editor_.calls[0].state.revision, "r1");
  EXPECT_EQ(model->points()[0].text, "Older version.");
  // The service's version replaces the points, so the hundred local redo entries, which belong to
  // the old text, must go too.
  EXPECT_EQ(model->undoDepth() + model->redoDepth(), 0u);
  EXPECT_EQ(model->previewPath(), "/tmp/v1.pdf");
}

struct CheckCase {
  const char* name;
  std::string action;
  std::string conditions;
  std::string pointText;
  std::optional<std::string> error;  // none: the service is called
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// Repeats a whole unit rather than a byte, so a character of several bytes stays intact and
// `count` is the number of characters.
std::string repeated(const std::string& unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// Joins the scripted editor of the fixture with the parameter, so every case starts from a loaded
// model.
class ResumeEditorChecksTest : public ResumeEditorModelTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ResumeEditorChecksTest, RefusesBeforeCallingTheService) {
  const CheckCase& c = GetParam();
  auto model = loadedModel();
  model->edit("p1", c.pointText);
  model->setConditions(c.conditions);
  // A reply is ready in every case, so a check that wrongly let an update through would show as a
  // recorded call and a missing error.
  editor_.replies.emplace_back(std::pair{editor_.loaded, std::optional<std::string>()});
  blockOn(model->update(c.action));
  EXPECT_EQ(model->error(), c.error);
  EXPECT_EQ(editor_.calls.size(), c.error ? 0u : 1u);
  if (c.error) {
    EXPECT_EQ(model->message(), ResumeEditorModel::kUnsavedMessage) << "a refusal leaves the status line";
    EXPECT_EQ(model->points()[0].text, c.pointText);
  } else {
    EXPECT_EQ(editor_.calls[0].conditions, c.conditions) << "conditions go as typed";
  }
}

// "é" written as e and a combining accent is one character of two code points and three bytes.
const std::string kDecomposedE = "e\xCC\x81";

// Limits count characters as a reader sees them: 2,000 accented letters pass as conditions
// although they take 6,000 bytes, and 4,000 pass as a point. Surrounding spaces count, so 1 +
// 1,999 + 1 = 2,001 is refused, yet text made only of white space is refused as blank. Conditions
// matter only for "ai", since "manual" passes with none, and "undo" goes through even with a blank
// point.
INSTANTIATE_TEST_SUITE_P(
    Update, ResumeEditorChecksTest,
    ::testing::Values(
        CheckCase{"ai_conditions_at_limit", "ai", repeated(kDecomposedE, 2'000), "Point.", std::nullopt},
        CheckCase{"ai_conditions_over_limit", "ai", repeated("a", 2'001), "Point.", ResumeEditorModel::kConditionsError},
        CheckCase{"ai_surrounding_spaces_count", "ai", " " + repeated("a", 1'999) + " ", "Point.",
                  ResumeEditorModel::kConditionsError},
        CheckCase{"ai_blank_conditions", "ai", " \n\t ", "Point.", ResumeEditorModel::kConditionsError},
        CheckCase{"manual_point_at_limit", "manual", "", repeated(kDecomposedE, 4'000), std::nullopt},
        CheckCase{"manual_point_over_limit", "manual", "", repeated("a", 4'001), ResumeEditorModel::kPointError},
        CheckCase{"manual_blank_point", "manual", "", "   ", ResumeEditorModel::kPointError},
        CheckCase{"ai_blank_point", "ai", "Stress Go.", "\n", ResumeEditorModel::kPointError},
        CheckCase{"undo_skips_the_checks", "undo", "", "   ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResumeEditorModelTest, AFailedSaveKeepsEveryEditAndTheHistory) {
  auto model = loadedModel();
  model->edit("p1", "First rewrite.");
  model->edit("p2", "Second rewrite.");
  editor_.replies.emplace_back(std::string("Tavix Cloud is unavailable."));
  blockOn(model->update("manual"));

  EXPECT_EQ(model->error(), "Tavix Cloud is unavailable.");
  EXPECT_EQ(model->message(), ResumeEditorModel::kPreservedMessage);
  EXPECT_EQ(model->points()[0].text, "First rewrite.");
  EXPECT_EQ(model->points()[1].text, "Second rewrite.");
  // The failed call must not touch the saved state or the preview, because the next attempt is
  // sent against this revision.
  EXPECT_EQ(model->state()->revision, "r1");
  EXPECT_EQ(model->previewPath(), "/tmp/saved.pdf");
  EXPECT_EQ(model->undoDepth(), 2u);
  EXPECT_TRUE(model->canSave());
  // The history survived the failure, so this undo takes back the newest edit, p2, without another
  // call.
  blockOn(model->undo());
  EXPECT_EQ(model->points()[1].text, "Led the queue move.");
  EXPECT_EQ(editor_.calls.size(), 1u) << "the undo after the failure stayed local";
}

TEST_F(ResumeEditorModelTest, ASuccessfulSaveInstallsTheNewVersion) {
  auto model = loadedModel();
  model->edit("p1", "Rewritten.");
  const auto sent = model->points();
  // The reply carries the very points that were sent, so the saved and the current wording agree
  // and the model is clean.
  editor_.replies.emplace_back(std::pair{savedState("r2", sent, true, false), std::optional<std::string>()});
  blockOn(model->update("manual"));

  ASSERT_EQ(editor_.calls.size(), 1u);
  EXPECT_EQ(editor_.calls[0].points, sent);
  EXPECT_EQ(model->state()->revision, "r2");
  EXPECT_FALSE(model->dirty());
  EXPECT_EQ(model->undoDepth(), 0u);
  EXPECT_EQ(model->message(), ResumeEditorModel::kSavedMessage);
  EXPECT_EQ(model->previewPath(), std::nullopt) << "a reply without a PDF clears the preview";
  EXPECT_FALSE(model->error());
}

TEST_F(ResumeEditorModelTest, RedoAsksTheServiceOnlyWhenCleanWithoutLocalRedo) {
  auto model = loadedModel();
  EXPECT_TRUE(model->canRedo());
  // The default flags make the new state end the redo chain, although the loaded state had offered
  // one.
  editor_.replies.emplace_back(std::pair{savedState("r3", editor_.loaded.points), std::optional<std::string>("/b.pdf")});
  blockOn(model->redo());
  ASSERT_EQ(editor_.calls.size(), 1u);
  EXPECT_EQ(editor_.calls[0].action, "redo");
  EXPECT_FALSE(model->canRedo()) << "the new saved state has nothing to redo";
}

TEST_F(ResumeEditorModelTest, WhileBusyEverythingElseIsRefused) {
  auto model = loadedModel();
  model->edit("p1", "Rewritten.");
  // The hold must exist before the update starts, or the scripted function would run straight
  // through to its reply.
  editor_.hold.emplace();
  editor_.replies.emplace_back(std::pair{editor_.loaded, std::optional<std::string>()});
  auto saving = spawnHolding(model, model->update("manual"));
  while (editor_.calls.empty()) g_main_context_iteration(nullptr, TRUE);

  // The loop above has run the main context until the update was recorded. The call is now
  // suspended inside the scripted function, which is the state this test needs.
  EXPECT_TRUE(model->busy());
  EXPECT_EQ(model->message(), "Updating résumé…");
  EXPECT_FALSE(model->canUndo() || model->canRedo() || model->canSave() || model->canUseAI());
  model->edit("p2", "Ignored.");
  EXPECT_EQ(model->points()[1].text, "Led the queue move.");
  // Both calls have to return at once while the first update is still held. A second update that
  // got through would add to `calls`.
  blockOn(model->update("ai"));
  blockOn(model->load());
  EXPECT_EQ(editor_.calls.size(), 1u);

  editor_.hold->resume(true);
  // Resuming only lets the held update go on. Waiting for it here makes sure that it has finished
  // before the busy flag is read.
  blockOn(saving.value());
  EXPECT_FALSE(model->busy());
}

TEST_F(ResumeEditorModelTest, LoadReplacesEditsOrReportsItsFailure) {
  // Before the first load there is no state, so every action is off and an update returns without
  // calling the service.
  auto empty = editor_.model();
  EXPECT_FALSE(empty->canUndo() || empty->canRedo() || empty->canSave() || empty->canUseAI());
  blockOn(empty->update("manual"));
  EXPECT_TRUE(editor_.calls.empty()) << "no update without a state";

  editor_.loadFailure = "Sign in to Tavix Cloud.";
  blockOn(empty->load());
  EXPECT_EQ(empty->error(), "Sign in to Tavix Cloud.");
  EXPECT_FALSE(empty->state());

  // The script is shared by both models, so the failure has to be cleared before the second one
  // can load.
  editor_.loadFailure.reset();
  auto model = loadedModel();
  model->edit("p1", "Unsaved.");
  // Loading again drops the unsaved wording and its history in favour of the saved points, so the
  // edit cannot be brought back by undo.
  blockOn(model->load());
  EXPECT_EQ(model->points()[0].text, "Built billing APIs.");
  EXPECT_EQ(model->undoDepth(), 0u);
  EXPECT_EQ(model->message(), ResumeEditorModel::kUnsavedMessage) << "a load leaves the status line";
  EXPECT_EQ(model->previewPath(), "/tmp/saved.pdf");
}

}  // namespace
}  // namespace tavix
