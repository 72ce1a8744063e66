// Tests of decoding the Workday login and step inspection results.
#include <gtest/gtest.h>

#include "sites/workday_step_reports.h"

namespace tavix {
namespace {

json::Json loginResult() {
  return json::Json::parse(R"({"state": "credentials", "id": "1700000000000-0.25", "url": "https://acme.wd5.myworkdayjobs.com/x",
      "username": "jane@example.com", "canCreateAccount": true, "canSignIn": false, "agreements": [],
      "passwordRequirements": "", "x": 10, "y": 20, "focused": true, "diagnostics": {"a": 1}})");
}

// Tests the login inspection: optional members absent or kept, extra keys ignored, a wrong type
// or a missing key failing the whole record.
TEST(WorkdayInspections, LoginInspection) {
  auto result = loginResult();
  const auto plain = WorkdayLoginInspection::fromJson(result);
  EXPECT_EQ(plain.state, "credentials");
  EXPECT_EQ(plain.username, "jane@example.com");
  EXPECT_TRUE(plain.canCreateAccount);
  EXPECT_FALSE(plain.agreementContext);
  EXPECT_FALSE(plain.applicationReady);

  result["applicationReady"] = false;
  result["agreementContext"] = nullptr;
  const auto ready = WorkdayLoginInspection::fromJson(result);
  EXPECT_EQ(ready.applicationReady, false);
  EXPECT_FALSE(ready.agreementContext);

  for (const auto& [key, bad] : std::vector<std::pair<std::string, json::Json>>{
           {"agreements", json::Json::array({"Terms", 3})}, {"canSignIn", nullptr}, {"state", 1}}) {
    SCOPED_TRACE(key);
    auto broken = loginResult();
    broken[key] = bad;
    EXPECT_ANY_THROW((void)WorkdayLoginInspection::fromJson(broken));
  }
  auto missing = loginResult();
  missing.erase("passwordRequirements");
  EXPECT_ANY_THROW((void)WorkdayLoginInspection::fromJson(missing));
}

// Tests the step inspection: both keys required, diagnostics ignored.
TEST(WorkdayInspections, StepInspection) {
  const auto step = WorkdayStepInspection::fromJson(
      json::Json::parse(R"({"recognized": true, "blocked": ["Open education and review its entries"], "diagnostics": {}})"));
  EXPECT_TRUE(step.recognized);
  EXPECT_EQ(step.blocked, std::vector<std::string>{"Open education and review its entries"});
  EXPECT_ANY_THROW((void)WorkdayStepInspection::fromJson(json::Json::parse(R"({"recognized": false})")));
}

}  // namespace
}  // namespace tavix
