// Tests of the prompts a root browser holds for a waiting preparation: the end-of-batch questions
// (request, keep in Review, submission with its error texts, drafting, single answers) and the
// Workday sign-in and verification-code prompts, also when called on a child tab.
#include "browser/browser_test_support.h"
#include "browser/form/application_form.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/spawn.h"
#include "platform/files/files.h"

namespace tavix::testing {
namespace {

constexpr const char* kBlank = "jobs.example-careers.test/blank.html";

class PromptTest : public BrowserFixture {
 protected:
  // The questions: a reusable select asked by two jobs and a text question of one job.
  std::vector<AutoApplyQuestion> questions() {
    return {askedBy("sponsor", "Will you need sponsorship?", "select", {{"Yes", "y"}, {"No", "n"}},
                    {"https://a.example/1", "https://b.example/2"}),
            askedBy("years", "Years of experience", "text", {}, {"https://a.example/1"})};
  }
  // Opens the popup from a running task, as the batch side does, and waits until it shows.
  TaskHandle<AutoApplyQuestionResponse> ask(std::vector<AutoApplyQuestion> asked) {
    auto waiting = spawn(browser_->prompts().requestAutoApplyAnswers(std::move(asked)));
    EXPECT_TRUE(waitUntil([&] { return browser_->prompts().autoApplyQuestions->has_value(); }));
    return waiting;
  }
  std::string openID() { return browser_->prompts().autoApplyQuestions.get()->id; }
  // The bodies of the requests the local service received at `path`.
  std::vector<json> sentTo(const std::string& path) {
    std::vector<json> bodies;
    for (const auto& request : localService_.received()) {
      if (request.head.find(" " + path + " ") != std::string::npos) bodies.push_back(json::parse(request.body));
    }
    return bodies;
  }
  std::shared_ptr<BrowserModel> childTab() { return browser_->openTab(site(kBlank), std::nullopt, nullptr); }
};

TEST_F(PromptTest, KeepInReviewAnswersTheWaitingBatchWithSkipAlsoFromAChildTab) {
  browser_->prompts().autoApplyQuestionError = std::string("An earlier error");
  auto waiting = ask(questions());
  EXPECT_FALSE(browser_->prompts().autoApplyQuestionError->has_value()) << "a new popup starts without an error";
  EXPECT_EQ(browser_->prompts().autoApplyQuestions.get()->questions, questions());
  childTab()->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_FALSE(browser_->prompts().autoApplyQuestions->has_value());
  EXPECT_EQ(blockOn(waiting.value()), AutoApplyQuestionResponse::skip());
  // Closing the popup again finds nothing waiting and changes nothing.
  browser_->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_FALSE(browser_->prompts().isSavingAutoApplyAnswers.get());
}

TEST_F(PromptTest, CancellingTheWaitingTaskClosesOnlyItsOwnPopup) {
  auto first = ask(questions());
  first.cancel();
  EXPECT_EQ(blockOn(first.value()), AutoApplyQuestionResponse::cancelled());
  EXPECT_TRUE(waitUntil([&] { return !browser_->prompts().autoApplyQuestions->has_value(); }));

  auto cancelledEarly = spawn([](std::shared_ptr<BrowserModel> browser) -> Task<AutoApplyQuestionResponse> {
    co_return co_await browser->prompts().requestAutoApplyAnswers({});
  }(browser_));
  cancelledEarly.cancel();
  EXPECT_EQ(blockOn(cancelledEarly.value()), AutoApplyQuestionResponse::cancelled());
  pump(200ms);
  EXPECT_FALSE(browser_->prompts().autoApplyQuestions->has_value()) << "a cancelled task shows nothing";

  // A second request replaces the first popup; the first waiter is answered, not left waiting.
  auto older = ask(questions());
  const std::string olderID = openID();
  auto newer = spawn(browser_->prompts().requestAutoApplyAnswers(questions()));
  ASSERT_TRUE(waitUntil([&] { return openID() != olderID; }));
  EXPECT_EQ(blockOn(older.value()), AutoApplyQuestionResponse::cancelled());
  pump(200ms);
  EXPECT_TRUE(browser_->prompts().autoApplyQuestions->has_value()) << "the newer popup stays open";
  browser_->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_EQ(blockOn(newer.value()), AutoApplyQuestionResponse::skip());
}

struct SubmitCase {
  const char* name;
  std::map<std::string, std::string> answers;
  bool flushFails;
  std::vector<std::string> replies;  // the local service's answers to the Context saves
  std::string error;                 // the popup's error afterwards; "" when it closed
};

class SubmitTest : public PromptTest, public ::testing::WithParamInterface<SubmitCase> {};

TEST_P(SubmitTest, SubmissionSavesOrReportsWhy) {
  const SubmitCase& c = GetParam();
  if (c.flushFails) fakes_->on.flushHandler = []() -> Task<bool> { co_return false; };
  for (const auto& reply : c.replies) {
    if (reply.starts_with("{")) {
      localService_.replyJson(200, reply);
    } else {
      localService_.replyJson(500, R"({"error": ")" + reply + R"("})");
    }
  }
  auto waiting = ask(questions());
  const bool submitted = blockOn(browser_->prompts().submitAutoApplyQuestions(openID(), c.answers));
  EXPECT_FALSE(browser_->prompts().isSavingAutoApplyAnswers.get());
  if (!c.error.empty()) {
    EXPECT_FALSE(submitted);
    EXPECT_EQ(browser_->prompts().autoApplyQuestionError.get(), c.error);
    EXPECT_TRUE(browser_->prompts().autoApplyQuestions->has_value()) << "the popup stays open with its answers";
    EXPECT_TRUE(browser_->prompts().popupAnswerOverrides.empty());
    browser_->prompts().keepAutoApplyQuestionsInReview();
    return;
  }
  EXPECT_TRUE(submitted);
  EXPECT_FALSE(browser_->prompts().autoApplyQuestions->has_value());
  EXPECT_EQ(blockOn(waiting.value()),
            (AutoApplyQuestionResponse{AutoApplyQuestionResponse::Case::answers, {{"sponsor", "No"}, {"years", "7"}}}))
      << "answers are handed on in their portable form";
  // Both jobs of the shared question take its answer as an override.
  EXPECT_EQ(browser_->prompts().popupAnswerOverrides["https://b.example/2"]["will you need sponsorship?"], "No");
  EXPECT_EQ(browser_->prompts().popupAnswerOverrides["https://a.example/1"]["years of experience"], "7");
  // One Context request per url of a question's first job, each carrying that group's answers.
  const auto saves = sentTo("/api/answers/save");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].at("url"), "https://a.example/1");
  EXPECT_EQ(saves[0].at("answers").size(), 2u);
}

const std::map<std::string, std::string> kValid = {{"sponsor", " no "}, {"years", "7"}};

INSTANTIATE_TEST_SUITE_P(
    Prompts, SubmitTest,
    ::testing::Values(
        SubmitCase{"saved", kValid, false, {R"({"saved": 2, "skipped": 0})"}, ""},
        SubmitCase{"missing_answer", {{"sponsor", "no"}}, false, {}, "Answer every question and choose one of the available options."},
        SubmitCase{"not_an_option", {{"sponsor", "maybe"}, {"years", "7"}}, false, {},
                   "Answer every question and choose one of the available options."},
        SubmitCase{"unsaved_edit", kValid, true, {}, "An answer is not saved yet. Retry saving to Context."},
        SubmitCase{"partly_saved", kValid, false, {R"({"saved": 1, "skipped": 1})"},
                   "Some answers could not be saved. Check them and try again."},
        SubmitCase{"service_error", kValid, false, {"Context is read-only right now."}, "Context is read-only right now."}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that a popup answer naming a row of a prompt's second level ("Job Board > Indeed"), offered
// so by the popup, is planned over the next scan of the question, which reads only the prompt's
// first level or nothing; an answer whose offered rows are no levels of what the page lists now is
// not planned.
TEST_F(PromptTest, APopupAnswerOfASecondLevelRowIsPlannedOverTheFirstLevelTheScanReads) {
  const std::vector<FormOption> firstLevel = {
      {"Company Website", "Company Website"}, {"Job Board", "Job Board"}, {"LinkedIn", "LinkedIn"}};
  const std::vector<FormOption> offered = {{"Company Website > Careers Site", "Company Website > Careers Site"},
                                           {"Job Board > Dice", "Job Board > Dice"},
                                           {"Job Board > Indeed", "Job Board > Indeed"},
                                           {"LinkedIn", "LinkedIn"}};
  struct Case {
    const char* name;
    std::vector<FormOption> scanned;
    std::optional<std::string> planned;
  };
  const Case cases[] = {
      {"the first level scanned", firstLevel, "Job Board > Indeed"},
      {"nothing scanned", {}, "Job Board > Indeed"},
      {"another list on the page", {{"Job Boards", "Job Boards"}, {"LinkedIn", "LinkedIn"}}, std::nullopt},
  };
  BrowserPrompts& prompts = browser_->prompts();
  prompts.ensurePopupAnswerScope();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Job job = jobAt(test.name, std::string("https://tenant.example/apply/") + test.name);
    browser_->selectedJob = job;
    PlannedField source{.id = "source", .label = "How Did You Hear About Us?*", .type = "combobox"};
    source.required = true;
    if (!test.scanned.empty()) source.options = test.scanned;
    const std::string key = AutoApplyQuestion::overrideKey(source);
    prompts.popupAnswerOverrides[job.url][key] = "Job Board > Indeed";
    prompts.popupChoiceOverrides[job.url][key] = offered;
    FieldPlan plan;
    plan.planned = {source};
    browser_->form().plan = plan;
    prompts.applyPopupAnswerOverrides();
    ASSERT_EQ(browser_->form().plan.get()->planned.size(), 1u);
    EXPECT_EQ(browser_->form().plan.get()->planned.front().value, test.planned);
  }
}

TEST_F(PromptTest, SubmissionForAnotherPopupOrWhileSavingChangesNothing) {
  auto waiting = ask(questions());
  EXPECT_FALSE(blockOn(browser_->prompts().submitAutoApplyQuestions("another", kValid)));
  browser_->prompts().isSavingAutoApplyAnswers = true;
  EXPECT_FALSE(blockOn(browser_->prompts().submitAutoApplyQuestions(openID(), kValid)));
  EXPECT_TRUE(sentTo("/api/answers/save").empty());
  EXPECT_TRUE(browser_->prompts().autoApplyQuestions->has_value());
  // Kept in Review while the answers are saved: the submission stops and writes nothing more.
  browser_->prompts().isSavingAutoApplyAnswers = false;
  localService_.replyJson(200, R"({"saved": 2, "skipped": 0})");
  auto submitting = spawn(childTab()->prompts().submitAutoApplyQuestions(openID(), kValid));
  ASSERT_TRUE(waitUntil([&] { return browser_->prompts().isSavingAutoApplyAnswers.get(); }));
  browser_->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_FALSE(blockOn(submitting.value()));
  EXPECT_EQ(blockOn(waiting.value()), AutoApplyQuestionResponse::skip());
  EXPECT_TRUE(browser_->prompts().popupAnswerOverrides.empty());
  EXPECT_FALSE(browser_->prompts().autoApplyQuestionError->has_value());
}

TEST_F(PromptTest, DraftingAsksThePlannerPerJobAndKeepsAcceptedSuggestions) {
  auto asked = questions();
  asked.push_back(askedBy("reviewed", "Preferred office", "select", {{"Paris", "p"}}, {"https://a.example/1"}));
  asked.back().field.reason = AutoApplyQuestion::requiredChoiceReview;
  auto waiting = ask(asked);
  // The text question goes with its job's url; the shared one with the empty url.
  localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""}, "plan": {"planned": [
      {"id": "0", "label": "Will you need sponsorship?", "type": "select", "value": "NO"},
      {"id": "0", "label": "again", "type": "select", "value": "Yes"}],
      "manual": [], "ignored": [], "summary": {"safe": 1, "manual": 0, "ignored": 0}}})");
  localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""}, "plan": {"planned": [
      {"id": "0", "label": "Years of experience", "type": "text", "value": " 7 "}],
      "manual": [], "ignored": [], "summary": {"safe": 1, "manual": 0, "ignored": 0}}})");
  const auto drafted = blockOn(browser_->prompts().draftAutoApplyAnswers(openID(), asked));
  EXPECT_EQ(drafted, (std::map<std::string, std::string>{{"sponsor", "n"}, {"years", "7"}}))
      << "the first suggestion of an id counts, in its accepted form; a reviewed choice is never drafted";
  const auto plans = sentTo("/api/assist/plan");
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].at("url"), "");
  EXPECT_EQ(plans[1].at("url"), "https://a.example/1");
  EXPECT_EQ(plans[1].at("fields").at(0).at("id"), "0");

  EXPECT_EQ(failureOf(childTab()->prompts().draftAutoApplyAnswers(openID(), asked)), "cancelled")
      << "the popup lives on the root browser";
  EXPECT_EQ(failureOf(browser_->prompts().draftAutoApplyAnswers("another", asked)), "cancelled");
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

TEST_F(PromptTest, SingleAnswersGoToTheAutosaverOnlyWhenAccepted) {
  auto waiting = ask(questions());
  const auto& sponsor = browser_->prompts().autoApplyQuestions.get()->questions.front();
  auto tab = childTab();
  tab->prompts().saveAutoApplyQuestionDraft(openID(), sponsor, "maybe");
  EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), 0u) << "not one of the options";
  tab->prompts().saveAutoApplyQuestionDraft(openID(), sponsor, "yes");
  EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), 1u) << "a child tab's answer reaches the root's autosaver";
  browser_->prompts().saveAutoApplyQuestionDraft(openID(), sponsor, "  ");
  EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), 0u) << "clearing the answer withdraws the waiting one";
  browser_->prompts().saveAutoApplyQuestionDraft("another", sponsor, "yes");
  EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), 0u);
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

TEST_F(PromptTest, SkipAnswersTheWaitingSignInAndCodePromptsOnTheRoot) {
  // The child tab's own page load resets its application state, which withdraws the root's code
  // prompt; the tab is open and loaded before the prompts are raised.
  auto tab = childTab();
  waitForPage(tab, kBlank);
  auto signIn = spawn(browser_->prompts().requestWorkdaySignIn(
      WorkdaySignInRequest::make("https://acme.wd1.example", "", WorkdayAccountMode::signIn, false, {}, "", false)));
  auto code = spawn(browser_->prompts().requestApplicationVerification(
      ApplicationVerificationRequest::make("Acme", "https://acme.example", "Enter the code.")));
  ASSERT_TRUE(waitUntil([&] {
    return browser_->prompts().workdaySignIn->has_value() && browser_->prompts().applicationVerification->has_value();
  }));
  tab->prompts().skipWorkdaySignIn();
  EXPECT_EQ(blockOn(signIn.value()), WorkdaySignInResponse::skip());
  EXPECT_FALSE(browser_->prompts().workdaySignIn->has_value());
  EXPECT_TRUE(browser_->prompts().applicationVerification->has_value());
  tab->prompts().skipApplicationVerification();
  EXPECT_EQ(blockOn(code.value()), ApplicationVerificationResponse::skip());
  EXPECT_FALSE(browser_->prompts().applicationVerification->has_value());

  // A reset of the page withdraws the owner's code prompt.
  auto withdrawn = spawn(browser_->prompts().requestApplicationVerification(
      ApplicationVerificationRequest::make("Acme", "https://acme.example", "Enter the code.")));
  ASSERT_TRUE(waitUntil([&] { return browser_->prompts().applicationVerification->has_value(); }));
  tab->resetApplicationState();
  EXPECT_EQ(blockOn(withdrawn.value()), ApplicationVerificationResponse::cancelled());

  // A prompt asked for one tab's page stays while another tab's page changes (a batch's next tab),
  // and goes with a change of its own page.
  auto other = childTab();
  waitForPage(other, kBlank);
  auto request = ApplicationVerificationRequest::make("Acme", "https://acme.example", "Enter the code.");
  request.pageRevision = tab->pageRevision;
  auto asked = spawn(browser_->prompts().requestApplicationVerification(request));
  ASSERT_TRUE(waitUntil([&] { return browser_->prompts().applicationVerification->has_value(); }));
  other->resetApplicationState();
  browser_->resetApplicationState();
  EXPECT_TRUE(browser_->prompts().applicationVerification->has_value()) << "another page withdrew the prompt";
  EXPECT_FALSE(asked.isDone());
  tab->resetApplicationState();
  EXPECT_EQ(blockOn(asked.value()), ApplicationVerificationResponse::cancelled());
  EXPECT_FALSE(browser_->prompts().applicationVerification->has_value());
}

// Tests the promotion of stored popup answers into Context: Context is read afresh first, so an
// answer it already holds (saved since it was last loaded) is not sent again; the scope is then
// promoted once, and a later call touches neither Context nor the service. A save that keeps fewer
// answers than were sent fails with its message and leaves the scope to be tried again.
// Tests that an answer for one application alone, given in the end-of-batch popup that was then left
// unfinished in Review, is taken by that application's next plan in the same session (its answers
// were read from its answer file before the popup asked), so its own popup does not ask it again.
TEST_F(PromptTest, AnAnswerGivenInALeftPopupIsTakenByTheJobsNextPlan) {
  std::string pattern = (std::filesystem::temp_directory_path() / "left-popup-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const auto store = std::make_shared<ApplicationAnswerStore>(std::filesystem::path(pattern));
  BrowserDependencies dependencies = fakes_->dependencies();
  dependencies.answerStore = store;
  const auto owner = BrowserModel::create(service_, std::move(dependencies), store_);
  const std::string url = "https://a.example/1";
  const Job job = jobAt(url, url);
  owner->prompts().restoreApplicationAnswers(job);  // its first plan read its answer file, empty then
  const AutoApplyQuestion why = askedBy("why", "Why do you want to join our team?", "textarea", {}, {url});
  ASSERT_FALSE(AutoApplyQuestion::reusable(why.field)) << "an answer for this application alone";
  auto waiting = spawn(owner->prompts().requestAutoApplyAnswers({why}));
  ASSERT_TRUE(waitUntil([&] { return owner->prompts().autoApplyQuestions->has_value(); }));
  owner->prompts().saveAutoApplyQuestionDraft(owner->prompts().autoApplyQuestions.get()->id, why,
                                              "  The storage work.  ");
  owner->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_EQ(blockOn(waiting.value()), AutoApplyQuestionResponse::skip());
  EXPECT_EQ(store->load(owner->workdayCredentialScope(), url).size(), 1u) << "its answer file keeps it";

  owner->selectedJob = job;
  FieldPlan plan;
  plan.manual = {PlannedField{.id = "f-why", .label = "Why do you want to join our team?", .type = "textarea",
                              .reason = "No approved answer is stored."}};
  owner->form().plan = plan;
  owner->prompts().applyPopupAnswerOverrides();
  ASSERT_EQ(owner->form().plan.get()->planned.size(), 1u) << "the answer is planned, not left to the applicant";
  EXPECT_EQ(owner->form().plan.get()->planned.front().value, std::optional<std::string>("The storage work."));
  EXPECT_TRUE(owner->form().plan.get()->manual.empty());
  std::filesystem::remove_all(pattern);
}

TEST_F(PromptTest, PromotionSendsOnlyStoredAnswersTheFreshContextLacksOncePerScope) {
  std::string pattern = (std::filesystem::temp_directory_path() / "promotion-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  const auto store = std::make_shared<ApplicationAnswerStore>(folder);
  BrowserDependencies dependencies = fakes_->dependencies();
  dependencies.answerStore = store;
  const auto owner = BrowserModel::create(service_, std::move(dependencies), store_);
  const std::string scope = owner->workdayCredentialScope();
  files::createDirectories(store->file(scope, "https://a.example/1").parent_path());
  files::writeAtomically(store->file(scope, "https://a.example/1"),
                         std::string(R"({"version":1,"answers":{"Years of experience":{"value":"7","options":[]},)"
                                     R"("Preferred name":{"value":"Ada","options":[]}}})"));
  ApplicantContext context;
  context.answers.push_back(ContextAnswer{.id = 1, .question = "years of experience", .answer = "7", .source = "user",
                                          .outcome = "saved", .fieldType = "text"});
  const std::string contextReply = context.toJson().dump();
  ASSERT_FALSE(service_->context.get()) << "Context was never loaded";

  localService_.replyJson(200, contextReply);
  localService_.replyJson(200, R"({"saved": 1, "skipped": 0})");
  localService_.replyJson(200, contextReply);
  blockOn(owner->prompts().promotePopupAnswersToUserContext());
  const auto saves = sentTo("/api/answers/save");
  ASSERT_EQ(saves.size(), 1u);
  ASSERT_EQ(saves[0]["answers"].size(), 1u);
  EXPECT_EQ(saves[0]["answers"][0]["label"], "Preferred name");
  EXPECT_EQ(saves[0]["answers"][0]["value"], "Ada");
  EXPECT_EQ(saves[0]["answers"][0]["source"], "human popup");
  const std::size_t requests = localService_.received().size();
  blockOn(owner->prompts().promotePopupAnswersToUserContext());
  EXPECT_EQ(localService_.received().size(), requests) << "a promoted scope is not promoted again";

  // Another owner of the same scope: the service keeps none of the answers sent.
  BrowserDependencies again = fakes_->dependencies();
  again.answerStore = store;
  const auto second = BrowserModel::create(service_, std::move(again), store_);
  localService_.replyJson(200, contextReply);
  localService_.replyJson(200, R"({"saved": 0, "skipped": 1})");
  localService_.replyJson(200, contextReply);
  try {
    blockOn(second->prompts().promotePopupAnswersToUserContext());
    ADD_FAILURE() << "a save that kept nothing succeeded";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Some earlier popup answers could not be saved to user Context. Retry preparation.");
  }
  EXPECT_FALSE(second->prompts().promotedPopupContextScopes.contains(scope));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace tavix::testing
