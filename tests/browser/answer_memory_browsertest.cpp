// Tests of answer memory across plans: an answer given in the questions popup for one application
// is kept in its answer file and laid over the next plan of that application, also by a browser
// that starts afresh; and the consent-checkbox preference ticks the page's consent checkbox in the
// next plan.
#include "answers/application_checkbox_policy.h"
#include "browser/browser_test_support.h"
#include "browser/form/application_form.h"
#include "browser/prompts/browser_prompts.h"
#include "corvane_standin.h"
#include "platform/async/spawn.h"
#include "platform/files/files.h"
#include "platform/settings/user_defaults.h"

namespace tavix::testing {
namespace {

constexpr const char* kMemoryApplication = "jobs.example-careers.test/apply/senior-backend-engineer.html";
constexpr const char* kMemoryMotivation = "Why are you interested in this role?";

class AnswerMemoryTest : public BrowserFixture {
 protected:
  AnswerMemoryTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "answer-memory-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    answerStore_ = std::make_shared<ApplicationAnswerStore>(folder_);
    previousDefaults_ = UserDefaults::standardShared();
    UserDefaults::setStandard(UserDefaults::inMemory());
  }
  ~AnswerMemoryTest() override {
    UserDefaults::setStandard(previousDefaults_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A browser as the workspace makes one: its dependencies with the answer files.
  std::shared_ptr<BrowserModel> freshBrowser() {
    BrowserDependencies dependencies = fakes_->dependencies();
    dependencies.answerStore = answerStore_;
    auto tab = BrowserModel::create(corvane_.service(), std::move(dependencies), store_);
    show(tab);
    load(tab, site(kMemoryApplication));
    tab->selectedJob = jobAt("job-1", site(kMemoryApplication));
    return tab;
  }
  static void scan(const std::shared_ptr<BrowserModel>& tab) {
    blockOn(tab->form().scanAndPlan(false, std::nullopt));
    ASSERT_EQ(tab->form().assistState->kind, ApplicationForm::AssistState::Case::planned)
        << tab->form().assistState->message;
  }
  // Opens the questions popup from a running task, as the end of a batch does; the waiting task and
  // the popup's request id, which is empty when the popup did not show.
  std::pair<TaskHandle<AutoApplyQuestionResponse>, std::string> ask(const std::shared_ptr<BrowserModel>& tab,
                                                                    std::vector<AutoApplyQuestion> questions) {
    auto waiting = spawn(tab->prompts().requestAutoApplyAnswers(std::move(questions)));
    if (!waitUntil([&] { return tab->prompts().autoApplyQuestions->has_value(); })) return {std::move(waiting), ""};
    return {std::move(waiting), tab->prompts().autoApplyQuestions.get()->id};
  }
  static std::optional<PlannedField> find(const std::vector<PlannedField>& fields, const std::string& label) {
    for (const auto& field : fields) {
      if (field.label.find(label) != std::string::npos) return field;
    }
    return std::nullopt;
  }

  CorvaneStandIn corvane_;
  std::filesystem::path folder_;
  std::shared_ptr<ApplicationAnswerStore> answerStore_;
  std::shared_ptr<UserDefaults> previousDefaults_;
};

// Tests that a popup answer of one application, kept in its answer file, is planned on the next
// plan of the application by a browser that never saw the popup; and that with the consent
// preference turned on, the next plan ticks the page's consent checkbox for the applicant.
TEST_F(AnswerMemoryTest, PopupAnswersAndTheConsentPreferenceReachTheNextPlan) {
  const auto first = freshBrowser();
  scan(first);
  const FieldPlan& before = *first->form().plan.get();
  const auto asked = find(before.manual, kMemoryMotivation);
  ASSERT_TRUE(asked) << "the planner leaves the motivation question to the applicant";
  const auto consent = find(before.manual, "I agree");
  ASSERT_TRUE(consent) << "the consent checkbox stays manual while the preference is off";

  AutoApplyQuestion question{.id = "motivation", .field = *asked, .jobs = {*first->selectedJob.get()}};
  auto [waiting, requestID] = ask(first, {question});
  ASSERT_FALSE(requestID.empty()) << "the popup did not show";
  ASSERT_TRUE(blockOn(first->prompts().submitAutoApplyQuestions(requestID, {{"motivation", "  Data platforms at scale "}})))
      << first->prompts().autoApplyQuestionError->value_or("");
  EXPECT_EQ(blockOn(waiting.value()).answers.at("motivation"), "Data platforms at scale");

  ApplicationCheckboxPreferences().setEnabled(true, ApplicationCheckboxPreferences::currentScope());

  const auto next = freshBrowser();
  scan(next);
  const FieldPlan& after = *next->form().plan.get();
  const auto answered = find(after.planned, kMemoryMotivation);
  ASSERT_TRUE(answered) << "the stored answer is planned";
  EXPECT_EQ(answered->value, "Data platforms at scale");
  EXPECT_EQ(answered->source, "human popup");
  EXPECT_FALSE(find(after.manual, kMemoryMotivation));
  EXPECT_EQ(next->form().answerDrafts->at(answered->id), "Data platforms at scale");

  const auto ticked = find(after.planned, "I agree");
  ASSERT_TRUE(ticked) << "the consent checkbox is planned";
  EXPECT_EQ(ticked->value, "Yes");
  EXPECT_EQ(ticked->source, "automatic checkbox preference");
  EXPECT_FALSE(find(after.manual, "I agree"));
  EXPECT_EQ(after.summary.safe, static_cast<std::int64_t>(after.planned.size()));
  EXPECT_EQ(after.summary.manual, static_cast<std::int64_t>(after.manual.size()));
}

// Tests that an answer typed in the popup that has no Context form is written at once into the
// answer file of every job that asks it, and that a later version's file of one job, which stays, shows its message.
TEST_F(AnswerMemoryTest, TypedPopupAnswersWithoutAContextFormAreWrittenAtOnce) {
  const auto tab = freshBrowser();
  const Job first = jobAt("job-1", "https://a.example/1");
  const Job second = jobAt("job-2", "https://b.example/2");
  PlannedField field{.id = "f", .label = kMemoryMotivation, .type = "textarea"};
  AutoApplyQuestion question{.id = "motivation", .field = field, .jobs = {first, second}};
  auto [waiting, requestID] = ask(tab, {question});
  ASSERT_FALSE(requestID.empty()) << "the popup did not show";
  const std::string scope = tab->workdayCredentialScope();

  tab->prompts().saveAutoApplyQuestionDraft(requestID, question, "Growth");
  for (const Job& job : {first, second}) {
    EXPECT_EQ(answerStore_->load(scope, job.url).at("why are you interested in this role?").value, "Growth") << job.url;
  }
  EXPECT_EQ(tab->form().answerAutosaver.pendingCount(), 0u) << "nothing goes to Context";

  files::writeAtomically(answerStore_->file(scope, first.url), std::string(R"({"version":2,"answers":{}})"));
  tab->prompts().saveAutoApplyQuestionDraft(requestID, question, "Impact");
  EXPECT_EQ(tab->prompts().autoApplyQuestionError.get(), std::optional<std::string>("Saved application answers could not be read."));
  tab->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_EQ(blockOn(waiting.value()), AutoApplyQuestionResponse::skip());
}

// Tests that a popup answer to a question any employer may ask is saved in the account's Context,
// as the local service keeps it, and answers the same question when the next application asks it.
TEST_F(AnswerMemoryTest, APopupAnswerSavedInContextAnswersTheNextApplicationThatAsksIt) {
  const auto tab = freshBrowser();
  const PlannedField field{.id = "pets", .label = "How many pets do you have?", .type = "text",
                           .reason = "No approved answer is stored.", .required = true};
  const AutoApplyQuestion question{.id = "pets", .field = field, .jobs = {jobAt("job-1", "https://a.example/1")}};
  auto [waiting, requestID] = ask(tab, {question});
  ASSERT_FALSE(requestID.empty()) << "the popup did not show";
  ASSERT_TRUE(blockOn(tab->prompts().submitAutoApplyQuestions(requestID, {{"pets", " Two "}})))
      << tab->prompts().autoApplyQuestionError->value_or("");
  EXPECT_EQ(blockOn(waiting.value()).answers.at("pets"), "Two");
  EXPECT_EQ(corvane_.contextAnswers(), (json{{{"question", "How many pets do you have?"}, {"answer", "Two"}}}));

  // Another employer's form asks it again, in its own words.
  const FormField asked{.id = "p2", .label = "How many pets do you have? *", .name = "", .tag = "input",
                        .type = "text", .required = true, .options = {}};
  const PlanResponse next = blockOn(corvane_.service()->plan("https://b.example/2", {asked}, true));
  const auto planned = find(next.plan.planned, "pets");
  ASSERT_TRUE(planned) << "the saved answer is not planned";
  EXPECT_EQ(planned->value, "Two");
  EXPECT_EQ(planned->source, "context answer");
}

// Tests the missing-question scan after a plan: the page reports the required questions it still
// shows unanswered among the answerable fields; a consent checkbox is never sent or reported.
TEST_F(AnswerMemoryTest, TheMissingQuestionScanReportsUnansweredRequiredQuestions) {
  const auto tab = freshBrowser();
  scan(tab);
  const std::vector<PlannedField> missing = blockOn(tab->form().missingAutoApplyQuestions());
  ASSERT_FALSE(missing.empty());
  for (const auto& field : missing) EXPECT_TRUE(AutoApplyQuestion::answerable(field)) << field.label;
  EXPECT_TRUE(find(missing, "First name")) << "a required planned field whose control is still empty";
  EXPECT_FALSE(find(missing, "I agree"));
}

// Tests which unanswered required questions the end of a batch may ask: the work-authorisation
// question with no stored answer is reported missing, so it is parked for the popup; the same
// question marked by the planner as sensitive stays for the applicant on the site and is not.
TEST_F(AnswerMemoryTest, TheMissingQuestionScanLeavesSensitiveQuestionsToTheSite) {
  const auto tab = freshBrowser();
  scan(tab);
  const FieldPlan scanned = *tab->form().plan.get();
  const auto authorisation = find(scanned.planned, "legally authorized to work");
  ASSERT_TRUE(authorisation) << "the demo applicant's answer plans the question";
  const struct {
    const char* name;
    std::string reason;
    bool asked;
  } cases[] = {
      {"no stored answer", "No approved answer is stored.", true},
      {"sensitive", "This question asks for sensitive personal information. Answer it on the site.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldPlan plan;
    PlannedField manual = *authorisation;
    manual.value.reset();
    manual.source.reset();
    manual.reason = c.reason;
    plan.manual.push_back(manual);
    tab->form().plan = plan;
    const std::vector<PlannedField> missing = blockOn(tab->form().missingAutoApplyQuestions());
    EXPECT_EQ(find(missing, "legally authorized to work").has_value(), c.asked);
  }
}

// Tests that saved-Context recovery asks the planner once per question and page: a second call
// with the same search state sends nothing and answers from what the first call found.
TEST_F(AnswerMemoryTest, SavedContextRecoveryAsksEachQuestionOfAPageOnce) {
  const auto tab = freshBrowser();
  scan(tab);
  std::vector<PlannedField> unanswered;
  for (const auto& field : tab->form().plan.get()->manual) unanswered.push_back(field);
  ApplicationQuestionRecovery::ContextSearch search;
  const auto check = [] {};
  const std::size_t before = corvane_.planRequests().size();
  const auto first = blockOn(tab->form().recoverSavedContext(unanswered, search, check));
  const std::size_t asked = corvane_.planRequests().size();
  ASSERT_EQ(asked, before + 1) << "the page has required questions left to the applicant";
  const auto body = corvane_.planRequests().back();
  EXPECT_EQ(body["context_only"], true);
  EXPECT_EQ(body["reuse_context"], true);
  const auto second = blockOn(tab->form().recoverSavedContext(unanswered, search, check));
  EXPECT_EQ(corvane_.planRequests().size(), asked) << "no question is asked twice";
  EXPECT_TRUE(second.newlyMatched.empty());
  EXPECT_TRUE(first.deferred.empty());
}

}  // namespace
}  // namespace tavix::testing
