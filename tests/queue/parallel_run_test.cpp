/*
 * Runs the queue against one main driver and three scripted workers, and checks how jobs are dealt
 * out, stopped and handed back. A test names the steps to hold, starts the queue, and pumps the
 * main loop until workers wait at those steps; it then inspects the frozen state and releases
 * them. All drivers write to one log, so the order of calls across workers can be compared. Holds
 * and scripts must be set before the start, or a job may run past the point of interest.
 */
#include <gtest/gtest.h>

#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"
#include "queue/queue_test_support.h"

namespace tavix::test {
namespace {

using State = AutoApplyQueue::State;

// The members are public because the arrange functions of StartCase are plain lambdas outside the
// class and change the driver and workers directly.
class ParallelRunTest : public ::testing::Test {
 public:
  // Each worker gets the main driver's log, where lines carry the driver's name, as in "w0:open:1"
  // or "main:retain:3". The test keeps its own pointers in the order the driver hands the workers
  // out, so workers[0] is the first in the free list.
  ParallelRunTest() {
    for (int i = 0; i < 3; ++i) {
      auto worker = std::make_shared<ScriptedDriver>("w" + std::to_string(i), driver->log());
      workers.push_back(worker);
      driver->workersToMake.push_back(worker);
    }
  }
  std::shared_ptr<AutoApplyQueue> makeQueue(int maxConcurrent = 3) {
    return AutoApplyQueue::create(driver, activity, maxConcurrent, "autoApply.jobs.s", {defaults, clock});
  }
  // Which worker gets a job is the queue's decision, so the hold is set on all of them. The test
  // then learns the decision by asking which worker is waiting.
  void holdEverywhere(const std::vector<std::string>& operations) {
    for (auto& worker : workers) worker->held.insert(operations.begin(), operations.end());
  }
  void scriptEverywhere(const std::string& id, const std::function<void(JobScript&)>& script) {
    for (auto& worker : workers) script(worker->scripts[id]);
  }
  std::vector<std::string> outcomeIDs(const AutoApplyQueue& queue) {
    std::vector<std::string> ids;
    for (const auto& outcome : queue.outcomes().get()) ids.push_back(outcome.id);
    return ids;
  }
  // The ids come in job order, not in the order the jobs began: once B starts after C, the list
  // reads B, C.
  std::vector<std::string> activeIDs(const AutoApplyQueue& queue) {
    std::vector<std::string> ids;
    for (const auto& job : queue.activeJobs().get()) ids.push_back(job.id);
    return ids;
  }

  std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ScriptedDriver> driver = std::make_shared<ScriptedDriver>("main");
  std::shared_ptr<ActivitySpy> activity = std::make_shared<ActivitySpy>();
  std::vector<std::shared_ptr<ScriptedDriver>> workers;
  // A and B share an origin (scheme and host case differ, and the path); C and D are origins of their own.
  const Job jobA = queueJob("A", "https://jobs.example.com/a", "Acme");
  const Job jobB = queueJob("B", "HTTPS://Jobs.Example.com/b", "Acme");
  // The written default port alone gives C its own origin key, so C may run beside A although both
  // addresses lead to the same server.
  const Job jobC = queueJob("C", "https://jobs.example.com:443/c", "Initech");
  const Job jobD = queueJob("D", "http://jobs.example.com/d", "Umbrella");
};

// Tests dealing by origin: B waits for A, goes to the worker A freed, and outcomes stay in job order.
TEST_F(ParallelRunTest, DealsByOriginAndKeepsJobOrder) {
  auto queue = makeQueue();
  for (const auto& job : {jobA, jobB, jobC, jobD}) queue->enqueue(job);
  // B is held too, so that the state after its late start can be inspected before it finishes.
  holdEverywhere({"prepare:A", "prepare:B", "prepare:C", "prepare:D"});
  queue->startQueuedJobs();
  // A takes w0, B is passed over because its origin is busy, and C and D take w1 and w2.
  ASSERT_TRUE(pumpUntil([&] {
    return workers[0]->isWaiting("prepare:A") && workers[1]->isWaiting("prepare:C") && workers[2]->isWaiting("prepare:D");
  }));
  EXPECT_TRUE(queue->isParallel());
  EXPECT_EQ(activeIDs(*queue), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(queue->message().get(), "3 preparing in parallel · 0/4 processed");
  // The position counts jobs finished or in progress: 0 + 3 here, and 2 + 2 = 4 once B has
  // started.
  EXPECT_EQ(queue->position().get(), 3);

  // D ends first, which leaves w2 idle while A still occupies the origin that B needs. A free
  // worker is not enough to start B.
  workers[2]->release("prepare:D");
  ASSERT_TRUE(pumpUntil([&] { return queue->outcomes()->size() == 1; }));
  EXPECT_EQ(activeIDs(*queue), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(workers[2]->count("open:B"), 0) << "B shares A's origin and waits";

  // A's end frees the origin and puts w0 behind w2 in the free list, so B opens on w2, idle since
  // D ended.
  workers[0]->release("prepare:A");
  ASSERT_TRUE(pumpUntil([&] { return workers[2]->isWaiting("prepare:B"); }))
      << "the worker freed first is at the front of the free list";
  // D finished before A, yet A is listed first: outcomes are placed by job order and not by time
  // of completion.
  EXPECT_EQ(outcomeIDs(*queue), (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(queue->message().get(), "2 preparing in parallel · 2/4 processed");
  EXPECT_EQ(queue->position().get(), 4);
  EXPECT_EQ(activeIDs(*queue), (std::vector<std::string>{"B", "C"}));

  workers[1]->release("prepare:C");
  workers[2]->release("prepare:B");
  ASSERT_TRUE(pumpUntil([&] { return queue->state().get() == State::completed; }));
  EXPECT_EQ(outcomeIDs(*queue), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(queue->message().get(), "Finished · 4 ready for review · 0 need attention or skipped · 0 excluded");
  EXPECT_FALSE(queue->currentJob()->has_value());
  EXPECT_TRUE(queue->activeJobs()->empty());
  EXPECT_FALSE(queue->isParallel());
  EXPECT_TRUE(queue->queuedJobs()->empty());
  // The main driver opens no job in a parallel run. The workers are handed back before finish, so
  // the batch is closed after their work has ended.
  EXPECT_EQ(driver->calls(), (std::vector<std::string>{"defer:on", "makeWorkers:3", "begin", "defer:on", "retain:3",
                                                       "defer:off", "finish"}));
  // The comparison is exact, so it also proves that w0 never opened B.
  EXPECT_EQ(workers[0]->calls(),
            (std::vector<std::string>{"begin", "defer:on", "open:A", "prepare:A", "save:A:Ready for your review.", "cancel",
                                      "publish", "cancel", "defer:off"}));
  EXPECT_EQ(activity->calls, (std::vector<std::string>{"begin", "end"}));
}

// Tests that jobs of one origin are never prepared together: one worker busy at a time, in queue order.
TEST_F(ParallelRunTest, RunsOneOriginOneJobAtATime) {
  // With one origin a single job runs at a time, but the worker still changes: w0 goes to the back
  // of the free list after job 1, so job 2 takes w1 and job 3 takes w2.
  auto queue = makeQueue();
  std::vector<Job> jobs;
  for (const char* id : {"1", "2", "3"}) jobs.push_back(queueJob(id, std::string("https://one.example/") + id));
  for (const auto& job : jobs) queue->enqueue(job);
  std::vector<std::string> messages;
  sigc::connection connection = queue->objectWillChange().connect([&] { messages.push_back(queue->message().get()); });
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));
  // The slot refers to the local messages vector, which is destroyed before the queue.
  // Disconnecting keeps a late signal from writing to it.
  connection.disconnect();
  std::vector<std::string> opens;
  for (const auto& line : *driver->log()) {
    if (line.find(":open:") != std::string::npos) opens.push_back(line);
  }
  EXPECT_EQ(opens, (std::vector<std::string>{"w0:open:1", "w1:open:2", "w2:open:3"}))
      << "in queue order, each on the worker at the front of the free list";
  for (const auto& message : messages) {
    if (message.find("preparing in parallel") != std::string::npos) {
      EXPECT_TRUE(message.starts_with("1 ")) << message;
    }
  }
}

// Tests the reasons a parallel job records, and that a failed batch finish keeps its text in the summary.
TEST_F(ParallelRunTest, RecordsReasonsAndTheReviewRefreshFailure) {
  // Each job fails at a different stage. B's outcome carries the bare reason "Closed." without the
  // prefix of the error's full description, and C keeps its review text with the save error
  // appended.
  scriptEverywhere("A", [](JobScript& s) { s.confirmed = true; });
  scriptEverywhere("B", [](JobScript& s) { s.prepareError = std::make_exception_ptr(AutoApplyDriverError::skip("Closed.")); });
  scriptEverywhere("C", [](JobScript& s) { s.saveError = std::make_exception_ptr(TestError("Disk full.")); });
  scriptEverywhere("D", [](JobScript& s) { s.openError = std::make_exception_ptr(TestError("Timed out.")); });
  // The batch finish fails, so the review prepared for A on the next line must not alter A's
  // outcome. The run still counts as completed.
  driver->finishError = std::make_exception_ptr(TestError("Local service disconnected."));
  driver->finishReviews = {{"A", true, "never applied"}};
  auto queue = makeQueue();
  Job manual = queueJob("M", "https://manual.example/m");
  manual.policy.mode = "manual";
  for (const auto& job : {jobA, jobB, jobC, jobD}) queue->enqueue(job);
  // The manual job is added to a copy of the list and passed to start, because enqueue refuses
  // jobs with a manual policy. It gets no outcome and appears as the "1 excluded" in the summary.
  auto jobs = queue->queuedJobs().get();
  jobs.push_back(manual);
  queue->start(jobs, std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));

  const std::vector<AutoApplyQueue::Outcome> expected = {
      {"A", "Acme · Engineer", false, "Already applied", false},
      {"B", "Acme · Engineer", false, "Closed.", false},
      {"C", "Initech · Engineer", false, "Ready for your review. · Could not persist review: Disk full.", false},
      {"D", "Umbrella · Engineer", false, "Timed out.", false},
  };
  EXPECT_EQ(queue->outcomes().get(), expected);
  EXPECT_EQ(queue->state().get(), State::completed);
  EXPECT_EQ(queue->message().get(),
            "Finished · 0 ready for review · 4 need attention or skipped · 1 excluded"
            " · Review refresh: Local service disconnected.");
  // A save is logged even when it fails, which is why C counts. Each comparison adds 0 or 1.
  int saves = 0;
  for (const auto& line : *driver->log()) saves += line.find(":save:") != std::string::npos;
  EXPECT_EQ(saves, 2) << "C's failed save and D's error review; none for the applied and skipped jobs";
}

// Tests a stop during a parallel run: workers cancelled at once, handed back once, and the next run waits for the drain.
TEST_F(ParallelRunTest, StopsAndResumes) {
  auto queue = makeQueue();
  for (const auto& job : {jobA, jobB, jobC, jobD}) queue->enqueue(job);
  // B needs no hold, since it cannot start while A occupies their origin.
  holdEverywhere({"prepare:A", "prepare:C", "prepare:D"});
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return workers[2]->isWaiting("prepare:D"); }));

  queue->stop();
  // Marks the end of the log at the stop, so that the order check at the end looks at later calls
  // alone.
  const auto stoppedAt = driver->log()->size();
  EXPECT_FALSE(queue->isParallel());
  EXPECT_EQ(queue->state().get(), State::stopped);
  for (const auto& worker : workers) EXPECT_EQ(worker->count("cancel"), 1) << "cancelled by the stop";
  EXPECT_EQ(activeIDs(*queue), (std::vector<std::string>{"A", "C", "D"})) << "until the run's own exit step";
  EXPECT_EQ(driver->count("cancel"), 0) << "the queue's own driver is not cancelled in a parallel run";
  // A second stop replaces the message and cancels the workers again, since the run has not yet
  // wound down.
  queue->stop("Stopped again.");
  for (const auto& worker : workers) EXPECT_EQ(worker->count("cancel"), 2) << "the workers are still listed";
  EXPECT_EQ(activity->calls, (std::vector<std::string>{"begin", "end"})) << "a stop from stopped leaves the activity";
  EXPECT_EQ(queue->message().get(), "Stopped again.");

  // Without this the resumed run would halt at the same prepare steps and never complete.
  for (auto& worker : workers) worker->held.clear();
  queue->startQueuedJobs();  // the resumed run waits for the stopped one to wind down
  ASSERT_TRUE(pumpUntil([&] { return queue->state().get() == State::completed; }));
  EXPECT_EQ(driver->count("retain:3"), 2) << "each run hands its workers back exactly once";
  EXPECT_EQ(driver->count("begin"), 1) << "a resumed run begins no new batch";
  // Of the three jobs in progress, D was started last and is the one moved to the front. The
  // others keep their queue order.
  EXPECT_EQ(outcomeIDs(*queue), (std::vector<std::string>{"D", "A", "B", "C"}))
      << "the job in progress at the stop comes first";
  EXPECT_EQ(queue->message().get(), "Finished · 4 ready for review · 0 need attention or skipped · 0 excluded");
  // The stopped run handed its workers back before the resumed run opened anything.
  const std::vector<std::string> after(driver->log()->begin() + static_cast<long>(stoppedAt), driver->log()->end());
  // Finds the first hand-back after the stop. If there were none, its index would be the size of
  // the list, which cannot be below that of firstOpen, so the comparison would fail without a
  // check of its own.
  const auto handBack = std::find(after.begin(), after.end(), "main:retain:3");
  const auto firstOpen = std::find_if(after.begin(), after.end(),
                                      [](const std::string& line) { return line.find(":open:") != std::string::npos; });
  ASSERT_NE(firstOpen, after.end());
  EXPECT_LT(handBack - after.begin(), firstOpen - after.begin());
}

// Tests that a stop while workers open their jobs still cancels and publishes each worker once its job ends.
TEST_F(ParallelRunTest, StopWhileOpeningLeavesNoWorkRunning) {
  // Holding at open stops the run one step earlier than the other stop tests, so no worker may go
  // on to prepare its job.
  holdEverywhere({"open:A", "open:C", "open:D"});
  auto queue = makeQueue();
  for (const auto& job : {jobA, jobB, jobC, jobD}) queue->enqueue(job);
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return workers[2]->isWaiting("open:D"); }));
  queue->stop("Stopped by the user.");
  ASSERT_TRUE(pumpUntil([&] { return driver->count("retain:3") == 1; }));
  // Lets leftover callbacks run, so that a late prepare or a second publish would show in the
  // counts below.
  pumpIdle();
  for (const auto& worker : workers) {
    EXPECT_EQ(worker->count("publish"), 1) << worker->calls().size();
    EXPECT_EQ(worker->count("prepare:A") + worker->count("prepare:C") + worker->count("prepare:D"), 0);
    EXPECT_EQ(worker->calls().back(), "defer:off");
  }
  EXPECT_TRUE(queue->activeJobs()->empty());
  EXPECT_EQ(queue->message().get(), "Stopped by the user.");
  // Interrupted jobs stay queued and get no outcome, so a later start can take them up again.
  EXPECT_EQ(queue->queuedJobs()->size(), 4U);
  EXPECT_TRUE(queue->outcomes()->empty());
}

// Tests that a run stopped while it waits for the previous run's drain hands its unused workers back.
TEST_F(ParallelRunTest, HandsBackWorkersOfARunStoppedBeforeItBegan) {
  holdEverywhere({"prepare:A", "prepare:C", "prepare:D"});
  auto queue = makeQueue();
  for (const auto& job : {jobA, jobB, jobC, jobD}) queue->enqueue(job);
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return workers[2]->isWaiting("prepare:D"); }));
  // These three calls run without a turn of the main loop between them. The second run has already
  // asked for its workers but is still waiting for the first to wind down, so it must hand them
  // back without having opened a job.
  queue->stop();
  queue->startQueuedJobs();
  queue->stop();
  ASSERT_TRUE(pumpUntil([&] { return driver->count("retain:3") == 2; }));
  // The count is checked again after idling, because a third hand-back could arrive after the wait
  // above is satisfied.
  pumpIdle();
  EXPECT_EQ(driver->count("retain:3"), 2);
  EXPECT_EQ(driver->count("makeWorkers:3"), 2);
  int opens = 0;
  for (const auto& line : *driver->log()) opens += line.find(":open:") != std::string::npos;
  EXPECT_EQ(opens, 3) << "only the first run opened jobs";
  EXPECT_EQ(queue->state().get(), State::stopped);
}

// Tests that a worker showing another job after preparing stops the whole run.
TEST_F(ParallelRunTest, StopsWhenAWorkerShowsAnotherJob) {
  scriptEverywhere("C", [](JobScript& s) { s.idAfterPrepare = "elsewhere"; });
  // A and D stay in progress, so the run can end only through C's mismatch, and their work has to
  // be abandoned.
  holdEverywhere({"prepare:A", "prepare:D"});
  auto queue = makeQueue();
  for (const auto& job : {jobA, jobB, jobC, jobD}) queue->enqueue(job);
  queue->startQueuedJobs();
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));
  EXPECT_EQ(queue->message().get(), "Auto Apply stopped. Existing review tabs are preserved.");
  // The queue turns inactive before the workers are back, so the hand-back needs a wait of its
  // own.
  ASSERT_TRUE(pumpUntil([&] { return driver->count("retain:3") == 1; }));
  pumpIdle();
  // Not even C gets an outcome, and all four jobs remain queued. The batch is not finished either,
  // unlike in a completed run.
  EXPECT_TRUE(queue->outcomes()->empty());
  EXPECT_EQ(queue->queuedJobs()->size(), 4U);
  EXPECT_TRUE(queue->activeJobs()->empty());
  EXPECT_EQ(driver->count("finish"), 0);
}

// One way to start a run and what should follow. The name is used unchanged as the test's name, so
// it must have no spaces. An empty handBack means that the hand-back is not checked.
struct StartCase {
  const char* name;
  std::function<void(ParallelRunTest&, std::vector<Job>&)> arrange;
  int maxConcurrent;
  bool asksForWorkers;
  std::optional<std::string> handBack;
  bool parallel;
};

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ParallelStartTest : public ParallelRunTest, public ::testing::WithParamInterface<StartCase> {};

// Tests when a start asks for workers, hands unusable ones back, and goes parallel.
TEST_P(ParallelStartTest, ChoosesSerialOrParallel) {
  const auto& c = GetParam();
  std::vector<Job> jobs = {jobA, jobC, jobD};
  // Runs before the start because it may change the jobs or the workers that the driver will hand
  // out.
  c.arrange(*this, jobs);
  auto queue = makeQueue(c.maxConcurrent);
  queue->start(jobs, std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return !queue->isActive(); }));
  pumpIdle();
  const auto& d = *driver;
  // The number asked for is the smaller of job count and limit: two jobs with limit 3 give
  // "makeWorkers:2". In a serial case that call must be absent.
  EXPECT_EQ(d.count("makeWorkers:" + std::to_string(std::min<int>(jobs.size(), c.maxConcurrent))), c.asksForWorkers ? 1 : 0);
  if (c.handBack) {
    EXPECT_EQ(d.count(*c.handBack), 1);
  }
  // Lines of the main driver begin with "main:", so an open logged under a "w" name shows that a
  // worker did the job. In serial runs there must be none.
  int workerOpens = 0;
  for (const auto& line : *d.log()) workerOpens += line.starts_with("w") && line.find(":open:") != std::string::npos;
  EXPECT_EQ(workerOpens > 0, c.parallel);
  EXPECT_EQ(queue->outcomes()->size(), jobs.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelStartTest,
    ::testing::Values(
        StartCase{"ThreeJobsGoParallel", [](ParallelRunTest&, std::vector<Job>&) {}, 3, true, "retain:3", true},
        StartCase{"OneEligibleJobIsSerial", [](ParallelRunTest&, std::vector<Job>& jobs) { jobs.resize(1); }, 3, false,
                  std::nullopt, false},
        StartCase{"SmartRecruitersAllowsPrompts",
                  [](ParallelRunTest&, std::vector<Job>& jobs) {
                    // One job on this host makes the whole run serial, although the other three
                    // could go parallel.
                    jobs.push_back(queueJob("S", "https://jobs.smartrecruiters.com/Acme/1"));
                  },
                  3, false, std::nullopt, false},
        StartCase{"OneWorkerLimitIsSerial", [](ParallelRunTest&, std::vector<Job>&) {}, 1, false, std::nullopt, false},
        StartCase{"TheSameWorkerTwiceIsHandedBack",
                  [](ParallelRunTest& f, std::vector<Job>&) {
                    // Two entries for one worker cannot run two jobs at once, so the run falls
                    // back to serial. Both entries are still handed back, hence "retain:2".
                    f.driver->workersToMake = {f.workers[0], f.workers[0]};
                  },
                  3, true, "retain:2", false},
        StartCase{"NoWorkersNoHandBack",
                  [](ParallelRunTest& f, std::vector<Job>&) { f.driver->workersToMake.clear(); }, 3, true, std::nullopt,
                  false},
        StartCase{"TwoWorkersForTwoJobs", [](ParallelRunTest&, std::vector<Job>& jobs) { jobs.resize(2); }, 3, true,
                  "retain:3", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix::test
