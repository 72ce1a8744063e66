// The page-free rules of the Workday widget drivers: what each driver can type and as what, the
// catalog queries of a field of study, and the fill run's choices of what goes to which driver.
#include <gtest/gtest.h>

#include "sites/workday_widget_rules.h"

namespace tavix::testing {
namespace {

TEST(WorkdayHistoryText, EmployerTextSpellsOutSignsAndKeepsEverythingElse) {
  struct Case {
    std::string text;
    std::string typed;
  };
  const Case cases[] = {
      {"Cut costs by >= 20% on <5 [key] accounts", "Cut costs by at least  20% on less than 5 (key) accounts"},
      {"a<=b>c{d}", "aat most bmore than c(d)"},
      {"Led the \"Atlas\" rewrite in C:\\src", "Led the \u2019Atlas\u2019 rewrite in C:/src"},
      {"Zürich\tline\nnext", "Zürich\tline\nnext"},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkdayHistoryTextInput::employerText(c.text), c.typed) << c.text;
}

TEST(WorkdayHistoryText, TypeableRefusesControlAndFormatCharactersAndTooLongTexts) {
  struct Case {
    std::string text;
    bool typeable;
  };
  const Case cases[] = {
      {"Built pipelines.\r\n\tOwned on-call.", true},
      {"Zürich office", true},
      {"", false},
      {"page\fbreak", false},
      {"joined\u200dtext", false},
      {"bell\x07", false},
      {std::string(20'000, 'x'), true},
      {std::string(20'001, 'x'), false},
      {"\xff\xfe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkdayHistoryTextInput::typeable(c.text), c.typeable) << c.text.size();
  // User-perceived characters: an accent combined with its letter counts once.
  std::string combined;
  for (int i = 0; i < 20'000; ++i) combined += "e\u0301";
  EXPECT_TRUE(WorkdayHistoryTextInput::typeable(combined));
}

TEST(WorkdaySkillKeyboardRules, QueriesAliasesAndTypeableValues) {
  EXPECT_EQ(WorkdaySkillKeyboard::aliasQuery("Golang"), "Go");
  EXPECT_EQ(WorkdaySkillKeyboard::aliasQuery("REST APIs"), "REST");
  EXPECT_EQ(WorkdaySkillKeyboard::aliasQuery("nodejs"), "Node.js");
  EXPECT_EQ(WorkdaySkillKeyboard::aliasQuery("golang "), "golang ");
  EXPECT_EQ(WorkdaySkillKeyboard::aliasQuery("Node.js"), "Node.js");

  struct Case {
    std::string value;
    bool typeable;
  };
  const Case cases[] = {
      {"R&D", true},        {"Node.js", true}, {"C++ (17)", true},        {"Résumé parsing", false},
      {"", false},          {"a\tb", false},   {"two\nlines", false},     {std::string(80, 'a'), true},
      {std::string(81, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkdaySkillKeyboard::typeable(c.value), c.typeable) << c.value;
}

TEST(WorkdaySkillKeyboardRules, SkillsOfAValueAreItsDistinctLinesInCodePointOrder) {
  EXPECT_EQ(WorkdaySkillKeyboard::skillsOf("Python\nSQL\n\nPython\nAWS"), (std::vector<std::string>{"AWS", "Python", "SQL"}));
  EXPECT_EQ(WorkdaySkillKeyboard::skillsOf("SQL\nsql\n SQL"), (std::vector<std::string>{" SQL", "SQL", "sql"}));
  EXPECT_EQ(WorkdaySkillKeyboard::skillsOf("Go\r\nRust\r\n\r\nGo\n"), (std::vector<std::string>{"Go", "Rust"}));
  EXPECT_TRUE(WorkdaySkillKeyboard::skillsOf("\n\n").empty());
}

TEST(WorkdayDateKeyboardRules, ValuesAreOneToFourDigits) {
  EXPECT_EQ(WorkdayDateKeyboard::typeableValue("07"), 7);
  EXPECT_EQ(WorkdayDateKeyboard::typeableValue("2024"), 2024);
  for (const char* value : {"", "12345", "1a", "-1", " 7"}) {
    EXPECT_EQ(WorkdayDateKeyboard::typeableValue(value), std::nullopt) << value;
  }
  const std::pair<char, std::uint16_t> keys[] = {{'0', 29}, {'1', 18}, {'5', 23}, {'6', 22}, {'9', 25}};
  for (const auto& [digit, code] : keys) EXPECT_EQ(WorkdayDateKeyboard::digitKeyCode(digit), code) << digit;
  EXPECT_EQ(WorkdayDateKeyboard::digitKeyCode('a'), std::nullopt);
}

TEST(WorkdayCatalogRules, AllowedQueriesAndSupportedPages) {
  using Queries = std::vector<std::string>;
  EXPECT_EQ(WorkdayCatalogRecovery::allowedQueries("Computer Science"),
            (Queries{"Computer and Information Science", "Computer"}));
  EXPECT_EQ(WorkdayCatalogRecovery::allowedQueries("  computer\t  SCIENCE "),
            (Queries{"Computer and Information Science", "Computer"}));
  EXPECT_EQ(WorkdayCatalogRecovery::allowedQueries("Computer and Information Science"),
            (Queries{"Computer Science", "Computer"}));
  EXPECT_TRUE(WorkdayCatalogRecovery::allowedQueries("Computer Science (BSc)").empty());
  EXPECT_TRUE(WorkdayCatalogRecovery::allowedQueries("Mathematics").empty());
  // The search types letters and spaces only; digits, hyphens and other keys of the table are refused.
  for (const char character : {'a', 'Z', ' '}) EXPECT_TRUE(WorkdayCatalogRecovery::queryCharacterHasKey(character)) << character;
  for (const char character : {'1', '-', '.', '\'', '\t', '\n', '\xC3'}) {
    EXPECT_FALSE(WorkdayCatalogRecovery::queryCharacterHasKey(character)) << static_cast<int>(character);
  }

  struct Case {
    std::string url;
    bool frame;
    bool inMainFrame;
    bool supported;
  };
  const Case cases[] = {
      {"https://acme.wd5.myworkdayjobs.com/en-US/External/apply", false, true, true},
      {"HTTPS://acme.wd1.myworkdaysite.com/recruiting/acme/apply", false, true, true},
      {"http://acme.wd5.myworkdayjobs.com/apply", false, true, false},
      {"https://acme.wd5.myworkdayjobs.com/apply", true, true, false},
      {"https://acme.wd5.myworkdayjobs.com/apply", false, false, false},
      {"https://myworkdayjobs.com/apply", false, true, false},
      {"https://evilmyworkdayjobs.com/apply", false, true, false},
      {"not a url", false, true, false},
  };
  for (const auto& c : cases) {
    EmbeddedBrowserSnapshot snapshot;
    snapshot.url = c.url;
    snapshot.frame = c.frame;
    EXPECT_EQ(WorkdayCatalogRecovery::supported(snapshot, c.inMainFrame), c.supported) << c.url;
  }
}

PlannedField planned(std::string id, std::string type, std::optional<std::string> value, std::optional<std::string> source,
                     std::optional<std::string> section = std::nullopt, std::optional<std::string> key = std::nullopt) {
  PlannedField field;
  field.id = std::move(id);
  field.label = field.id;
  field.type = std::move(type);
  field.value = std::move(value);
  field.source = std::move(source);
  field.historySection = std::move(section);
  field.historyKey = std::move(key);
  return field;
}

TEST(WorkdayHandOffRules, HistoryTextKinds) {
  struct Case {
    PlannedField field;
    bool sponsorship;
    bool eligible;
  };
  const Case cases[] = {
      {planned("d", "textarea", "x", "résumé", "work", "description"), false, true},
      {planned("d", "textarea", "x", "parsed résumé history", "work", "description"), false, true},
      {planned("d", "textarea", "x", "resume", "work", "description"), false, false},
      {planned("d", "text", "x", "résumé", "work", "description"), false, false},
      {planned("d", "textarea", "x", "résumé", "education", "description"), false, false},
      {planned("s", "textarea", "x", "work authorization profile"), true, true},
      {planned("s", "textarea", "x", "answer memory"), true, true},
      {planned("s", "textarea", "x", "Answer memory"), true, false},
      {planned("s", "textarea", "x", "answer memory", "work"), true, false},
      {planned("s", "textarea", "x", "work authorization profile"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorkdayHandOff::historyTextEligible(c.field, c.sponsorship), c.eligible)
        << c.field.source.value_or("") << " " << c.sponsorship;
  }
}

TEST(WorkdayHandOffRules, SkillsPromptsSentFieldsAndChoiceLabels) {
  EXPECT_EQ(WorkdayHandOff::skillsPromptLabel(planned("s", "workday-skills", "Go", "résumé skills")), "Skills");
  EXPECT_EQ(WorkdayHandOff::skillsPromptLabel(planned("s", "workday-skills", "Go", "answer memory")), std::nullopt);
  EXPECT_EQ(WorkdayHandOff::skillsPromptLabel(planned("f", "combobox", "CS", "résumé", "education", "field_of_study")),
            "Field of Study");
  EXPECT_EQ(WorkdayHandOff::skillsPromptLabel(planned("f", "combobox", "CS", "profile", "education", "field_of_study")),
            std::nullopt);

  const std::vector<PlannedField> sent = {planned("a", "text", std::nullopt, "x"), planned("a", "text", "one", "x"),
                                          planned("a", "text", "two", "y")};
  ASSERT_NE(WorkdayHandOff::sentField(sent, "a", "two"), nullptr);
  EXPECT_EQ(WorkdayHandOff::sentField(sent, "a", "two")->source, "y");
  EXPECT_EQ(WorkdayHandOff::sentField(sent, "a", ""), nullptr);
  EXPECT_EQ(WorkdayHandOff::sentField(sent, "b", "one"), nullptr);

  PlannedField source = planned("src", "combobox", "website", "referral source preference");
  source.options = std::vector<FormOption>{{" Website ", "website"}, {"LinkedIn", "li"}};
  EXPECT_EQ(WorkdayHandOff::approvedChoiceLabel(source, "website"), " Website ");
  EXPECT_EQ(WorkdayHandOff::approvedChoiceLabel(source, "LINKEDIN"), "LinkedIn");
  source.options = std::vector<FormOption>{{"Careers site", "a"}, {"CAREERS SITE", "b"}};
  EXPECT_EQ(WorkdayHandOff::approvedChoiceLabel(source, "careers site"), std::nullopt);

  // The applicant's own answer names the one matching option, or itself where none matches; two
  // options answering it leave nothing to choose.
  EXPECT_TRUE(WorkdayHandOff::applicantsOwnAnswer(planned("s", "combobox", "LinkedIn", "Human Popup")));
  EXPECT_TRUE(WorkdayHandOff::applicantsOwnAnswer(planned("s", "combobox", "LinkedIn", "human edit")));
  EXPECT_FALSE(WorkdayHandOff::applicantsOwnAnswer(planned("s", "combobox", "LinkedIn", "answer memory")));
  EXPECT_FALSE(WorkdayHandOff::applicantsOwnAnswer(planned("s", "combobox", " \n", "human popup")));
  PlannedField own = planned("src", "combobox", "li", "human popup");
  own.options = std::vector<FormOption>{{"LinkedIn", "li"}, {"Indeed", "in"}};
  EXPECT_EQ(WorkdayHandOff::ownAnswerChoiceLabel(own, "li"), "LinkedIn");
  EXPECT_EQ(WorkdayHandOff::ownAnswerChoiceLabel(own, "Employee Referral"), "Employee Referral");
  own.options = std::vector<FormOption>{{"Indeed", "Employee Referral"}, {"Employee Referral", "er"}};
  EXPECT_EQ(WorkdayHandOff::ownAnswerChoiceLabel(own, "Employee Referral"), std::nullopt);

  EXPECT_EQ(WorkdayHandOff::skillsProgressMessage("Skills", 3, 12), "Adding résumé skills\u2026 3/12");
  EXPECT_EQ(WorkdayHandOff::skillsProgressMessage("Field of Study", 0, 1), "Selecting résumé field of study\u2026");
}

// Tests the employer the career-source driver is given: a company that is only the host of the
// job's address (a job added by its link) names none, so the driver goes by the tenant.
TEST(WorkdayHandOffRules, EmployerNameIsTheCompanyUnlessItIsTheHost) {
  const std::string url = "http://acme.wd5.myworkdayjobs.com/en-US/External/job/R-1/apply";
  struct Case {
    std::string company;
    std::string url;
    std::optional<std::string> employer;
  };
  const Case cases[] = {
      {"Acme Corporation", url, "Acme Corporation"},
      {"  Acme  ", url, "Acme"},
      {"acme.wd5.myworkdayjobs.com", url, std::nullopt},
      {"ACME.wd5.MyWorkdayJobs.com", url, std::nullopt},
      {"", url, std::nullopt},
      {" \t", url, std::nullopt},
      {"northwind.wd5.myworkdayjobs.com", url, "northwind.wd5.myworkdayjobs.com"},
      {"Acme", "not a url", "Acme"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorkdayHandOff::employerName(c.company, c.url), c.employer) << c.company;
  }
}

}  // namespace
}  // namespace tavix::testing
