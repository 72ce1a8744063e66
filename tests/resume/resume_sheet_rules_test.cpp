// Tests of the rules behind the size sheet, the custom-résumé form and the list of changes.
#include "resume/resume_sheet_rules.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace tavix::resume_rules {
namespace {

// These parameterized and table-driven tests check pure rule functions by their return values,
// with no page or service involved. The growth text is parsed into a percentage, which together
// with the master's page count gives the page limit. The form tests feed padded input to the
// validator and expect the first error in check order, or none. The last group builds change
// records through one helper and checks the labels, rows and headings derived from them.
struct LimitCase {
  const char* name;
  // Raw text as typed, so a case can carry spaces, signs or text that is not a number.
  std::string growth;
  // Empty when the master's page count is unknown; the limit is then computed as if it were one
  // page.
  std::optional<std::int64_t> basePages;
  std::optional<std::int64_t> percent;
  std::int64_t limit;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of a dump of the object's bytes.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class SizeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SizeLimitTest, ReadsThePercentageAndComputesTheLimit) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(sizePercent(c.growth), c.percent);
  // The parsed result goes straight into the limit, so text that yields no percentage must still
  // give a limit of 1.
  EXPECT_EQ(sizePageLimit(sizePercent(c.growth), c.basePages), c.limit);
}

// The limit is the base plus the percentage, rounded up and capped at 10: 10 percent on 3 pages is
// 3.3, so 4, and 200 percent on 4 pages is 12, so 10. Zero and negative values give 1 whatever the
// base. A percentage of 201 is reported as typed and still computed: 1 page grows to 3.01, so 4.
// The INT64_MAX row needs arithmetic that does not overflow before the cap applies.
INSTANTIATE_TEST_SUITE_P(
    Size, SizeLimitTest,
    ::testing::Values(LimitCase{"spaces_around_fifty_two_pages", "  50 \n", 2, 50, 3},
                      LimitCase{"zero_is_one_page_whatever_the_master", "0", 3, 0, 1},
                      LimitCase{"one_percent_of_one_page_rounds_up", "1", 1, 1, 2},
                      LimitCase{"ten_percent_of_three", "+10", 3, 10, 4},
                      LimitCase{"capped_at_ten", "200", 4, 200, 10},
                      LimitCase{"over_range_still_shown", "201", std::nullopt, 201, 4},
                      LimitCase{"huge_number_shows_the_cap", "9223372036854775807", 1, INT64_MAX, 10},
                      LimitCase{"beyond_64_bits_is_no_number", "99999999999999999999", 1, std::nullopt, 1},
                      LimitCase{"negative", "-5", 2, -5, 1},
                      LimitCase{"fraction", "12.5", 2, std::nullopt, 1},
                      LimitCase{"percent_sign", "50%", 2, std::nullopt, 1},
                      LimitCase{"word", "fifty", 2, std::nullopt, 1},
                      LimitCase{"empty", "", 2, std::nullopt, 1},
                      LimitCase{"sign_alone", "+", 2, std::nullopt, 1},
                      LimitCase{"no_base_pages_counts_one", "100", std::nullopt, 100, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SizeRulesTest, ChoosesLayoutWhenSpacingIsOnOrJustTurnedOff) {
  EXPECT_EQ(sizeAction(true, std::nullopt), "layout");
  // The second argument being true selects layout even though the first is false; an empty one
  // counts the same as false.
  EXPECT_EQ(sizeAction(false, true), "layout");
  EXPECT_EQ(sizeAction(false, false), "ai");
  EXPECT_EQ(sizeAction(false, std::nullopt), "ai");
  // An unknown page count is shown as 1, the same fallback the limit uses.
  EXPECT_EQ(sizeSummary(std::nullopt, 2), "Uploaded master: 1 page(s) · New limit: 2 page(s), up to 10.");
}

struct FormCase {
  const char* name;
  std::string title;
  std::string company;
  // Counted in characters; the test builds the description from this many four-byte emojis.
  std::size_t descriptionLength;
  std::string conditions;
  // Empty means the form is accepted.
  std::optional<std::string> error;
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class CustomResumeFormTest : public ::testing::TestWithParam<FormCase> {};

// Four-byte characters tell character counting from byte counting: 20,000 of them are 80,000 bytes
// and must still pass a limit of 20,000.
std::string emojis(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xF0\x9F\x9A\x80";  // one character, four bytes
  return text;
}

TEST_P(CustomResumeFormTest, ShowsTheFirstFailingCheck) {
  const FormCase& c = GetParam();
  // The padding adds three white-space characters that must not count. With them, 99 emojis would
  // make 102 and pass the minimum, and 20,000 would make 20,003 and break the maximum.
  const std::string description = "  " + emojis(c.descriptionLength) + "\n";
  EXPECT_EQ(customResumeInputError(c.title, c.company, description, c.conditions), c.error);
}

// The title is measured after trimming, so " Q " counts as one character and fails, while the
// company is measured with its spaces: 1 + 159 + 1 is 161 and fails, 160 passes. The row with both
// a bad title and a short description fixes the order, title first.
INSTANTIATE_TEST_SUITE_P(
    Form, CustomResumeFormTest,
    ::testing::Values(FormCase{"valid", "  QA  ", "", 100, "", std::nullopt},
                      FormCase{"title_of_one_character", " Q ", "", 100, "", kTitleError},
                      FormCase{"title_of_161", std::string(161, 't'), "", 100, "", kTitleError},
                      FormCase{"title_before_description", "Q", "", 5, "", kTitleError},
                      FormCase{"description_of_99", "QA", "", 99, "", kDescriptionError},
                      FormCase{"description_of_20000", "QA", "", 20'000, "", std::nullopt},
                      FormCase{"description_of_20001", "QA", "", 20'001, "", kDescriptionError},
                      FormCase{"company_of_160_with_spaces", "QA", " " + std::string(158, 'c') + " ", 100, "",
                               std::nullopt},
                      FormCase{"company_of_161_counting_spaces", "QA", " " + std::string(159, 'c') + " ", 100, "",
                               kCompanyConditionsError},
                      FormCase{"conditions_of_2000", "QA", "", 100, emojis(2'000), std::nullopt},
                      FormCase{"conditions_of_2001", "QA", "", 100, emojis(2'001), kCompanyConditionsError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomResumeKeyTest, EveryFieldAndItsWhiteSpaceChangesTheKey) {
  const std::string key = customResumeInputKey("QA", "Acme", "desc", "");
  // The explicit length is needed because a plain C string would end at the first NUL. It is 2 + 4
  // + 4 characters plus three separators, 13 in all; the empty last field adds nothing after its
  // separator.
  EXPECT_EQ(key, std::string("QA\0Acme\0desc\0", 13));
  // The key keeps white space that validation trims, so a trailing space alone makes a different
  // key.
  EXPECT_NE(key, customResumeInputKey("QA ", "Acme", "desc", ""));
  EXPECT_NE(key, customResumeInputKey("QA", "Acme", "desc", " "));
  // The separator keeps field borders apart.
  EXPECT_NE(customResumeInputKey("a", "b", "", ""), customResumeInputKey("", "ab", "", ""));
  const std::string id = newRequestID();
  EXPECT_EQ(id.size(), 36u);
  // Equality with its own uppercased form means the id holds no lowercase letters.
  EXPECT_EQ(id, text::uppercased(id));
  EXPECT_NE(id, newRequestID());
}

// The default number 3 is what appears as "Bullet 3" in the expected labels, and the original text
// is never blank, so a missing "before" row comes from the change type.
ResumeExperienceChange change(std::optional<std::string> type, std::string tailored, std::int64_t number = 3) {
  ResumeExperienceChange c;
  c.changeType = std::move(type);
  c.bulletNumber = number;
  c.original = "Before.";
  c.tailored = std::move(tailored);
  return c;
}

TEST(TailoringChangesRulesTest, SummaryLabelsAndRows) {
  TailoringChanges counts;
  counts.experienceChangeCount = 1;
  // Each noun follows its own count: only 1 takes the singular, and 0 takes the plural.
  EXPECT_EQ(changesSummary(counts), "1 experience bullet rewritten · 0 skill sections reordered");
  counts.experienceChangeCount = 3;
  counts.skillCategoryChangeCount = 1;
  EXPECT_EQ(changesSummary(counts), "3 experience bullets rewritten · 1 skill section reordered");

  struct Case {
    std::optional<std::string> type;
    std::string tailored;
    std::string label;
    bool before;
    bool after;
  };
  // The type decides the label and whether the old text is shown; the new text needs a non-blank
  // value, so an added bullet without text has neither row. An absent or unrecognized type falls
  // back to the bullet number.
  const Case cases[] = {
      {"removed_for_page_limit", "", "Removed to fit page limit", true, false},
      {"added", "New.", "Added bullet", false, true},
      {"added", "", "Added bullet", false, false},
      {std::nullopt, "After.", "Bullet 3", true, true},
      {"Added", "After.", "Bullet 3", true, true},  // exact, case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.value_or("(none)") + " / " + c.tailored);
    const auto experience = change(c.type, c.tailored);
    EXPECT_EQ(changeLabel(experience), c.label);
    EXPECT_EQ(experienceRows(experience).before, c.before);
    EXPECT_EQ(experienceRows(experience).after, c.after);
  }
}

// A change's heading names its role and company when the service sent them; a résumé without
// roles gets the label alone, not empty separators.
TEST(TailoringChangesRulesTest, HeadingLeavesOutBlankParts) {
  struct Case {
    std::string role;
    std::string company;
    std::string heading;
  };
  // A part holding only a space counts as blank, so it brings no separator with it.
  const Case cases[] = {
      {"Engineer", "Northwind", "Engineer · Northwind · Bullet 3"},
      {"Experience", "", "Experience · Bullet 3"},
      {"", "Northwind", "Northwind · Bullet 3"},
      {" ", "", "Bullet 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.role + "] [" + c.company + "]");
    auto experience = change(std::nullopt, "After.");
    experience.role = c.role;
    experience.company = c.company;
    EXPECT_EQ(changeHeading(experience), c.heading);
  }
}

}  // namespace
}  // namespace tavix::resume_rules
