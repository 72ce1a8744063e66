// Tests of the ambiguous-city rule: a city question whose choices name one city in several counties.
#include "sites/application_answers.h"

#include <gtest/gtest.h>

namespace tavix::testing {
namespace {

struct CityCase {
  // Ends up in the generated test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  std::string label;
  std::vector<std::string> optionLabels;
  bool ambiguous;
};

class AmbiguousCityTest : public ::testing::TestWithParam<CityCase> {};

TEST_P(AmbiguousCityTest, OneCityInSeveralCounties) {
  PlannedField field{.id = "city", .label = GetParam().label, .type = "select"};
  std::vector<FormOption> options;
  for (const auto& label : GetParam().optionLabels) options.push_back({label, label});
  field.options = options;
  EXPECT_EQ(ApplicationLocationChoice::isAmbiguousCity(field), GetParam().ambiguous);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AmbiguousCityTest,
    ::testing::Values(
        CityCase{"two_counties", "City *", {"Fairfax, Fairfax County, Virginia", "fairfax, Loudoun County, VA"}, true},
        CityCase{"one_county", "City", {"Fairfax, Fairfax County, VA", "Fairfax, Fairfax County, va"}, false},
        CityCase{"two_states", "City", {"Springfield, Sangamon County, IL", "Springfield, Greene County, MO"}, false},
        CityCase{"other_label", "Current city", {"Fairfax, Fairfax County, VA", "Fairfax, Loudoun County, VA"}, false},
        CityCase{"unknown_state", "City", {"Fairfax, Fairfax County, Va.", "Fairfax, Loudoun County, VA"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix::testing
