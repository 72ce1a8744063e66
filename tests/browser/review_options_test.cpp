// Tests of the options a review shows for a planned choice.
#include <gtest/gtest.h>

#include "browser/review_options.h"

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
        OptionsCase{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix
