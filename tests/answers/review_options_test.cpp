// Tests of the options a review shows for a planned choice.
#include <gtest/gtest.h>

#include "answers/auto_apply_question.h"
#include "answers/review_options.h"

namespace tavix {
namespace {

struct OptionsCase {
  const char* name;
  std::vector<FormOption> given;
  std::vector<FormOption> shown;
};

void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

class ReviewOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

// Tests trimming, blank labels, the label standing in for blank or shared values, and repeats.
TEST_P(ReviewOptionsTest, CleansInOrder) { EXPECT_EQ(normalizedReviewOptions(GetParam().given), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Review, ReviewOptionsTest,
    ::testing::Values(
        OptionsCase{"trimmed", {{" Yes ", " Y\n"}}, {{"Yes", "Y"}}},
        OptionsCase{"blank_label_dropped", {{"  ", "x"}, {"No", "N"}}, {{"No", "N"}}},
        OptionsCase{"blank_value_takes_label", {{"Other", "  "}}, {{"Other", "Other"}}},
        OptionsCase{"shared_value_takes_label", {{"Texas", "on"}, {"Utah", "ON"}, {"Ohio", "oh"}},
                    {{"Texas", "Texas"}, {"Utah", "Utah"}, {"Ohio", "oh"}}},
        // "Y" and "y" are one shared value, so both take their label, which then repeat.
        OptionsCase{"repeats_dropped_ignoring_case", {{"Yes", "Y"}, {"YES ", "y"}, {"Yes", "Z"}},
                    {{"Yes", "Yes"}, {"Yes", "Z"}}},
        OptionsCase{"exact_repeat_dropped", {{"No", "N"}, {"Maybe", "M"}, {"no", "n "}}, {{"No", "N"}, {"Maybe", "M"}}},
        // A value is shared only when several options carry it with the same surrounding white
        // space; the trimmed value is what is looked up among the shared ones.
        OptionsCase{"shared_padded_value_is_looked_up_trimmed", {{"Agree", " x"}, {"Accept", " X"}},
                    {{"Agree", "x"}, {"Accept", "X"}}},
        OptionsCase{"padded_value_matches_a_shared_trimmed_one", {{"A", "x"}, {"B", "X"}, {"C", " x "}},
                    {{"A", "A"}, {"B", "B"}, {"C", "C"}}},
        OptionsCase{"differently_padded_values_are_not_shared", {{"Agree", " Yes"}, {"Accept", "yes"}},
                    {{"Agree", "Yes"}, {"Accept", "yes"}}},
        OptionsCase{"same_label_shared_value_kept_once", {{"A", "x"}, {"A", "X"}}, {{"A", "A"}}},
        // The rows a list shows of itself, whatever value the site gave them, are no options; a
        // choice that starts with such words is one.
        OptionsCase{"list_notices_dropped",
                    {{"Loading\u2026", ""}, {"Loading...", "l"}, {"Searching\u2026", "s"}, {"Please wait", "w"},
                     {"No results found", "0"}, {"No matches.", ""}, {"Nothing found", "n"},
                     {"No options available", "x"}, {"87501", "87501"}},
                    {{"87501", "87501"}}},
        OptionsCase{"choices_like_notices_kept",
                    {{"No", "N"}, {"No preference", "np"}, {"Loading dock lead", "ld"}, {"None", "none"}},
                    {{"No", "N"}, {"No preference", "np"}, {"Loading dock lead", "ld"}, {"None", "none"}}},
        OptionsCase{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that the questions popup offers a choice's options by the same rule as the review, on the
// inputs where looking up a padded value untrimmed would give other values.
TEST(ReviewOptionsCallers, QuestionsOfferTheReviewOptions) {
  struct Case {
    std::vector<FormOption> given;
    std::vector<FormOption> offered;
  };
  const Case cases[] = {
      {{{"Agree", " x"}, {"Accept", " X"}}, {{"Agree", "x"}, {"Accept", "X"}}},
      {{{"A", "x"}, {"B", "X"}, {"C", " x "}}, {{"A", "A"}, {"B", "B"}, {"C", "C"}}},
  };
  for (const Case& c : cases) {
    AutoApplyQuestion question;
    question.field.type = "select";
    question.field.options = c.given;
    EXPECT_EQ(question.options(), c.offered);
  }
}

}  // namespace
}  // namespace tavix
