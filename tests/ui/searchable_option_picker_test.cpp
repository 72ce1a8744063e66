// Tests of the searchable option picker's two rules without a display: the text of the closed
// control and the rows a search shows.
#include <gtest/gtest.h>

#include "ui/theme/searchable_option_picker.h"

namespace tavix {
namespace {

const std::vector<FormOption> kCountries{{"Canada", "CA"},
                                         {"United States", "US"},
                                         {"Russia", "RU"},
                                         {"Austria", "AT"},
                                         {"Minor Outlying Islands", "us-minor"},
                                         {"Second United States", "US"}};

struct LabelCase {
  const char* name;
  std::string selection;
  std::optional<std::string> shown;
};

void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }

class SelectedLabelTest : public ::testing::TestWithParam<LabelCase> {};

// Tests that the closed control names the option by its exact value, else shows the selection
// itself, and shows nothing for a blank one.
TEST_P(SelectedLabelTest, ShowsTheChosenOptionOrTheSelectionItself) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(selectedOptionLabel(kCountries, c.selection), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Picker, SelectedLabelTest,
    ::testing::Values(LabelCase{"value_names_first_option", "US", "United States"},
                      LabelCase{"value_compared_with_case", "us", "us"},
                      LabelCase{"label_is_not_a_value", "Canada", "Canada"},
                      LabelCase{"untrimmed_text_kept", " CA ", " CA "},
                      LabelCase{"empty_is_nothing", "", std::nullopt},
                      LabelCase{"blank_is_nothing", "  \n\t ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PickerQueryCase {
  const char* name;
  std::string query;
  std::vector<std::string> labels;
};

void PrintTo(const PickerQueryCase& c, std::ostream* out) { *out << c.name; }

class FilterOptionsTest : public ::testing::TestWithParam<PickerQueryCase> {};

// Tests that a search keeps list order, trims the query, ignores case and matches values too.
TEST_P(FilterOptionsTest, KeepsMatchingOptionsInListOrder) {
  const PickerQueryCase& c = GetParam();
  std::vector<std::string> labels;
  for (const auto& option : filterOptions(kCountries, c.query)) labels.push_back(option.label);
  EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Picker, FilterOptionsTest,
    ::testing::Values(
        PickerQueryCase{"empty_shows_all", "",
                   {"Canada", "United States", "Russia", "Austria", "Minor Outlying Islands", "Second United States"}},
        PickerQueryCase{"spaces_show_all", "  \n ",
                   {"Canada", "United States", "Russia", "Austria", "Minor Outlying Islands", "Second United States"}},
        // "us" is in two labels and, in any case, in three values whose labels lack it.
        PickerQueryCase{"label_or_value_any_case", "  us ",
                   {"United States", "Russia", "Austria", "Minor Outlying Islands", "Second United States"}},
        PickerQueryCase{"case_ignored", "CANADA", {"Canada"}},
        PickerQueryCase{"inner_words", "united st", {"United States", "Second United States"}},
        PickerQueryCase{"no_match", "zz", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix
