// Tests of the history date parts a partly answered date needs: a manual month or year of a résumé
// entry becomes required exactly when the plan answers the other part of the same date of the same
// entry.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sites/application_answers.h"

namespace tavix::testing {
namespace {

PlannedField part(std::string id, std::string section, int index, std::string key, std::string value = {}) {
  PlannedField result;
  result.id = std::move(id);
  result.label = result.id;
  result.type = "text";
  result.historySection = std::move(section);
  result.historyIndex = index;
  result.historyKey = std::move(key);
  if (!value.empty()) result.value = std::move(value);
  return result;
}

struct Case {
  const char* name;
  PlannedField answered;  // planned
  bool required;          // whether the manual end month of work entry 1 becomes required
};

TEST(ApplicationHistoryDatesTest, AMonthIsRequiredWhenItsDatesYearIsAnswered) {
  const Case cases[] = {
      {"the same date's year", part("y", "work", 1, "end_year", "2021"), true},
      {"a blank year", part("y", "work", 1, "end_year", "  "), false},
      {"the other date's year", part("y", "work", 1, "start_year", "2018"), false},
      {"another entry's year", part("y", "work", 0, "end_year", "2021"), false},
      {"another section's year", part("y", "education", 1, "end_year", "2021"), false},
      {"the same date's month", part("y", "work", 1, "end_month", "06"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldPlan plan;
    plan.planned = {c.answered};
    plan.manual = {part("m", "work", 1, "end_month")};
    const FieldPlan result = ApplicationHistoryDates::requiringPartlyAnsweredDates(plan);
    ASSERT_EQ(result.manual.size(), 1u);
    EXPECT_EQ(result.manual[0].required.value_or(false), c.required);
    EXPECT_EQ(result.planned.size(), 1u);
    EXPECT_EQ(result.planned[0].required, c.answered.required) << "the planned answers stay as they were";
  }
}

// A school's month stays as the page marks it when its year is answered (a graduation year alone is
// a whole date), while its year is still required by an answered month.
TEST(ApplicationHistoryDatesTest, ASchoolsYearAloneLeavesItsMonthOptional) {
  FieldPlan plan;
  plan.planned = {part("ey", "education", 1, "end_year", "2015"), part("sm", "education", 1, "start_month", "09")};
  plan.manual = {part("em", "education", 1, "end_month"), part("sy", "education", 1, "start_year")};
  const FieldPlan result = ApplicationHistoryDates::requiringPartlyAnsweredDates(plan);
  EXPECT_FALSE(result.manual[0].required.has_value());
  EXPECT_EQ(result.manual[1].required, true);
}

// A year left to the applicant is required by its answered month too; a field outside any history
// entry, or of another key, stays as the page marked it.
TEST(ApplicationHistoryDatesTest, OnlyTheOtherPartOfAHistoryDateBecomesRequired) {
  FieldPlan plan;
  plan.planned = {part("sm", "education", 0, "start_month", "09")};
  PlannedField plain = part("x", "", 0, "start_year");
  plain.historySection.reset();
  plan.manual = {part("sy", "education", 0, "start_year"), part("t", "education", 0, "title"), plain};
  const FieldPlan result = ApplicationHistoryDates::requiringPartlyAnsweredDates(plan);
  EXPECT_EQ(result.manual[0].required, true);
  EXPECT_FALSE(result.manual[1].required.has_value());
  EXPECT_FALSE(result.manual[2].required.has_value());
}

}  // namespace
}  // namespace tavix::testing
