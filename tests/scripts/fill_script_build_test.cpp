// The build of the fill script and of its call arguments.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/test_support/occurrences.h"

#include "scripts/application_dom.h"
#include "scripts/fill_fragments.h"
#include "scripts/fill_script.h"

namespace tavix::scripts {
namespace {

using tavix::testing::occurrences;

// Tests that the script is one expression carrying the guard and both fragments once, with no
// placeholder left for any run value to be spliced into.
TEST(FillScriptBuild, OneExpressionWithEveryFragmentOnceAndNoPlaceholders) {
  const std::string& script = fillScript();
  EXPECT_TRUE(script.starts_with("(async () => {"));
  EXPECT_TRUE(script.ends_with("})()"));
  EXPECT_EQ(occurrences(script, portalSearchGuardScript()), 1u);
  EXPECT_EQ(occurrences(script, workdaySkillsFillScript()), 1u);
  EXPECT_EQ(occurrences(script, smartRecruitersHistoryMonthFillScript()), 1u);
  for (const char* placeholder : {"__PORTAL_SEARCH_GUARD__", "__SMART_HISTORY_MONTH_FILL__", "__WORKDAY_SKILLS_FILL__",
                                  "__FILL_WRITES__", "__FILL_CHOICE_RULES__", "__FILL_CHOICES__", "__PLAN__",
                                  "__ATTEMPT_SCOPE__", "__INSPECT_CHOICES__", "__NATIVE_DATES__",
                                  "__REQUIRE_CURRENT_IDENTITY__"}) {
    EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
  }
  EXPECT_EQ(&fillScript(), &script) << "built once";
}

// Tests the argument record: the plan unchanged, an absent scope as null, the switches as given.
TEST(FillScriptBuild, ArgumentsCarryThePlanScopeAndSwitches) {
  const nlohmann::json plan = nlohmann::json::array({{{"id", "f1"}, {"label", "Name"}, {"type", "text"}, {"value", "\"x\"\\"}}});
  EXPECT_EQ(fillScriptArguments(plan, std::nullopt),
            nlohmann::json({{"plan", plan}, {"attemptScope", nullptr}, {"inspectChoices", false},
                            {"nativeDates", true}, {"requireCurrentIdentity", true}, {"phenomCareersHost", ""}}));
  FillScriptSwitches switches;
  switches.inspectChoices = true;
  switches.nativeDates = false;
  switches.requireCurrentIdentity = false;
  switches.phenomCareersHost = "careers.example.test";
  const auto arguments = fillScriptArguments(nlohmann::json::array(), std::string("run \"7\""), switches);
  EXPECT_EQ(arguments.at("attemptScope"), "run \"7\"");
  EXPECT_EQ(arguments.at("inspectChoices"), true);
  EXPECT_EQ(arguments.at("nativeDates"), false);
  EXPECT_EQ(arguments.at("requireCurrentIdentity"), false);
  EXPECT_EQ(arguments.at("phenomCareersHost"), "careers.example.test");
  EXPECT_THROW(fillScriptArguments(nlohmann::json::object(), std::nullopt), std::invalid_argument);
  EXPECT_THROW(fillScriptArguments(nlohmann::json::array({1}), std::nullopt), std::invalid_argument);
}

}  // namespace
}  // namespace tavix::scripts
