// Tests of the preparation driver on fixture applications with the Corvane stand-in as the local
// service: runs started and resumed there, the résumé prepared once per call, the step gate's wait
// for the employer's next step and its stops, the run guard's cancellations, a second start on the
// same browsers, the pass limit, and a page that the site moves on under a step. What the local
// service received is read from its own record (its saved reviews and its event log); the stages
// after the gate are replaced by a small stage of the test, so that these tests see the gate alone.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/preparation/preparation_driver.h"
#include "browser/preparation_state.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"

namespace tavix::testing {
namespace preparation_driver_test {

constexpr const char* kNextStepPage = "jobs.example-careers.test/apply/next-step.html";
constexpr const char* kOnePage = "jobs.example-careers.test/apply/one-page-application.html";
constexpr const char* kManualOnlyBoard = "www.indeed.com/viewjob/frame.html";
constexpr const char* kWaiting = "Waiting for the employer’s next application step…";
constexpr const char* kReachedStep = "Ready for your review.";
constexpr const char* kKeptResume = "Verify the existing résumé attachment";

// What the test's stage after the gate saw.
struct Reached {
  int passes = 0;
  std::vector<EmbeddedBrowserSnapshot> observations;
};

// The stage after the gate: notes the gate's observation, then finishes the run ready (or, with
// `keepResume`, as a run that kept the résumé already on the page).
Task<StageOutcome> finishAtStep(PreparationRun& run, std::shared_ptr<Reached> reached, bool keepResume) {
  ++reached->passes;
  reached->observations.push_back(*run.observation);
  if (keepResume) run.keptExistingResume = true;
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

// The stage after the gate that always asks for the next pass.
Task<StageOutcome> nextPassAtStep(PreparationRun& run, std::shared_ptr<Reached> reached) {
  ++reached->passes;
  co_return StageOutcome::nextPass;
}

// The pages that move on under the steps of a run: how many passes still see their page move on,
// and the page (its revision) that the waiting pass noted, with the wait the test ends once the
// site has moved that page on.
struct PageMoves {
  int remaining = 0;
  std::string revision;
  std::optional<Continuation<void>> moved;
};

// The stage after the gate whose page the site moves on while it works: it notes the page, waits for
// the test to have moved it on, then checks its page as a step does after an await. A pass whose page
// stayed finishes the run ready.
Task<StageOutcome> stepUnderAMovingPage(PreparationRun& run, std::shared_ptr<Reached> reached,
                                        std::shared_ptr<PageMoves> moves) {
  ++reached->passes;
  reached->observations.push_back(*run.observation);
  if (moves->remaining > 0) {
    --moves->remaining;
    moves->revision = run.tab->pageRevision;
    Continuation<void> moved;
    moves->moved = moved;
    co_await moved;
    run.tab->preparation().checkPreparationPage(moves->revision);
  }
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

// A step taken while the site then loads the next one slowly: the run and the pass at which the
// step was taken.
struct Advance {
  const PreparationRun* run = nullptr;
  int movedAtPass = -1;
};

// The stage after the gate that takes its first step (the site then shows its next step loading),
// and finishes the run ready at the step after it.
Task<StageOutcome> takeStepThenFinish(PreparationRun& run, std::shared_ptr<Reached> reached,
                                      std::shared_ptr<Advance> advance) {
  ++reached->passes;
  if (advance->movedAtPass < 0) {
    advance->run = &run;
    advance->movedAtPass = run.pass;
    co_await run.tab->callInMainFrame(
        "document.getElementById('main').innerHTML = '<h1>Senior Backend Engineer</h1>"
        "<p id=\"status\">Loading your application…</p>'; return true;");
    co_return StageOutcome::nextPass;
  }
  co_await run.finish(true, kReachedStep);
  co_return StageOutcome::finished;
}

class PreparationDriverTest : public BrowserFixture {
 protected:
  PreparationDriverTest() { browser_->setService(service()); }

  const std::shared_ptr<DesktopService>& service() { return standIn_.service(); }
  FakeCloudAccount& account() { return static_cast<FakeCloudAccount&>(*service()->cloudAccount()); }

  // The job at the fixture page, queued at the local service and selected in the browser.
  Job select(const std::string& page) {
    Job job = blockOn(service()->addJob(site(page), false));
    browser_->selectedJob = job;
    return job;
  }

  PreparationOptions stoppingAtStep(bool keepResume = false) {
    PreparationOptions options;
    options.afterGate = [reached = reached_, keepResume](PreparationRun& run) {
      return finishAtStep(run, reached, keepResume);
    };
    return options;
  }

  // Starts the driver; the progress lines an earlier run left are cleared first, so that a wait for
  // a line sees this run's.
  TaskHandle<void> start(PreparationOptions options, std::optional<BrowserReviewRun> resuming = std::nullopt) {
    browser_->preparation().preparationMessage = std::string();
    if (const auto& tab = browser_->embeddedApplicationTab) tab->preparation().preparationMessage = std::string();
    return spawn(prepareInsideTavix(*browser_, std::move(resuming), std::move(options)));
  }

  // The application tab of the running preparation, shown in the window once it exists.
  std::shared_ptr<BrowserModel> applicationTab() {
    EXPECT_TRUE(waitUntil([&] { return browser_->embeddedApplicationTab != nullptr; }));
    const auto tab = browser_->embeddedApplicationTab;
    if (tab && tab.get() != browser_.get()) show(tab);
    return tab;
  }

  // Waits until the run shows the gate's wait for the next step on the browser.
  void waitForTheNextStepWait() {
    ASSERT_TRUE(waitUntil([&] { return browser_->preparation().preparationMessage.get() == kWaiting; }, 120s))
        << "the gate never waited; the message is \"" << browser_->preparation().preparationMessage.get() << "\"";
  }

  // The error the driver call ended with, "" when it returned.
  std::string outcomeOf(const TaskHandle<void>& running) {
    EXPECT_TRUE(waitUntil([&] { return running.isDone(); }, 180s)) << "the driver did not end";
    return failureOf(running.value());
  }

  // The local service's saved review of the run.
  BrowserReviewRun savedReview(const std::string& runID) {
    blockOn(service()->refreshApplicationReviews());
    for (const auto& review : service()->applicationReviews.get()) {
      if (review.id == runID) return review;
    }
    ADD_FAILURE() << "the local service has no review of run " << runID;
    return {};
  }
  std::vector<json> eventsNamed(const std::string& runID, const std::string& name) {
    std::vector<json> found;
    for (const json& event : standIn_.runEvents(runID)) {
      if (event.at("event") == name) found.push_back(event);
    }
    return found;
  }

  CorvaneStandIn standIn_;
  std::shared_ptr<Reached> reached_ = std::make_shared<Reached>();
};

// Tests that a new run is started at the local service in its own tab, that the gate waits for the
// employer's next step and hands the step to the stages after it, and that a resumed run continues
// the same run in the same tab; each call prepares the résumé once (tailored on the first call,
// reused on the second) and a kept résumé is never reported ready.
TEST_F(PreparationDriverTest, StartsAndResumesARunAtTheLocalService) {
  const Job job = select(kNextStepPage);
  const TaskHandle<void> first = start(stoppingAtStep(/*keepResume=*/true));
  const auto tab = applicationTab();
  ASSERT_NE(tab.get(), browser_.get()) << "the application opens in a tab of its own";
  waitForTheNextStepWait();
  EXPECT_EQ(tab->preparation().preparationMessage.get(), kWaiting);
  EXPECT_EQ(reached_->passes, 0) << "a loading step is not handed on";
  run(tab, "showStep(); return true;");
  ASSERT_EQ(outcomeOf(first), "");

  ASSERT_TRUE(tab->preparation().embeddedRunID);
  const std::string runID = *tab->preparation().embeddedRunID;
  BrowserReviewRun review = savedReview(runID);
  EXPECT_EQ(review.tabID, tab->tabID);
  EXPECT_EQ(review.message, kReachedStep);
  EXPECT_FALSE(review.ready) << "a kept résumé is never reported ready";
  EXPECT_THAT(review.missing, ::testing::ElementsAre(kKeptResume));
  ASSERT_EQ(reached_->passes, 1);
  EXPECT_TRUE(reached_->observations.front().hasForm) << "the gate handed on the step's form";
  EXPECT_EQ(browser_->preparation().browserAutomationResult.get()->id, runID);
  EXPECT_FALSE(browser_->preparation().isPreparingInBrowser.get());
  EXPECT_FALSE(tab->preparation().isPreparingApplication.get());
  EXPECT_FALSE(browser_->preparation().embeddedPreparationID) << "the browser is free for the next run";

  // The résumé: tailored for this call, its digest on the tab.
  auto prepared = eventsNamed(runID, "prepare-resume");
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0]["result"]["succeeded"], true);
  EXPECT_EQ(prepared[0]["result"]["reused"], false);
  const auto documents = blockOn(service()->documents(job));
  ASSERT_EQ(documents.resumeIsTailored, true);
  EXPECT_EQ(tab->attachment().preparedResumeHash, crypto::sha256Hex(std::string_view(files::readFile(*documents.resume))));

  // The saved review continues: the same run, in the same tab, with the résumé reused.
  const TaskHandle<void> second = start(stoppingAtStep(), review);
  ASSERT_EQ(outcomeOf(second), "");
  EXPECT_EQ(browser_->childTabs.get().size(), 1u) << "the remembered tab is still open on the job";
  EXPECT_EQ(tab->preparation().embeddedRunID, runID);
  review = savedReview(runID);
  EXPECT_FALSE(review.ready) << "the résumé kept on the page still waits for the user";
  EXPECT_THAT(review.missing, ::testing::ElementsAre(kKeptResume));
  prepared = eventsNamed(runID, "prepare-resume");
  ASSERT_EQ(prepared.size(), 2u) << "one résumé per driver call";
  EXPECT_EQ(prepared[1]["result"]["reused"], true);
}

// Tests the gate's stops: a job that closes while the gate waits for its next step, and a job board
// that takes manual applications only, whose failure leaves the driver with its message and a
// failed flow diagnostic.
TEST_F(PreparationDriverTest, StopsOnAClosedJobAndOnAManualOnlySite) {
  struct Case {
    const char* name;
    const char* page;
    const char* siteChange;  // what the site does once the gate waits; none: nothing
    const char* message;
    const char* thrown;  // "" when the driver returns
  };
  const Case cases[] = {
      {"the job closes", kNextStepPage, "closeJob(); return true;",
       "The employer says this job is closed or unavailable. Preparation stopped.", ""},
      {"a manual-only job board", kManualOnlyBoard, nullptr, "This website requires a manual application.",
       "This website requires a manual application."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> diagnostics;
    fakes_->on.recordNativeDiagnostic = [&](const std::string& stage, const std::string& outcome, std::exception_ptr) {
      diagnostics.push_back(stage + "/" + outcome);
    };
    browser_->embeddedApplicationTab.reset();
    select(c.page);
    const TaskHandle<void> running = start(stoppingAtStep());
    const auto tab = applicationTab();
    if (c.siteChange) {
      waitForTheNextStepWait();
      run(tab, c.siteChange);
    }
    EXPECT_EQ(outcomeOf(running), c.thrown);
    ASSERT_TRUE(tab->preparation().embeddedRunID);
    const BrowserReviewRun review = savedReview(*tab->preparation().embeddedRunID);
    EXPECT_EQ(review.message, c.message);
    EXPECT_FALSE(review.ready);
    EXPECT_EQ(reached_->passes, 0) << "nothing after the gate ran";
    EXPECT_EQ(browser_->preparation().preparationMessage.get(), c.message);
    EXPECT_EQ(diagnostics, std::vector<std::string>(*c.thrown ? 1 : 0, "flow/failed"));
    fakes_->on.recordNativeDiagnostic = nullptr;
  }
}

// Tests that a run that is no longer current stops at its next guard: it is stopped at the local
// service (not finished), the service's record of it is shown on its tab, and the driver ends with
// a cancellation. A tab the application opens on another site is never taken up as the working tab.
TEST_F(PreparationDriverTest, ARunThatIsNoLongerCurrentIsStoppedAtTheLocalService) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"another job is selected",
       [this] { browser_->selectedJob = jobAt("other", site("jobs.example-careers.test/jobs/other")); }},
      {"the cloud account connects", [this] { account().connected_ = true; }},
      {"the user stops the preparation", [this] { browser_->preparation().embeddedPreparationID.reset(); }},
      {"another tab is shown", [this] { browser_->selectTab(browser_->tabID); }},
      // The opened tab carries the run and the job, as every tab the application opens does.
      {"the application opens another site's page in a new tab",
       [this] {
         browser_->openTab(site("ads.example-adnetwork.test/slot/photo-contest.html"), std::nullopt,
                           browser_->embeddedApplicationTab);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    account().connected_ = false;
    browser_->embeddedApplicationTab.reset();
    select(kNextStepPage);
    const TaskHandle<void> running = start(stoppingAtStep());
    const auto tab = applicationTab();
    waitForTheNextStepWait();
    c.change();
    EXPECT_EQ(outcomeOf(running), "cancelled");
    ASSERT_TRUE(tab->preparation().embeddedRunID);
    const std::string runID = *tab->preparation().embeddedRunID;
    EXPECT_EQ(savedReview(runID).state, "stopped");
    ASSERT_TRUE(tab->preparation().browserAutomationResult.get());
    EXPECT_EQ(tab->preparation().browserAutomationResult.get()->state, "stopped");
    EXPECT_EQ(tab->preparation().preparationMessage.get(), kWaiting) << "a stop changes no message";
    EXPECT_FALSE(tab->preparation().isPreparingInBrowser.get());
  }
}

// Tests that a second start on the same browsers, after the user stopped the first, cancels the
// first at its next guard without touching the marks of its successor.
TEST_F(PreparationDriverTest, ASecondStartCancelsTheFirstWithoutTouchingItsMarks) {
  select(kNextStepPage);
  const TaskHandle<void> first = start(stoppingAtStep());
  const auto tab = applicationTab();
  waitForTheNextStepWait();
  const std::string firstRun = *tab->preparation().embeddedRunID;

  // The local service holds its answers, so the first run's stop is still on its way when the
  // second run has marked the browsers.
  standIn_.pause();
  browser_->preparation().embeddedPreparationID.reset();
  const TaskHandle<void> second = start(stoppingAtStep());
  ASSERT_TRUE(waitUntil([&] { return browser_->preparation().embeddedPreparationID.has_value(); }));
  const std::string secondPreparation = *browser_->preparation().embeddedPreparationID;
  standIn_.resume();

  EXPECT_EQ(outcomeOf(first), "cancelled");
  EXPECT_EQ(browser_->preparation().embeddedPreparationID, secondPreparation);
  EXPECT_TRUE(browser_->preparation().isPreparingInBrowser.get());
  EXPECT_TRUE(browser_->preparation().isPreparingApplication.get());
  // The local service's saved reviews show a job's latest run; its own record keeps the first.
  EXPECT_EQ(standIn_.runRecord(firstRun)["state"], "stopped");

  waitForTheNextStepWait();
  EXPECT_NE(tab->preparation().embeddedRunID, firstRun) << "the second run holds the tab";
  EXPECT_TRUE(tab->preparation().isPreparingInBrowser.get());
  run(tab, "showStep(); return true;");
  ASSERT_EQ(outcomeOf(second), "");
  EXPECT_EQ(savedReview(*tab->preparation().embeddedRunID).message, kReachedStep);
  EXPECT_EQ(standIn_.runRecord(firstRun)["state"], "stopped") << "the second run finished its own run only";
}

// Tests the pass limit: a run whose every pass asks for the next one ends, not ready, after the
// limit's last pass, and no further gate runs.
TEST_F(PreparationDriverTest, EndsAtThePassLimit) {
  select(kOnePage);
  PreparationOptions options;
  options.passLimit = 3;
  options.afterGate = [reached = reached_](PreparationRun& run) { return nextPassAtStep(run, reached); };
  const TaskHandle<void> running = start(options);
  const auto tab = applicationTab();
  ASSERT_EQ(outcomeOf(running), "");
  EXPECT_EQ(reached_->passes, 3);
  const BrowserReviewRun review = savedReview(*tab->preparation().embeddedRunID);
  EXPECT_EQ(review.message, "Reached the application step limit. Your progress is saved in this tab.");
  EXPECT_FALSE(review.ready);
}

// Tests a run whose step the page never takes: every pass asks for the next one and leaves the page
// just as it was, so the run ends, not ready and naming what it was doing, long before the step
// limit.
TEST_F(PreparationDriverTest, EndsWhenThePageStaysTheSameThroughItsTries) {
  select(kOnePage);
  PreparationOptions options;
  options.afterGate = [reached = reached_](PreparationRun& run) {
    run.setMessage("Attaching the tailored résumé…");
    return nextPassAtStep(run, reached);
  };
  const TaskHandle<void> running = start(options);
  const auto tab = applicationTab();
  ASSERT_EQ(outcomeOf(running), "");
  EXPECT_EQ(reached_->passes, 12);
  const BrowserReviewRun review = savedReview(*tab->preparation().embeddedRunID);
  EXPECT_EQ(review.message,
            "Stopped: this page stayed the same through 12 tries at its step (last: “Attaching the tailored résumé…”). "
            "Finish the application yourself in this tab, or check it and prepare it again.");
  EXPECT_FALSE(review.ready);
}

// Tests a step the site takes slowly after the run moved on: the passes that only wait for the next
// step to load read no page, so more of them than the unchanged-page stop allows do not end the
// run, and the step that then appears is handed on.
TEST_F(PreparationDriverTest, ANextStepThatLoadsThroughManyWaitingPassesStillContinues) {
  select(kNextStepPage);
  const auto advance = std::make_shared<Advance>();
  PreparationOptions options;
  options.afterGate = [reached = reached_, advance](PreparationRun& run) { return takeStepThenFinish(run, reached, advance); };
  const TaskHandle<void> running = start(options);
  const auto tab = applicationTab();
  waitForTheNextStepWait();
  run(tab, "showStep(); return true;");
  ASSERT_TRUE(waitUntil([&] { return advance->movedAtPass >= 0 || running.isDone(); }, 120s));
  ASSERT_FALSE(running.isDone()) << savedReview(*tab->preparation().embeddedRunID).message;
  // More waiting passes than the unchanged-page stop allows.
  ASSERT_TRUE(waitUntil([&] { return running.isDone() || advance->run->pass > advance->movedAtPass + 14; }, 120s));
  ASSERT_FALSE(running.isDone()) << "the wait for the next step ended the run: "
                                 << savedReview(*tab->preparation().embeddedRunID).message;
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), kWaiting);
  run(tab, "showStep(); return true;");
  ASSERT_EQ(outcomeOf(running), "");
  EXPECT_EQ(reached_->passes, 2);
  EXPECT_EQ(savedReview(*tab->preparation().embeddedRunID).message, kReachedStep);
}

// Tests a page that the site moves on while a step works on it: the run takes the new page in its
// next pass and goes on (the local service never hears a stop), as long as the pass limit allows;
// a run that is stopped while its page moves on is stopped all the same.
TEST_F(PreparationDriverTest, APageThatMovesOnUnderAStepIsTakenUpInTheNextPass) {
  struct Case {
    const char* name;
    int moves;
    int passLimit;
    bool stopWhileMoving;
    const char* outcome;
    int passes;
    const char* message;  // of the saved review; none: the run was stopped
    bool ready;
  };
  const Case cases[] = {
      {"one step's page moves on", 1, kPreparationPassLimit, false, "", 2, kReachedStep, true},
      {"every step's page moves on", 5, 3, false, "", 3,
       "Reached the application step limit. Your progress is saved in this tab.", false},
      {"the run is stopped while its page moves on", 1, kPreparationPassLimit, true, "cancelled", 1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser_->embeddedApplicationTab.reset();
    reached_ = std::make_shared<Reached>();
    select(kOnePage);
    auto moves = std::make_shared<PageMoves>();
    moves->remaining = c.moves;
    PreparationOptions options;
    options.passLimit = c.passLimit;
    options.afterGate = [reached = reached_, moves](PreparationRun& run) {
      return stepUnderAMovingPage(run, reached, moves);
    };
    const TaskHandle<void> running = start(options);
    const auto tab = applicationTab();
    for (int move = 1; move <= std::min(c.moves, c.passLimit); ++move) {
      ASSERT_TRUE(waitUntil([&] { return moves->moved.has_value() || running.isDone(); }, 120s));
      ASSERT_FALSE(running.isDone()) << "the run ended before pass " << move << " saw its page move on";
      const std::string noted = moves->revision;
      run(tab, "setTimeout(() => location.assign('?moved=" + std::to_string(move) + "'), 0); return true;");
      ASSERT_TRUE(waitUntil([&] { return tab->pageRevision != noted && !tab->isLoading.get(); }, 60s));
      if (c.stopWhileMoving) browser_->preparation().embeddedPreparationID.reset();
      Continuation<void> moved = *moves->moved;
      moves->moved.reset();
      moved.resume();
    }
    EXPECT_EQ(outcomeOf(running), c.outcome);
    EXPECT_EQ(reached_->passes, c.passes);
    ASSERT_TRUE(tab->preparation().embeddedRunID);
    const std::string runID = *tab->preparation().embeddedRunID;
    const BrowserReviewRun review = savedReview(runID);
    if (c.message) {
      EXPECT_EQ(review.message, c.message);
      EXPECT_EQ(review.ready, c.ready);
      EXPECT_NE(standIn_.runRecord(runID)["state"], "stopped") << "a moved page stops no run";
      EXPECT_THAT(reached_->observations.back().url, ::testing::HasSubstr("?moved=" + std::to_string(c.passes - 1)))
          << "the last pass worked on the page the site moved on to";
    } else {
      EXPECT_EQ(review.state, "stopped");
    }
  }
}

// Tests a Workday application that opens on a later step with nothing to fill yet, as My
// Experience does when it shows only the résumé already uploaded: the signed-in page is the open
// application at the first pass, and the run goes on to the step at once instead of holding the
// browser for the stage's two minutes and ending unverified.
TEST_F(PreparationDriverTest, AWorkdayApplicationOpenOnALaterStepCountsAsSignedIn) {
  browser_->selectedJob = blockOn(service()->addJob(
      secureSite("acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/"
                 "upload-existing-attachment.html"),
      false));
  const TaskHandle<void> running = start(stoppingAtStep());
  const auto tab = applicationTab();
  ASSERT_EQ(outcomeOf(running), "");
  ASSERT_TRUE(tab->preparation().embeddedRunID);
  const std::string runID = *tab->preparation().embeddedRunID;
  EXPECT_EQ(savedReview(runID).message, kReachedStep);
  EXPECT_EQ(reached_->passes, 1) << "the step was handed on";
  const std::vector<json> signIns = eventsNamed(runID, "authenticate-employer");
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_EQ(signIns[0]["result"], (json{{"succeeded", true}, {"before_tailoring", true}}));
}

}  // namespace preparation_driver_test
}  // namespace tavix::testing

