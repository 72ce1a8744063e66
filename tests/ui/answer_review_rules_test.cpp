// Tests of the answer-review rules without a display: the answer editor's control, tag, question,
// choice value and line range, and the answer-review card's visibility, progress and save texts
// and restricted-field lines.
#include <gtest/gtest.h>

#include "ui/copilot/answer_editor.h"
#include "ui/copilot/plan_card.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using answer_editor::Control;

// Labels and values count from 1 and are all different, so cleaning the list drops none of them
// and `count` is also the cleaned count. A count of 0 gives an empty list.
std::vector<FormOption> numbered(int count) {
  std::vector<FormOption> options;
  for (int index = 1; index <= count; ++index) options.push_back({"Choice " + std::to_string(index), std::to_string(index)});
  return options;
}

// A field with the members that the rules under test read; a test sets others, such as the source
// or the required flag, on the result. `options` keeps two cases apart: std::nullopt is a field
// without a list, an empty vector is a list with nothing in it.
PlannedField fieldOf(std::string type, std::optional<std::vector<FormOption>> options) {
  PlannedField field;
  field.id = "f";
  field.label = "Question";
  field.type = std::move(type);
  field.options = std::move(options);
  return field;
}

// A field, the control it should get and the placeholder that goes with that control.
struct ControlCase {
  const char* name;
  PlannedField field;
  Control control;
  const char* placeholder;
};

// GoogleTest finds this by the argument's type and prints the name in failure messages; without
// it, a struct it cannot print appears as raw bytes. It must stay in the same namespace as the
// struct.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlChoiceTest : public ::testing::TestWithParam<ControlCase> {};

// Tests which control a field gets from its type and its cleaned option count.
TEST_P(ControlChoiceTest, FollowsTypeAndCleanedOptionCount) {
  const ControlCase& c = GetParam();
  // The control is chosen from the cleaned options, not from `field.options`, so blank and
  // repeated entries do not count towards the limit.
  const Control chosen = answer_editor::control(c.field, answer_editor::answerOptions(c.field));
  EXPECT_EQ(chosen, c.control);
  EXPECT_EQ(answer_editor::placeholder(chosen), c.placeholder);
}

// Fourteen raw entries that clean down to twelve: the first repeat matches once its label is
// trimmed, the second as it stands. Twelve is the largest count that still gets a menu, so
// counting the raw list would choose the searchable picker instead.
std::vector<FormOption> fourteenWithTwoRepeats() {
  auto options = numbered(12);
  options.push_back({" Choice 3 ", "3"});  // the same option once trimmed
  options.push_back({"Choice 5", "5"});
  return options;
}

// The select rows sit on both sides of the limit: twelve options give a menu, thirteen the
// searchable picker. A combobox whose one label is blank is treated like one without options and
// gets the search text. A checkbox group does not follow the limit: twenty options still give the
// comma-separated text, and an empty list gives free text.
INSTANTIATE_TEST_SUITE_P(
    Editor, ControlChoiceTest,
    ::testing::Values(ControlCase{"text_without_options", fieldOf("text", std::nullopt), Control::freeText, "Answer"},
                      ControlCase{"combobox_without_options", fieldOf("combobox", std::nullopt), Control::searchText,
                                  "Search for an option"},
                      ControlCase{"combobox_blank_options", fieldOf("combobox", std::vector<FormOption>{{" ", "x"}}),
                                  Control::searchText, "Search for an option"},
                      ControlCase{"combobox_three_options", fieldOf("combobox", numbered(3)), Control::menu, ""},
                      ControlCase{"checkbox_group_with_options", fieldOf("checkbox-group", numbered(20)),
                                  Control::commaSeparated, "Comma-separated choices"},
                      ControlCase{"checkbox_group_without_options", fieldOf("checkbox-group", std::vector<FormOption>{}),
                                  Control::freeText, "Answer"},
                      ControlCase{"select_twelve", fieldOf("select", numbered(12)), Control::menu, ""},
                      ControlCase{"select_thirteen", fieldOf("select", numbered(13)), Control::searchablePicker, ""},
                      ControlCase{"fourteen_with_two_repeats", fieldOf("radio-group", fourteenWithTwoRepeats()),
                                  Control::menu, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The three optionals are copied into the field as they are, so a row can tell an absent value
// from an empty or false one.
struct TagCase {
  const char* name;
  std::optional<std::string> source;
  std::optional<std::string> reason;
  std::optional<bool> required;
  const char* tag;
  const char* question;
};

void PrintTo(const TagCase& c, std::ostream* out) { *out << c.name; }

class SourceTagTest : public ::testing::TestWithParam<TagCase> {};

// Tests the source tag (upper-cased source, else profile or needs you) and the required mark.
TEST_P(SourceTagTest, NamesWhereTheAnswerCameFrom) {
  const TagCase& c = GetParam();
  PlannedField field = fieldOf("text", std::nullopt);
  field.label = "Preferred name";
  field.source = c.source;
  field.reason = c.reason;
  field.required = c.required;
  EXPECT_EQ(answer_editor::sourceTag(field), c.tag);
  EXPECT_EQ(answer_editor::question(field), c.question);
}

// A source wins over a reason, as the first row has both. An empty source still counts as given:
// its tag is empty, not PROFILE. Without a source, the reason decides between NEEDS YOU and
// PROFILE. A required flag that is false or absent adds no mark.
INSTANTIATE_TEST_SUITE_P(
    Editor, SourceTagTest,
    ::testing::Values(TagCase{"source", "answer memory", "ignored", true, "ANSWER MEMORY", "Preferred name *"},
                      TagCase{"empty_source", "", std::nullopt, false, "", "Preferred name"},
                      TagCase{"profile", std::nullopt, std::nullopt, std::nullopt, "PROFILE", "Preferred name"},
                      TagCase{"needs_you", std::nullopt, "No approved answer is stored.", true, "NEEDS YOU",
                              "Preferred name *"}),
    [](const auto& info) { return std::string(info.param.name); });

// `label` is what the page wrote and `question` what the editor should show; the label also serves
// to name the case.
struct MarkCase {
  const char* label;
  std::optional<bool> required;
  const char* question;
};

// The quotes show where the label ends, since the cases differ in the spaces and marks there.
void PrintTo(const MarkCase& c, std::ostream* out) { *out << '"' << c.label << '"'; }

class RequiredMarkTest : public ::testing::TestWithParam<MarkCase> {};

// Tests that a required field shows one mark, also when the page wrote its own into the label.
TEST_P(RequiredMarkTest, ShowsTheRequiredMarkOnce) {
  PlannedField field = fieldOf("text", std::nullopt);
  field.label = GetParam().label;
  field.required = GetParam().required;
  EXPECT_EQ(answer_editor::question(field), GetParam().question);
}

INSTANTIATE_TEST_SUITE_P(Editor, RequiredMarkTest,
                         ::testing::Values(MarkCase{"First Name", true, "First Name *"},
                                           MarkCase{"First Name *", true, "First Name *"},
                                           MarkCase{"First Name*", true, "First Name *"},
                                           MarkCase{"Email address \u2731", true, "Email address *"},
                                           MarkCase{"Rate * 5 stars", true, "Rate * 5 stars *"},
                                           MarkCase{"First Name *", false, "First Name *"},
                                           MarkCase{"First Name *", std::nullopt, "First Name *"}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.label); });

// `draft` is the answer as typed or stored, `value` the option value expected for it.
struct ChoiceCase {
  const char* name;
  std::string draft;
  std::string value;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class ChoiceValueTest : public ::testing::TestWithParam<ChoiceCase> {};

// Tests the value the menu and the picker show for a draft: by value, else by label, any case.
TEST_P(ChoiceValueTest, MatchesValueThenLabelIgnoringCase) {
  // The third option's label is the second option's value in lower case, so the draft "n" fits
  // both. Values come first, which gives "N"; matching labels first would give "maybe".
  const std::vector<FormOption> options{{"Yes", "Y"}, {"No", "N"}, {"n", "maybe"}};
  EXPECT_EQ(answer_editor::choiceValue(options, GetParam().draft), GetParam().value);
}

// A match returns the option's own spelling: " y\n" is trimmed, fits "Y" in any case and comes
// back as "Y". A draft that fits no option is kept, trimmed, so the user's text is not lost, and
// an empty draft stays empty.
INSTANTIATE_TEST_SUITE_P(Editor, ChoiceValueTest,
                         ::testing::Values(ChoiceCase{"value", "Y", "Y"}, ChoiceCase{"value_any_case", " y\n", "Y"},
                                           ChoiceCase{"label_other_case", "  yes ", "Y"},
                                           ChoiceCase{"value_before_label", "n", "N"},
                                           ChoiceCase{"no_match_trimmed", " Perhaps ", "Perhaps"},
                                           ChoiceCase{"empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests the free-text line range: a textarea always long, another field long past 90 characters.
TEST(AnswerEditorRules, LongAnswersGetMoreLines) {
  const PlannedField text = fieldOf("text", std::nullopt);
  const PlannedField area = fieldOf("textarea", std::nullopt);
  // The limit itself is not yet long: 90 characters stay short and the 91st makes the answer long.
  EXPECT_FALSE(answer_editor::isLongAnswer(text, std::string(90, 'a')));
  EXPECT_TRUE(answer_editor::isLongAnswer(text, std::string(91, 'a')));
  std::string accented;
  for (int index = 0; index < 90; ++index) accented += "é";  // 90 characters, 180 bytes
  // Counting bytes would give 180 here and call the answer long.
  EXPECT_FALSE(answer_editor::isLongAnswer(text, accented));
  EXPECT_TRUE(answer_editor::isLongAnswer(area, ""));
  // The pair is the smallest and largest number of lines. The flag matters for free text; the
  // search text keeps one to three lines even for a long answer.
  EXPECT_EQ(answer_editor::lineRange(Control::freeText, true), (std::pair{3, 7}));
  EXPECT_EQ(answer_editor::lineRange(Control::freeText, false), (std::pair{1, 3}));
  EXPECT_EQ(answer_editor::lineRange(Control::searchText, true), (std::pair{1, 3}));
  // The list is written from the raw options, without the trimming and dropping of repeats that
  // the choice of a control relies on. " Red " keeps its spaces, hence the two before the first
  // "Red", and the blank label leaves the closing comma and space.
  PlannedField group = fieldOf("checkbox-group", std::vector<FormOption>{{" Red ", "r"}, {"Red", "r"}, {"", "x"}});
  EXPECT_EQ(answer_editor::availableChoices(group), "Available:  Red , Red, ") << "every label as given";
}

using State = ApplicationForm::AssistState;

// `shownWithoutPlan` is the card's visibility when there is no plan; with one, the test expects it
// to show in whatever state the row gives.
struct AssistCase {
  const char* name;
  State state;
  bool shownWithoutPlan;
  const char* progress;
};

void PrintTo(const AssistCase& c, std::ostream* out) { *out << c.name; }

class AssistStateTest : public ::testing::TestWithParam<AssistCase> {};

// Tests when the card shows without a plan (always with one) and the progress label.
TEST_P(AssistStateTest, DecidesVisibilityAndProgress) {
  const AssistCase& c = GetParam();
  EXPECT_EQ(plan_card::shouldShow(false, c.state), c.shownWithoutPlan);
  EXPECT_TRUE(plan_card::shouldShow(true, c.state));
  EXPECT_EQ(plan_card::assistProgressLabel(c.state), c.progress);
}

// Without a plan, idle and planned hide the card, while running, complete and failed states show
// it. Scanning, drafting and filling have their own progress text; the others fall back to
// "Working…", and the failure's message does not appear in it.
INSTANTIATE_TEST_SUITE_P(
    Card, AssistStateTest,
    ::testing::Values(AssistCase{"idle", State::idle(), false, "Working…"},
                      AssistCase{"planned", State::planned(), false, "Working…"},
                      AssistCase{"scanning", State::scanning(), true, "Reading visible form fields…"},
                      AssistCase{"drafting", State::drafting(), true, "Checking Context and drafting missing answers…"},
                      AssistCase{"filling", State::filling(), true, "Filling reviewed values…"},
                      AssistCase{"complete", State::complete(""), true, "Working…"},
                      AssistCase{"failed", State::failed("Nope"), true, "Working…"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests the save-status row's content for each autosaver state.
TEST(PlanCardRules, SaveStatusFollowsTheAutosaver) {
  using Saver = AnswerMemoryAutosaver::State;
  using Status = plan_card::SaveStatus;
  // The statuses are compared whole. Members left out of the braces take their defaults, so these
  // checks also cover the last two, which the failed state sets.
  EXPECT_EQ(plan_card::answerSaveStatus(Saver::idle()),
            (Status{"tray.and.arrow.down.fill", "Answers save to Context automatically"}));
  EXPECT_EQ(plan_card::answerSaveStatus(Saver::pending()), (Status{std::nullopt, "Saving answers to Context…"}));
  // Waiting to save and saving look the same, so the row does not change when the save begins.
  EXPECT_EQ(plan_card::answerSaveStatus(Saver::saving()), plan_card::answerSaveStatus(Saver::pending()));
  EXPECT_EQ(plan_card::answerSaveStatus(Saver::saved()), (Status{"checkmark.circle.fill", "Answers saved to Context"}));
  // The autosaver's message travels in the last member, apart from the fixed text of the row.
  EXPECT_EQ(plan_card::answerSaveStatus(Saver::failed("Context is disconnected.")),
            (Status{"exclamationmark.triangle.fill", "Couldn’t save to Context", true, "Context is disconnected."}));
}

// Tests the restricted-field lines: three at most, then the count of the rest.
TEST(PlanCardRules, RestrictedFieldsShowThreeAndCountTheRest) {
  std::vector<PlannedField> fields;
  for (const char* label : {"Upload a photo", "Sign here", "Captcha", "Video answer", "Portfolio file"}) {
    fields.push_back(fieldOf("file", std::nullopt));
    // fieldOf() gives all fields the label "Question", so each needs its own here for the lines to
    // be told apart.
    fields.back().label = label;
  }
  // Exactly three fields fit, so no counting line follows.
  EXPECT_EQ(plan_card::restrictedLines({fields.begin(), fields.begin() + 3}),
            (std::vector<std::string>{"• Upload a photo", "• Sign here", "• Captcha"}));
  // Five fields give the first three in their order, then 5 - 3 = 2 as the rest.
  EXPECT_EQ(plan_card::restrictedLines(fields),
            (std::vector<std::string>{"• Upload a photo", "• Sign here", "• Captcha", "+ 2 more on the page"}));
  EXPECT_TRUE(plan_card::restrictedLines({}).empty());
}

}  // namespace
}  // namespace tavix
