// The browser side of the auto-apply queue on real browser models, with a scripted local service
// and a preparation of the test's own (which notes where it ran): the status sentences, opening,
// preparing, cancelling, parking and restarting a job, the applications kept in Review, and the
// worker browsers with their hand-over to the owner.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/attachment/document_attachment.h"
#include "browser/batch/batch_finish.h"
#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/browser_test_support.h"
#include "browser/fake_application_preparer.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "browser/sign_in/workday_sign_in.h"
#include "cloud/desktop_service_error.h"
#include "platform_ui/web/worker_window.h"

namespace tavix::testing {
namespace auto_apply_driver_test {

constexpr const char* kPage = "jobs.example-careers.test/apply/one-page-application.html";

// One call of the test's preparation.
struct Prepared {
  BrowserModel* model;
  std::shared_ptr<BrowserModel> tab;  // the model's application tab when it was called
  std::optional<std::string> resumed;
};

class AutoApplyDriverTest : public BrowserFixture {
 protected:
  AutoApplyDriverTest() {
    prepare_ = std::make_shared<FakeApplicationPreparer>(
        [calls = calls_](BrowserModel& model, std::optional<BrowserReviewRun> resuming) -> Task<void> {
          calls->push_back(
              {&model, model.embeddedApplicationTab, resuming ? std::optional(resuming->id) : std::nullopt});
          co_return;
        });
    driver_ = std::make_shared<BrowserAutoApplyDriver>(browser_, prepare_);
  }

  Job job(const std::string& id = "browser-1") {
    Job made = jobAt(id, site(kPage));
    made.description = "Build the platform.";
    return made;
  }

  static BrowserReviewRun review(const std::string& id, const Job& job, std::optional<std::string> tabID) {
    BrowserReviewRun run;
    run.id = id;
    run.job = job;
    run.state = "review";
    run.message = "Saved for review.";
    run.engine = "embedded";
    run.tabID = std::move(tabID);
    run.url = job.url;
    return run;
  }

  // The local service's next answer to the saved reviews request.
  void replyReviews(const std::vector<BrowserReviewRun>& reviews) {
    json list = json::array();
    for (const auto& run : reviews) list.push_back(json::parse(run.toJson().dump()));
    localService_.replyJson(200, json{{"reviews", list}}.dump());
  }

  // A child tab of `owner` showing `job`'s page and holding the run `runID`.
  std::shared_ptr<BrowserModel> tabHolding(const std::shared_ptr<BrowserModel>& owner, const Job& job,
                                           const std::string& runID) {
    owner->selectedJob = job;
    auto tab = owner->openTab(job.url, std::nullopt, owner);
    tab->selectedJob = job;
    tab->preparation().embeddedRunID = runID;
    waitForPage(tab, job.url.substr(job.url.find("://") + 3));
    return tab;
  }

  std::vector<std::string> requestLines() {
    std::vector<std::string> lines;
    for (const auto& received : localService_.received()) lines.push_back(received.head.substr(0, received.head.find('\r')));
    return lines;
  }

  FakeCloudAccount& account() { return static_cast<FakeCloudAccount&>(*service_->cloudAccount()); }

  std::shared_ptr<std::vector<Prepared>> calls_ = std::make_shared<std::vector<Prepared>>();
  std::shared_ptr<ApplicationPreparer> prepare_;
  std::shared_ptr<BrowserAutoApplyDriver> driver_;
};

// ---- Status ----

TEST_F(AutoApplyDriverTest, StatusSentencesFollowTheRunStateInOrder) {
  using Setup = std::function<void(BrowserModel&)>;
  const auto record = [](bool ready, std::string state) {
    return [ready, state](BrowserModel& model) {
      BrowserReviewRun run;
      run.id = "run-1";
      run.state = state;
      run.ready = ready;
      run.message = "Saved by the run.";
      model.preparation().browserAutomationResult = run;
    };
  };
  const auto submitted = [](std::optional<std::int64_t> watchFromNow) {
    return [watchFromNow](BrowserModel& model) {
      model.review().didRequestSubmission = true;
      if (watchFromNow) model.review().awaitingSubmissionResultUntil = g_get_monotonic_time() + *watchFromNow;
    };
  };
  const auto reviewCard = [](bool canSubmit, std::vector<std::string> missing) {
    return [canSubmit, missing](BrowserModel& model) {
      ApplicationReview card;
      card.canSubmit = canSubmit;
      card.missing = missing;
      model.review().applicationReview = card;
    };
  };
  const auto applied = [](BrowserModel& model) {
    Job job = jobAt("applied-1", "https://jobs.example.test/1");
    job.state = "applied";
    model.selectedJob = job;
  };
  const auto preparedFor = [](std::string mode) {
    return [mode](BrowserModel& model) {
      Job job = jobAt("job-1", "https://jobs.example.test/1");
      job.policy.mode = mode;
      model.selectedJob = job;
      model.attachment().preparedResume = "/tmp/resume.pdf";
      model.form().plan = FieldPlan{};
      ApplicationReview card;
      card.canSubmit = true;
      model.review().applicationReview = card;
    };
  };
  struct Case {
    std::string name;
    std::vector<Setup> setup;
    std::string message;
    bool canSubmit = false;
    bool awaiting = false;
    bool confirmed = false;
  };
  const std::string timedOut = auto_apply::kConfirmationTimedOut;
  const std::string waiting = auto_apply::kAwaitingConfirmation;
  const std::vector<Case> cases = {
      {"fresh", {}, auto_apply::kFinishCurrentPage},
      {"a record wins over a submission", {record(true, "review"), submitted(std::nullopt)}, "Saved by the run.", true},
      {"a running record cannot be submitted", {record(true, "running")}, "Saved by the run.", false},
      {"a submission without a watch has timed out", {submitted(std::nullopt)}, timedOut},
      {"the watch's last instant has passed", {submitted(0)}, timedOut},
      {"within the watch", {submitted(60'000'000)}, waiting, false, true},
      {"applied during the watch", {applied, submitted(60'000'000)}, waiting, false, false, true},
      {"a review without missing items", {reviewCard(false, {})}, "Needs you — complete 0 item(s), then use Review & apply."},
      {"a finished assist gives no sentence of its own",
       {[](BrowserModel& model) { model.form().assistState = ApplicationForm::AssistState::complete("Filled 3 fields."); }},
       auto_apply::kFinishCurrentPage},
      {"a failed assist tells why",
       {[](BrowserModel& model) { model.form().assistState = ApplicationForm::AssistState::failed("The scan failed."); }},
       "The scan failed."},
      {"a verified review of a guided job", {preparedFor("guided")}, auto_apply::kVerifiedReady, true},
      {"a verified review of a manual job", {preparedFor("manual")}, auto_apply::kVerifiedReady, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = BrowserModel::create(service_, fakes_->dependencies(), store_);
    BrowserAutoApplyDriver driver(model, prepare_);
    for (const Setup& step : c.setup) step(*model);
    EXPECT_EQ(driver.autoApplyMessage(), c.message);
    EXPECT_EQ(driver.autoApplyCanSubmit(), c.canSubmit);
    EXPECT_EQ(driver.autoApplyAwaitingConfirmation(), c.awaiting);
    EXPECT_EQ(driver.autoApplyConfirmed(), c.confirmed);
  }
}

TEST_F(AutoApplyDriverTest, AFreshBrowserNeedsPreparationAndShowsProgressOnlyWhilePreparing) {
  EXPECT_EQ(driver_->autoApplyJobID(), std::nullopt);
  EXPECT_TRUE(driver_->autoApplyNeedsPreparation());
  EXPECT_EQ(driver_->autoApplyProgress(), std::nullopt);
  browser_->selectedJob = job();
  browser_->preparation().preparationMessage = std::string("Filling in the application…");
  browser_->preparation().isPreparingApplication = true;
  EXPECT_EQ(driver_->autoApplyJobID(), "browser-1");
  EXPECT_EQ(driver_->autoApplyProgress(), "Filling in the application…");
  EXPECT_FALSE(driver_->autoApplyNeedsPreparation());
  browser_->preparation().isPreparingApplication = false;
  EXPECT_EQ(driver_->autoApplyProgress(), std::nullopt);
}

// ---- Opening ----

TEST_F(AutoApplyDriverTest, OpenRefusesJobsItMustNotPrepareAndChangesNothing) {
  struct Case {
    std::string name;
    std::function<void(Job&)> change;
    std::function<void(Job&)> listed;  // the local service's job list holds this variant of the job
    std::string error;
    bool skip;
  };
  const std::vector<Case> cases = {
      {"not guided", [](Job& job) { job.policy = {"manual", std::nullopt, "Apply on the employer's site."}; }, nullptr,
       "Apply on the employer's site.", false},
      {"applied", [](Job& job) { job.state = "applied"; }, nullptr, auto_apply::kAlreadyApplied, true},
      {"applied under the same address", nullptr,
       [](Job& job) {
         job.id = "browser-other";
         job.state = "applied";
       },
       auto_apply::kAlreadyApplied, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job opened = job();
    if (c.change) c.change(opened);
    std::vector<Job> list;
    if (c.listed) {
      Job other = job();
      c.listed(other);
      list.push_back(other);
    }
    service_->jobs = list;
    try {
      blockOn(driver_->openForAutoApply(opened));
      ADD_FAILURE() << "opened";
    } catch (const AutoApplyDriverError& error) {
      EXPECT_TRUE(c.skip);
      EXPECT_EQ(error.reason(), c.error);
    } catch (const DesktopServiceError& error) {
      EXPECT_FALSE(c.skip);
      EXPECT_STREQ(error.what(), c.error.c_str());
    }
    EXPECT_FALSE(browser_->selectedJob.get());
    EXPECT_TRUE(browser_->childTabs.get().empty());
  }
  EXPECT_TRUE(localService_.received().empty()) << "a refused job needs no request";
}

// Tests that a run is never handed to an outside automation: the attempt fails with the sentence
// that sends the user to the application's browser, and nothing was asked of the local service.
TEST_F(AutoApplyDriverTest, APreparationNeverLeavesTheEmbeddedBrowser) {
  EXPECT_FALSE(driver_->usesPlaywrightAutomation());
  BrowserReviewRun run;
  run.id = "run-1";
  run.job = job();
  try {
    blockOn(driver_->tryPlaywrightFallback(run));
    ADD_FAILURE() << "handed over";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(),
                 "Application preparation stays inside Tavix. Open the application in Tavix's browser and retry.");
  }
  EXPECT_TRUE(localService_.received().empty());
  EXPECT_TRUE(browser_->childTabs.get().empty());
}

TEST_F(AutoApplyDriverTest, OpenOpensAFreshJobInANewTabAtItsEntryPage) {
  replyReviews({});
  blockOn(driver_->openForAutoApply(job()));
  ASSERT_EQ(browser_->childTabs.get().size(), 1u);
  const auto tab = browser_->childTabs.get().front();
  EXPECT_EQ(browser_->embeddedApplicationTab, tab);
  EXPECT_EQ(browser_->selectedJob.get()->id, "browser-1");
  EXPECT_EQ(browser_->address.get(), site(kPage));
  waitForPage(tab, kPage);
  EXPECT_EQ(browser_->activeBrowser(), tab);
  EXPECT_EQ(requestLines(), std::vector<std::string>{"GET /api/automation/reviews HTTP/1.1"});
}

TEST_F(AutoApplyDriverTest, OpenContinuesTheApplicationATabKeepsInReview) {
  const Job opened = job();
  const auto holding = tabHolding(browser_, opened, "run-1");
  browser_->selectTab(browser_->tabID);
  replyReviews({review("run-1", opened, holding->tabID)});
  blockOn(driver_->openForAutoApply(opened));
  EXPECT_EQ(browser_->childTabs.get().size(), 1u) << "no second tab";
  EXPECT_EQ(browser_->activeBrowser(), holding);
  EXPECT_EQ(browser_->embeddedApplicationTab, holding);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), auto_apply::kContinuingSaved);
  EXPECT_EQ(browser_->preparation().browserAutomationResult.get()->id, "run-1");
  EXPECT_EQ(holding->preparation().browserAutomationResult.get()->id, "run-1");

  // A worker of this browser passes over the job instead of preparing it a second time.
  const auto workers = driver_->makeAutoApplyWorkers(1, "batch-1");
  ASSERT_EQ(workers.size(), 1u);
  replyReviews({review("run-1", opened, holding->tabID)});
  try {
    blockOn(workers[0]->openForAutoApply(opened));
    ADD_FAILURE() << "the worker opened a job its owner keeps";
  } catch (const AutoApplyDriverError& error) {
    EXPECT_EQ(error.reason(), auto_apply::kRetainedInOwner);
  }
  driver_->retainAutoApplyWorkers(workers);
}

TEST_F(AutoApplyDriverTest, OnlyAnOwnedEmbeddedFinishedReviewIsKeptInATab) {
  const Job kept = job();
  const auto holding = tabHolding(browser_, kept, "run-1");
  struct Case {
    std::string name;
    std::function<void(BrowserReviewRun&)> change;
    bool retained;
  };
  const std::vector<Case> cases = {
      {"kept", [](BrowserReviewRun&) {}, true},
      {"read-only", [](BrowserReviewRun& run) { run.readOnly = true; }, false},
      {"another engine", [](BrowserReviewRun& run) { run.engine = "playwright"; }, false},
      {"running", [](BrowserReviewRun& run) { run.state = "running"; }, false},
      {"active", [](BrowserReviewRun& run) { run.active = true; }, false},
      {"applied", [](BrowserReviewRun& run) { run.state = "applied"; }, false},
      {"another run in its tab, at its address", [](BrowserReviewRun& run) { run.id = "run-2"; }, true},
      {"another run in its tab, elsewhere",
       [](BrowserReviewRun& run) {
         run.id = "run-2";
         run.url += "?step=2";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserReviewRun run = review("run-1", kept, holding->tabID);
    c.change(run);
    service_->applicationReviews = std::vector<BrowserReviewRun>{run};
    EXPECT_EQ(auto_apply::retainedApplication(*browser_, kept, std::nullopt).has_value(), c.retained);
  }
  // With a run identifier the tab must be the review's own.
  BrowserReviewRun elsewhere = review("run-1", kept, "another-tab");
  service_->applicationReviews = std::vector<BrowserReviewRun>{elsewhere};
  EXPECT_TRUE(auto_apply::retainedApplication(*browser_, kept, std::nullopt));
  EXPECT_FALSE(auto_apply::retainedApplication(*browser_, kept, std::string("run-1")));
}

// ---- Preparing, cancelling, parking, restarting ----

TEST_F(AutoApplyDriverTest, PrepareRunsOnTheOwnerAndShowsAReadyApplicationWithoutARun) {
  const Job kept = job();
  const auto holding = tabHolding(browser_, kept, "run-1");

  // Nothing kept: a new run, on the owner, with the child tab as the application tab.
  replyReviews({});
  blockOn(auto_apply::prepareForAutoApply(holding, prepare_));
  ASSERT_EQ(calls_->size(), 1u);
  EXPECT_EQ((*calls_)[0].model, browser_.get());
  EXPECT_EQ((*calls_)[0].tab, holding);
  EXPECT_EQ((*calls_)[0].resumed, std::nullopt);

  // Kept and not ready: its saved run resumes.
  replyReviews({review("run-1", kept, holding->tabID)});
  blockOn(driver_->prepareForAutoApply());
  ASSERT_EQ(calls_->size(), 2u);
  EXPECT_EQ((*calls_)[1].resumed, "run-1");

  // Kept and ready: shown, no run.
  BrowserReviewRun ready = review("run-1", kept, holding->tabID);
  ready.ready = true;
  replyReviews({ready});
  blockOn(driver_->prepareForAutoApply());
  EXPECT_EQ(calls_->size(), 2u);
  EXPECT_TRUE(driver_->autoApplyCanSubmit());
  EXPECT_TRUE(holding->preparation().browserAutomationResult.get()->ready);
}

TEST_F(AutoApplyDriverTest, CancelStopsARunningRunOnceAndKeepsTheJob) {
  browser_->selectedJob = job();
  BrowserReviewRun running = review("run-7", job(), std::nullopt);
  running.state = "running";
  browser_->preparation().browserAutomationResult = running;
  browser_->preparation().isPreparingApplication = true;
  browser_->preparation().isPreparingInBrowser = true;
  browser_->preparation().embeddedPreparationID = "prep-1";
  browser_->prompts().pendingApplicationQuestions.push_back({});
  const std::string batch = browser_->prompts().currentQuestionBatchID();
  localService_.replyJson(200, "{}");

  driver_->cancelAutoApplyPreparation();
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), auto_apply::kPreparationStopped);
  EXPECT_FALSE(browser_->preparation().isPreparingApplication.get());
  EXPECT_FALSE(browser_->preparation().isPreparingInBrowser.get());
  EXPECT_FALSE(browser_->preparation().embeddedPreparationID);
  EXPECT_FALSE(browser_->preparation().browserAutomationResult.get());
  EXPECT_NE(browser_->prompts().currentQuestionBatchID(), batch);
  EXPECT_EQ(browser_->selectedJob.get()->id, "browser-1");
  ASSERT_TRUE(waitUntil([&] { return !localService_.received().empty(); }, 10s));
  EXPECT_EQ(requestLines(), std::vector<std::string>{"POST /api/automation/stop HTTP/1.1"});
  EXPECT_THAT(localService_.received()[0].body, ::testing::HasSubstr("\"run-7\""));

  // A second cancel, and a cancel of a finished record, send nothing and keep the message.
  browser_->preparation().preparationMessage = std::string("Saved.");
  driver_->cancelAutoApplyPreparation();
  browser_->preparation().browserAutomationResult = review("run-8", job(), std::nullopt);
  driver_->cancelAutoApplyPreparation();
  // The reviews request below is answered only after anything sent before it.
  replyReviews({});
  blockOn(service_->refreshApplicationReviews());
  EXPECT_EQ(requestLines().size(), 2u);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "Saved.");
}

TEST_F(AutoApplyDriverTest, SaveReviewParksOnlyAnApplicationTheRunDidNotSave) {
  const Job shown = job();
  browser_->preparation().browserAutomationResult = review("run-1", shown, std::nullopt);
  replyReviews({});
  blockOn(driver_->saveAutoApplyReview(shown, "Ready."));
  EXPECT_EQ(requestLines(), std::vector<std::string>{"GET /api/automation/reviews HTTP/1.1"});

  const Job other = job("browser-2");
  Job otherAt = other;
  otherAt.url = site("jobs.example-careers.test/apply/next-step.html");
  browser_->embeddedApplicationTab = tabHolding(browser_, otherAt, "run-2");
  localService_.replyJson(200, json::parse(review("run-2", otherAt, std::nullopt).toJson().dump()).dump());
  replyReviews({});
  blockOn(driver_->saveAutoApplyReview(otherAt, "Needs you."));
  const auto received = localService_.received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_THAT(received[1].head, ::testing::StartsWith("POST /api/automation/park-review"));
  const json body = json::parse(received[1].body);
  EXPECT_EQ(body.at("tab_id"), browser_->embeddedApplicationTab->tabID);
  EXPECT_EQ(body.at("url"), otherAt.url);
  EXPECT_EQ(body.at("message"), "Needs you.");
}

TEST_F(AutoApplyDriverTest, RestartRefusesDuringARunAndOtherwiseStartsANewRunInANewTab) {
  browser_->selectedJob = job();
  browser_->preparation().isPreparingInBrowser = true;
  EXPECT_EQ(failureOf(auto_apply::restartAutoApplyPreparation(browser_, prepare_)), auto_apply::kStopBeforeRestart);
  EXPECT_TRUE(calls_->empty());
  browser_->preparation().isPreparingInBrowser = false;
  browser_->embeddedApplicationTab = tabHolding(browser_, job(), "run-1");
  blockOn(auto_apply::restartAutoApplyPreparation(browser_->embeddedApplicationTab, prepare_));
  ASSERT_EQ(calls_->size(), 1u);
  EXPECT_EQ((*calls_)[0].model, browser_.get());
  EXPECT_EQ((*calls_)[0].tab, nullptr) << "the driver opens a new tab";
  EXPECT_EQ((*calls_)[0].resumed, std::nullopt);
}

// ---- Workers ----

TEST_F(AutoApplyDriverTest, WorkersAreAtMostThreeEachInAHiddenWindowOfItsOwn) {
  browser_->signIn().defersAutoApplyPrompts = false;
  for (const int limit : {-1, 0, 1, 2, 3, 10}) {
    SCOPED_TRACE(limit);
    const auto workers = driver_->makeAutoApplyWorkers(limit, "batch-" + std::to_string(limit));
    ASSERT_EQ(workers.size(), static_cast<std::size_t>(std::clamp(limit, 0, 3)));
    for (std::size_t index = 0; index < workers.size(); ++index) {
      auto& worker = dynamic_cast<BrowserAutoApplyDriver&>(*workers[index]);
      BrowserModel& model = *worker.browser();
      ASSERT_TRUE(model.autoApplyWorkerWindow);
      EXPECT_EQ(model.autoApplyWorkerWindow->window().get_title(),
                "Tavix background worker " + std::to_string(index + 1));
      EXPECT_EQ(model.autoApplyWorkerWindow->view(), model.webView());
      EXPECT_EQ(model.preparation().parallelBatchID, "batch-" + std::to_string(limit));
      EXPECT_EQ(worker.parallelOwner(), browser_);
      EXPECT_EQ(worker.parallelAccountScope(), browser_->workdayCredentialScope());
      EXPECT_TRUE(model.signIn().defersAutoApplyPrompts);
      EXPECT_NE(&model, browser_.get());
    }
    driver_->retainAutoApplyWorkers(workers);
    for (const auto& made : workers) {
      auto& worker = dynamic_cast<BrowserAutoApplyDriver&>(*made);
      EXPECT_FALSE(worker.browser()->autoApplyWorkerWindow);
      EXPECT_FALSE(worker.parallelOwner());
      EXPECT_FALSE(worker.parallelAccountScope());
      EXPECT_FALSE(worker.browser()->preparation().parallelBatchID);
    }
  }
  EXPECT_FALSE(browser_->signIn().defersAutoApplyPrompts) << "the owner's deferral is the queue's";
  browser_->setService(nullptr);
  EXPECT_TRUE(driver_->makeAutoApplyWorkers(3, "batch").empty()) << "no workers without the local service";
}

TEST_F(AutoApplyDriverTest, PublishingMovesAWorkersTabAndAnswersToTheOwnerOnce) {
  auto workers = driver_->makeAutoApplyWorkers(1, "batch-1");
  auto& worker = dynamic_cast<BrowserAutoApplyDriver&>(*workers[0]);
  const auto model = worker.browser();
  const auto prepared = tabHolding(model, job(), "run-1");
  EXPECT_EQ(model->autoApplyWorkerWindow->view(), prepared->webView()) << "the active tab fills the window";
  BrowserPrompts& owner = browser_->prompts();
  BrowserPrompts& mine = model->prompts();
  owner.ensurePopupAnswerScope();  // the owner's answers belong to the current account
  owner.pendingApplicationQuestions.push_back({job(), prepared->tabID, "rev", review("run-1", job(), std::nullopt), {}});
  PlannedField asked{.id = "q", .label = "Start date", .type = "text"};
  mine.pendingApplicationQuestions.push_back({job(), prepared->tabID, "rev", review("run-1", job(), std::nullopt), {asked}});
  mine.pendingApplicationQuestions.push_back({job(), "other-tab", "rev", review("run-1", job(), std::nullopt), {}});
  owner.popupAnswerOverrides = {{"a", {{"q1", "Yes"}}}};
  mine.popupAnswerOverrides = {{"a", {{"q1", "No"}, {"q2", "5"}}}, {"b", {{"q3", "x"}}}};
  mine.answeredPopupKeys = {"k1"};

  worker.publishCompletedAutoApplyTabs();
  ASSERT_EQ(browser_->childTabs.get().size(), 1u);
  EXPECT_EQ(browser_->childTabs.get().back(), prepared);
  EXPECT_EQ(prepared->tabOwner(), browser_);
  EXPECT_EQ(browser_->activeBrowser(), browser_) << "the owner keeps its shown tab";
  EXPECT_TRUE(model->childTabs.get().empty());
  EXPECT_EQ(model->autoApplyWorkerWindow->view(), model->webView());
  ASSERT_EQ(owner.pendingApplicationQuestions.size(), 2u);
  EXPECT_EQ(owner.pendingApplicationQuestions[1].tabID, "other-tab");
  EXPECT_TRUE(owner.pendingApplicationQuestions[0].fields.empty()) << "the owner's entry stays";
  using Answers = std::map<std::string, std::map<std::string, std::string>>;
  EXPECT_EQ(owner.popupAnswerOverrides, (Answers{{"a", {{"q1", "Yes"}, {"q2", "5"}}}, {"b", {{"q3", "x"}}}}));
  EXPECT_TRUE(mine.popupAnswerOverrides.empty());
  EXPECT_TRUE(owner.answeredPopupKeys.contains("k1"));
  EXPECT_TRUE(mine.answeredPopupKeys.contains("k1")) << "the worker keeps its key sets";

  // Nothing left to move the second time.
  worker.publishCompletedAutoApplyTabs();
  EXPECT_EQ(browser_->childTabs.get().size(), 1u);
  EXPECT_EQ(owner.pendingApplicationQuestions.size(), 2u);
  // The owner is no worker: publishing there changes nothing.
  driver_->publishCompletedAutoApplyTabs();
  EXPECT_EQ(browser_->childTabs.get().size(), 1u);
  driver_->retainAutoApplyWorkers(workers);
}

TEST_F(AutoApplyDriverTest, TakingWorkersBackWaitsForTheirRunsAndDropsTabsOfAnotherAccount) {
  auto workers = driver_->makeAutoApplyWorkers(2, "batch-1");
  auto first = dynamic_cast<BrowserAutoApplyDriver&>(*workers[0]).browser();
  auto second = dynamic_cast<BrowserAutoApplyDriver&>(*workers[1]).browser();
  const auto kept = tabHolding(first, job(), "run-1");
  Job later = job("browser-2");
  later.url = site("jobs.example-careers.test/apply/next-step.html");
  const auto dropped = tabHolding(second, later, "run-2");

  second->preparation().embeddedPreparationID = "prep-2";
  driver_->retainAutoApplyWorkers(workers);
  EXPECT_TRUE(first->autoApplyWorkerWindow) << "nothing is taken back while a worker prepares";
  EXPECT_TRUE(browser_->childTabs.get().empty());
  second->preparation().embeddedPreparationID = std::nullopt;

  // The first worker publishes under the account it was made in; then the account changes.
  dynamic_cast<BrowserAutoApplyDriver&>(*workers[0]).publishCompletedAutoApplyTabs();
  ASSERT_EQ(browser_->childTabs.get().size(), 1u);
  account().subject_ = "subject-2";
  second->prompts().pendingApplicationQuestions.push_back({later, dropped->tabID, "rev", review("run-2", later, std::nullopt), {}});
  dynamic_cast<BrowserAutoApplyDriver&>(*workers[1]).publishCompletedAutoApplyTabs();
  EXPECT_EQ(second->childTabs.get().size(), 1u) << "a worker of another account publishes nothing";

  driver_->retainAutoApplyWorkers(workers);
  EXPECT_EQ(browser_->childTabs.get(), std::vector<std::shared_ptr<BrowserModel>>{kept});
  EXPECT_TRUE(browser_->prompts().pendingApplicationQuestions.empty());
  EXPECT_TRUE(second->childTabs.get().empty());
  EXPECT_FALSE(first->autoApplyWorkerWindow);
  EXPECT_FALSE(second->autoApplyWorkerWindow);
  EXPECT_FALSE(dropped->isLoading.get());
}

// ---- Batch start and deferral ----

TEST_F(AutoApplyDriverTest, BatchStartWithdrawsThePopupAndDeferralLivesOnTheRoot) {
  browser_->prompts().pendingApplicationQuestions.push_back({});
  browser_->prompts().answeredPopupKeys = {"k"};
  auto waiting = spawn(browser_->prompts().requestAutoApplyAnswers({askedBy("q", "Start date", "text", {}, {"u"})}));
  ASSERT_TRUE(waitUntil([&] { return browser_->prompts().autoApplyQuestions.get().has_value(); }, 5s));
  const std::string before = browser_->prompts().currentQuestionBatchID();
  driver_->beginAutoApplyBatch();
  EXPECT_EQ(blockOn(waiting.value()).kind, AutoApplyQuestionResponse::Case::cancelled);
  EXPECT_FALSE(browser_->prompts().autoApplyQuestions.get());
  EXPECT_TRUE(browser_->prompts().pendingApplicationQuestions.empty());
  EXPECT_TRUE(browser_->prompts().answeredPopupKeys.empty());
  const std::string first = browser_->prompts().currentQuestionBatchID();
  driver_->beginAutoApplyBatch();
  EXPECT_NE(first, before);
  EXPECT_NE(browser_->prompts().currentQuestionBatchID(), first);

  struct Case {
    bool from, to, keepsSites;
  };
  const auto tab = tabHolding(browser_, job(), "run-1");
  BrowserAutoApplyDriver onTab(tab, prepare_);
  for (const Case c : {Case{true, false, false}, Case{false, false, true}, Case{false, true, true}, Case{true, true, true}}) {
    SCOPED_TRACE(std::to_string(c.from) + " → " + std::to_string(c.to));
    browser_->signIn().defersAutoApplyPrompts = c.from;
    browser_->prompts().unavailableWorkdaySites = {"acme"};
    onTab.setAutoApplyPromptDeferral(c.to);
    EXPECT_EQ(browser_->signIn().defersAutoApplyPrompts, c.to) << "set on the tab's owner";
    EXPECT_FALSE(tab->signIn().defersAutoApplyPrompts);
    EXPECT_EQ(browser_->prompts().unavailableWorkdaySites.empty(), !c.keepsSites);
  }

  // A driver that makes its browser on first use makes none to lift a deferral, and makes it to set one.
  int made = 0;
  BrowserAutoApplyDriver onDemand([&] { ++made; return browser_; }, prepare_);
  browser_->signIn().defersAutoApplyPrompts = false;
  onDemand.setAutoApplyPromptDeferral(false);
  EXPECT_EQ(made, 0);
  onDemand.setAutoApplyPromptDeferral(true);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(browser_->signIn().defersAutoApplyPrompts);
  onDemand.setAutoApplyPromptDeferral(false);
  EXPECT_FALSE(browser_->signIn().defersAutoApplyPrompts);
}

}  // namespace auto_apply_driver_test
}  // namespace tavix::testing
