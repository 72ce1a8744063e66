// The stage after the employer's Oracle entry step, run on its own on a fixture application (the
// driver's earlier stages replaced by the test: the run begun as the driver begins it, the local
// service's run bound to the working tab, the form scanned and observed). What the site received is
// read from the site's own record, what the local service received from its own record or requests.
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser/agent/page_agent.h"
#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/form/application_form.h"
#include "browser/application_filling_preferences.h"
#include "browser/preparation/application_agent_work.h"
#include "browser/preparation/form_agent_work.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/settings/user_defaults.h"

namespace tavix::testing {
namespace form_agent_stage_test {

constexpr const char* kHost = "jobs.example-careers.test";
constexpr const char* kPage = "jobs.example-careers.test/apply/known-answers.html";
constexpr const char* kChecking = "Checking known answers with the form agent…";
// The stand-in's demo applicant.
const json kApplicantDetails = {{"first_name", "Avery"}, {"last_name", "Quinn"}, {"email", "avery.quinn@example.com"}};
// Sets each of `details` into the box of its name and tells the page, as an input and a change.
constexpr const char* kTypeApplicantDetails = R"JS(
  for (const [name, value] of Object.entries(details)) {
    const box = document.getElementById(name);
    box.value = value;
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }
  return true;
)JS";

// The driver's beginning of a run, kept in `run`.
Task<void> begin(BrowserModel& model, std::unique_ptr<PreparationRun>& run) {
  run = co_await PreparationRun::begin(model, std::nullopt, PreparationOptions{});
}

class FormAgentStageTest : public BrowserFixture {
 protected:
  FormAgentStageTest() { browser_->setService(standIn_.service()); }
  ~FormAgentStageTest() override {
    if (run_) run_->cleanUp();
  }

  const std::shared_ptr<DesktopService>& service() { return standIn_.service(); }

  // Begins a run of the job at `page` as the driver does, starts it at the local service, binds it
  // to the working tab and reads the tab's form: the step as the stage finds it after the Oracle
  // entry step left the page alone.
  PreparationRun& beginAt(const std::string& page) {
    browser_->selectedJob = blockOn(service()->addJob(site(page), false));
    blockOn(begin(*browser_, run_));
    const std::shared_ptr<BrowserModel> tab = run_->tab;
    show(tab);
    waitForPage(tab, page);
    run_->run = blockOn(service()->startEmbeddedPreparation(run_->job, tab->tabID, std::nullopt));
    tab->preparation().embeddedRunID = run_->run->id;
    run_->check();
    EXPECT_TRUE(blockOn(tab->agent().scanEmbeddedForm(45s, false, run_->checker())))
        << tab->form().assistState.get().message;
    run_->progress.missingQuestions = blockOn(tab->form().missingAutoApplyQuestions());
    run_->observation = blockOn(tab->agent().embeddedObservation());
    run_->oracleOutcome = OracleEntryOutcome::unhandled();
    return *run_;
  }

  std::vector<json> eventsNamed(const std::string& name) {
    std::vector<json> found;
    for (const json& event : standIn_.runEvents(run_->run->id)) {
      if (event.at("event") == name) found.push_back(event);
    }
    return found;
  }

  std::string valueOf(const char* id) {
    return run(run_->tab, "return document.getElementById(id).value;", {{"id", id}}).get<std::string>();
  }

  CorvaneStandIn standIn_;
  std::unique_ptr<PreparationRun> run_;
};

// Tests the main road: the questions the applicant's saved details answer are put into the page by
// the local service's agent, one observed action a turn, and the step goes on to the application
// agent; the site receives the applicant's own values once the step is continued, and nothing is
// submitted.
TEST_F(FormAgentStageTest, TheAgentPutsTheApplicantsKnownAnswersIntoThePage) {
  PreparationRun& preparation = beginAt(kPage);
  ASSERT_EQ(preparation.progress.missingQuestions.size(), 3u) << "the page shows the three questions unanswered";
  ASSERT_TRUE(preparation.autofill);

  EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextStage);

  const std::vector<json> actions = eventsNamed("execute-browser-action");
  ASSERT_EQ(actions.size(), 3u) << "one action for each answer";
  for (std::size_t i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actions[i].at("result"), (json{{"succeeded", true}, {"turn", static_cast<int>(i) + 1}}));
    EXPECT_EQ(actions[i].at("action").at("kind"), "input");
  }
  const std::vector<json> handOver = eventsNamed("prepare-native-form");
  ASSERT_EQ(handOver.size(), 1u);
  EXPECT_EQ(handOver[0].at("result").at("missing_count"), 0);
  EXPECT_EQ(handOver[0].at("result").at("has_form"), true);
  EXPECT_EQ(handOver[0].at("result").at("succeeded"), true);
  EXPECT_TRUE(preparation.progress.missingQuestions.empty());
  EXPECT_EQ(preparation.tab->preparation().preparationMessage.get(), kChecking);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), kChecking);

  run(preparation.tab, "document.getElementById('flow-next').click(); return true;");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kHost).at("steps").empty(); }, 30s))
      << server_.record(kHost).dump(1);
  EXPECT_EQ(server_.record(kHost).at("steps").at(0).at("values"), kApplicantDetails);
  EXPECT_TRUE(server_.record(kHost).at("submissions").empty()) << "nothing is submitted";
}

// Tests that each run reads the "Use Autofill" setting as it starts: on while nothing is stored, off
// after the toggle stored false (the form agent is then asked for no action and the page keeps its
// empty fields), on again for the next run once the toggle stored true.
TEST_F(FormAgentStageTest, EachRunFollowsTheUseAutofillSettingAsItStarts) {
  const std::shared_ptr<UserDefaults> previous = UserDefaults::standardShared();
  UserDefaults::setStandard(UserDefaults::inMemory());
  struct Case {
    const char* name;
    std::optional<bool> stored;
    bool autofill;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, true},
      {"turned off", false, false},
      {"turned on again", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) UserDefaults::standard().set(ApplicationFillingPreferences::kUseAutofillKey, *c.stored);
    if (run_) run_->cleanUp();
    browser_->embeddedApplicationTab.reset();
    PreparationRun& preparation = beginAt(kPage);
    EXPECT_EQ(preparation.autofill, c.autofill);
    if (c.autofill) continue;
    EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextStage);
    EXPECT_TRUE(eventsNamed("execute-browser-action").empty()) << "no action was asked for";
    EXPECT_EQ(valueOf("first_name"), "");
  }
  UserDefaults::setStandard(previous);
}

// Tests that a question the applicant's saved details cannot answer is never answered by the agent:
// the stage asks the local service for no action at all, leaves the page as it is and hands every
// missing question, that one among them, to the application agent.
TEST_F(FormAgentStageTest, AQuestionNoSavedDetailAnswersIsLeftForTheApplicant) {
  PreparationRun& preparation = beginAt(std::string(kPage) + "?team");

  EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextStage);

  EXPECT_TRUE(eventsNamed("execute-browser-action").empty()) << "no action was asked for";
  const std::vector<json> handOver = eventsNamed("prepare-native-form");
  ASSERT_EQ(handOver.size(), 1u);
  EXPECT_EQ(handOver[0].at("result").at("missing_count"), 4);
  std::vector<std::string> labels;
  for (const PlannedField& question : preparation.progress.missingQuestions) labels.push_back(question.label);
  EXPECT_THAT(labels, ::testing::Contains(::testing::HasSubstr("Which team would you most like to join?")));
  EXPECT_EQ(valueOf("team"), "");
  EXPECT_NE(preparation.tab->preparation().preparationMessage.get(), kChecking) << "the form agent did not start";
}

// Tests the recovery from the saved Context: a question the step's plan left to the applicant, to
// which the account has since saved an answer in its Context, is looked up once, written into the
// page by the run itself (not by the agent), and the site receives the saved answer with the rest
// of the applicant's values.
TEST_F(FormAgentStageTest, AnAnswerSavedInContextIsRecoveredAndFilledIntoThePage) {
  PreparationRun& preparation = beginAt(std::string(kPage) + "?team");
  const std::vector<FormField>& scanned = preparation.tab->form().scannedFields;
  const auto team = std::ranges::find_if(
      scanned, [](const FormField& field) { return field.label.find("Which team would you most like to join?") != std::string::npos; });
  ASSERT_NE(team, scanned.end());
  const std::string teamID = team->id;
  ASSERT_EQ(valueOf("team"), "");
  standIn_.saveContextAnswer(team->label, "Data Platform");
  const std::size_t plansBefore = standIn_.planRequests().size();

  EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextStage);

  // One context-only lookup, of that question alone.
  const std::vector<json> plans = standIn_.planRequests();
  ASSERT_EQ(plans.size(), plansBefore + 1);
  EXPECT_EQ(plans.back().at("context_only"), true);
  ASSERT_EQ(plans.back().at("fields").size(), 1u);
  EXPECT_EQ(plans.back().at("fields").at(0).at("id"), teamID);
  EXPECT_TRUE(preparation.deferredQuestions.empty());
  EXPECT_EQ(valueOf("team"), "Data Platform");
  for (const json& action : eventsNamed("execute-browser-action")) {
    EXPECT_NE(action.at("action").value("value", ""), "Data Platform") << "the agent did not type it";
  }
  EXPECT_TRUE(preparation.progress.missingQuestions.empty()) << "nothing is left for the applicant";

  run(preparation.tab, "document.getElementById('flow-next').click(); return true;");
  ASSERT_TRUE(waitUntil([&] { return !server_.record(kHost).at("steps").empty(); }, 30s))
      << server_.record(kHost).dump(1);
  json expected = kApplicantDetails;
  expected["team"] = "Data Platform";
  EXPECT_EQ(server_.record(kHost).at("steps").at(0).at("values"), expected);
  EXPECT_TRUE(server_.record(kHost).at("submissions").empty()) << "nothing is submitted";
}

// Tests the stage's answer to the employer's Oracle entry step: an entry that moved the page on ends
// the pass with nothing looked up or asked; one that needs the applicant ends the run with the
// entry's own message and no questions, though the step had some open.
TEST_F(FormAgentStageTest, TheOracleEntrysOutcomeEndsThePassOrTheRun) {
  struct Case {
    const char* name;
    OracleEntryOutcome outcome;
    StageOutcome expected;
    const char* state;  // the local service's state of the run afterwards
  };
  const Case cases[] = {
      {"the entry advanced", OracleEntryOutcome::advanced(), StageOutcome::nextPass, "running"},
      {"the entry needs the applicant", OracleEntryOutcome::needsUser("Enter the code the employer e-mailed you."),
       StageOutcome::finished, "needs_user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (run_) run_->cleanUp();
    browser_->embeddedApplicationTab.reset();
    PreparationRun& preparation = beginAt(std::string(kPage) + "?team");
    ASSERT_FALSE(preparation.progress.missingQuestions.empty());
    preparation.oracleOutcome = c.outcome;
    const std::size_t plans = standIn_.planRequests().size();

    EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), c.expected);

    EXPECT_EQ(standIn_.planRequests().size(), plans) << "nothing was looked up in the saved Context";
    const json record = standIn_.runRecord(preparation.run->id);
    EXPECT_EQ(record.at("state"), c.state) << record.dump(1);
    if (c.outcome.kind == OracleEntryOutcome::Kind::needsUser) {
      EXPECT_EQ(record.at("message"), c.outcome.message);
      EXPECT_EQ(record.at("missing"), json::array());
    }
    EXPECT_TRUE(eventsNamed("prepare-native-form").empty()) << "the step was not handed on";
    EXPECT_EQ(valueOf("team"), "");
  }
}

// Tests the agent's decisions the page must not follow, with the local service's decisions scripted:
// an action chosen on a snapshot older than the page's latest observation is refused, and so is a press of
// the final submit; each refusal is recorded as a failed action and the next turn observes the
// page again, where an action on a current control is taken. The site never receives the
// application.
TEST_F(FormAgentStageTest, StaleAndFinalTargetsAreRefusedAndTheTurnsGoOn) {
  PreparationRun& preparation = beginAt(std::string(kPage) + "?one-page");
  const std::shared_ptr<BrowserModel> tab = preparation.tab;
  std::string firstName;
  std::string submit;
  for (const EmbeddedBrowserControl& control : preparation.observation->controls) {
    if (control.label.starts_with("First name")) firstName = control.id;
    if (control.final) submit = control.id;
  }
  ASSERT_FALSE(firstName.empty());
  ASSERT_FALSE(submit.empty()) << "the page marks its submit control final";
  // The page is observed again after the step's snapshot was taken: that snapshot is stale.
  blockOn(tab->agent().embeddedObservation());

  // Decisions and events go to a local service whose answers the test gives.
  preparation.service = service_;
  auto decision = [](json action, int turns) {
    return json{{"action", std::move(action)}, {"turns", turns}, {"model_called", true}, {"model", "scripted"}}.dump();
  };
  const json typeFirstName = {{"kind", "input"}, {"target", firstName}, {"value", "Avery"}};
  const json pressSubmit = {{"kind", "click"}, {"target", submit}};
  localService_.replyJson(200, decision(typeFirstName, 7));
  localService_.replyJson(200, R"({"ok": true})");
  localService_.replyJson(200, decision(pressSubmit, 8));
  localService_.replyJson(200, R"({"ok": true})");
  localService_.replyJson(200, decision(typeFirstName, 9));
  localService_.replyJson(200, R"({"ok": true})");
  localService_.replyJson(200, decision({{"kind", "done"}}, 10));
  localService_.replyJson(200, R"({"ok": true})");

  EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextStage);

  std::vector<json> decided;
  std::vector<json> events;
  for (const auto& request : localService_.received()) {
    if (request.head.find("/api/automation/embedded/decide") != std::string::npos) decided.push_back(json::parse(request.body));
    if (request.head.find("/api/automation/embedded/event") != std::string::npos) events.push_back(json::parse(request.body));
  }
  ASSERT_EQ(decided.size(), 4u) << "four turns";
  EXPECT_EQ(decided[0].at("snapshot").at("missing"), json::array({"First name*", "Last name*", "Email*"}))
      << "the page's own labels";
  EXPECT_EQ(decided[0].at("snapshot").at("nativeReady"), true);
  ASSERT_EQ(events.size(), 4u);
  struct Expected {
    const char* name;
    json result;
    json action;
  };
  const Expected expected[] = {
      {"the stale input", {{"succeeded", false}, {"turn", 7}}, typeFirstName},
      {"the final submit", {{"succeeded", false}, {"turn", 8}}, pressSubmit},
      {"the input on the observed page", {{"succeeded", true}, {"turn", 9}}, typeFirstName},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(events[i].at("event"), "execute-browser-action");
    EXPECT_EQ(events[i].at("result"), expected[i].result);
    EXPECT_EQ(events[i].at("action"), expected[i].action);
  }
  EXPECT_EQ(events[3].at("event"), "prepare-native-form");
  EXPECT_EQ(events[3].at("result").at("missing_count"), 2) << "last name and e-mail are still open";
  EXPECT_FALSE(events[3].contains("action"));

  EXPECT_EQ(valueOf("first_name"), "Avery");
  const json site = server_.record(kHost);
  EXPECT_TRUE(site.at("submissions").empty()) << site.dump(1);
  EXPECT_TRUE(site.at("steps").empty()) << "the final submit was never pressed";
}

// Tests that while an open entry narrows the agent's view to the entry's own fields, a decision on a
// control outside that view is refused, though the page still holds that control: here the step's
// Continue, which the site would have been asked to take with the entry's fields still empty.
TEST_F(FormAgentStageTest, AControlLeftOutOfTheAgentsViewIsNeverOperated) {
  PreparationRun& preparation = beginAt(kPage);
  std::string proceed;
  for (const EmbeddedBrowserControl& control : preparation.observation->controls) {
    if (control.label == "Continue") proceed = control.id;
    if (control.fieldID && (control.label.starts_with("Last name") || control.label.starts_with("Email"))) {
      preparation.progress.openEntryPendingFields.insert(*control.fieldID);
    }
  }
  ASSERT_FALSE(proceed.empty());
  ASSERT_EQ(preparation.progress.openEntryPendingFields.size(), 2u);

  preparation.service = service_;
  const json pressContinue = {{"kind", "click"}, {"target", proceed}};
  localService_.replyJson(200, json{{"action", pressContinue}, {"turns", 3}}.dump());
  localService_.replyJson(200, R"({"ok": true})");
  localService_.replyJson(200, json{{"action", {{"kind", "done"}}}, {"turns", 4}}.dump());
  localService_.replyJson(200, R"({"ok": true})");

  EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextStage);

  std::vector<json> decided;
  std::vector<json> events;
  for (const auto& request : localService_.received()) {
    if (request.head.find("/api/automation/embedded/decide") != std::string::npos) decided.push_back(json::parse(request.body));
    if (request.head.find("/api/automation/embedded/event") != std::string::npos) events.push_back(json::parse(request.body));
  }
  ASSERT_EQ(decided.size(), 2u);
  EXPECT_EQ(decided[0].at("snapshot").at("controls").size(), 2u) << "the agent was shown the entry's fields only";
  EXPECT_EQ(decided[0].at("snapshot").at("missing"), json::array({"Last name*", "Email*"}));
  EXPECT_EQ(decided[1].at("snapshot").at("controls").size(), preparation.observation->controls.size())
      << "after the first action the agent sees the page as observed again";
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at("result"), (json{{"succeeded", false}, {"turn", 3}}));
  EXPECT_EQ(events[0].at("action"), pressContinue);
  EXPECT_EQ(events[1].at("event"), "prepare-native-form");
  EXPECT_EQ(events[1].at("result").at("missing_count"), 3) << "the whole page's questions, read again after the action";

  const json site = server_.record(kHost);
  EXPECT_TRUE(site.at("refusals").empty()) << "the site was never asked to continue: " << site.dump(1);
  EXPECT_TRUE(site.at("steps").empty());
}

// Tests that an advance the agent presses and the page takes ends the pass: the next pass reads the
// step it shows (its fields, its history sections) afresh, and the agent is asked nothing more on the
// step it left, nor is the new step handed on to the application agent unread.
TEST_F(FormAgentStageTest, AnAdvanceThePageTookEndsThePass) {
  PreparationRun& preparation = beginAt(kPage);
  ASSERT_EQ(preparation.progress.missingQuestions.size(), 3u);
  std::string proceed;
  for (const EmbeddedBrowserControl& control : preparation.observation->controls) {
    if (control.label == "Continue") proceed = control.id;
  }
  ASSERT_FALSE(proceed.empty());
  // The answers are on the page, though the step's reading of it still counts them missing.
  run(preparation.tab, kTypeApplicantDetails, {{"details", kApplicantDetails}});

  preparation.service = service_;
  const json pressContinue = {{"kind", "click"}, {"target", proceed}};
  localService_.replyJson(200, json{{"action", pressContinue}, {"turns", 1}}.dump());
  localService_.replyJson(200, R"({"ok": true})");
  localService_.replyJson(200, json{{"action", {{"kind", "done"}}}, {"turns", 2}}.dump());
  localService_.replyJson(200, R"({"ok": true})");

  EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextPass);

  std::vector<json> events;
  int decisions = 0;
  for (const auto& request : localService_.received()) {
    if (request.head.find("/api/automation/embedded/decide") != std::string::npos) decisions += 1;
    if (request.head.find("/api/automation/embedded/event") != std::string::npos) events.push_back(json::parse(request.body));
  }
  EXPECT_EQ(decisions, 1);
  ASSERT_EQ(events.size(), 1u) << "no hand-over of the step the page left";
  EXPECT_EQ(events[0].at("result"), (json{{"succeeded", true}, {"turn", 1}}));
  const json site = server_.record(kHost);
  ASSERT_EQ(site.at("steps").size(), 1u) << site.dump(1);
  EXPECT_EQ(site.at("steps").at(0).at("values"), kApplicantDetails);
  EXPECT_TRUE(site.at("submissions").empty());
}

// Tests that a Continue the page refuses for a field it asks for only by that refusal (required, but
// marked nowhere before, and one the applicant's saved details cannot answer) ends the run with that
// field as the job's question for the end of the batch, whichever agent pressed Continue: the form
// agent, on a page whose boxes came to show the answers its reading had counted missing, or the
// application agent, after the form agent entered them. The site refused the step and saved nothing.
TEST_F(FormAgentStageTest, AContinueThePageRefusesAsksTheFieldItRefusedAtTheEndOfTheBatch) {
  constexpr const char* kTeam = "Which team would you most like to join?";
  struct Case {
    const char* name;
    bool answersShown;  // the page shows the known answers before the form agent's turns
  };
  const Case cases[] = {{"the form agent presses Continue", true}, {"the application agent presses Continue", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (run_) run_->cleanUp();
    browser_->embeddedApplicationTab.reset();
    browser_->prompts().pendingApplicationQuestions.clear();
    const std::size_t refusedBefore = server_.record(kHost).at("refusals").size();
    PreparationRun& preparation = beginAt(std::string(kPage) + "?checked-team");
    std::vector<std::string> before;
    for (const PlannedField& question : preparation.progress.missingQuestions) before.push_back(question.label);
    ASSERT_THAT(before, ::testing::Not(::testing::Contains(::testing::HasSubstr(kTeam))))
        << "the page marks the team question nowhere before Continue";
    if (c.answersShown) {
      run(preparation.tab, kTypeApplicantDetails, {{"details", kApplicantDetails}});
      preparation.observation = blockOn(preparation.tab->agent().embeddedObservation());
      EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::finished);
    } else {
      EXPECT_EQ(blockOn(recoverContextAndFormAgent(preparation)), StageOutcome::nextStage);
      EXPECT_EQ(blockOn(applicationAgent(preparation)), StageOutcome::finished);
    }

    const json site = server_.record(kHost);
    ASSERT_GT(site.at("refusals").size(), refusedBefore) << "the page refused Continue: " << site.dump(1);
    EXPECT_EQ(site.at("refusals").back().at("field"), "team");
    EXPECT_TRUE(site.at("steps").empty()) << site.dump(1);
    EXPECT_TRUE(site.at("submissions").empty());
    const json record = standIn_.runRecord(preparation.run->id);
    EXPECT_EQ(record.at("state"), "needs_user") << record.dump(1);
    EXPECT_EQ(record.at("message"), ApplicationAgentWork::kQuestionsReadyMessage);
    EXPECT_THAT(record.at("missing").get<std::vector<std::string>>(),
                ::testing::Contains(::testing::HasSubstr(kTeam)));
    // Parked once for the end of the batch, with the question the page refused.
    const auto& parked = browser_->prompts().pendingApplicationQuestions;
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(parked[0].job.url, preparation.job.url);
    std::vector<std::string> asked;
    for (const PlannedField& field : parked[0].fields) asked.push_back(field.label);
    EXPECT_THAT(asked, ::testing::ElementsAre(::testing::HasSubstr(kTeam)));
  }
}

}  // namespace form_agent_stage_test
}  // namespace tavix::testing
