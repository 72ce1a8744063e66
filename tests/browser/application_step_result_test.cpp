// Tests of the step page script's result record: which answers decode, which are refused, and what
// an encoded record holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser/manual/application_step_result.h"
#include "platform/json/json.h"

namespace tavix {
namespace application_step_result_test {

// Tests the decoding of the script's answers: a null or absent reason is none, other keys are
// ignored, and an answer without `kind` or `missing`, or with a value of another type, is refused.
TEST(ApplicationStepResultTest, DecodesTheScriptsAnswers) {
  struct Case {
    const char* name;
    const char* answer;
    std::optional<ApplicationStepResult> decoded;  // none: refused
  };
  const Case cases[] = {
      {"final, null reason", R"({"kind": "final", "missing": [], "reason": null})", ApplicationStepResult{"final", {}, std::nullopt}},
      {"final, no reason key", R"({"kind": "final", "missing": []})", ApplicationStepResult{"final", {}, std::nullopt}},
      {"blocked with missing and reason",
       R"({"kind": "blocked", "missing": ["Email — check the value"], "reason": "Complete the required fields before continuing."})",
       ApplicationStepResult{"blocked", {"Email — check the value"}, "Complete the required fields before continuing."}},
      {"other keys ignored", R"({"kind": "advanced", "missing": [], "step": 3})", ApplicationStepResult{"advanced", {}, std::nullopt}},
      {"no missing", R"({"kind": "final"})", std::nullopt},
      {"no kind", R"({"missing": []})", std::nullopt},
      {"empty object (a script that returned nothing)", "{}", std::nullopt},
      {"missing is no list", R"({"kind": "ready", "missing": "Email"})", std::nullopt},
      {"reason is no text", R"({"kind": "blocked", "missing": [], "reason": 3})", std::nullopt},
      {"not an object", "[]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Json answer = json::parse(c.answer);
    if (c.decoded) {
      EXPECT_EQ(ApplicationStepResult::fromJson(answer), *c.decoded);
    } else {
      EXPECT_THROW((void)ApplicationStepResult::fromJson(answer), json::DecodingError);
    }
  }
}

// Tests that a record without a reason is written with `kind` and `missing` only, and one with a
// reason with all three, each decoding back to itself.
TEST(ApplicationStepResultTest, EncodesTheReasonOnlyWhenThereIsOne) {
  const ApplicationStepResult plain{"ready", {}, std::nullopt};
  EXPECT_EQ(plain.toJson().dump(), R"({"kind":"ready","missing":[]})");
  const ApplicationStepResult blocked{"blocked", {"City"}, "No safe continuation control was found."};
  EXPECT_EQ(blocked.toJson().dump(),
            R"({"kind":"blocked","missing":["City"],"reason":"No safe continuation control was found."})");
  for (const auto& record : {plain, blocked}) {
    EXPECT_EQ(ApplicationStepResult::fromJson(json::parse(record.toJson().dump())), record);
  }
}

}  // namespace application_step_result_test
}  // namespace tavix
