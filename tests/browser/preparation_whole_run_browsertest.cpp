// Tests of whole preparation runs: the driver with all of its stages, from the start at the local
// service to the run's end, on a fixture application with the Corvane stand-in as the local service
// and its rules as the agent. What the site received is read from the site's own record, what the
// local service received from its own record and event log.
#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/embedded_browser_scheduling.h"
#include "browser/preparation/preparation_driver.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"

namespace tavix::testing {
namespace preparation_whole_run_test {

constexpr const char* kHost = "jobs.example-careers.test";
constexpr const char* kPage = "jobs.example-careers.test/apply/known-answers.html";
constexpr const char* kTeamQuestion = "Which team would you most like to join?";

class PreparationWholeRunTest : public BrowserFixture {
 protected:
  PreparationWholeRunTest() { browser_->setService(service()); }

  const std::shared_ptr<DesktopService>& service() { return standIn_.service(); }

  // Starts the driver on the job at `page`, queued at the local service and selected in the browser,
  // and shows its application tab once it exists.
  TaskHandle<void> prepare(const std::string& page) {
    browser_->selectedJob = blockOn(service()->addJob(site(page), false));
    TaskHandle<void> running = spawn(prepareInsideTavix(*browser_, std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return browser_->embeddedApplicationTab != nullptr; }));
    tab_ = browser_->embeddedApplicationTab;
    if (tab_ && tab_.get() != browser_.get()) show(tab_);
    return running;
  }

  // The error the driver call ended with, "" when it returned.
  std::string outcomeOf(const TaskHandle<void>& running) {
    EXPECT_TRUE(waitUntil([&] { return running.isDone(); }, 240s)) << "the driver did not end";
    return failureOf(running.value());
  }

  std::string runID() { return tab_->preparation().embeddedRunID.value_or(""); }
  std::vector<json> eventsNamed(const std::string& name) {
    std::vector<json> found;
    for (const json& event : standIn_.runEvents(runID())) {
      if (event.at("event") == name) found.push_back(event);
    }
    return found;
  }
  std::string fieldValue(const char* id) {
    return run(tab_, "return document.getElementById(id)?.value ?? null;", {{"id", id}}).dump();
  }

  // The site received no step and no submission.
  void expectNothingSentToTheSite() {
    const json record = server_.record(kHost);
    EXPECT_TRUE(record.at("steps").empty()) << record.dump(1);
    EXPECT_TRUE(record.at("submissions").empty()) << record.dump(1);
  }

  CorvaneStandIn standIn_;
  std::shared_ptr<BrowserModel> tab_;
};

// Tests that a run on an application with a question the account's data cannot answer fills what
// the account answers, ends "needs you" listing exactly that question, parks it for the applicant,
// and leaves the question empty and the application unsent.
TEST_F(PreparationWholeRunTest, AQuestionTheAccountCannotAnswerEndsTheRunListingExactlyThatQuestion) {
  const TaskHandle<void> running = prepare(std::string(kPage) + "?team");
  ASSERT_EQ(outcomeOf(running), "");

  const json record = standIn_.runRecord(runID());
  EXPECT_EQ(record.at("state"), "needs_user") << record.dump(1);
  EXPECT_EQ(record.at("ready"), false);
  EXPECT_EQ(record.at("message"), "Questions are ready for your review.");
  EXPECT_THAT(record.at("missing").get<std::vector<std::string>>(),
              ::testing::ElementsAre(::testing::HasSubstr(kTeamQuestion)));
  const auto& parked = browser_->prompts().pendingApplicationQuestions;
  ASSERT_EQ(parked.size(), 1u);
  ASSERT_EQ(parked[0].fields.size(), 1u);
  EXPECT_THAT(parked[0].fields[0].label, ::testing::HasSubstr(kTeamQuestion));

  // The account's own answers are on the page; the question is left as the site showed it.
  EXPECT_EQ(fieldValue("first_name"), "\"Avery\"");
  EXPECT_EQ(fieldValue("email"), "\"avery.quinn@example.com\"");
  EXPECT_EQ(fieldValue("team"), "\"\"") << "no answer was invented";
  for (const json& action : eventsNamed("execute-browser-action")) {
    EXPECT_NE(action.at("action").value("kind", ""), "input") << "no agent typed an answer: " << action.dump();
  }
  expectNothingSentToTheSite();
  EXPECT_FALSE(browser_->preparation().isPreparingInBrowser.get());
}

// Tests that a run on an application with a required sensitive question, which only the applicant
// answers and no plan fills, ends not ready listing exactly that question in the run's missing list,
// with the question left unchosen and the application unsent.
TEST_F(PreparationWholeRunTest, ASensitiveQuestionLeftToTheApplicantIsTheRunsOnlyMissingItem) {
  const TaskHandle<void> running = prepare(std::string(kPage) + "?veteran");
  ASSERT_EQ(outcomeOf(running), "");

  const json record = standIn_.runRecord(runID());
  EXPECT_EQ(record.at("state"), "needs_user") << record.dump(1);
  EXPECT_EQ(record.at("ready"), false);
  EXPECT_THAT(record.at("missing").get<std::vector<std::string>>(),
              ::testing::ElementsAre(::testing::HasSubstr("Veteran Status")));
  EXPECT_THAT(record.at("message").get<std::string>(), ::testing::HasSubstr("Veteran Status"));
  EXPECT_EQ(fieldValue("first_name"), "\"Avery\"");
  EXPECT_EQ(fieldValue("veteran"), "\"\"") << "no answer was invented";
  expectNothingSentToTheSite();
}

// Tests the end of a run on a batch employer's application (two steps, then a review page without
// fields; the application asks for no résumé): the run carries both steps to the site and stops on
// the review page when the agent answers done. The run walked the application from its first step
// and met no résumé upload, so the review page is the application's review: it is checked on the
// page without submitting, and the run is ready by that check, not by the agent's word; the site
// kept the steps and received no submission.
TEST_F(PreparationWholeRunTest, ABatchReviewPageReachedFromTheFirstStepIsCheckedAndReady) {
  constexpr const char* kBatchHost = "careers.acme-analytics.test";
  const TaskHandle<void> running = prepare(std::string(kBatchHost) + "/batch/apply.html");
  ASSERT_EQ(outcomeOf(running), "");

  const json record = standIn_.runRecord(runID());
  EXPECT_EQ(record.at("ready"), true) << record.dump(1);
  EXPECT_EQ(record.at("message"), "Ready for your review and submission in this tab") << record.dump(1);
  EXPECT_TRUE(record.at("missing").empty()) << record.dump(1);
  ASSERT_TRUE(tab_->review().applicationReview.get()) << "the review page was checked";
  EXPECT_TRUE(tab_->review().applicationReview.get()->canSubmit);
  EXPECT_TRUE(tab_->review().applicationReview.get()->missing.empty());

  const json site = server_.record(kBatchHost);
  const json& steps = site.at("steps");
  ASSERT_EQ(steps.size(), 2u) << site.dump(1);
  EXPECT_EQ(steps[0].at("values").at("email"), "avery.quinn@example.com");
  EXPECT_FALSE(steps[1].at("values").at("start").get<std::string>().empty());
  EXPECT_TRUE(site.at("submissions").empty()) << site.dump(1);
}

struct ContinuedRunCase {
  const char* name;
  const char* query;     // the known-answers page's question
  const char* question;  // the question the first run stops at
  const char* field;     // its control, by id or name
  const char* answer;    // what the applicant puts there
};

class ContinuedRunTest : public PreparationWholeRunTest, public ::testing::WithParamInterface<ContinuedRunCase> {};

// Tests that a run stopped at a question only the applicant answers, then continued once they
// answered it on the page, judges the review page as one uninterrupted run would: the continued run
// carries what the first learned (it walked the application from its first step and met no résumé
// upload), so the review page without fields is the application's review, checked on the page and
// ready; the site kept the step with the applicant's answer and received no submission.
TEST_P(ContinuedRunTest, TakesTheReviewPageOfAnApplicationWithoutAResumeStepAsItsReview) {
  const ContinuedRunCase& c = GetParam();
  const TaskHandle<void> first = prepare(std::string(kPage) + c.query);
  ASSERT_EQ(outcomeOf(first), "");
  const std::string id = runID();
  BrowserReviewRun stopped;
  blockOn(service()->refreshApplicationReviews());
  for (const auto& review : service()->applicationReviews.get()) {
    if (review.id == id) stopped = review;
  }
  ASSERT_EQ(stopped.id, id) << "the local service keeps the stopped run's review";
  EXPECT_FALSE(stopped.ready);
  EXPECT_THAT(stopped.missing, ::testing::ElementsAre(::testing::HasSubstr(c.question)));
  expectNothingSentToTheSite();

  // The applicant answers on the page, then continues the preparation.
  EXPECT_EQ(run(tab_,
                "const element = document.getElementById(id) || document.querySelector(`[name=\"${id}\"]`);"
                "if (!element) return false;"
                "element.value = answer;"
                "element.dispatchEvent(new Event('input', {bubbles: true}));"
                "element.dispatchEvent(new Event('change', {bubbles: true}));"
                "return element.value === answer;",
                {{"id", c.field}, {"answer", c.answer}}),
            true);
  const TaskHandle<void> continued = spawn(prepareInsideTavix(*browser_, stopped));
  ASSERT_EQ(outcomeOf(continued), "");
  EXPECT_EQ(runID(), id) << "the same run goes on in the same tab";

  const json record = standIn_.runRecord(id);
  EXPECT_EQ(record.at("ready"), true) << record.dump(1);
  EXPECT_EQ(record.at("message"), "Ready for your review and submission in this tab") << record.dump(1);
  EXPECT_TRUE(record.at("missing").empty()) << record.dump(1);
  ASSERT_TRUE(tab_->review().applicationReview.get()) << "the review page was checked";
  EXPECT_TRUE(tab_->review().applicationReview.get()->canSubmit);

  const json site = server_.record(kHost);
  ASSERT_EQ(site.at("steps").size(), 1u) << site.dump(1);
  EXPECT_EQ(site.at("steps")[0].at("values").at(c.field), c.answer);
  EXPECT_EQ(site.at("steps")[0].at("values").at("email"), "avery.quinn@example.com");
  EXPECT_TRUE(site.at("submissions").empty()) << site.dump(1);
  EXPECT_TRUE(site.at("files").empty()) << "the application asks for no résumé";
}

constexpr ContinuedRunCase kContinuedRuns[] = {
    {"SensitiveChoice", "?veteran", "Veteran Status", "veteran", "I choose not to self-identify"},
    {"QuestionNoSavedDetailAnswers", "?team", kTeamQuestion, "team", "Data Platform"},
};
INSTANTIATE_TEST_SUITE_P(Stops, ContinuedRunTest, ::testing::ValuesIn(kContinuedRuns),
                         [](const ::testing::TestParamInfo<ContinuedRunCase>& info) { return std::string(info.param.name); });

// Tests that an action the page keeps refusing is retried on the next two passes and the third
// failure ends the run, not ready, with the action's own message: the local service hears each
// failure and the run's end, and the site receives nothing.
TEST_F(PreparationWholeRunTest, AFailedActionIsRetriedTwiceThenEndsTheRunWithItsMessage) {
  constexpr const char* kRefused = "That control is no longer safe to operate.";
  const TaskHandle<void> running = prepare(std::string(kPage) + "?restless");
  EXPECT_EQ(outcomeOf(running), kRefused);

  const std::vector<json> actions = eventsNamed("execute-browser-action");
  ASSERT_EQ(actions.size(), 3u) << ::testing::PrintToString(actions);
  for (const json& action : actions) {
    EXPECT_EQ(action.at("result").at("succeeded"), false);
    EXPECT_EQ(action.at("action").at("kind"), "click");
  }
  EXPECT_EQ(actions[2].at("result").at("turn").get<int>() - actions[0].at("result").at("turn").get<int>(), 2)
      << "one decision a pass";
  const json record = standIn_.runRecord(runID());
  EXPECT_EQ(record.at("state"), "needs_user") << record.dump(1);
  EXPECT_EQ(record.at("ready"), false);
  EXPECT_EQ(record.at("message"), kRefused);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), kRefused);
  EXPECT_EQ(fieldValue("first_name"), "\"Avery\"") << "the filled answers stay on the page";
  expectNothingSentToTheSite();
}

// Tests that a run cancelled in the middle, with the application half done, is stopped at the local
// service and leaves no mark of itself on the browser or its tab: no preparation id, no preparing
// flags, the tab's scheduling back as it was; and the site receives nothing more.
TEST_F(PreparationWholeRunTest, CancellingMidRunLeavesNoMarkOfTheRunOnTheTab) {
  const TaskHandle<void> running = prepare(kPage);
  // The agent continued past the first step: the run is on the review step, which it has not
  // checked yet. The local service is held, so that the run stays there.
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kHost).at("steps").empty(); }, 180s))
      << "the run never continued past the first step";
  standIn_.pause();
  ASSERT_TRUE(browser_->embeddedScheduling) << "the run keeps its tab running";
  const std::optional<InactiveSchedulingPolicy> before = browser_->embeddedScheduling->originalPolicy();
  ASSERT_TRUE(before);
  WebKitSettings* settings = webkit_web_view_get_settings(tab_->webView());
  ASSERT_EQ(inactiveSchedulingPolicy(settings), InactiveSchedulingPolicy::none);
  ASSERT_TRUE(tab_->preparation().isPreparingInBrowser.get());
  running.cancel();
  standIn_.resume();
  EXPECT_EQ(outcomeOf(running), "cancelled");

  EXPECT_EQ(standIn_.runRecord(runID()).at("state"), "stopped");
  const PreparationState& marks = browser_->preparation();
  EXPECT_FALSE(marks.embeddedPreparationID);
  EXPECT_FALSE(marks.isPreparingInBrowser.get());
  EXPECT_FALSE(marks.isPreparingApplication.get());
  EXPECT_FALSE(browser_->embeddedScheduling);
  EXPECT_FALSE(tab_->preparation().isPreparingInBrowser.get());
  EXPECT_FALSE(tab_->preparation().isPreparingApplication.get());
  EXPECT_EQ(inactiveSchedulingPolicy(settings), *before);
  ASSERT_TRUE(tab_->preparation().browserAutomationResult.get());
  EXPECT_EQ(tab_->preparation().browserAutomationResult.get()->state, "stopped");
  const json record = server_.record(kHost);
  EXPECT_EQ(record.at("steps").size(), 1u) << record.dump(1);
  EXPECT_TRUE(record.at("submissions").empty()) << record.dump(1);
}

// Tests the demo queue's Workday application: each step is filled with the account's own answers
// and saved with "Save and Continue" once, in order, up to Review. The tenant asks for no résumé,
// so the run has no résumé step to go back to: it ends ready on the Review step, which it never
// leaves, with nothing missing, and nothing is submitted. The steps are read from the tenant's own record.
TEST_F(PreparationWholeRunTest, TheDemoWorkdayApplicationIsPreparedStepByStep) {
  constexpr const char* kDemoHost = "northwind.wd5.myworkdayjobs.com";
  const TaskHandle<void> running =
      prepare(std::string(kDemoHost) + "/en-US/External/job/Denver-CO/Senior-Software-Engineer_R-10231/apply/");
  ASSERT_EQ(outcomeOf(running), "");

  const json site = server_.record(kDemoHost);
  std::vector<std::string> steps;
  for (const json& step : site.at("steps")) steps.push_back(step.at("step"));
  ASSERT_THAT(steps, ::testing::ElementsAre("My Information", "My Experience", "Application Questions"))
      << site.dump(1) << standIn_.runRecord(runID()).dump(1);
  const json& information = site.at("steps")[0].at("values");
  EXPECT_EQ(information.value("legalNameSection_firstName", ""), "Avery") << information.dump();
  EXPECT_EQ(information.value("email", ""), "avery.quinn@example.com") << information.dump();
  const json& questions = site.at("steps")[2].at("values");
  EXPECT_EQ(questions.value("workAuthorization", ""), "Yes") << questions.dump();
  EXPECT_EQ(questions.value("sponsorship", ""), "No") << questions.dump();
  EXPECT_TRUE(site.at("submissions").empty()) << site.dump(1);

  const json record = standIn_.runRecord(runID());
  EXPECT_TRUE(record.at("missing").empty()) << record.dump(1);
  EXPECT_EQ(record.at("ready"), true) << "a run that reached Review is ready: " << record.dump(1);
  EXPECT_TRUE(eventsNamed("recover-resume-step").empty()) << "the run never walks back from Review";
  EXPECT_EQ(run(tab_, "return document.querySelector('[data-automation-id=pageHeader]')?.textContent ?? null;"),
            "Review");
}

// Tests a Workday step whose "Save and Continue" takes the click and never advances: the run does
// not go round the step again and again but ends at once, not ready, with the reason, and the
// draft stays on the page.
TEST_F(PreparationWholeRunTest, AWorkdayContinueThatNeverAdvancesEndsTheRun) {
  const TaskHandle<void> running =
      prepare("tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Release-Engineer_R-20009/apply/");
  const std::string outcome = outcomeOf(running);
  EXPECT_EQ(outcome, "Workday did not advance after Save and Continue. The filled draft was kept; no fields or "
                     "résumé uploads were repeated.");
  const std::vector<json> actions = eventsNamed("execute-browser-action");
  const json record = standIn_.runRecord(runID());
  EXPECT_EQ(record.at("ready"), false) << record.dump(1);
  ASSERT_FALSE(actions.empty());
  EXPECT_LE(actions.size(), 3u) << ::testing::PrintToString(actions);
  EXPECT_EQ(actions.back().at("result").at("succeeded"), false) << "the run ends on the Continue that failed";
  EXPECT_EQ(record.at("message"), outcome) << record.dump(1);
  EXPECT_EQ(fieldValue("legalNameSection_firstName"), "\"Avery\"") << "the filled draft stays on the page";
}

// A rendering of the Northwind tenant's application other than the kit's own: the page's query
// words (its apply page says what each draws) or its posting, whose Apply opens a new tab (a link,
// or with `window` a button that calls window.open).
struct TenantVariant {
  const char* name;
  const char* page;  // under the job's folder on the tenant
};

const TenantVariant kTenantVariants[] = {
    {"DrawnAsTheKitDrawsIt", "apply/"},
    {"BackOnTheFirstStep", "apply/?back"},
    {"StepTitleOnlyInItsH1", "apply/?h1"},
    {"WorkExperienceRowsWithoutASectionHeading", "apply/?rows"},
    {"ContinueAndSubmitShareOneAutomationId", "apply/?shared"},
    {"ApplyOpensTheApplicationInANewTab", "?"},
    {"ApplyOpensTheApplicationThroughWindowOpen", "?window"},
    {"AllOfThemAtOnce", "?back&h1&rows&shared"},
};

class WorkdayTenantVariantTest : public PreparationWholeRunTest,
                                 public ::testing::WithParamInterface<TenantVariant> {};

// Tests a whole run on each rendering of a Workday tenant written from how other tenants draw their
// pages: every step is saved once, in order, with the account's own answers (the stand-in
// applicant's two jobs and school, the Field of Study typed into its plain text box), nothing the
// account does not hold is entered, the run ends ready on Review without walking back from it, and
// nothing is submitted. The steps are read from the tenant's own record.
TEST_P(WorkdayTenantVariantTest, TheApplicationIsPreparedUpToItsReviewPage) {
  constexpr const char* kTenant = "northwind.wd5.myworkdayjobs.com";
  const TaskHandle<void> running = prepare(std::string(kTenant) + "/en-US/External/job/Boulder-CO/Platform-Engineer_R-10240/" +
                                           GetParam().page);
  // The window shows the tab the browser shows, as the workspace does: a tab Apply opens, once it is.
  EXPECT_TRUE(waitUntil([&] {
    if (const std::shared_ptr<BrowserModel> shown = browser_->activeBrowser(); shown != tab_) show(tab_ = shown);
    return running.isDone();
  }, 240s)) << "the driver did not end";
  ASSERT_EQ(outcomeOf(running), "");
  tab_ = browser_->embeddedApplicationTab;  // the tab the application ended in
  ASSERT_TRUE(tab_);

  const json site = server_.record(kTenant);
  const json record = standIn_.runRecord(runID());
  std::vector<std::string> steps;
  for (const json& step : site.at("steps")) steps.push_back(step.at("step"));
  ASSERT_THAT(steps, ::testing::ElementsAre("My Information", "My Experience", "Application Questions"))
      << site.dump(1) << record.dump(1);
  EXPECT_EQ(site.at("steps")[0].at("values"), json({{"legalNameSection_firstName", "Avery"},
                                                    {"legalNameSection_lastName", "Quinn"},
                                                    {"email", "avery.quinn@example.com"},
                                                    {"addressSection_city", "Denver"}}));
  const json& experience = site.at("steps")[1].at("values");
  EXPECT_EQ(experience.at("workExperience"),
            json::array({{{"jobTitle", "Software Engineer"}, {"companyName", "Adventure Works"}},
                         {{"jobTitle", "Junior Developer"}, {"companyName", "Blue Yonder Airlines"}}}))
      << experience.dump(1);
  EXPECT_EQ(experience.at("education"),
            json::array({{{"schoolName", "University of Colorado"}, {"fieldOfStudy", "Computer Science"}}}))
      << experience.dump(1);
  EXPECT_EQ(site.at("steps")[2].at("values"), json({{"workAuthorization", "Yes"}, {"sponsorship", "No"}}));
  EXPECT_TRUE(site.at("submissions").empty()) << site.dump(1);

  EXPECT_EQ(record.at("ready"), true) << record.dump(1);
  EXPECT_EQ(record.at("message"), "Ready for your review and submission in this tab") << record.dump(1);
  EXPECT_TRUE(record.at("missing").empty()) << record.dump(1);
  EXPECT_TRUE(eventsNamed("recover-resume-step").empty()) << "the run never walks back from Review";
  EXPECT_EQ(run(tab_, "return document.querySelector('[data-automation-id=pageHeader]')?.textContent ?? null;"),
            "Review");
}

INSTANTIATE_TEST_SUITE_P(Variants, WorkdayTenantVariantTest, ::testing::ValuesIn(kTenantVariants),
                         [](const ::testing::TestParamInfo<TenantVariant>& info) { return std::string(info.param.name); });

}  // namespace preparation_whole_run_test
}  // namespace tavix::testing
