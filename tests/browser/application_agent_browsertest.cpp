// The application agent's work on a fixture application, judged by what the site recorded: the
// review page's check reads the page without submitting it, and a decided action is carried out only
// on a control of the current observation and never on the final submit control. The stage itself
// runs against the Corvane stand-in on a run as the stages before it leave one: it ends at the review
// page without submitting, and a failed action is retried twice and then ends the run with its
// message; what the local service heard is read from its own event log and saved reviews.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "browser/agent/page_agent.h"
#include "browser/attachment/document_attachment.h"
#include "browser/attachment/resume_attachment_store.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "platform/crypto/sha256.h"
#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/preparation/application_agent_work.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"

namespace tavix::testing {
namespace application_agent_pages {

namespace Work = ApplicationAgentWork;

constexpr const char* kLeverHost = "jobs.lever.co";
// A one-page application whose only button, "Submit application", submits it.
constexpr const char* kOnePage = "jobs.lever.co/tavixtest/3c9e1f52-7b0a-4d6e-8f21-5a4b9c0d7e13/apply";

class ApplicationAgentTest : public BrowserFixture {
 protected:
  std::string openFilledApplication() {
    const std::string url = secureSite(kOnePage);
    browser_->open(jobAt("job-1", url));
    waitForPage(browser_, kOnePage);
    EXPECT_TRUE(waitUntil([&] { return run(browser_, "return !!document.getElementById('flow-next');") == true; }));
    run(browser_,
        "for (const [label, value] of [['Full name', 'Ada Lovelace'], ['Email', 'ada@example.com']]) {"
        "  const field = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith(label));"
        "  const input = document.getElementById(field.htmlFor);"
        "  input.value = value; input.dispatchEvent(new Event('input', {bubbles: true}));"
        "} return true;");
    return webkit_web_view_get_uri(browser_->webView());
  }

  // Nothing reached the site: no step, no submission, and the form is still on the page.
  void expectNothingSubmitted() {
    const json record = server_.record(kLeverHost);
    EXPECT_TRUE(record.at("submissions").empty()) << record.dump(1);
    EXPECT_TRUE(record.at("steps").empty()) << record.dump(1);
    EXPECT_EQ(run(browser_, "return !!document.getElementById('flow-next');"), true);
  }
};

TEST_F(ApplicationAgentTest, TheReviewPageIsCheckedWithoutSubmitting) {
  const std::string url = openFilledApplication();
  struct Case {
    const char* label;
    bool pageHasResumeInput;
    bool resumeAttached;
    bool withoutResumeStep;
    bool asksForResume;
  };
  const Case cases[] = {
      {"the page shows a résumé input", true, true, false, true},
      {"the résumé is known to be on the application", false, true, false, false},
      {"not attached, and a résumé step may have been passed", false, false, false, true},
      {"an application that asked for no résumé", false, false, true, false},
      {"a résumé input on the page all the same", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ApplicationReview review = blockOn(Work::checkReviewPage(*browser_, {.scannedFields = {},
                                                                               .resumeName = "Ada-Resume.pdf",
                                                                               .resumeHash = std::string(64, 'a'),
                                                                               .pageHasResumeInput = c.pageHasResumeInput,
                                                                               .resumeAttached = c.resumeAttached,
                                                                               .withoutResumeStep = c.withoutResumeStep,
                                                                               .expectedURL = url}));
    EXPECT_FALSE(review.submitted);
    const bool asksForResume = std::ranges::any_of(
        review.missing, [](const std::string& item) { return item.starts_with("Attach the résumé (Ada-Resume.pdf)"); });
    EXPECT_EQ(asksForResume, c.asksForResume) << json(review.missing).dump();
    EXPECT_EQ(review.canSubmit, review.missing.empty());
    expectNothingSubmitted();
  }
  // The page moved on since it was observed: the check says so instead of reviewing another page.
  const ApplicationReview moved = blockOn(Work::checkReviewPage(
      *browser_, {.pageHasResumeInput = false, .resumeAttached = true, .expectedURL = url + "?step=2"}));
  EXPECT_TRUE(std::ranges::find(moved.missing, "The application page changed. Prepare this page again.") !=
              moved.missing.end())
      << json(moved.missing).dump();
  expectNothingSubmitted();
}

TEST_F(ApplicationAgentTest, OnlyAControlOfTheCurrentObservationIsOperatedAndNeverTheFinalSubmit) {
  openFilledApplication();
  const EmbeddedBrowserSnapshot first = blockOn(browser_->agent().embeddedObservation());
  const auto submit = std::ranges::find_if(first.controls, [](const auto& c) { return c.label == "Submit application"; });
  ASSERT_NE(submit, first.controls.end());
  ASSERT_TRUE(submit->final) << "the page's submit control is observed as final";
  EmbeddedBrowserAction pressSubmit;
  pressSubmit.kind = "click";
  pressSubmit.target = submit->id;

  // The run refuses the decision before it reaches the page.
  EXPECT_EQ(Work::actionRefusal(pressSubmit, first), Work::kFinalControlRefused);
  // A target that the observation does not hold is refused too, never matched to some other control.
  EmbeddedBrowserAction foreign = pressSubmit;
  foreign.target = "9999";
  EXPECT_EQ(Work::actionRefusal(foreign, first), Work::kUnknownTargetRefused);
  // Had the decision got through, the page itself refuses the final control.
  EXPECT_THROW(blockOn(browser_->agent().executeEmbeddedAction(pressSubmit, first)), std::exception);
  expectNothingSubmitted();

  // An older observation's control is stale once the page was observed again.
  const EmbeddedBrowserSnapshot second = blockOn(browser_->agent().embeddedObservation());
  ASSERT_NE(first.id, second.id);
  const auto name = std::ranges::find_if(first.controls, [](const auto& c) { return !c.final && c.type == "text"; });
  ASSERT_NE(name, first.controls.end());
  EmbeddedBrowserAction clickName;
  clickName.kind = "click";
  clickName.target = name->id;
  EXPECT_EQ(Work::actionRefusal(clickName, first), std::nullopt);
  run(browser_,
      "window.__clicks = [];"
      "document.addEventListener('click', (event) => window.__clicks.push(event.target.id), true);"
      "return true;");
  try {
    blockOn(browser_->agent().executeEmbeddedAction(clickName, first));
    ADD_FAILURE() << "an action on a stale observation was carried out";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("observe it again"), std::string::npos) << error.what();
  }
  EXPECT_EQ(run(browser_, "return window.__clicks;"), json::array());
  // The same control of the current observation is operated.
  const auto current = std::ranges::find(second.controls, name->label, &EmbeddedBrowserControl::label);
  ASSERT_NE(current, second.controls.end());
  clickName.target = current->id;
  blockOn(browser_->agent().executeEmbeddedAction(clickName, second));
  EXPECT_EQ(run(browser_, "return window.__clicks.length;"), 1);
  expectNothingSubmitted();
}

// The start of a driver call, held where a test can keep it.
Task<std::shared_ptr<PreparationRun>> beginRun(BrowserModel& model) {
  co_return std::shared_ptr<PreparationRun>(co_await PreparationRun::begin(model, std::nullopt, {}));
}

class ApplicationAgentStageTest : public BrowserFixture {
 protected:
  ApplicationAgentStageTest() {
    browser_->setService(service());
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-agent-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
  }
  ~ApplicationAgentStageTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::shared_ptr<DesktopService>& service() { return standIn_.service(); }

  // A run on the one-page application as the stages before the agent leave it: started at the local
  // service in its own tab, the prepared résumé attached, the required answers on the page, the step
  // observed and read, nothing missing.
  std::shared_ptr<PreparationRun> runOnThePage() {
    const Job job = blockOn(service()->addJob(secureSite(kOnePage), false));
    browser_->selectedJob = job;
    std::shared_ptr<PreparationRun> run = blockOn(beginRun(*browser_));
    const std::shared_ptr<BrowserModel> tab = run->tab;
    show(tab);
    waitForPage(tab, kOnePage);
    EXPECT_TRUE(waitUntil([&] { return this->run(tab, "return !!document.getElementById('flow-next');") == true; }));
    this->run(tab,
              "for (const [label, value] of [['Full name', 'Ada Lovelace'], ['Email', 'ada@example.com']]) {"
              "  const field = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith(label));"
              "  document.getElementById(field.htmlFor).value = value;"
              "} return true;");
    tab->attachment().resumeAttachmentStore = std::make_shared<ResumeAttachmentStore>(folder_ / "receipts");
    PreparedResume resume;
    resume.path = (folder_ / kResumeName).string();
    resume.bytes = "%PDF-1.4\n% Ada Lovelace, analytical engines\n%%EOF\n";
    resume.hash = crypto::sha256Hex(std::string_view(resume.bytes));
    EXPECT_TRUE(blockOn(ScanAndAttachWork::uploadResume(*tab, resume.bytes, kResumeName, {})));
    EXPECT_TRUE(waitUntil([&] { return !server_.record(kLeverHost).at("files").empty(); }, 30s));
    run->resume = resume;
    run->resumeAttached = true;
    const BrowserReviewRun started = blockOn(service()->startEmbeddedPreparation(job, tab->tabID, std::nullopt));
    tab->preparation().embeddedRunID = started.id;
    run->run = started;
    run->check();
    run->observation = blockOn(tab->agent().embeddedObservation());
    return run;
  }

  std::vector<json> actionEvents(const std::string& runID) {
    std::vector<json> found;
    for (const json& event : standIn_.runEvents(runID)) {
      if (event.at("event") == "execute-browser-action") found.push_back(event);
    }
    return found;
  }

  BrowserReviewRun savedReview(const std::string& runID) {
    blockOn(service()->refreshApplicationReviews());
    for (const auto& review : service()->applicationReviews.get()) {
      if (review.id == runID) return review;
    }
    ADD_FAILURE() << "the local service has no review of run " << runID;
    return {};
  }

  void expectNothingSubmitted(const std::shared_ptr<BrowserModel>& tab) {
    const json record = server_.record(kLeverHost);
    EXPECT_TRUE(record.at("submissions").empty()) << record.dump(1);
    EXPECT_TRUE(record.at("steps").empty()) << record.dump(1);
    EXPECT_EQ(run(tab, "return !!document.getElementById('flow-next');"), true);
  }

  static constexpr const char* kResumeName = "Ada-Lovelace-Resume.pdf";
  CorvaneStandIn standIn_;
  std::filesystem::path folder_;
};

TEST_F(ApplicationAgentStageTest, TheAgentsDoneOnTheLastPageEndsAtItsReviewWithoutSubmitting) {
  const std::shared_ptr<PreparationRun> run = runOnThePage();
  const std::shared_ptr<BrowserModel> tab = run->tab;
  const std::string runID = run->run->id;
  EXPECT_EQ(blockOn(applicationAgent(*run)), StageOutcome::finished);

  // The stand-in found nothing left to do on the last page; the page was then checked, not submitted,
  // and the application is left ready for the user to submit.
  EXPECT_TRUE(actionEvents(runID).empty());
  ASSERT_TRUE(tab->review().applicationReview.get());
  const ApplicationReview review = *tab->review().applicationReview.get();
  EXPECT_FALSE(review.submitted);
  const BrowserReviewRun saved = savedReview(runID);
  EXPECT_EQ(saved.turns, 1) << "the agent was asked once";
  EXPECT_EQ(saved.ready, review.canSubmit);
  EXPECT_EQ(saved.message, review.canSubmit ? Work::kReadyMessage : Work::kNeedsAttentionMessage);
  EXPECT_EQ(saved.missing, review.missing);
  EXPECT_TRUE(review.canSubmit) << json(review.missing).dump();
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), saved.message);
  expectNothingSubmitted(tab);
}

TEST_F(ApplicationAgentStageTest, AFailedActionIsRetriedTwiceThenEndsTheRunWithItsMessage) {
  const std::shared_ptr<PreparationRun> run = runOnThePage();
  const std::shared_ptr<BrowserModel> tab = run->tab;
  const std::string runID = run->run->id;
  // The observation the agent decides on shows the page's submit button as a Next control that is
  // neither final nor forbidden (as a page that relabels its button while it is read): the agent
  // chooses it, and the page, which knows the button as its final submit, refuses to operate it.
  auto staleNext = [&] {
    EmbeddedBrowserSnapshot snapshot = *run->observation;
    for (EmbeddedBrowserControl& control : snapshot.controls) {
      if (control.label == "Submit application") {
        control.label = "Next";
        control.final = false;
        control.forbidden = false;
      }
    }
    snapshot.final = false;
    return snapshot;
  };
  std::string thrown;
  std::exception_ptr failure;
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass + 1));
    run->observation = staleNext();
    try {
      EXPECT_EQ(blockOn(applicationAgent(*run)), StageOutcome::nextPass);
      EXPECT_EQ(browser_->preparation().preparationMessage.get(), Work::kPageChangedRetryMessage);
      EXPECT_EQ(run->failedActionCount, pass + 1);
    } catch (const std::exception& error) {
      thrown = error.what();
      failure = std::current_exception();
      EXPECT_EQ(pass, 2) << "given up before the third failure: " << thrown;
    }
  }
  EXPECT_EQ(thrown, "That control is no longer safe to operate.");
  const std::vector<json> events = actionEvents(runID);
  ASSERT_EQ(events.size(), 3u);
  for (const json& event : events) {
    EXPECT_EQ(event.at("result").at("succeeded"), false);
    EXPECT_EQ(event.at("action").at("kind"), "click");
  }
  // The driver's failure exit reports the run not ready with the action's message.
  ASSERT_TRUE(failure);
  EXPECT_THROW(blockOn(run->failureExit(failure)), std::exception);
  const BrowserReviewRun saved = savedReview(runID);
  EXPECT_FALSE(saved.ready);
  EXPECT_EQ(saved.message, thrown);
  expectNothingSubmitted(tab);
}

// A decided press of the page's final submit, with the local service's decisions scripted: the run
// refuses it before it reaches the page, records it as a failed action with the decision's turn,
// and retries on the next pass; the site never receives the application.
TEST_F(ApplicationAgentStageTest, ADecidedPressOfTheFinalSubmitIsRefusedAndRecorded) {
  const std::shared_ptr<PreparationRun> preparation = runOnThePage();
  const auto submit = std::ranges::find_if(preparation->observation->controls, [](const auto& c) { return c.final; });
  ASSERT_NE(submit, preparation->observation->controls.end()) << "the page marks its submit control final";
  run(preparation->tab,
      "window.__clicks = [];"
      "document.addEventListener('click', (event) => window.__clicks.push(event.target.id), true);"
      "return true;");
  preparation->service = service_;
  const json pressSubmit = {{"kind", "click"}, {"target", submit->id}};
  localService_.replyJson(200, json{{"action", pressSubmit}, {"turns", 5}, {"model_called", false}}.dump());
  localService_.replyJson(200, R"({"ok": true})");

  EXPECT_EQ(blockOn(applicationAgent(*preparation)), StageOutcome::nextPass);

  std::vector<json> events;
  for (const auto& request : localService_.received()) {
    if (request.head.find("/api/automation/embedded/event") != std::string::npos) events.push_back(json::parse(request.body));
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("event"), "execute-browser-action");
  EXPECT_EQ(events[0].at("result"), (json{{"succeeded", false}, {"turn", 5}}));
  EXPECT_EQ(events[0].at("action"), pressSubmit);
  EXPECT_EQ(preparation->failedActionCount, 1);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), Work::kPageChangedRetryMessage);
  EXPECT_EQ(run(preparation->tab, "return window.__clicks;"), json::array()) << "nothing was pressed";
  expectNothingSubmitted(preparation->tab);
}

TEST_F(ApplicationAgentStageTest, AQuestionTheAccountCannotAnswerEndsTheRunListingExactlyThatQuestion) {
  const std::shared_ptr<PreparationRun> run = runOnThePage();
  const std::shared_ptr<BrowserModel> tab = run->tab;
  const std::string runID = run->run->id;
  PlannedField visa;
  visa.id = "visa-status";
  visa.label = "What is your visa status?";
  visa.type = "text";
  visa.required = true;
  visa.reason = "No approved answer is stored.";
  run->progress.missingQuestions = {visa};
  EXPECT_EQ(blockOn(applicationAgent(*run)), StageOutcome::finished);

  // The agent was not asked; the run ends in Review with the question, parked for the applicant.
  EXPECT_TRUE(actionEvents(runID).empty());
  const BrowserReviewRun saved = savedReview(runID);
  EXPECT_FALSE(saved.ready);
  EXPECT_EQ(saved.message, Work::kQuestionsReadyMessage);
  EXPECT_EQ(saved.missing, std::vector<std::string>{visa.label});
  std::vector<json> counts;
  for (const json& event : standIn_.runEvents(runID)) {
    if (event.at("event") == "prepare-native-form") counts.push_back(event.at("result"));
  }
  EXPECT_EQ(counts, (std::vector<json>{{{"missing_context_count", 1}, {"incompatible_choice_count", 0},
                                        {"unconfirmed_field_count", 0}}}));
  const auto& parked = browser_->prompts().pendingApplicationQuestions;
  ASSERT_EQ(parked.size(), 1u);
  EXPECT_EQ(parked[0].job.url, run->job.url);
  EXPECT_EQ(parked[0].tabID, tab->tabID);
  ASSERT_EQ(parked[0].fields.size(), 1u);
  EXPECT_EQ(parked[0].fields[0].id, visa.id);
  expectNothingSubmitted(tab);
}

TEST_F(ApplicationAgentStageTest, AKeptResumeOnTheFinalPageEndsTheRunForTheUserWithoutAskingTheAgent) {
  const std::shared_ptr<PreparationRun> run = runOnThePage();
  run->keptExistingResume = true;
  run->resumeAttached = false;
  const std::string runID = run->run->id;
  EXPECT_EQ(blockOn(applicationAgent(*run)), StageOutcome::finished);
  const BrowserReviewRun saved = savedReview(runID);
  EXPECT_EQ(saved.turns, 0) << "the agent was not asked";
  EXPECT_FALSE(saved.ready);
  EXPECT_EQ(saved.message, Work::kKeptResumeMessage);
  EXPECT_EQ(saved.missing, std::vector<std::string>{PreparationRun::kKeptResumeItem});
  EXPECT_FALSE(run->tab->review().applicationReview.get()) << "the page was not checked";
  expectNothingSubmitted(run->tab);
}

}  // namespace application_agent_pages
}  // namespace tavix::testing
