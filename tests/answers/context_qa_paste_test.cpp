// Tests of splitting a pasted question-and-answer text into its question and its answer.
#include <gtest/gtest.h>

#include "answers/context_qa_paste.h"

namespace tavix {
namespace {

struct PasteCase {
  const char* name;
  std::string pasted;
  ParsedContextQA parsed;
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

class ContextQAPasteTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(ContextQAPasteTest, SplitsQuestionAndAnswer) {
  const ParsedContextQA parsed = parseContextQAPaste(GetParam().pasted);
  EXPECT_EQ(parsed.question, GetParam().parsed.question);
  EXPECT_EQ(parsed.answer, GetParam().parsed.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Paste, ContextQAPasteTest,
    ::testing::Values(
        PasteCase{"labels_in_words",
                  "Question: Why do you want this role?\nAnswer: I like building tools.\nI have led two launches.",
                  {"Why do you want this role?", "I like building tools.\nI have led two launches."}},
        PasteCase{"empty_labels_switch_the_section", "Q:\nWhat is your notice period?\n\nA:\nTwo weeks",
                  {"What is your notice period?", "Two weeks"}},
        PasteCase{"lines_before_the_first_label_are_lost", "Cover note\nq: Are you over 18?\na: Yes",
                  {"Are you over 18?", "Yes"}},
        PasteCase{"only_an_answer_label", "Why this company?\nAnswer: The product.", {"", "The product."}},
        PasteCase{"repeated_labels_add_up", "Q: First question\nA: First answer\nQ: Second question\nA: Second answer",
                  {"First question Second question", "First answer\nSecond answer"}},
        PasteCase{"form_copy_with_required_marks", "Acme\nWhy do you want to join us? *\nRequired\nBecause of the mission.",
                  {"Acme Why do you want to join us? *", "Because of the mission."}},
        PasteCase{"no_question_mark_takes_the_first_line", "Preferred start date\nMarch\nFlexible",
                  {"Preferred start date", "March\nFlexible"}},
        PasteCase{"only_form_noise", "Please select one\nThis field is required.", {"", ""}},
        PasteCase{"empty", "", {"", ""}},
        PasteCase{"blank_lines_only", "  \n\t\r\n \n", {"", ""}},
        PasteCase{"carriage_returns_alone", "Q: Notice?\rA: Two weeks\rOr less", {"Notice?", "Two weeks\nOr less"}},
        PasteCase{"carriage_return_line_feed_pairs", "Q: Notice?\r\nA: Two weeks\r\n\r\nOr less",
                  {"Notice?", "Two weeks\nOr less"}},
        PasteCase{"leading_spaces_before_a_label", "Q: Adult?\n   A: Yes", {"Adult?", "Yes"}},
        PasteCase{"space_before_the_colon_is_no_label", "Q : Adult?\nYes", {"Q : Adult?", "Yes"}},
        PasteCase{"numbered_question_is_no_label", "Question 1: Adult?\nYes", {"Question 1: Adult?", "Yes"}},
        PasteCase{"word_starting_with_q_is_no_label", "Qualifications: many\nMore", {"Qualifications: many", "More"}},
        PasteCase{"labels_in_any_case", "QUESTION: Shout?\nANSWER: Quietly", {"Shout?", "Quietly"}},
        PasteCase{"value_keeps_its_case_and_loses_tabs", "q:\tMixed Case?\t\na:  KEEP  ", {"Mixed Case?", "KEEP"}},
        PasteCase{"empty_labels_only", "Q:\nA:", {"", ""}},
        PasteCase{"required_under_a_label_stays", "Q: Adult?\nRequired\nA: Yes", {"Adult? Required", "Yes"}},
        PasteCase{"blank_lines_inside_an_answer_vanish", "Q: Why?\nA: One\n\n\nTwo", {"Why?", "One\nTwo"}},
        PasteCase{"single_unlabelled_line", "Just one line", {"Just one line", ""}},
        PasteCase{"question_line_ending_with_asterisk", "Full name *\nAda", {"Full name *", "Ada"}},
        PasteCase{"earliest_of_question_mark_or_asterisk", "Heading\nName *\nWhy?\nBecause",
                  {"Heading Name *", "Why?\nBecause"}},
        PasteCase{"noise_ignores_case", "PLEASE SELECT\nWhy us?\nrequired\nBecause", {"Why us?", "Because"}},
        PasteCase{"unicode_separators_do_not_split", "Q: One\u2028two\nA: Three\u2029four",
                  {"One\u2028two", "Three\u2029four"}},
        PasteCase{"label_value_after_a_non_ascii_line", "\u00c9tape\nA: \u00c9t\u00e9", {"", "\u00c9t\u00e9"}}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

// Tests where one labelled pair ends and the next begins: only a question label after an answer
// label starts a pair, so repeated labels of one kind stay in their pair.
TEST(ContextQAPairs, SplitsLabelledTextIntoItsPairs) {
  struct Case {
    const char* name;
    std::string pasted;
    std::vector<ParsedContextQA> pairs;
  };
  const Case cases[] = {
      {"two_pairs", "Q: First question\nA: First answer\nQ: Second question\nA: Second answer",
       {{"First question", "First answer"}, {"Second question", "Second answer"}}},
      {"a_last_question_without_answer", "Q: Notice?\r\nA: Two weeks\r\nQuestion: Start?",
       {{"Notice?", "Two weeks"}, {"Start?", ""}}},
      {"answer_label_repeated_in_one_pair", "Q: Why?\nA: One\nA: Two", {{"Why?", "One\nTwo"}}},
      {"question_label_repeated_before_the_answer", "Q: Why\nQ: this role?\nA: Growth", {{"Why this role?", "Growth"}}},
      {"an_answer_before_any_question", "A: Yes\nQ: Adult?\nA: Yes", {{"", "Yes"}, {"Adult?", "Yes"}}},
      {"unlabelled_text", "Why us?\nBecause", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labelledContextQAPairs(c.pasted), c.pairs);
  }
}

}  // namespace
}  // namespace tavix
