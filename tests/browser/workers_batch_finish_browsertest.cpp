// The end of a batch and the saved reviews on real browser models: the parked questions gathered,
// the Context's answers dropped, the rest merged and asked once, each application continued in its
// own tab, the passes repeated while questions come back. The local service is scripted; the
// preparation is the test's own and notes each continuation.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/batch/batch_finish.h"
#include "browser/browser_test_support.h"
#include "browser/fake_application_preparer.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "browser/sign_in/workday_sign_in.h"
#include "scripts/fill_script.h"

namespace tavix::testing {
namespace batch_finish_test {

constexpr const char* kFirst = "jobs.example-careers.test/apply/one-page-application.html";
constexpr const char* kSecond = "jobs.example-careers.test/apply/next-step.html";
constexpr const char* kThird = "jobs.example-careers.test/apply/fill-application.html";

PlannedField field(std::string id, std::string label, std::optional<std::string> reason = std::nullopt) {
  PlannedField made{.id = std::move(id), .label = std::move(label), .type = "text"};
  made.reason = std::move(reason);
  return made;
}

class BatchFinishTest : public BrowserFixture {
 protected:
  BatchFinishTest() {
    prepare_ = std::make_shared<FakeApplicationPreparer>(
        [this](BrowserModel& model, std::optional<BrowserReviewRun> resuming) -> Task<void> {
          continued_.push_back(model.selectedJob.get()->url);
          askedWhenContinued_.push_back(browser_->prompts().autoApplyQuestions.get().has_value());
          if (failWith_) throw DesktopServiceError::server(*failWith_);
          BrowserReviewRun finished = *resuming;
          finished.ready = true;
          finished.message = "Ready for your review.";
          model.preparation().browserAutomationResult = finished;
          if (parkAgain_ || parkAlways_) {
            parkAgain_ = false;
            park(model.embeddedApplicationTab, {field("notice", "Notice period")});
          }
          co_return;
        });
  }

  // Opens the job's page in a tab of the browser, as a run left it.
  std::shared_ptr<BrowserModel> openJob(const std::string& page) {
    Job job = jobAt(page, site(page));
    browser_->selectedJob = job;
    auto tab = browser_->openTab(job.url, std::nullopt, browser_);
    waitForPage(tab, page);
    return tab;
  }

  // Parks the tab's questions, as a run that left them unanswered does.
  void park(const std::shared_ptr<BrowserModel>& tab, std::vector<PlannedField> fields) {
    BrowserReviewRun saved;
    saved.id = "run-" + tab->selectedJob.get()->id;
    saved.job = *tab->selectedJob.get();
    saved.state = "review";
    saved.engine = "embedded";
    saved.tabID = tab->tabID;
    saved.url = *currentPageURL(*tab);
    browser_->prompts().pendingApplicationQuestions.push_back(
        {saved.job, tab->tabID, tab->pageRevision, saved, std::move(fields)});
  }

  TaskHandle<std::vector<AutoApplyBatchReview>> finish(std::optional<std::string> jobURL = std::nullopt) {
    return spawn(auto_apply::finishAutoApplyBatch(browser_, std::move(jobURL), prepare_));
  }

  // Waits for the popup and returns its questions' ids with the urls of the jobs that ask each.
  std::vector<std::pair<std::string, std::vector<std::string>>> popup() {
    EXPECT_TRUE(waitUntil([&] { return browser_->prompts().autoApplyQuestions.get().has_value(); }, 10s));
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    if (!browser_->prompts().autoApplyQuestions.get()) return shown;
    for (const auto& question : browser_->prompts().autoApplyQuestions.get()->questions) {
      std::vector<std::string> urls;
      for (const auto& job : question.jobs) urls.push_back(job.url);
      shown.emplace_back(question.field.label, urls);
    }
    return shown;
  }

  void answer() { browser_->prompts().resolveAutoApplyQuestions({AutoApplyQuestionResponse::Case::answers, {}}); }

  std::vector<std::pair<bool, std::string>> results(const std::vector<AutoApplyBatchReview>& reviews) {
    std::vector<std::pair<bool, std::string>> shown;
    for (const auto& review : reviews) shown.emplace_back(review.ready, review.jobID + ": " + review.message);
    return shown;
  }

  std::shared_ptr<ApplicationPreparer> prepare_;
  std::vector<std::string> continued_;
  std::vector<bool> askedWhenContinued_;  // whether questions were shown as each continuation began
  std::optional<std::string> failWith_;
  bool parkAgain_ = false;
  bool parkAlways_ = false;  // every continuation leaves the same question again
};

TEST_F(BatchFinishTest, AsksEachQuestionOnceContinuesEachApplicationAndSkipsAChangedPage) {
  const auto first = openJob(kFirst);
  const auto second = openJob(kSecond);
  const auto third = openJob(kThird);
  park(first, {field("start", "Earliest start date"),
               field("office", "Preferred office", std::string(AutoApplyQuestion::requiredChoiceReview))});
  park(second, {field("start-2", "Earliest start date")});
  park(third, {field("start-3", "Earliest start date")});
  browser_->closeTab(second->tabID);
  browser_->setService(nullptr);  // no local service: every parked field is asked
  parkAgain_ = true;              // the first continuation leaves a new question

  auto finishing = finish();
  using Asked = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(popup(), (Asked{{"Earliest start date", {site(kFirst), site(kThird)}}, {"Preferred office", {site(kFirst)}}}));
  EXPECT_THAT(browser_->preparation().preparationMessage.get(), ::testing::HasSubstr("Answer 2 missing question(s)"));
  EXPECT_TRUE(browser_->prompts().pendingApplicationQuestions.empty()) << "the pass took every entry";
  answer();
  // The second pass asks what the first continuation left open; keeping it in Review ends the finish.
  EXPECT_EQ(popup(), (Asked{{"Notice period", {site(kFirst)}}}));
  browser_->prompts().keepAutoApplyQuestionsInReview();
  const auto reviews = blockOn(finishing.value());
  EXPECT_EQ(continued_, (std::vector<std::string>{site(kFirst), site(kThird)}));
  EXPECT_EQ(results(reviews),
            (std::vector<std::pair<bool, std::string>>{{true, std::string(kFirst) + ": Ready for your review."},
                                                        {false, std::string(kSecond) + ": " + auto_apply::kSavedPageChanged},
                                                        {true, std::string(kThird) + ": Ready for your review."}}));
  EXPECT_EQ(browser_->embeddedApplicationTab, third);
}

TEST_F(BatchFinishTest, TheContextsFirmAnswersAreNotAskedAndTheEventsCountEachJobsQuestions) {
  const auto first = openJob(kFirst);
  park(first, {field("start", "Earliest start date"), field("profile", "LinkedIn profile")});
  localService_.replyJson(200, R"({"reviews": []})");
  localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""},
    "plan": {"planned": [{"id": "start", "label": "Earliest start date", "type": "text", "value": "2027-01-04"},
                         {"id": "profile", "label": "LinkedIn profile", "type": "text", "value": "x", "source": "AI draft"}],
             "manual": [], "ignored": [], "summary": {"safe": 2, "manual": 0, "ignored": 0}}})");
  localService_.replyJson(200, "{}");
  localService_.replyJson(200, "{}");

  auto finishing = finish(site(kFirst));
  using Asked = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(popup(), (Asked{{"LinkedIn profile", {site(kFirst)}}})) << "a draft is no answer";
  answer();
  const auto reviews = blockOn(finishing.value());
  ASSERT_EQ(reviews.size(), 1u);
  EXPECT_TRUE(reviews[0].ready);

  const auto received = localService_.received();
  ASSERT_EQ(received.size(), 4u);
  const json plan = json::parse(received[1].body);
  EXPECT_EQ(plan.at("context_only"), true);
  EXPECT_EQ(plan.at("fields").size(), 2u);
  const json asked = json::parse(received[2].body);
  EXPECT_EQ(asked.at("event"), "request-user-answers");
  EXPECT_EQ(asked.at("result"), (json{{"missing_count", 1}, {"question_count", 1}}));
  const json answered = json::parse(received[3].body);
  EXPECT_EQ(answered.at("event"), "receive-user-answers");
  EXPECT_EQ(answered.at("result"), (json{{"succeeded", true}, {"answer_count", 1}}));
}

TEST_F(BatchFinishTest, EndsQuietlyOrWithCancellationWhereItMust) {
  const auto first = openJob(kFirst);
  browser_->setService(nullptr);

  // Prompts deferred: nothing is asked and the batch says where the answers wait.
  park(first, {field("start", "Earliest start date")});
  browser_->signIn().defersAutoApplyPrompts = true;
  EXPECT_TRUE(blockOn(finish().value()).empty());
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), auto_apply::kBatchAnswersSaved);
  browser_->signIn().defersAutoApplyPrompts = false;

  // A filter that differs by a trailing slash matches nothing; the entry stays.
  EXPECT_TRUE(blockOn(finish(site(kFirst) + "/").value()).empty());
  EXPECT_EQ(browser_->prompts().pendingApplicationQuestions.size(), 1u);

  // A new batch while the popup is open withdraws it: the finish ends cancelled.
  auto finishing = finish();
  popup();
  browser_->prompts().renewQuestionBatch();
  browser_->prompts().resolveAutoApplyQuestions(AutoApplyQuestionResponse::cancelled());
  EXPECT_THROW(blockOn(finishing.value()), CancellationError);
  EXPECT_TRUE(continued_.empty());

  // A continuation's ordinary failure becomes that job's result.
  park(first, {field("start", "Earliest start date")});
  failWith_ = "The site did not answer.";
  finishing = finish();
  popup();
  answer();
  const auto reviews = blockOn(finishing.value());
  ASSERT_EQ(reviews.size(), 1u);
  EXPECT_FALSE(reviews[0].ready);
  EXPECT_EQ(reviews[0].message, "The site did not answer.");
}

// Tests the bound on passes that ask nothing: a continuation that parks again a field the Context
// answers would otherwise be continued for ever. The finish stops after three such passes in a row
// (the fourth gathers, asks nothing and continues nothing) and returns the results it has; a pass
// that asks starts the count again.
TEST_F(BatchFinishTest, StopsAfterThreePassesInARowThatAskNothing) {
  struct Case {
    const char* name;
    std::vector<bool> contextAnswers;  // per pass: the Context answers the parked field firmly
    int popups;                        // passes that asked
  };
  const Case cases[] = {
      {"the Context answers every pass", {true, true, true, true}, 0},
      {"an asking pass between quiet ones", {true, true, false, true, true, true, true}, 1},
      {"the first pass asks", {false, true, true, true, true}, 1},
  };
  const auto tab = openJob(kFirst);
  const json answered = json::parse(R"({"policy": {"mode": "guided", "reason": ""},
    "plan": {"planned": [{"id": "notice", "label": "Notice period", "type": "text", "value": "Four weeks"}],
             "manual": [], "ignored": [], "summary": {"safe": 1, "manual": 0, "ignored": 0}}})");
  const json unanswered = json::parse(R"({"policy": {"mode": "guided", "reason": ""},
    "plan": {"planned": [], "manual": [{"id": "notice", "label": "Notice period", "type": "text"}],
             "ignored": [], "summary": {"safe": 0, "manual": 1, "ignored": 0}}})");
  parkAlways_ = true;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    continued_.clear();
    browser_->prompts().pendingApplicationQuestions.clear();
    park(tab, {field("notice", "Notice period")});
    const std::size_t before = localService_.received().size();
    // The local service's replies, in the order of the finish's requests: the reviews' refresh,
    // then per pass the Context's plan and, when the pass asks, the two answer events.
    localService_.replyJson(200, R"({"reviews": []})");
    for (const bool firm : row.contextAnswers) {
      localService_.replyJson(200, (firm ? answered : unanswered).dump());
      if (!firm) {
        localService_.replyJson(200, "{}");
        localService_.replyJson(200, "{}");
      }
    }

    const int passes = static_cast<int>(row.contextAnswers.size());
    auto finishing = finish();
    int popups = 0;
    for (int shown = 0; shown <= passes && !finishing.isDone(); ++shown) {
      if (!waitUntil([&] { return finishing.isDone() || browser_->prompts().autoApplyQuestions.get().has_value(); }, 60s)) {
        break;
      }
      if (finishing.isDone()) break;
      ++popups;
      answer();
    }
    ASSERT_TRUE(finishing.isDone()) << "the finish did not end";
    const auto reviews = blockOn(finishing.value());

    EXPECT_EQ(popups, row.popups);
    // Every pass but the last continued the application once, and each continuation has a result.
    EXPECT_EQ(continued_, std::vector<std::string>(passes - 1, site(kFirst)));
    ASSERT_EQ(reviews.size(), static_cast<std::size_t>(passes - 1));
    for (const auto& review : reviews) EXPECT_EQ(review.jobID, tab->selectedJob.get()->id);
    // The last pass took the entry: nothing is pending, the saved run stays in Review.
    EXPECT_TRUE(browser_->prompts().pendingApplicationQuestions.empty());
    // The local service was asked exactly what the replies were queued for.
    EXPECT_EQ(localService_.received().size() - before, 1 + passes + 2 * static_cast<std::size_t>(row.popups));
  }
}

// ---- Saved reviews ----

// The saved review "run-9" of the job `tab` shows, made in that tab.
BrowserReviewRun savedReviewIn(const BrowserModel& tab) {
  BrowserReviewRun saved;
  saved.id = "run-9";
  saved.job = *tab.selectedJob.get();
  saved.state = "review";
  saved.engine = "embedded";
  saved.tabID = tab.tabID;
  saved.url = *currentPageURL(tab);
  return saved;
}

TEST_F(BatchFinishTest, OpeningASavedReviewFindsItsTabOrSaysItClosed) {
  const auto tab = openJob(kFirst);
  browser_->selectTab(browser_->tabID);
  BrowserReviewRun saved = savedReviewIn(*tab);

  // Found by its address although the tab holds another run.
  tab->preparation().embeddedRunID = "run-other";
  blockOn(auto_apply::openSavedApplicationReview(browser_, saved));
  EXPECT_EQ(browser_->activeBrowser(), tab);
  EXPECT_EQ(tab->preparation().browserAutomationResult.get()->id, "run-9");
  EXPECT_TRUE(tab->review().canConfirmApplied.get());

  BrowserReviewRun readOnly = saved;
  readOnly.readOnly = true;
  EXPECT_EQ(failureOf(auto_apply::openSavedApplicationReview(browser_, readOnly)),
            "Finish this application in the Tavix copy holding its form.");
  EXPECT_EQ(failureOf(auto_apply::continueSavedApplicationReview(browser_, readOnly, prepare_)),
            "Finish this application in the Tavix copy holding its form.");

  browser_->closeTab(tab->tabID);
  EXPECT_EQ(failureOf(auto_apply::openSavedApplicationReview(browser_, saved)), auto_apply::kSavedTabClosed);
  EXPECT_EQ(browser_->selectedJob.get()->url, saved.job.url);
  EXPECT_EQ(browser_->activeBrowser(), browser_);
  EXPECT_EQ(browser_->preparation().browserAutomationResult.get()->id, "run-9");
}

TEST_F(BatchFinishTest, ContinuingASavedReviewShowsAReadyOneAndResumesTheOthers) {
  const auto tab = openJob(kFirst);
  BrowserReviewRun saved = savedReviewIn(*tab);
  saved.ready = true;
  tab->preparation().embeddedRunID = "run-9";
  const auto reply = [&](std::vector<BrowserReviewRun> reviews) {
    json list = json::array();
    for (const auto& run : reviews) list.push_back(json::parse(run.toJson().dump()));
    localService_.replyJson(200, json{{"reviews", list}}.dump());
  };

  // Gone from the local service: no longer available.
  reply({});
  EXPECT_EQ(failureOf(auto_apply::continueSavedApplicationReview(browser_, saved, prepare_)), auto_apply::kNoLongerAvailable);

  // Ready with its tab: only shown.
  reply({saved});
  blockOn(auto_apply::continueSavedApplicationReview(browser_, saved, prepare_));
  EXPECT_TRUE(continued_.empty());
  EXPECT_EQ(browser_->activeBrowser(), tab);

  // Not ready: its parked questions are dropped, the run resumes in its tab, deferral is off.
  saved.ready = false;
  park(tab, {field("start", "Earliest start date")});
  browser_->prompts().pendingApplicationQuestions.back().review.id = "run-9";
  browser_->signIn().defersAutoApplyPrompts = true;
  reply({saved});
  reply({});  // the batch finish's own refresh
  blockOn(auto_apply::continueSavedApplicationReview(tab, saved, prepare_));
  EXPECT_EQ(continued_, std::vector<std::string>{saved.job.url});
  EXPECT_FALSE(browser_->signIn().defersAutoApplyPrompts);
  EXPECT_TRUE(browser_->prompts().pendingApplicationQuestions.empty());
}

// Continuing an application whose questions the batch's end is still asking (the applicant
// answered them on the page instead) takes that sheet away before the run goes on, since the run
// reads the page again and asks what is still missing, and the sheet would hold back the pointer
// and keys the page's steps take; the end that asked them leaves with it.
TEST_F(BatchFinishTest, ContinuingAnApplicationWhoseQuestionsAreShownTakesThemAwayFirst) {
  const auto tab = openJob(kFirst);
  BrowserReviewRun saved = savedReviewIn(*tab);
  tab->preparation().embeddedRunID = "run-9";
  const auto reply = [&](std::vector<BrowserReviewRun> reviews) {
    json list = json::array();
    for (const auto& run : reviews) list.push_back(json::parse(run.toJson().dump()));
    localService_.replyJson(200, json{{"reviews", list}}.dump());
  };
  // A choice only the applicant makes: asked without a Context lookup.
  park(tab, {field("device", "Phone Device Type", std::string(AutoApplyQuestion::requiredChoiceReview))});
  browser_->prompts().pendingApplicationQuestions.back().review.id = "run-9";
  reply({});                                // the batch end's refresh
  localService_.replyJson(200, R"({"ok":true})");  // its "request-user-answers" event
  auto asking = finish(saved.job.url);
  using Asked = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(popup(), (Asked{{"Phone Device Type", {saved.job.url}}}));

  reply({saved});  // the continuation's refresh
  reply({});       // the batch end that follows the continued run
  blockOn(auto_apply::continueSavedApplicationReview(browser_, saved, prepare_));
  EXPECT_EQ(continued_, std::vector<std::string>{saved.job.url});
  EXPECT_EQ(askedWhenContinued_, std::vector<bool>{false});
  if (browser_->prompts().autoApplyQuestions.get()) browser_->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_TRUE(blockOn(asking.value()).empty()) << "the end that asked kept the questions in Review";

  // The other order: the batch's end comes to those questions while the application is being
  // prepared again; it asks nothing over the run, which asks what is still missing itself.
  park(tab, {field("device", "Phone Device Type", std::string(AutoApplyQuestion::requiredChoiceReview))});
  browser_->preparation().isPreparingInBrowser = true;
  reply({});  // the batch end's refresh
  auto ending = finish(saved.job.url);
  EXPECT_TRUE(waitUntil([&] { return ending.isDone() || browser_->prompts().autoApplyQuestions.get().has_value(); }, 10s));
  EXPECT_FALSE(browser_->prompts().autoApplyQuestions.get().has_value());
  if (browser_->prompts().autoApplyQuestions.get()) browser_->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_TRUE(blockOn(ending.value()).empty());
  browser_->preparation().isPreparingInBrowser = false;
}

// Tests the selection of a saved review's job whose tab still holds it: a review that left only the
// résumé already on the page for the user is shown and not run again (a run would take the page back
// through the steps the site accepted without being able to check the file); a review that left
// anything else resumes as "Continue preparation" does, and that action resumes either.
TEST_F(BatchFinishTest, SelectingAReviewThatLeftOnlyTheKeptResumeShowsItWithoutRunningAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> missing;
    bool selected;  // the job's card was clicked, not "Continue preparation"
    bool resumed;
  };
  const std::string kept = PreparationRun::kKeptResumeItem;
  const std::vector<Case> cases = {
      {"only the kept résumé, selected", {kept}, true, false},
      {"the kept résumé twice, selected", {kept, kept}, true, false},
      {"the kept résumé and a question, selected", {kept, "Earliest start date"}, true, true},
      {"a longer text naming it, selected", {kept + " (file name differs)"}, true, true},
      {"nothing listed, selected", {}, true, true},
      {"only the kept résumé, continued", {kept}, false, true},
  };
  const auto tab = openJob(kFirst);
  tab->preparation().embeddedRunID = "run-9";
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    continued_.clear();
    browser_->selectTab(browser_->tabID);
    BrowserReviewRun saved = savedReviewIn(*tab);
    saved.ready = false;
    saved.missing = each.missing;
    json list = json::array({json::parse(saved.toJson().dump())});
    localService_.replyJson(200, json{{"reviews", list}}.dump());
    if (each.resumed) localService_.replyJson(200, R"({"reviews": []})");  // the batch finish's own refresh
    blockOn(each.selected ? auto_apply::selectSavedApplicationReview(browser_, saved, prepare_)
                          : auto_apply::continueSavedApplicationReview(browser_, saved, prepare_));
    EXPECT_EQ(continued_, each.resumed ? std::vector<std::string>{saved.job.url} : std::vector<std::string>{});
    EXPECT_EQ(browser_->activeBrowser(), tab) << "the application is shown in its tab";
    EXPECT_TRUE(tab->review().canConfirmApplied.get());
  }
}

// Tests a click on a ready review's card after its form closed (as after a restart, when no tab
// holds it): the review is shown with its job and nothing is prepared again, while "Continue
// preparation" on the same review prepares it.
TEST_F(BatchFinishTest, SelectingAReadyReviewWhoseFormClosedShowsItWithoutPreparingAgain) {
  const auto tab = openJob(kFirst);
  BrowserReviewRun saved = savedReviewIn(*tab);
  saved.ready = true;
  saved.message = "Ready for your review.";
  browser_->closeTab(tab->tabID);
  const json list = json::array({json::parse(saved.toJson().dump())});

  localService_.replyJson(200, json{{"reviews", list}}.dump());
  blockOn(auto_apply::selectSavedApplicationReview(browser_, saved, prepare_));
  EXPECT_TRUE(continued_.empty()) << "the click prepared the application again";
  ASSERT_TRUE(browser_->selectedJob.get());
  EXPECT_EQ(browser_->selectedJob.get()->url, saved.job.url);
  ASSERT_TRUE(browser_->preparation().browserAutomationResult.get());
  EXPECT_EQ(browser_->preparation().browserAutomationResult.get()->id, "run-9");
  EXPECT_TRUE(browser_->preparation().browserAutomationResult.get()->ready);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), auto_apply::kReadyFormClosed);

  localService_.replyJson(200, json{{"reviews", list}}.dump());
  localService_.replyJson(200, R"({"reviews": []})");  // the batch finish's own refresh
  blockOn(auto_apply::continueSavedApplicationReview(browser_, saved, prepare_));
  EXPECT_EQ(continued_, std::vector<std::string>{saved.job.url});
}

// Tests continuing a parked application whose page the user corrected by hand: what the user gave in
// a field the preparation had filled is what the continued preparation fills and writes on the page,
// not the preparation's value again; a field showing what was filled (by its value, its choice's
// caption, the site's own writing of it, or, for a field of several choices, just the choices of the
// answer's lines) and a field the user emptied keep the filled value.
TEST_F(BatchFinishTest, ContinuingKeepsWhatTheUserCorrectedOnThePage) {
  const auto tab = openJob(kFirst);
  // The page's other kinds of fields: a phone box, a list of several choices, a box of skill chips.
  run(tab, "const form = document.getElementById('application-form');"
           "form.insertAdjacentHTML('beforeend', '<div class=field><label for=phone>Phone</label>"
           "<input id=phone type=tel></div>"
           "<div class=field><label for=skills>Skills</label><select id=skills multiple>"
           "<option>Python</option><option>Golang</option><option>AWS</option></select></div>"
           "<div class=field><label for=tools>Tools</label><div class=picker>"
           "<span class=chip>Python</span><span class=chip>Golang</span><span class=chip>AWS</span>"
           "<input id=tools role=combobox aria-autocomplete=list></div></div>'); return true;");
  const std::vector<FormOption> sponsorship = {{"Select\u2026", ""}, {"Depends on the role", "depends"}, {"Unsure", "unsure"}};
  const std::vector<FormOption> skills = {{"Python", "Python"}, {"Golang", "Golang"}, {"AWS", "AWS"}};
  // What the page reads back of each kind of control after the continued fill.
  const std::string readBack =
      "const e = document.getElementById(element);"
      "return e.multiple ? [...e.selectedOptions].map((o) => o.value).join('\\n') : e.value;";
  const struct {
    const char* id;
    const char* element;
    const char* type;
    const char* filled;    // what the preparation filled
    const char* onPage;    // what the page shows when the user presses Continue
    const char* refilled;  // what the continued preparation fills
    const char* written;   // what the page holds once it is filled again (nullptr: not filled here)
  } fields[] = {
      {"first", "first_name", "text", "Imogen", "Immy", "Immy", "Immy"},
      {"last", "last_name", "text", "Castellanos", "Castellanos", "Castellanos", "Castellanos"},
      {"email", "email", "email", "imogen@example.net", "", "imogen@example.net", "imogen@example.net"},
      {"visa", "sponsorship", "select", "depends", "unsure", "unsure", "unsure"},
      // Filled by its choice's caption; the page shows that choice.
      {"visa-label", "sponsorship", "select", "Depends on the role", "depends", "Depends on the role", "depends"},
      // The site writes the number its own way.
      {"phone", "phone", "tel", "919-555-0148", "(919) 555-0148", "919-555-0148", nullptr},
      // All the lines chosen, shown one chip or option each; one line taken away by the user.
      {"skills", "skills", "select-multiple", "Python\nGolang\nAWS", "Python\nGolang\nAWS", "Python\nGolang\nAWS",
       "Python\nGolang\nAWS"},
      {"skills-fewer", "skills", "select-multiple", "Python\nGolang\nAWS", "Python\nAWS", "Python\nAWS", "Python\nAWS"},
      {"tools", "tools", "combobox", "Python\nGolang\nAWS", "", "Python\nGolang\nAWS", nullptr},
  };
  for (const auto& row : fields) {
    SCOPED_TRACE(row.id);
    const std::string type = row.type;
    FieldPlan plan;
    PlannedField planned{.id = row.id, .label = std::string("Field ") + row.element, .type = row.type};
    planned.value = row.filled;
    if (type == "select") planned.options = sponsorship;
    if (type == "select-multiple") planned.options = skills;
    plan.planned.push_back(planned);
    FormField scanned{.id = row.id, .label = planned.label, .tag = type.starts_with("select") ? "select" : "input",
                      .type = row.type};
    if (planned.options) scanned.options = *planned.options;
    tab->form().scannedFields = {scanned};
    tab->form().plan = plan;
    run(tab, "document.querySelectorAll('[data-vorn-apply-field]').forEach((e) => e.removeAttribute('data-vorn-apply-field'));"
             "const e = document.getElementById(element); e.setAttribute('data-vorn-apply-field', id);"
             "if (e.multiple) { const lines = value.split('\\n'); for (const o of e.options) o.selected = lines.includes(o.value); }"
             "else e.value = value;",
        {{"element", row.element}, {"id", row.id}, {"value", row.onPage}});
    browser_->prompts().popupAnswerOverrides.clear();
    tab->preparation().embeddedRunID = "run-9";
    BrowserReviewRun saved = savedReviewIn(*tab);
    saved.ready = false;
    const json list = json::array({json::parse(saved.toJson().dump())});
    localService_.replyJson(200, json{{"reviews", list}}.dump());
    localService_.replyJson(200, R"({"reviews": []})");  // the batch finish's own refresh
    continued_.clear();
    blockOn(auto_apply::continueSavedApplicationReview(tab, saved, prepare_));
    ASSERT_EQ(continued_, std::vector<std::string>{saved.job.url});
    // The continued preparation's plan of this page, with the application's own answers laid over it.
    tab->form().plan = plan;
    tab->prompts().applyPopupAnswerOverrides();
    ASSERT_TRUE(tab->form().plan.get());
    ASSERT_EQ(tab->form().plan.get()->planned.size(), 1u);
    EXPECT_EQ(tab->form().plan.get()->planned.front().value, std::optional<std::string>(row.refilled));
    if (!row.written) continue;
    // What the continued fill writes on the page.
    json planJSON = json::array({json::parse(tab->form().plan.get()->planned.front().toJson().dump())});
    scripts::FillScriptSwitches switches;
    switches.nativeDates = false;
    switches.requireCurrentIdentity = false;
    run(tab, "return await " + scripts::fillScript(), scripts::fillScriptArguments(planJSON, std::nullopt, switches));
    EXPECT_EQ(run(tab, readBack, {{"element", row.element}}), row.written);
  }
}

}  // namespace batch_finish_test
}  // namespace tavix::testing
