/*
 * Runs the queue against one scripted driver that takes the jobs in turn, and checks what the run
 * leaves behind. A test first scripts the driver, then enqueues jobs, starts the queue and pumps
 * the main context, since the work goes on there after start returns. Holding an operation such as
 * "prepare:A" freezes the run at a known point, where the test can read the message, stop the
 * queue or move the clock. The results are then read from three places: the queue's state, message
 * and outcomes, the driver's call log, and the activity spy's begin and end calls.
 */
#include <gtest/gtest.h>

#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"
#include "queue/queue_test_support.h"

namespace tavix::test {
namespace {

using State = AutoApplyQueue::State;
using Outcome = AutoApplyQueue::Outcome;

// GoogleTest builds a new fixture for each test and each parameter case, so scripts, held
// operations, logs and the clock never carry over from one to the next.
class SerialRunTest : public ::testing::Test {
 protected:
  // The queue is built on demand and not in the fixture, so a test can choose the limit. The
  // driver's workersToMake stays empty throughout these tests, so even with a limit of 3 it has no
  // workers to hand out and the main driver does the work.
  std::shared_ptr<AutoApplyQueue> makeQueue(int maxConcurrent = 3) {
    return AutoApplyQueue::create(driver, activity, maxConcurrent, "autoApply.jobs.s", {defaults, clock});
  }
  // Queues the jobs and runs them to the end.
  void runToEnd(AutoApplyQueue& queue, const std::vector<Job>& jobs, std::optional<bool> prompts = std::nullopt) {
    for (const auto& job : jobs) queue.enqueue(job);
    // The start call gets the queue's own list, not the jobs argument, so jobs that were queued
    // earlier run as well. With nothing queued the start is refused, the queue is already inactive
    // and the wait below ends at once.
    queue.start(queue.queuedJobs().get(), prompts);
    // A failed ASSERT leaves only this helper, not the test that called it. The wait gives up
    // after pumpUntil's default of 30 seconds.
    ASSERT_TRUE(pumpUntil([&] { return !queue.isActive(); }));
  }

  std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  // Time stands still unless a test calls advance, so elapsed times in messages are exact.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  // The name becomes the prefix of every log entry, "main:open:A" for instance; calls() and
  // count() let the tests leave it out.
  std::shared_ptr<ScriptedDriver> driver = std::make_shared<ScriptedDriver>("main");
  std::shared_ptr<ActivitySpy> activity = std::make_shared<ActivitySpy>();
  const Job jobA = queueJob("A", "https://jobs.example.com/a", "Acme", "Engineer");
  // The missing title is deliberate: outcomes must then show "Globex · Untitled role".
  const Job jobB = queueJob("B", "https://jobs.other.example/b", "Globex", std::nullopt);
};

// Tests the happy path of one job: progress ticks on the queue's clock, the outcome, the queue and the summary.
TEST_F(SerialRunTest, PreparesOneJobWithTickingProgress) {
  auto queue = makeQueue();
  queue->enqueue(jobA);
  // Both operations must be held before the start, because the driver looks at this set when each
  // call arrives and would otherwise run straight through.
  driver->held = {"open:A", "prepare:A"};
  queue->start(queue->queuedJobs().get(), std::nullopt);
  // Nothing has been pumped yet, so these two checks show that start itself sets the state and
  // begins the activity before it returns.
  EXPECT_EQ(queue->state().get(), State::running);
  EXPECT_EQ(activity->calls, std::vector<std::string>{"begin"});

  ASSERT_TRUE(pumpUntil([&] { return driver->isWaiting("open:A"); }));
  EXPECT_EQ(queue->message().get(), "Opening Acme · Engineer…");
  EXPECT_EQ(queue->position().get(), 1);
  EXPECT_EQ(queue->total().get(), 1);
  driver->release("open:A");

  // Waiting for the sleeper matters: advance wakes only sleeps already registered, and one
  // registered afterwards would count its due time from the moved clock.
  ASSERT_TRUE(pumpUntil([&] { return driver->isWaiting("prepare:A") && clock->hasSleeper(); }));
  EXPECT_EQ(queue->message().get(), "Preparing application… · 0m 0s");
  driver->progress = "Filling the form…";
  // 65,000 ms is 65 seconds, shown as 1m 5s. The driver's progress text takes the place of the
  // queue's own "Preparing application…".
  clock->advance(std::chrono::milliseconds(65'000));
  ASSERT_TRUE(pumpUntil([&] { return queue->message().get() == "Filling the form… · 1m 5s"; }))
      << queue->message().get();
  driver->progress.reset();
  // Another 3,660 seconds brings the total to 3,725, which is 62 minutes and 5 seconds. Minutes
  // are not carried over into hours.
  clock->advance(std::chrono::milliseconds(3'660'000));
  ASSERT_TRUE(pumpUntil([&] { return queue->message().get() == "Preparing application… · 62m 5s"; }))
      << queue->message().get();

  driver->release("prepare:A");
  ASSERT_TRUE(pumpUntil([&] { return queue->state().get() == State::completed; }));
  EXPECT_EQ(queue->outcomes().get(),
            (std::vector<Outcome>{{"A", "Acme · Engineer", false, "Ready for your review.", true}}));
  EXPECT_TRUE(queue->queuedJobs()->empty());
  EXPECT_EQ(queue->message().get(), "Finished · 1 ready for review · 0 need attention or skipped · 0 excluded");
  // The order is part of the contract: the review is saved before the cancel call that closes the
  // job, and the batch finish follows. With prompts unset, this single job starts with
  // "defer:off", while the two jobs of the DeferredAskingAtTheEnd case start with "defer:on".
  EXPECT_EQ(driver->calls(), (std::vector<std::string>{"defer:off", "begin", "open:A", "prepare:A",
                                                       "save:A:Ready for your review.", "cancel", "finish",
                                                       "defer:off"}));
  EXPECT_EQ(activity->calls, (std::vector<std::string>{"begin", "end"}));
  // The ticker stopped with the preparation: time passing no longer writes the message.
  clock->advance(std::chrono::milliseconds(10'000));
  // A ticker that was still alive would get its chance to write here; without the pumping the
  // check below could not catch it.
  pumpIdle();
  EXPECT_EQ(queue->message().get(), "Finished · 1 ready for review · 0 need attention or skipped · 0 excluded");
}

struct ReasonCase {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores
  // and must differ from the other cases.
  const char* name;
  // Changes job A's script only. Job B keeps the default one, which ends ready for review.
  std::function<void(JobScript&)> script;
  std::string reason;
  bool ready;
  std::optional<std::string> savedMessage;  // absent: no review saved
};

class SerialReasonTest : public SerialRunTest, public ::testing::WithParamInterface<ReasonCase> {};

// Tests what each way through one job records, and whether its review is saved.
TEST_P(SerialReasonTest, RecordsTheOutcome) {
  const auto& c = GetParam();
  c.script(driver->scripts["A"]);
  auto queue = makeQueue();
  // Job B follows in every case to show that whatever happens to A, the run goes on to the next
  // job.
  runToEnd(*queue, {jobA, jobB});
  ASSERT_EQ(queue->outcomes()->size(), 2U) << queue->message().get();
  EXPECT_EQ(queue->outcomes().get()[0], (Outcome{"A", "Acme · Engineer", false, c.reason, c.ready}));
  EXPECT_EQ(queue->outcomes().get()[1], (Outcome{"B", "Globex · Untitled role", false, "Ready for your review.", true}));
  // This matches the whole entry, message included. The loop below counts A's saves whatever their
  // text, so an extra save with another message, or any save where none is expected, fails too.
  EXPECT_EQ(driver->count("save:A:" + c.savedMessage.value_or("")), c.savedMessage ? 1 : 0);
  int saves = 0;
  for (const auto& call : driver->calls()) saves += call.starts_with("save:A:");
  EXPECT_EQ(saves, c.savedMessage ? 1 : 0);
  EXPECT_TRUE(queue->queuedJobs()->empty());
  EXPECT_EQ(queue->message().get(), "Finished · " + std::to_string(c.ready ? 2 : 1) + " ready for review · " +
                                        std::to_string(c.ready ? 0 : 1) + " need attention or skipped · 0 excluded");
}

// A job already confirmed or skipped by the driver is recorded without a saved review. An ordinary
// error or an application that cannot be submitted is saved, with the recorded reason as its
// message. In SaveFailed the driver logs the call before it throws, so one save is still counted;
// the reason then joins the driver's message and the error, and the job is not ready.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialReasonTest,
    ::testing::Values(
        ReasonCase{"AlreadyApplied", [](JobScript& s) { s.confirmed = true; }, "Already applied", false, std::nullopt},
        ReasonCase{"SkippedWhenOpening",
                   [](JobScript& s) {
                     s.openError = std::make_exception_ptr(AutoApplyDriverError::skip("This job is excluded."));
                   },
                   "This job is excluded.", false, std::nullopt},
        ReasonCase{"FailedToOpen",
                   [](JobScript& s) { s.openError = std::make_exception_ptr(TestError("The page did not load.")); },
                   "The page did not load.", false, "The page did not load."},
        ReasonCase{"SkippedWhilePreparing",
                   [](JobScript& s) {
                     s.prepareError = std::make_exception_ptr(AutoApplyDriverError::skip("Kept in Review."));
                   },
                   "Kept in Review.", false, std::nullopt},
        ReasonCase{"FailedWhilePreparing",
                   [](JobScript& s) { s.prepareError = std::make_exception_ptr(TestError("No form found.")); },
                   "No form found.", false, "No form found."},
        ReasonCase{"NotReady", [](JobScript& s) { s.canSubmit = false; s.message = "3 items need you."; },
                   "3 items need you.", false, "3 items need you."},
        ReasonCase{"SaveFailed",
                   [](JobScript& s) { s.saveError = std::make_exception_ptr(TestError("Local service disconnected.")); },
                   "Ready for your review. · Could not persist review: Local service disconnected.", false,
                   "Ready for your review."}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that a failed batch finish still completes, and that the summary says the reviews were not refreshed.
TEST_F(SerialRunTest, KeepsTheReviewRefreshFailureInTheSummary) {
  driver->finishError = std::make_exception_ptr(TestError("Local service disconnected."));
  // The driver throws before it would return this review, so "Not applied" must not reach the
  // outcome, and A stays ready.
  driver->finishReviews = {{"A", false, "Not applied"}};
  auto queue = makeQueue();
  runToEnd(*queue, {jobA});
  EXPECT_EQ(queue->state().get(), State::completed);
  EXPECT_EQ(queue->message().get(),
            "Finished · 1 ready for review · 0 need attention or skipped · 0 excluded"
            " · Review refresh: Local service disconnected.");
  EXPECT_TRUE(queue->outcomes().get()[0].readyForReview);
}

// Tests that batch reviews reach outcomes through the identifier the browser used, the later one winning.
TEST_F(SerialRunTest, AppliesBatchReviewsThroughResolvedIdentifiers) {
  driver->scripts["A"].reportedID = "browser-A";
  // Job A has the id "browser-A" in the browser, so both of the first two reviews are for it and
  // the second decides. The one for "unknown" matches no outcome and changes nothing. B reports
  // its own id. Two ready jobs thus become none.
  driver->finishReviews = {{"browser-A", true, "First"}, {"browser-A", false, "2 questions left"}, {"unknown", true, "x"},
                           {"B", false, "Needs a sign-in"}};
  auto queue = makeQueue();
  runToEnd(*queue, {jobA, jobB});
  EXPECT_EQ(queue->outcomes().get()[0].reason, "2 questions left");
  EXPECT_FALSE(queue->outcomes().get()[0].readyForReview);
  EXPECT_EQ(queue->outcomes().get()[1].reason, "Needs a sign-in");
  EXPECT_EQ(queue->message().get(), "Finished · 0 ready for review · 2 need attention or skipped · 0 excluded");
}

// Tests start refusals: an active queue ignores the call; a list without eligible jobs only sets the message.
TEST_F(SerialRunTest, RefusesStartsThatCannotRun) {
  auto queue = makeQueue();
  Job applied = queueJob("X", "https://jobs.example.com/x");
  // This state makes the job ineligible, so the start is refused before the driver gets a single
  // call.
  applied.state = "applied";
  queue->start({applied}, std::nullopt);
  EXPECT_EQ(queue->state().get(), State::idle);
  EXPECT_EQ(queue->message().get(), "Add jobs to Auto Apply using + first. Only queued jobs will be processed.");
  EXPECT_TRUE(driver->calls().empty());

  // Keeps the run active in the middle of A while the refused calls below are made.
  driver->held = {"prepare:A"};
  queue->enqueue(jobA);
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return driver->isWaiting("prepare:A"); }));
  const std::string message = queue->message().get();
  queue->start({jobB}, std::nullopt);
  EXPECT_EQ(queue->message().get(), message);
  EXPECT_EQ(queue->total().get(), 1);
  queue->enqueue(jobB);
  EXPECT_EQ(queue->queuedJobs()->size(), 1U) << "edits are refused while running";

  queue->stop();
  // Released only after the stop: even when the preparation gets the chance to end, a stopped run
  // must record no outcome.
  driver->release("prepare:A");
  pumpIdle();
  EXPECT_TRUE(queue->outcomes()->empty());
}

// Tests a stop during preparation and the resumed run, which continues on the page still open.
TEST_F(SerialRunTest, StopsAndResumesOnThePageLeftOpen) {
  auto queue = makeQueue();
  // A runs through and B is caught in its preparation, so the stop leaves one outcome and one
  // queued job.
  driver->held = {"prepare:B"};
  runToEnd(*queue, {}, std::nullopt);  // nothing queued yet: message only
  queue->enqueue(jobA);
  queue->enqueue(jobB);
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return driver->isWaiting("prepare:B"); }));
  queue->stop();
  EXPECT_EQ(queue->state().get(), State::stopped);
  EXPECT_EQ(queue->message().get(), "Auto Apply stopped. Prepared applications remain in Review.");
  pumpIdle();
  EXPECT_EQ(queue->message().get(), "Auto Apply stopped. Prepared applications remain in Review.")
      << "the cancelled run adds no second stop message";
  EXPECT_EQ(queue->outcomes()->size(), 1U);
  EXPECT_EQ(queue->queuedJobs().get(), std::vector<Job>{jobB});
  EXPECT_EQ(driver->count("cancel"), 2) << "one after job A, one from the stop";

  // With the first run's entries gone, the list below holds the resumed run alone. The driver
  // still has B open, which is why its entry reads "prepare:B" without an "open:B" before it.
  driver->log()->clear();
  driver->held.clear();
  queue->startQueuedJobs();
  // One earlier outcome plus one queued job.
  EXPECT_EQ(queue->total().get(), 2);
  ASSERT_TRUE(pumpUntil([&] { return queue->state().get() == State::completed; }));
  EXPECT_EQ(queue->position().get(), 2);
  EXPECT_EQ(driver->calls(), (std::vector<std::string>{"defer:on", "prepare:B", "save:B:Ready for your review.",
                                                       "cancel", "defer:off", "finish"}))
      << "a resumed run keeps the stopped batch's deferral, begins no new batch and does not reopen the page";
  EXPECT_EQ(queue->outcomes()->size(), 2U);
  EXPECT_EQ(activity->calls, (std::vector<std::string>{"begin", "end", "begin", "end"}));
}

// Tests that a run stops, without an outcome, when the browser shows another job after preparing.
TEST_F(SerialRunTest, StopsWhenAnotherApplicationIsSelected) {
  // The driver reports "Z" once A is prepared. That no longer matches the job being run, so both A
  // and B stay in the queue.
  driver->scripts["A"].idAfterPrepare = "Z";
  auto queue = makeQueue();
  runToEnd(*queue, {jobA, jobB});
  EXPECT_EQ(queue->state().get(), State::stopped);
  EXPECT_EQ(queue->message().get(), "Preparation stopped because you selected another application.");
  EXPECT_TRUE(queue->outcomes()->empty());
  EXPECT_EQ(queue->queuedJobs()->size(), 2U);

  // Resuming while the browser still shows the other job stops again at once.
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));
  EXPECT_EQ(queue->message().get(), "Preparation stopped because you selected another application.");
}

// Tests that cancellations raised by the browser while the run is current stop it with their own sentences.
TEST_F(SerialRunTest, StopsOnTheBrowsersOwnCancellation) {
  // Nobody calls stop here; the cancellation comes out of the driver's own call. A stays queued,
  // which lets the second half start again.
  driver->scripts["A"].prepareError = std::make_exception_ptr(CancellationError());
  auto queue = makeQueue();
  runToEnd(*queue, {jobA});
  EXPECT_EQ(queue->message().get(), "Preparation stopped. Existing review jobs are preserved.");
  EXPECT_TRUE(queue->outcomes()->empty());

  // A null pointer means no error, so the preparation now succeeds and the cancellation comes from
  // the batch finish, which has a different sentence.
  driver->scripts["A"].prepareError = nullptr;
  driver->finishError = std::make_exception_ptr(CancellationError());
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));
  EXPECT_EQ(queue->message().get(), "Auto Apply stopped. Your review jobs are preserved.");
  EXPECT_EQ(queue->state().get(), State::stopped);
}

struct DeferralCase {
  const char* name;
  // Three-valued: true never defers prompts, false defers them until after the finish, and unset
  // defers them but lifts this before the finish.
  std::optional<bool> prompts;
  std::vector<std::string> calls;
};

class SerialDeferralTest : public SerialRunTest, public ::testing::WithParamInterface<DeferralCase> {};

// Tests when the prompt deferral is switched off around the batch finish.
TEST_P(SerialDeferralTest, SwitchesTheDeferral) {
  const auto& c = GetParam();
  auto queue = makeQueue(/*maxConcurrent=*/1);
  runToEnd(*queue, {jobA, jobB}, c.prompts);
  std::vector<std::string> deferralAndFinish;
  for (const auto& call : driver->calls()) {
    // Opens, saves and other calls are dropped, so the expected lists show just where the deferral
    // changes relative to the finish.
    if (call.starts_with("defer:") || call == "finish") deferralAndFinish.push_back(call);
  }
  EXPECT_EQ(deferralAndFinish, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialDeferralTest,
    ::testing::Values(DeferralCase{"PromptsAllowed", true, {"defer:off", "finish", "defer:off"}},
                      DeferralCase{"DeferredAskingAtTheEnd", std::nullopt, {"defer:on", "defer:off", "finish"}},
                      DeferralCase{"DeferredWithoutQuestions", false, {"defer:on", "finish", "defer:off"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that a resumed run's position counts on from the earlier outcomes and a job re-queued after a stop is prepared again.
TEST_F(SerialRunTest, ResumedPositionsCountOnAndRequeuedJobsRunAgain) {
  const Job jobC = queueJob("C", "https://jobs.third.example/c");
  // A and B finish and C is held, so the stop leaves outcomes A and B with C still queued.
  driver->held = {"prepare:C"};
  auto queue = makeQueue(/*maxConcurrent=*/1);
  for (const auto& job : {jobA, jobB, jobC}) queue->enqueue(job);
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return driver->isWaiting("prepare:C"); }));
  queue->stop();
  pumpIdle();
  // Accepted now, unlike an enqueue during a run. A goes behind C in the queue and loses its
  // outcome, leaving B's: one outcome and two queued jobs make the total of 3, and the final order
  // is B, C, A.
  queue->enqueue(jobA);
  EXPECT_EQ(queue->outcomes()->size(), 1U) << "A's earlier outcome goes with its re-queueing";
  // Otherwise the resumed run would wait at "prepare:C" again.
  driver->held.clear();
  queue->startQueuedJobs();
  EXPECT_EQ(queue->total().get(), 3);
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));
  std::vector<std::string> ids;
  for (const auto& outcome : queue->outcomes().get()) ids.push_back(outcome.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"B", "C", "A"}));
}

// A driver with only the members every driver must have: no progress, no batch reviews, no workers.
class MinimalDriver final : public AutoApplyDriving {
 public:
  [[nodiscard]] std::optional<std::string> autoApplyJobID() const override { return open; }
  [[nodiscard]] bool autoApplyConfirmed() const override { return false; }
  [[nodiscard]] std::string autoApplyMessage() const override { return "Prepared."; }
  // True only until the first page is opened, since nothing here clears the id again.
  [[nodiscard]] bool autoApplyNeedsPreparation() const override { return !open.has_value(); }
  Task<void> openForAutoApply(Job job) override {
    open = job.id;
    co_return;
  }
  // The co_return makes this a coroutine that ends at once without an error.
  Task<void> prepareForAutoApply() override { co_return; }
  void cancelAutoApplyPreparation() override {}
  std::optional<std::string> open;
};

// Tests that a driver without the optional members still serves a run, serially.
TEST_F(SerialRunTest, RunsOnADriverWithOnlyTheRequiredMembers) {
  auto minimal = std::make_shared<MinimalDriver>();
  auto queue = AutoApplyQueue::create(minimal, activity, 3, std::nullopt, {defaults, clock});
  // These jobs were never enqueued; start takes its list directly.
  queue->start({jobA, jobB}, std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));
  EXPECT_EQ(queue->state().get(), State::completed);
  // MinimalDriver does not override autoApplyCanSubmit, and both jobs end as not ready, with the
  // driver's message as the reason. The run itself still completes.
  EXPECT_EQ(queue->outcomes().get(),
            (std::vector<Outcome>{{"A", "Acme · Engineer", false, "Prepared.", false},
                                  {"B", "Globex · Untitled role", false, "Prepared.", false}}));
  EXPECT_EQ(queue->message().get(), "Finished · 0 ready for review · 2 need attention or skipped · 0 excluded");
}

}  // namespace
}  // namespace tavix::test
