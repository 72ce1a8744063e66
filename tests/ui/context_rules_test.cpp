// Tests of the Context panel's rules: the answer-memory search, the profile e-mail, the counters,
// the status note's look and the editors' placeholders, line ranges, tags and choices.
#include <gtest/gtest.h>

#include "ui/context/context_rules.h"

namespace tavix {
namespace {

using namespace context_rules;

// The defaults make a plain typed answer, so a test has to name a source or a field type only when
// it matters to the rule.
ContextAnswer answerOf(std::int64_t id, std::string question, std::string answer, std::string source = "human",
                       std::string fieldType = "textarea") {
  ContextAnswer made;
  made.id = id;
  made.question = std::move(question);
  made.answer = std::move(answer);
  made.source = std::move(source);
  made.fieldType = std::move(fieldType);
  return made;
}

ApplicantContext sampleContext() {
  ApplicantContext context;
  context.answers = {answerOf(1, "Why do you want to join Acme?", "Because of the Mission"),
                     answerOf(2, "Notice period", "Two weeks"), answerOf(3, "Café preference", "Espresso"),
                     answerOf(4, "Why this team", "mission driven")};
  return context;
}

// A search text and the ids it should leave, in the order of the Context's answers.
struct SearchCase {
  const char* name;
  std::string search;
  std::vector<std::int64_t> ids;
};

// Must share the namespace of SearchCase for GoogleTest to find it.
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class ContextSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ContextSearchTest, KeepsMatchesInOrder) {
  std::vector<std::int64_t> ids;
  for (const auto& answer : filteredAnswers(sampleContext(), GetParam().search)) ids.push_back(answer.id);
  EXPECT_EQ(ids, GetParam().ids);
}

// "acme? because" matches only if question and answer are searched as one text with a space
// between them: "... join acme? because of the mission". Lower-casing covers accented letters, so
// "CAFÉ" finds "Café", but the accent itself counts and "cafe" finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Context, ContextSearchTest,
    ::testing::Values(SearchCase{"empty_keeps_all", "", {1, 2, 3, 4}},
                      SearchCase{"spaces_only_keep_all", "   \n", {1, 2, 3, 4}},
                      SearchCase{"trimmed_and_lower_cased", "  Mission ", {1, 4}},
                      SearchCase{"across_question_and_answer", "acme? because", {1}},
                      SearchCase{"accent_is_not_folded", "cafe", {}},
                      SearchCase{"accented_query_matches", "CAFÉ", {3}},
                      SearchCase{"answer_text_matches", "weeks", {2}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(ContextRulesTest, EmptyTextProfileEmailAndCounters) {
  // The text depends on the search as typed, without trimming. Two spaces count as a search here,
  // although filteredAnswers keeps all answers for them.
  EXPECT_EQ(emptyAnswersText(""), "No reusable answers saved yet.");
  EXPECT_EQ(emptyAnswersText("  "), "No matching questions.");

  ApplicantContext context;
  EXPECT_EQ(profileEmail(nullptr), "");
  EXPECT_EQ(profileEmail(&context), "");
  // The key has to match in full, so "personal.emails" is passed over. Of the two fields that
  // match, the first wins, and its value comes back with its spaces.
  context.profileFields = {{"p0", "personal.emails", "", "wrong@example.com", "text"},
                           {"p1", "personal.email", "", " first@example.com ", "text"},
                           {"p2", "personal.email", "", "second@example.com", "text"}};
  EXPECT_EQ(profileEmail(&context), " first@example.com ");

  // The counters take these summary numbers; the three profile fields set above do not count.
  context.summary.profileFields = 9;
  context.summary.savedAnswers = 4;
  EXPECT_EQ(counters(context), (std::vector<Counter>{{9, "profile"}, {4, "answers"}, {0, "résumé"}}));
  context.resumeReady = true;
  EXPECT_EQ(counters(context).back(), (Counter{1, "résumé"}));
}

// The flag is looked at first: with false, even "Saved" gets the coral triangle. With true the
// text decides, and only one that starts with "Saved", capital included, gets the green tick.
TEST(ContextRulesTest, NoteLook) {
  EXPECT_EQ(noteLook("Saved 2 changes.", true).icon, "checkmark.circle.fill");
  EXPECT_EQ(noteLook("No context changes to save.", true).icon, "info.circle.fill");
  EXPECT_EQ(noteLook("No context changes to save.", true).color.css(), AppTheme::amber.css());
  EXPECT_EQ(noteLook("saved lower case", true).icon, "info.circle.fill");
  EXPECT_EQ(noteLook("Saved", false).icon, "exclamationmark.triangle.fill");
  EXPECT_EQ(noteLook("Saved", false).color.css(), AppTheme::coral.css());
  EXPECT_TRUE(isSavedMessage(std::string("Saved 1 answer.")));
  EXPECT_FALSE(isSavedMessage(std::nullopt));
  EXPECT_FALSE(isSavedMessage(std::string("Could not save: Saved")));
}

// The value is built from length characters, and range holds the fewest and the most lines the
// editor should take.
struct RangeCase {
  const char* name;
  std::string kind;
  std::size_t length;
  std::string placeholder;
  LineRange range;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class ProfileFieldRulesTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ProfileFieldRulesTest, PlaceholderAndLines) {
  // "é" takes two bytes in UTF-8, so 70 of them are 140 bytes. The case of 70 still expects the
  // short range, which fails if bytes are counted.
  std::string value;
  // Accented letters count as one character each.
  for (std::size_t i = 0; i < GetParam().length; ++i) value += "é";
  const ContextProfileField field{"id", "key", "Label", value, GetParam().kind};
  EXPECT_EQ(profilePlaceholder(GetParam().kind), GetParam().placeholder);
  EXPECT_EQ(profileLineRange(field), GetParam().range);
}

// 70 characters are the last to get {1, 3}; from 71 the range is {2, 5}. A list gets the larger
// range even when empty. The kind is compared with its case, so "List" is treated as plain text.
INSTANTIATE_TEST_SUITE_P(
    Context, ProfileFieldRulesTest,
    ::testing::Values(RangeCase{"text_short", "text", 70, "Value", {1, 3}},
                      RangeCase{"text_long", "text", 71, "Value", {2, 5}},
                      RangeCase{"number", "number", 3, "Number", {1, 3}},
                      RangeCase{"list_short", "list", 0, "Comma-separated values", {2, 5}},
                      RangeCase{"list_in_capitals_is_no_list", "List", 5, "Value", {1, 3}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(ContextRulesTest, AnswerLinesTagsAndChoices) {
  // For answers the limit is 90 characters, and a longer one gets {3, 7}.
  EXPECT_EQ(answerLineRange(answerOf(1, "Q", std::string(90, 'a'))), (LineRange{1, 3}));
  EXPECT_EQ(answerLineRange(answerOf(1, "Q", std::string(91, 'a'))), (LineRange{3, 7}));
  EXPECT_EQ(answerTag(answerOf(1, "Q", "A", "human popup")), "HUMAN POPUP");
  EXPECT_EQ(answerTag(answerOf(1, "Q", "A", "")), "");
  // This field type outranks the source in the tag, which would otherwise be "HUMAN". Without
  // options there are no choices to offer.
  auto choice = answerOf(1, "Country", "Norway", "human", "catalog-combobox");
  EXPECT_EQ(answerTag(choice), "MATCHING CHOICES");
  EXPECT_TRUE(matchingChoices(choice).empty());
  choice.options = std::vector<FormOption>{{"Norway", "NO"}, {"Sweden", "SE"}};
  // Each choice carries its visible text twice: {"Norway", "NO"} becomes {"Norway", "Norway"}, so
  // picking it gives the answer "Norway" and not the code.
  EXPECT_EQ(matchingChoices(choice), (std::vector<FormOption>{{"Norway", "Norway"}, {"Sweden", "Sweden"}}));
  auto plain = answerOf(2, "Why", "Because");
  plain.options = std::vector<FormOption>{{"Yes", "y"}};
  EXPECT_TRUE(matchingChoices(plain).empty()) << "only a reviewed choice offers its options";
}

}  // namespace
}  // namespace tavix
