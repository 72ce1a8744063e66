// The outcome of a fill run without a page: the summary grammar, the counts of fields nobody
// confirmed, and the answer saver's order and failure rule.
#include <gtest/gtest.h>

#include "browser/browser_model.h"
#include "browser/default_browser_dependencies.h"
#include "browser/fill/fill_outcome.h"
#include "browser/form/answer_memory_autosaver.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using json = nlohmann::json;

struct SummaryCase {
  const char* label;
  int filled;
  std::vector<std::string> failed;
  int learned;
  bool learningFailed;
  std::string summary;
};

void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.label; }

class FillSummary : public ::testing::TestWithParam<SummaryCase> {};

// Tests each piece of the summary and its singular and plural forms.
TEST_P(FillSummary, FollowsTheGrammar) {
  const SummaryCase& c = GetParam();
  EXPECT_EQ(c.learningFailed ? fillLearningFailureSummary(c.filled, c.failed) : fillSummary(c.filled, c.failed, c.learned),
            c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, FillSummary,
    ::testing::Values(
        SummaryCase{"one", 1, {}, 0, false, "Filled 1 approved field."},
        SummaryCase{"none", 0, {}, 0, false, "Filled 0 approved fields."},
        SummaryCase{"failedAndLearned", 5, {"Country", "Date"}, 2, false,
                    "Filled 5 approved fields. Could not verify: Country, Date. Added 2 reviewed Vellom answers to "
                    "Context."},
        SummaryCase{"oneLearned", 3, {}, 1, false, "Filled 3 approved fields. Added 1 reviewed Vellom answer to Context."},
        SummaryCase{"repeatedLabel", 2, {"Phone", "Phone"}, 0, false, "Filled 2 approved fields. Could not verify: Phone, Phone."},
        SummaryCase{"learningFailed", 1, {}, 0, true,
                    "Filled 1 approved field, but Context could not learn the Vellom answer: Retry the pending Context "
                    "save."},
        SummaryCase{"learningFailedWithFailures", 4, {"City"}, 0, true,
                    "Filled 4 approved fields, but Context could not learn the Vellom answer: Retry the pending "
                    "Context save. Could not verify: City."}),
    testing::caseName<SummaryCase>);

PlannedField field(const std::string& id, const std::string& label) {
  PlannedField planned;
  planned.id = id;
  planned.label = label;
  planned.type = "text";
  planned.value = "x";
  return planned;
}

struct TallyCase {
  const char* label;
  json result;  // null: the script answered no record
  int filled;
  std::vector<std::string> recorded;  // failures the script and the phases recorded
  FillTally tally;
};

void PrintTo(const TallyCase& c, std::ostream* out) { *out << c.label; }

class FillTallyTest : public ::testing::TestWithParam<TallyCase> {};

// Tests that every sent field ends filled or failed, and that nobody's silence reads as success.
TEST_P(FillTallyTest, CountsEveryUnconfirmedFieldAsFailed) {
  const TallyCase& c = GetParam();
  const std::vector<PlannedField> sent = {field("a", "Name"), field("b", "Date"), field("c", "Relocate")};
  const json result = c.result.is_object() ? c.result : json::object();
  EXPECT_EQ(tallyFill(sent, result, c.result.is_object(), c.filled, c.recorded), c.tally);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FillTallyTest,
    ::testing::Values(
        TallyCase{"allFilled", {{"filled", 3}}, 3, {}, {3, 3, 0, {}}},
        TallyCase{"scriptFailure", {{"filled", 2}, {"failed", {"Date"}}}, 2, {"Date"}, {3, 2, 1, {"Date"}}},
        TallyCase{"noRecord", nullptr, 0, {}, {3, 0, 3, {"Name", "Date", "Relocate"}}},
        TallyCase{"handedOffNotDriven", {{"filled", 2}, {"nativeDates", {{{"id", "b"}, {"value", "x"}}}}}, 2, {"Date"},
                  {3, 2, 1, {"Date"}}},
        TallyCase{"passedOverSilently", {{"filled", 0}, {"failed", {"Name", "Date"}}}, 0, {"Name", "Date"},
                  {3, 0, 3, {"Name", "Date", "Relocate"}}},
        TallyCase{"passedOverAmongFilled", {{"filled", 1}, {"failed", {"Date"}}}, 1, {"Date"},
                  {3, 1, 2, {"Date", "Name", "Relocate"}}},
        TallyCase{"writtenIdsNameOnlyTheUnwritten", {{"filled", 1}, {"failed", {"Date"}}, {"filledIds", {"a"}}}, 1,
                  {"Date"}, {3, 1, 2, {"Date", "Relocate"}}},
        TallyCase{"writtenIdsNameOnePassedOver", {{"filled", 2}, {"filledIds", {"a", "b"}}}, 2, {},
                  {3, 2, 1, {"Relocate"}}}),
    testing::caseName<TallyCase>);

// Tests that the saver stores pending answers oldest first, one per save, replaces an answer to the
// same question, and stops with the answer kept at a save that does not store exactly one.
TEST(AnswerSaver, SavesOldestFirstAndKeepsWhatFailed) {
  AnswerMemoryAutosaver saver(defaultBrowserDependencies().answerMemory);
  std::vector<std::string> stored;
  int answerSaved = 1;
  auto save = [&](std::string, std::vector<PlannedField> answers) -> Task<SavedAnswersResponse> {
    stored.push_back(answers.at(0).value.value_or(""));
    co_return SavedAnswersResponse{answerSaved, 0};
  };
  PlannedField city = field("1", "City");
  PlannedField team = field("2", "Preferred  TEAM");
  PlannedField code = field("3", "One-time code");
  city.value = "Austin";
  team.value = "Data";
  saver.enqueue(city, "u", save);
  saver.enqueue(team, "u", save);
  saver.enqueue(code, "u", save);  // never remembered
  team.value = "Platform";
  team.label = " preferred  Team\n";  // the same question: trimmed and lower-cased
  saver.enqueue(team, "u", save);
  EXPECT_EQ(saver.pendingCount(), 2u);
  EXPECT_TRUE(blockOn(saver.flush()));
  EXPECT_EQ(stored, (std::vector<std::string>{"Austin", "Platform"}));

  answerSaved = 0;
  saver.enqueue(city, "u", save);
  EXPECT_FALSE(blockOn(saver.flush()));
  EXPECT_EQ(saver.pendingCount(), 1u);
}

}  // namespace
}  // namespace tavix
