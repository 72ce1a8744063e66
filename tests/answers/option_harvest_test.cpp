// Tests of how the choices read from the page are laid over the popup's questions and reported.
#include "answers/option_harvest.h"

#include <gtest/gtest.h>

namespace tavix::testing {
namespace {

PlannedField harvestField(std::string id, std::string type, std::vector<FormOption> options = {}) {
  PlannedField field{.id = std::move(id), .label = "Question", .type = std::move(type)};
  if (!options.empty()) field.options = std::move(options);
  field.questionGroup = "group";
  return field;
}

const std::vector<FormOption> kOwn = {{"Paris", "paris"}, {"Lyon", "lyon"}};
const std::vector<FormOption> kRead = {{"Nice", "nice"}};

// Tests that only option-less comboboxes are read; a list's own loading and empty-result rows are
// no options (a picker scanned while it was still loading is read again).
TEST(OptionHarvest, ReadsOptionlessComboboxesOnly) {
  EXPECT_TRUE(OptionHarvest::isCandidate(harvestField("a", "combobox")));
  EXPECT_TRUE(OptionHarvest::isCandidate(harvestField("a", "combobox", {{"Loading\u2026", "l"}, {"No results found", ""}})));
  EXPECT_FALSE(OptionHarvest::isCandidate(harvestField("a", "combobox", kOwn)));
  EXPECT_FALSE(OptionHarvest::isCandidate(harvestField("a", "select")));
}

// Tests that choices read replace a field's options, while a reading that found nothing or timed
// out leaves the field's own options, so the question can still be answered.
TEST(OptionHarvest, EmptyOrMissingReadingKeepsTheFieldsOwnOptions) {
  const std::vector<PlannedField> fields = {harvestField("read", "combobox"), harvestField("empty", "combobox", kOwn),
                                            harvestField("timed_out", "combobox", kOwn),
                                            harvestField("other", "select", kOwn)};
  const auto result =
      OptionHarvest::withHarvestedChoices(fields, {{"read", kRead}, {"empty", {}}, {"other", kRead}});
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0].options, kRead);
  EXPECT_EQ(result[1].options, kOwn);
  EXPECT_EQ(result[2].options, kOwn);
  EXPECT_EQ(result[3].options, kRead);
  EXPECT_FALSE(result[0].questionGroup);
  EXPECT_EQ(result[1].id, "empty");
}

// Tests when the choices the popup offered are the second level of what a field lists.
TEST(OptionHarvest, TellsAPromptsSecondLevelFromAnotherList) {
  const auto options = [](std::vector<std::string> labels) {
    std::vector<FormOption> made;
    for (auto& label : labels) made.push_back({label, label});
    return made;
  };
  const std::vector<FormOption> firstLevel = options({"Company Website", "Job Board", "LinkedIn"});
  struct Case {
    const char* name;
    std::vector<FormOption> offered;
    bool levels;
  };
  const Case cases[] = {
      {"each category by its rows", options({"Company Website > Careers Site", "Job Board > Dice", "Job Board > Indeed", "LinkedIn"}), true},
      {"the same list", firstLevel, false},
      {"a first-level choice missing", options({"Job Board > Dice", "LinkedIn"}), false},
      {"a longer name is no category", options({"Company Website", "Job Boards > Dice", "LinkedIn"}), false},
      {"a bare separator is no row", options({"Company Website", "Job Board > ", "LinkedIn"}), false},
      {"nothing offered", {}, false},
  };
  for (const Case& test : cases) EXPECT_EQ(OptionHarvest::offersLevelsOf(firstLevel, test.offered), test.levels) << test.name;
}

// Tests the event record's counts and success.
TEST(OptionHarvest, EventRecordCountsFieldsWithChoices) {
  const auto record = OptionHarvest::eventRecord(5, 3, {{"a", kRead}, {"b", kRead}, {"c", {}}}, 1234);
  EXPECT_EQ(record["succeeded"], false);
  EXPECT_EQ(record["field_count"], 5);
  EXPECT_EQ(record["answer_count"], 2);
  EXPECT_EQ(record["elapsed_ms"], 1234);
  EXPECT_EQ(OptionHarvest::eventRecord(3, 2, {{"a", kRead}, {"b", kRead}}, 0)["succeeded"], true);
  EXPECT_EQ(OptionHarvest::eventRecord(3, 3, {{"a", kRead}, {"b", kRead}}, 0)["succeeded"], false);
}

}  // namespace
}  // namespace tavix::testing
