// Tests of the current-date answers: the scanned date parts are answered from the given day,
// padded, moved out of the manual and ignored lists, and counted in the summary.
#include <gtest/gtest.h>

#include "sites/application_answers.h"

namespace tavix::testing {
namespace {

FormField field(std::string id, std::string type) {
  FormField result;
  result.id = std::move(id);
  result.label = result.id;
  result.type = std::move(type);
  return result;
}

PlannedField planned(std::string id, std::string type, std::string value = {}) {
  PlannedField result;
  result.id = std::move(id);
  result.label = result.id;
  result.type = std::move(type);
  result.value = std::move(value);
  return result;
}

TEST(ApplicationSystemDateTest, DatePartsAreAnsweredFromTheDayAndLeaveTheOtherLists) {
  FieldPlan plan;
  plan.planned = {planned("name", "text", "Robin")};
  plan.manual = {planned("month", "workday-current-date-month")};
  plan.ignored = {planned("day", "workday-current-date-day")};
  const std::vector<FormField> fields = {field("name", "text"), field("year", "workday-current-date-year"),
                                         field("month", "workday-current-date-month"),
                                         field("day", "workday-current-date-day"),
                                         field("season", "workday-current-date-season")};

  const FieldPlan dated = ApplicationSystemDate::applying(plan, fields, {2026, 3, 7});

  ASSERT_EQ(dated.planned.size(), 4u);
  EXPECT_EQ(dated.planned[0].value, "Robin");
  EXPECT_FALSE(ApplicationSystemDate::isSystemField(dated.planned[0]));
  const std::vector<std::pair<std::string, std::string>> expected = {{"year", "2026"}, {"month", "03"}, {"day", "07"}};
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const PlannedField& answer = dated.planned[index + 1];
    EXPECT_EQ(answer.id, expected[index].first);
    EXPECT_EQ(answer.value, expected[index].second);
    EXPECT_TRUE(ApplicationSystemDate::isSystemField(answer));
    EXPECT_EQ(answer.reason, "Current date from this computer's time zone; refreshed on each scan");
  }
  EXPECT_TRUE(dated.manual.empty());
  EXPECT_TRUE(dated.ignored.empty());
  EXPECT_EQ(dated.summary.safe, 4);
  EXPECT_EQ(dated.summary.manual, 0);
  EXPECT_EQ(dated.summary.ignored, 0);
}

}  // namespace
}  // namespace tavix::testing
