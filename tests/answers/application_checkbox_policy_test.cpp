// Tests of the consent-checkbox preference per account scope and of the policy that ticks consent
// checkboxes of a plan.
#include "answers/application_checkbox_policy.h"

#include <gtest/gtest.h>

#include "platform/settings/user_defaults.h"

namespace tavix::testing {
namespace {

PlannedField checkbox(std::string label, std::string type = "checkbox") {
  return PlannedField{.id = label, .label = std::move(label), .type = std::move(type), .required = true,
                      .options = std::vector<FormOption>{{"on", "on"}}};
}

struct EligibleCase {
  const char* name;
  PlannedField field;
  bool eligible;
};

class CheckboxEligibilityTest : public ::testing::TestWithParam<EligibleCase> {};

// Tests which checkboxes the preference covers: consent wordings, never statements of fact, robot
// checks, groups or history rows.
TEST_P(CheckboxEligibilityTest, ConsentCheckboxesOnly) {
  EXPECT_EQ(ApplicationCheckboxPolicy::eligible(GetParam().field), GetParam().eligible);
}

PlannedField withReason(PlannedField field, std::string reason) {
  field.reason = std::move(reason);
  return field;
}
PlannedField inHistory(PlannedField field) {
  field.historySection = "work";
  return field;
}

INSTANTIATE_TEST_SUITE_P(
    Policy, CheckboxEligibilityTest,
    ::testing::Values(EligibleCase{"terms", checkbox("I agree to the Terms of Service"), true},
                      EligibleCase{"contact_roles", checkbox("You may contact me about roles at the company"), true},
                      EligibleCase{"email_updates", checkbox("I would like to receive email updates"), true},
                      EligibleCase{"contact_future_jobs", checkbox("You may contact me about future jobs"), false},
                      EligibleCase{"certify", checkbox("I certify that the information above is true"), false},
                      EligibleCase{"robot", checkbox("I am not a robot"), false},
                      EligibleCase{"authorized", checkbox("I am authorized to work in the US"), false},
                      EligibleCase{"background", checkbox("I consent to a background check"), false},
                      EligibleCase{"challenge", withReason(checkbox("I accept"), "Security challenge shown"), false},
                      EligibleCase{"group", checkbox("I agree to the terms", "checkbox-group"), false},
                      EligibleCase{"history", inHistory(checkbox("I agree to the terms")), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that with the preference on, eligible manual checkboxes become planned "Yes" answers and
// the counts follow the lists; with it off, the plan is unchanged.
TEST(CheckboxPolicy, TicksManualConsentCheckboxes) {
  FieldPlan plan;
  plan.planned = {checkbox("I accept the privacy policy")};
  plan.manual = {checkbox("I agree to the Terms of Service"), checkbox("I am not a robot")};
  plan.summary.safe = 7;
  plan.summary.work_history_count = 2;
  const FieldPlan unchanged = ApplicationCheckboxPolicy::applying(plan, false);
  EXPECT_EQ(unchanged.planned, plan.planned);
  EXPECT_EQ(unchanged.manual, plan.manual);
  EXPECT_EQ(unchanged.summary.safe, 7);

  const FieldPlan ticked = ApplicationCheckboxPolicy::applying(plan, true);
  ASSERT_EQ(ticked.planned.size(), 2u);
  EXPECT_EQ(ticked.planned[0], plan.planned[0]);
  const PlannedField& answer = ticked.planned[1];
  EXPECT_EQ(answer.id, "I agree to the Terms of Service");
  EXPECT_EQ(answer.value, "Yes");
  EXPECT_EQ(answer.source, "automatic checkbox preference");
  EXPECT_EQ(answer.required, true);
  EXPECT_EQ(answer.options, plan.manual[0].options);
  EXPECT_FALSE(answer.reason);
  ASSERT_EQ(ticked.manual.size(), 1u);
  EXPECT_EQ(ticked.manual[0].label, "I am not a robot");
  EXPECT_EQ(ticked.summary.safe, 2);
  EXPECT_EQ(ticked.summary.manual, 1);
  EXPECT_EQ(ticked.summary.ignored, 0);
  EXPECT_EQ(ticked.summary.work_history_count, 2);
}

// Tests that the preference is kept per scope under its key and is off until set.
TEST(CheckboxPreferences, OnePreferencePerScope) {
  const auto defaults = UserDefaults::inMemory();
  ApplicationCheckboxPreferences preferences(defaults);
  EXPECT_FALSE(preferences.enabled("a"));
  preferences.setEnabled(true, "a");
  EXPECT_TRUE(preferences.enabled("a"));
  EXPECT_FALSE(preferences.enabled("b"));
  EXPECT_EQ(defaults->boolean("application.autoAcceptCheckboxes.a").valueOr(false), true);
  EXPECT_TRUE(ApplicationCheckboxPreferences(defaults).enabled("a"));
}

}  // namespace
}  // namespace tavix::testing
