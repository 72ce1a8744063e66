// Tests of the texts and answer rules of the end-of-batch questions popup: the applications line,
// the "Still needed" link, and check-box answers in option order.
#include <gtest/gtest.h>

#include "support/test_support/case_name.h"
#include "ui/popups/auto_apply_questions_popup.h"

namespace tavix::testing {
namespace {

Job job(std::string url, std::string company, std::string title) {
  Job result;
  result.url = std::move(url);
  result.company = std::move(company);
  result.title = std::move(title);
  return result;
}

AutoApplyQuestion labelled(std::string label, std::vector<Job> jobs = {}) {
  AutoApplyQuestion question;
  question.id = label;
  question.field = {.id = label, .label = std::move(label), .type = "text"};
  question.jobs = std::move(jobs);
  return question;
}

TEST(QuestionsPopupRules, ApplicationsLineCountsJobsAndListsDistinctEntriesInCodeOrder) {
  EXPECT_EQ(questionApplicationsLine(labelled("Q", {job("u1", "Acme", "Engineer")})),
            "1 application · Acme · Engineer");
  EXPECT_EQ(questionApplicationsLine(labelled("Q", {job("u1", "beta", "Dev"), job("u2", "Acme", "Engineer"),
                                                    job("u3", "Acme", "Engineer")})),
            "3 applications · Acme · Engineer, beta · Dev")
      << "upper case sorts before lower case; the repeated entry shows once";
}

struct LinkCase {
  std::vector<std::string> missing;
  std::string title;
};

class MissingLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(MissingLinkTest, NamesTheFirstMissingQuestionAndCountsTheRest) {
  std::vector<AutoApplyQuestion> missing;
  for (const auto& label : GetParam().missing) missing.push_back(labelled(label));
  EXPECT_EQ(missingAnswerLinkTitle(missing), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Popup, MissingLinkTest,
                         ::testing::Values(LinkCase{{}, ""},
                                           LinkCase{{"Phone"}, "Still needed: Phone · Show field"},
                                           LinkCase{{"Phone", "Email", "City"}, "Still needed: Phone and 2 more · Show field"}),
                         [](const auto& info) { return textCaseName(info, info.param.title); });

TEST(QuestionsPopupRules, CheckBoxAnswersFollowOptionOrder) {
  const std::vector<FormOption> options = {{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}};
  std::string answer;
  answer = toggledCheckboxAnswer(options, answer, "b", true);
  EXPECT_EQ(answer, "b");
  answer = toggledCheckboxAnswer(options, answer, "a", true);
  EXPECT_EQ(answer, "a, b") << "option order, not the order of clicking";
  answer = toggledCheckboxAnswer(options, answer, "b", false);
  EXPECT_EQ(answer, "a");
  answer = toggledCheckboxAnswer(options, answer, "a", false);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(toggledCheckboxAnswer(options, "z, c", "a", true), "a, c") << "values of no option drop out";
  EXPECT_EQ(checkboxChoices(" a ,, c ,"), (std::set<std::string>{"a", "c"}));
}

struct SingleCase {
  const char* label;
  std::vector<std::vector<std::string>> jobURLs;  // per question
  bool single;
};

class SingleApplicationTest : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleApplicationTest, ExactlyOneDistinctURL) {
  AutoApplyQuestionRequest request{"r", {}};
  for (const auto& urls : GetParam().jobURLs) {
    std::vector<Job> jobs;
    for (const auto& url : urls) jobs.push_back(job(url, "Acme", "Engineer"));
    request.questions.push_back(labelled("Q" + std::to_string(request.questions.size()), jobs));
  }
  EXPECT_EQ(isSingleApplication(request), GetParam().single);
}

INSTANTIATE_TEST_SUITE_P(Popup, SingleApplicationTest,
                         ::testing::Values(SingleCase{"one url twice", {{"u1"}, {"u1"}}, true},
                                           SingleCase{"two urls", {{"u1"}, {"u2"}}, false},
                                           SingleCase{"questions without urls", {{}, {}}, false},
                                           SingleCase{"no questions", {}, false}),
                         caseName<SingleCase>);

}  // namespace
}  // namespace tavix::testing
