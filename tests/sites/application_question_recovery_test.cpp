// Tests of the question recovery rules: supplied and unanswered questions, the referral-source
// answers that may be chosen, and the context-search key.
#include <gtest/gtest.h>

#include "sites/application_question_recovery.h"

namespace tavix {
namespace {

namespace Recovery = ApplicationQuestionRecovery;

PlannedField recoveryQuestion(std::string id, std::optional<std::string> value = std::nullopt,
                      std::optional<std::string> source = std::nullopt, std::vector<FormOption> options = {}) {
  PlannedField field{.id = std::move(id), .label = "Q", .type = "select", .value = std::move(value),
                     .source = std::move(source)};
  if (!options.empty()) field.options = std::move(options);
  return field;
}

// Tests that only approved, non-draft, non-blank answers supply a question, matched by id.
TEST(ApplicationQuestionRecovery, Partition) {
  const auto result = Recovery::partition(
      {recoveryQuestion("a"), recoveryQuestion("b"), recoveryQuestion("c"), recoveryQuestion(""), recoveryQuestion("d")},
      {recoveryQuestion("a", "yes"), recoveryQuestion("b", "  "), recoveryQuestion("c", "x", "model draft"), recoveryQuestion("", "z"), recoveryQuestion("d", "1")});
  std::vector<std::string> supplied, unanswered;
  for (const auto& f : result.supplied) supplied.push_back(f.id);
  for (const auto& f : result.unanswered) unanswered.push_back(f.id);
  EXPECT_EQ(supplied, (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(unanswered, (std::vector<std::string>{"b", "c", ""}));
}

// Tests the referral-source rules on a table of answers.
TEST(ApplicationQuestionRecovery, ReferralPreferences) {
  const std::string referral = "Referral Source Preference";
  const std::vector<FormOption> options = {{"Company Careers Site", "cs"}, {"LinkedIn", "li"}, {"Select one", "sel"},
                                           {"Employee referral", "er"},    {"Website", "web"}, {"  ", "blank"}};
  struct Case {
    PlannedField field;
    bool careers;
    bool exact;
  };
  const Case cases[] = {
      {recoveryQuestion("q", "Careers page"), true, false},
      {recoveryQuestion("q", "our career site", referral, options), true, false},
      {recoveryQuestion("q", "cs", referral, options), true, false},
      {recoveryQuestion("q", "web", referral, options), true, true},
      {recoveryQuestion("q", "linkedin", referral, options), false, true},
      {recoveryQuestion("q", "er", referral, options), false, true},
      {recoveryQuestion("q", "sel", referral, options), false, false},
      {recoveryQuestion("q", "blank", referral, options), false, false},
      {recoveryQuestion("q", "Indeed", referral, options), false, false},
      {recoveryQuestion("q", "li", "saved answer", options), false, false},
      {recoveryQuestion("q", "", referral, options), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field.value.value_or("(none)") + " / " + c.field.source.value_or("(none)"));
    EXPECT_EQ(Recovery::approvedCareersPreference(c.field), c.careers);
    EXPECT_EQ(Recovery::allowsExactReferralOption(c.field), c.exact);
    EXPECT_EQ(Recovery::approvedReferralPreference(c.field), c.careers || c.exact);
  }
}

// Tests that the key ignores the page's option order and nothing else.
TEST(ApplicationQuestionRecovery, ContextSearchKey) {
  FormField field{"f", "Country", "country", "select", "select", true, {{"B", "b"}, {"A", "a"}}, {}, {}, {}};
  FormField reordered = field;
  reordered.options = {{"A", "a"}, {"B", "b"}};
  const Recovery::ContextSearch::Key key("https://x.test/apply", field);
  EXPECT_EQ(key, Recovery::ContextSearch::Key("https://x.test/apply", reordered));
  EXPECT_EQ(key.options, reordered.options);
  FormField relabelled = field;
  relabelled.label = "country";
  EXPECT_NE(key, Recovery::ContextSearch::Key("https://x.test/apply", relabelled));
  EXPECT_NE(key, Recovery::ContextSearch::Key("https://x.test/apply/", field));
  Recovery::ContextSearch search;
  search.searched.insert(key);
  EXPECT_TRUE(search.searched.contains(Recovery::ContextSearch::Key("https://x.test/apply", reordered)));
  EXPECT_TRUE(search.matched.empty() && search.unavailable.empty());
}

// Tests that only a list of texts reports missing questions: any other answer of the page is no
// report, so that it cannot pass for a page with nothing missing.
TEST(ApplicationQuestionRecovery, ReportedMissingIDs) {
  struct Case {
    const char* why;
    json::Json answer;
    std::optional<std::set<std::string>> ids;
  };
  const Case cases[] = {
      {"a list of identifiers", json::Json::array({"b", "a", "b"}), std::set<std::string>{"a", "b"}},
      {"an empty list", json::Json::array(), std::set<std::string>{}},
      {"a record", json::Json{{"missing", json::Json::array({"a"})}}, std::nullopt},
      {"a number", 3, std::nullopt},
      {"nothing", nullptr, std::nullopt},
      {"a list holding a number", json::Json::array({"a", 1}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Recovery::reportedMissingIDs(c.answer), c.ids);
  }
}

}  // namespace
}  // namespace tavix
