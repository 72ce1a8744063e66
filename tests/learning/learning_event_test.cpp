// Tests of the learning event record: its review label and its stored JSON form.
#include "learning/browser_learning_event.h"

#include <gtest/gtest.h>

#include "learning_test_support.h"
#include "platform/json/decoding_error.h"

namespace tavix::testing {
namespace {

// Tests that the label takes the phase first, then the reward, then the state.
TEST(LearningEventTest, FeedbackLabel) {
  struct Case {
    const char* name;
    std::string phase;
    std::string state;
    std::optional<std::int64_t> reward;
    std::optional<std::int64_t> correctedX;
    const char* label;
  };
  const std::vector<Case> cases = {
      {"progress note", "state", "action-executed", std::nullopt, std::nullopt, "STATE"},
      {"blocked then approved", "visual-proposal", "guard-rejected", 1, std::nullopt, "CORRECT +1"},
      {"blocked", "visual-proposal", "guard-rejected", std::nullopt, std::nullopt, "BLOCKED"},
      {"no action", "visual-proposal", "no-action", std::nullopt, std::nullopt, "BLOCKED"},
      {"unrated", "visual-proposal", "guard-approved", std::nullopt, std::nullopt, "UNRATED"},
      {"corrected", "visual-proposal", "guard-approved", -1, 412, "CORRECTED -1"},
      {"rejected", "visual-proposal", "guard-approved", -1, std::nullopt, "REJECTED -1"},
      {"reward zero", "visual-proposal", "no-action", 0, std::nullopt, "BLOCKED"},
      {"timed out", "visual-proposal", "inference-timeout", std::nullopt, std::nullopt, "TIMED OUT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto event = sampleEvent();
    event.phase = c.phase;
    event.state = c.state;
    event.reward = c.reward;
    event.correctedX = c.correctedX;
    EXPECT_EQ(event.feedbackLabel(), c.label);
  }
}

// Tests that absent values write no key, the time is cut to the second, and the text reads back.
TEST(LearningEventTest, WritesOnlyPresentKeysAndReadsBack) {
  auto event = sampleEvent();
  event.timestamp += std::chrono::milliseconds(640);
  event.proposedX = 500;
  event.proposedY = 880;
  event.modelOutput = "Action: click(start_box='(500,880)')";
  const auto object = event.toJson();
  EXPECT_EQ(object["timestamp"], "2026-03-04T15:20:07Z");
  for (const char* key : {"model", "screenshotPath", "reward", "correctedY"}) EXPECT_FALSE(object.contains(key)) << key;
  EXPECT_EQ(object["proposedX"], 500);
  const auto back = BrowserLearningEvent::fromJson(json::parse(object.dump()));
  auto expected = event;
  expected.timestamp -= std::chrono::milliseconds(640);
  EXPECT_EQ(back, expected);
}

// Tests the reading rules: which objects read and which make the event unreadable.
TEST(LearningEventTest, ReadingRules) {
  struct Case {
    const char* name;
    std::function<void(json::Json&)> change;
    bool reads;
  };
  const std::vector<Case> cases = {
      {"null reward reads as none", [](json::Json& o) { o["reward"] = nullptr; }, true},
      {"unknown key is ignored", [](json::Json& o) { o["futureField"] = "x"; }, true},
      {"lower-case id", [](json::Json& o) { o["id"] = "6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8"; }, true},
      {"missing rationale", [](json::Json& o) { o.erase("rationale"); }, false},
      {"missing context", [](json::Json& o) { o.erase("context"); }, false},
      {"step as text", [](json::Json& o) { o["step"] = "2"; }, false},
      {"step with a fraction", [](json::Json& o) { o["step"] = 2.5; }, false},
      {"reward as text", [](json::Json& o) { o["reward"] = "1"; }, false},
      {"id no UUID", [](json::Json& o) { o["id"] = "event-1"; }, false},
      {"timestamp with fraction", [](json::Json& o) { o["timestamp"] = "2026-03-04T15:20:07.640Z"; }, false},
      {"timestamp with offset", [](json::Json& o) { o["timestamp"] = "2026-03-04T16:20:07+01:00"; }, false},
      {"impossible date", [](json::Json& o) { o["timestamp"] = "2026-02-30T15:20:07Z"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json::Json object = json::parse(sampleEvent().toJson().dump());
    c.change(object);
    if (c.reads) {
      const auto event = BrowserLearningEvent::fromJson(object);
      EXPECT_EQ(event.id, "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8");
      EXPECT_FALSE(event.reward.has_value());
    } else {
      EXPECT_THROW((void)BrowserLearningEvent::fromJson(object), json::DecodingError);
    }
  }
}

// Tests that two events differing only in correctedY are different.
TEST(LearningEventTest, EqualityConsultsEveryField) {
  auto first = sampleEvent();
  auto second = sampleEvent();
  second.correctedY = 10;
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tavix::testing
