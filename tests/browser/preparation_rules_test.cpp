// Tests of the value rules of a preparation run: the Apply control that opens an application, the
// e-mail the Oracle entry may type, the manual-only job boards and the framed job pages that may be
// worked on while they load.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "browser/preparation/preparation_rules.h"
#include "page_controls_test_support.h"

namespace tavix {
namespace preparation_rules_test {

// Tests which control is the posting's one Apply control: "apply manually" before plain Apply (its
// caption alone or followed by the line saying what it does), whole labels otherwise, never a final or forbidden control, and none when the first matching kind is
// ambiguous.
TEST(PreparationRulesTest, ChoosesTheOneApplyControl) {
  struct Case {
    const char* name;
    std::vector<EmbeddedBrowserControl> controls;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"manual entry first", {control("a", "Apply"), control("m", "Apply Manually")}, "m"},
      {"manual choice with the line saying what it does",
       {control("a", "Apply"), control("m", "Apply Manually Enter your information yourself")}, "m"},
      {"manual in the middle of a caption", {control("l", "How to apply manually")}, std::nullopt},
      {"manually glued to other words", {control("m", "Apply Manuallyx")}, std::nullopt},
      {"two manual entries choose none", {control("m1", "Apply manually"), control("m2", "Enter manually"),
                                          control("a", "Apply")}, std::nullopt},
      {"APPLY NOW", {control("a", "APPLY NOW")}, "a"},
      {"apply for job", {control("a", "apply for job")}, "a"},
      {"Apply for this job", {control("a", "Apply for this job")}, "a"},
      {"Apply now!", {control("a", "Apply now!")}, std::nullopt},
      {"Apply to this job", {control("a", "Apply to this job")}, std::nullopt},
      {"Apply now to this role", {control("a", "Apply now to this role")}, std::nullopt},
      {"final", {control("a", "Apply", /*final=*/true)}, std::nullopt},
      {"forbidden", {control("a", "Apply", false, /*forbidden=*/true)}, std::nullopt},
      {"not forbidden", {control("a", "Apply", false, /*forbidden=*/false)}, "a"},
      {"two plain Apply controls", {control("a", "Apply"), control("b", "Apply now")}, std::nullopt},
      {"none", {control("n", "Next")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedBrowserSnapshot snapshot;
    snapshot.controls = c.controls;
    const auto chosen = PreparationRules::applyControl(snapshot);
    EXPECT_EQ(chosen ? std::optional<std::string>(chosen->id) : std::nullopt, c.chosen);
  }
}

ContextProfileField profile(std::string key, std::string value) {
  ContextProfileField field;
  field.key = std::move(key);
  field.value = std::move(value);
  return field;
}

PlannedField planned(std::string label, std::optional<std::string> value) {
  PlannedField field;
  field.label = std::move(label);
  field.value = std::move(value);
  return field;
}

// Tests where the approved e-mail comes from: the Context's exact "personal.email" (also when
// empty), else the first planned field whose label holds the word email.
TEST(PreparationRulesTest, FindsTheApprovedEmail) {
  ApplicantContext withEmail;
  withEmail.profileFields = {profile("personal.name", "Avery"), profile("personal.email", "avery@example.com"),
                             profile("personal.email", "second@example.com")};
  ApplicantContext emptyEmail;
  emptyEmail.profileFields = {profile("personal.email", "")};
  ApplicantContext capitalKey;
  capitalKey.profileFields = {profile("Personal.Email", "caps@example.com")};
  FieldPlan plan;
  plan.planned = {planned("E-mail", "dash@example.com"), planned("Work email", std::nullopt),
                  planned("Email address", "plan@example.com")};
  FieldPlan addressOnly;
  addressOnly.planned = {planned("Emails", "plural@example.com"), planned("Email Address", "plan@example.com")};

  struct Case {
    const char* name;
    std::optional<ApplicantContext> context;
    std::optional<FieldPlan> plan;
    std::optional<std::string> email;
  };
  const Case cases[] = {
      {"the context's first", withEmail, plan, "avery@example.com"},
      {"an empty context value still counts", emptyEmail, plan, ""},
      {"a key in capitals is not the e-mail field", capitalKey, addressOnly, "plan@example.com"},
      {"the plan's first email label, without a value", std::nullopt, plan, std::nullopt},
      {"whole words only", std::nullopt, addressOnly, "plan@example.com"},
      {"nothing", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreparationRules::approvedEmail(c.context, c.plan), c.email);
  }
}

// Tests the hosts of the manual-only job boards, the employer's Oracle host and the framed job pages
// that may be read while they load.
TEST(PreparationRulesTest, RecognisesTheSitesByAddress) {
  struct Case {
    const char* url;
    bool manualOnly;
    bool inspectableWhileLoading;
  };
  const Case cases[] = {
      {"https://www.indeed.com/viewjob?jk=1", true, false},
      {"https://UK.Indeed.com/job", true, false},
      {"https://www.dice.com/job-detail/1", true, false},
      {"https://notindeed.com/job", false, false},
      {"https://indeed.com.example.test/job", false, false},
      {"not a url", false, false},
      {"https://careers-acme.icims.com/jobs/5521/analyst/job", false, true},
      {"https://www.icims.com/jobs/5521", false, true},
      {"https://careers.icims.com/jobs/5521/", false, true},
      {"https://careers.icims.com/jobs/search", false, false},
      {"https://careers.icims.com/jobs/5521x", false, false},
      {"https://icims.com.example.test/jobs/5521", false, false},
      {"https://notaicims.com/jobs/5521", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(PreparationRules::isManualOnlyJobBoard(c.url), c.manualOnly);
    EXPECT_EQ(PreparationRules::mayInspectWhileLoading(c.url), c.inspectableWhileLoading);
  }
  EXPECT_TRUE(PreparationRules::isEmployerOracleHost("eeho.fa.us2.oraclecloud.com"));
  EXPECT_FALSE(PreparationRules::isEmployerOracleHost("tavix-test.fa.us2.oraclecloud.com"));
  EXPECT_FALSE(PreparationRules::isEmployerOracleHost(std::nullopt));
}

}  // namespace preparation_rules_test
}  // namespace tavix
