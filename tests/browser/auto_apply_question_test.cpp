// Tests of the end-of-batch question rules: which answers a question accepts and in what form, the
// options it offers, when it can be drafted, what it saves to Context, and the ambiguous-city test.
#include "browser/prompts/auto_apply_question.h"
#include "sites/application_answers.h"

#include <gtest/gtest.h>


namespace tavix::testing {
namespace {

AutoApplyQuestion question(std::string type, std::vector<FormOption> options = {}, std::string label = "Question") {
  AutoApplyQuestion result;
  result.id = "q";
  result.field.id = "f";
  result.field.label = std::move(label);
  result.field.type = std::move(type);
  if (!options.empty()) result.field.options = std::move(options);
  return result;
}

const std::vector<FormOption> kYesNo = {{"Yes", "Y"}, {"No", "N"}};
const std::vector<FormOption> kColours = {{"Red", "r"}, {"Green", "g"}, {"Blue", "b"}};

struct AcceptCase {
  const char* name;
  AutoApplyQuestion question;
  std::string raw;
  std::optional<std::string> accepted;
};

class AcceptedValueTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptedValueTest, AcceptsOnlyValidAnswersInTheirFilledForm) {
  EXPECT_EQ(GetParam().question.acceptedValue(GetParam().raw), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AcceptedValueTest,
    ::testing::Values(
        AcceptCase{"text_trimmed", question("text"), "  Ada Lovelace \n", "Ada Lovelace"},
        AcceptCase{"blank", question("text"), " \n\t ", std::nullopt},
        AcceptCase{"at_limit", question("text"), std::string(20'000, 'a'), std::string(20'000, 'a')},
        AcceptCase{"over_limit", question("text"), std::string(20'001, 'a'), std::nullopt},
        AcceptCase{"select_by_label_any_case", question("select", kYesNo), " YES ", "Y"},
        AcceptCase{"select_by_value", question("select", kYesNo), "n", "N"},
        AcceptCase{"select_no_match", question("select", kYesNo), "Maybe", std::nullopt},
        AcceptCase{"choice_without_options", question("combobox"), "Anything", std::nullopt},
        AcceptCase{"placeholder_only_options", question("select", {{"Select...", ""}}), "Select...", std::nullopt},
        AcceptCase{"bare_checkbox_yes", question("checkbox"), "yes", "Yes"},
        AcceptCase{"bare_checkbox_other", question("checkbox"), "sure", std::nullopt},
        AcceptCase{"group_pieces_as_labels_in_answer_order", question("checkbox-group", kColours), "g, red", "Green, Red"},
        AcceptCase{"group_unknown_piece", question("checkbox-group", kColours), "green, purple", std::nullopt},
        AcceptCase{"group_empty_pieces_dropped", question("checkbox-group", kColours), "b,, ,r", "Blue, Red"},
        AcceptCase{"group_label_with_comma", question("checkbox-group", {{"Yes, with sponsorship", "s"}, {"No", "n"}}),
                   "yes, with sponsorship", "Yes, with sponsorship"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoApplyQuestionRules, OptionsDraftingAndPortableValues) {
  const auto select = question("select", {{"Select an option", ""}, {" Yes ", "Y"}, {"No", "N"}, {" No ", "N "}});
  EXPECT_EQ(select.options(), (std::vector<FormOption>{{"Yes", "Y"}, {"No", "N"}})) << "placeholder and repeat dropped";
  EXPECT_EQ(select.portableValue("Y"), "Yes") << "a choice is kept by its label";
  EXPECT_EQ(question("checkbox").options(), (std::vector<FormOption>{{"Yes", "Yes"}, {"No", "No"}}));
  EXPECT_EQ(question("select", {{"Select one", "1"}}).options().size(), 1u) << "an option with a value stays";

  const auto missing = question("radio-group");
  EXPECT_TRUE(missing.needsChoiceOptions());
  EXPECT_FALSE(missing.canDraft());
  auto reviewed = question("select", kYesNo, "Are you 18 or older?");
  reviewed.field.reason = AutoApplyQuestion::requiredChoiceReview;
  EXPECT_FALSE(reviewed.needsChoiceOptions());
  EXPECT_FALSE(reviewed.canDraft());
  EXPECT_TRUE(reviewed.savesReviewedChoice());
  const auto saved = reviewed.contextAnswer("Yes");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->type, "catalog-select");
  EXPECT_EQ(saved->source, "human popup");
  EXPECT_EQ(saved->value, "Yes");
  EXPECT_TRUE(question("text", {}, "Are you 18 or older?").canDraft());
}

TEST(AutoApplyQuestionRules, ContextAnswerFollowsReuse) {
  EXPECT_TRUE(AutoApplyQuestion::reusable(question("text", {}, "Are you authorized to work in the US?").field));
  EXPECT_FALSE(AutoApplyQuestion::reusable(question("textarea", {}, "Why do you want to join our team?").field));
  EXPECT_FALSE(AutoApplyQuestion::answerable(question("text", {}, "Enter the verification code").field));
  EXPECT_FALSE(question("textarea", {}, "Cover letter").contextAnswer("Because.")) << "used for one application only";

  auto employer = question("select", kYesNo, "Have you ever worked for this company?");
  Job job;
  job.url = "https://jobs.example/1";
  job.company = "Acme $1";
  employer.jobs = {job};
  const auto scoped = employer.contextAnswer("Yes");
  ASSERT_TRUE(scoped);
  EXPECT_EQ(scoped->label, "Have you ever worked for Acme $1?") << "the employer's name is taken literally";
}

TEST(AutoApplyQuestionRules, UnansweredKeepsRequestOrder) {
  AutoApplyQuestionRequest request{"r", {question("text"), question("select", kYesNo), question("text")}};
  request.questions[0].id = "a";
  request.questions[1].id = "b";
  request.questions[2].id = "c";
  const auto ids = [](const std::vector<AutoApplyQuestion>& list) {
    std::vector<std::string> result;
    for (const auto& item : list) result.push_back(item.id);
    return result;
  };
  EXPECT_EQ(ids(request.unanswered({})), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ids(request.unanswered({{"a", "x"}, {"b", "maybe"}})), (std::vector<std::string>{"b", "c"}));
}

struct CityCase {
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
