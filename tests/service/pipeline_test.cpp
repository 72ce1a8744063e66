// Tests of pipeline runs against a scripted server: the start request's body, the monitor and the
// completion message, the reconnect notice, the starting job count of a failed start, score
// batches, and the availability waiter.
#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "service/pipeline_availability_waiter.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

Json pipelineJobJson(const std::string& name, const std::string& state = "scored") {
  return {{"id", "id-" + name}, {"url", "https://jobs.example/" + name}, {"company", "Acme"},
          {"policy", {{"mode", "guided"}, {"reason", "Safe."}}}, {"target_url", "https://jobs.example/" + name},
          {"has_resume", false}, {"has_cover_letter", false}, {"state", state}};
}

std::vector<Job> pipelineJobs(int count) {
  std::vector<Job> jobs;
  for (int index = 0; index < count; ++index) jobs.push_back(Job::fromJson(pipelineJobJson("old" + std::to_string(index))));
  return jobs;
}

// A pause that lets one poll through each time the test opens the gate.
struct PollGate {
  int allowed = 0;
  int passed = 0;
};

Task<void> gatedPause(std::shared_ptr<PollGate> gate) {
  while (gate->passed >= gate->allowed) co_await sleepFor(std::chrono::milliseconds(1));
  ++gate->passed;
}

// Runs the main loop until `done` holds, for at most 20 s; whether it holds.
bool runUntil(const std::function<bool()>& done) {
  return blockOn([](std::function<bool()> done) -> Task<bool> {
    for (int turn = 0; turn < 20000 && !done(); ++turn) co_await sleepFor(std::chrono::milliseconds(1));
    co_return done();
  }(done));
}

// The replies of one queue refresh that publishes these jobs (no cloud configured); a refresh over
// an empty published list checks the sources twice (the first publication, then the merged one).
void queueRefreshReplies(ScriptedServer& server, const std::vector<Json>& jobs, bool emptyBefore = false) {
  std::vector<std::string> urls;
  for (const auto& job : jobs) urls.push_back(job.at("target_url"));
  server.replyJson(200, R"({"us_only":true})");
  server.replyJson(200, Json{{"profile", {{"name", "A"}, {"email_configured", true}, {"phone_configured", true},
                                          {"resume_ready", true}}},
                             {"stats", {{"total", jobs.size()}}}, {"jobs", jobs}}.dump());
  if (jobs.empty()) return;
  server.replyJson(200, Json{{"urls", urls}}.dump());
  if (emptyBefore) server.replyJson(200, Json{{"urls", urls}}.dump());
}

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    options.pollPause = [gate = gate_] { return gatedPause(gate); };
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
  }
  void TearDown() override { service_->stop(); }

  void start(const std::string& action, std::optional<std::string> scope = std::nullopt) {
    blockOn(service_->startPipeline(action, std::nullopt, std::move(scope)));
  }

  ScriptedServer server_;
  std::shared_ptr<PollGate> gate_ = std::make_shared<PollGate>();
  std::shared_ptr<DesktopService> service_;
};

// Tests which body keys each option of a start sends.
TEST_F(Pipeline, StartBody) {
  struct Case {
    const char* name;
    std::function<Task<void>(DesktopService&)> call;
    Json body;
  };
  const std::vector<Case> cases = {
      {"action only", [](DesktopService& s) { return s.startPipeline("track"); }, {{"action", "track"}}},
      {"empty company slugs", [](DesktopService& s) { return s.startPipeline("discover", std::vector<std::string>{}); },
       {{"action", "discover"}, {"company_slugs", Json::array()}}},
      {"empty scope label, job URL",
       [](DesktopService& s) { return s.startPipeline("tailor-job", std::nullopt, "", "https://j.example/1"); },
       {{"action", "tailor-job"}, {"scope_label", ""}, {"job_url", "https://j.example/1"}}},
      {"blank conditions, empty skills, no eligibility",
       [](DesktopService& s) {
         return s.startPipeline("tailor-job", std::nullopt, std::nullopt, std::nullopt, " \n ", std::vector<std::string>{});
       },
       {{"action", "tailor-job"}}},
      {"conditions kept with their spaces, skills, eligibility",
       [](DesktopService& s) {
         return s.startPipeline("tailor-job", std::nullopt, std::nullopt, std::nullopt, " remote ",
                                std::vector<std::string>{"SQL"}, true);
       },
       {{"action", "tailor-job"}, {"tailor_conditions", " remote "}, {"tailor_skills", {"SQL"}}, {"respect_eligibility", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    auto service = DesktopService::create(server.url(), "TOKEN", options);
    // A run that has already failed: the monitor never polls and no message follows.
    server.replyJson(200, R"({"state":"failed","action":"x"})");
    blockOn(c.call(*service));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].head.rfind("POST /api/pipeline/start HTTP/1.1", 0), 0u);
    EXPECT_EQ(json::parse(server.received()[0].body), c.body);
    ASSERT_TRUE(service->pipeline.get().has_value());
    EXPECT_EQ(service->pipeline.get()->state, "failed");
    EXPECT_FALSE(service->pipelineMessage.get().has_value());
    service->stop();
  }
}

// Tests the one message of a finished run, chosen by its state, action, scope and the jobs added.
TEST_F(Pipeline, CompletionMessages) {
  struct Case {
    const char* name;
    Json finished;
    int jobsBefore;
    int jobsAfter;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"discovery with a scope, one added", {{"state", "completed"}, {"action", "discover"}, {"scope_label", "Acme"}}, 2, 3,
       "Discovery complete for Acme — added 1 new job."},
      {"discovery without a scope, three added", {{"state", "completed"}, {"action", "daily-discover"}}, 0, 3,
       "Discovery complete — added 3 new jobs."},
      {"discovery that shrank the queue", {{"state", "completed"}, {"action", "discover"}}, 3, 1,
       "Discovery complete — queue refreshed. 1 active job is in queue."},
      {"discovery into an empty queue", {{"state", "completed"}, {"action", "discover"}}, 2, 0,
       "Discovery complete — queue refreshed. 0 active jobs are in queue."},
      {"tailoring without a scope", {{"state", "completed"}, {"action", "tailor-job"}}, 1, 1,
       "Tailored résumé ready for the selected job."},
      {"tailoring that failed", {{"state", "failed"}, {"action", "tailor-job"}, {"job_url", "https://x.example"}}, 1, 1,
       "Résumé tailoring failed. Open the latest log for details."},
      {"failed without an action", {{"state", "failed"}}, 1, 1, "Pipeline failed. Open the latest log for details."},
      {"track", {{"state", "completed"}, {"action", "track"}}, 1, 1, "Track complete."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    auto gate = std::make_shared<PollGate>();
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    options.pollPause = [gate] { return gatedPause(gate); };
    auto service = DesktopService::create(server.url(), "TOKEN", options);
    service->jobs.set(pipelineJobs(c.jobsBefore));
    Json running = c.finished;
    running["state"] = "running";
    server.replyJson(200, running.dump());
    server.replyJson(200, c.finished.dump());
    std::vector<Json> after;
    for (int index = 0; index < c.jobsAfter; ++index) after.push_back(pipelineJobJson("new" + std::to_string(index)));
    queueRefreshReplies(server, after, c.jobsBefore == 0);
    if (c.finished.value("action", "") == "daily-discover") server.replyJson(200, "null");
    blockOn(service->startPipeline(c.finished.value("action", "run")));
    gate->allowed = 1;
    // The count is consumed last, after the reloads that follow the message.
    ASSERT_TRUE(runUntil([&] { return !service->pipelineStartingJobCount.has_value(); }));
    EXPECT_EQ(service->pipelineMessage.get(), std::optional<std::string>(c.message));
    service->stop();
  }
}

// Tests that the reconnect notice of a failed poll goes once a later poll succeeds.
TEST_F(Pipeline, ReconnectNoticeClearedByALaterPoll) {
  server_.replyJson(200, R"({"state":"running","action":"track","pid":1})");
  server_.replyJson(500, R"({"error":"busy"})");
  server_.replyJson(200, R"({"state":"running","action":"track","pid":2})");
  start("track");
  gate_->allowed = 1;
  ASSERT_TRUE(runUntil([&] { return service_->pipelineMessage.get().has_value(); }));
  EXPECT_EQ(*service_->pipelineMessage.get(), "Reconnecting to the running background task…");
  gate_->allowed = 2;
  ASSERT_TRUE(runUntil([&] { return service_->pipeline.get()->pid == std::optional<std::int64_t>(2); }));
  EXPECT_FALSE(service_->pipelineMessage.get().has_value());
}

// Tests that a start that fails leaves the starting count of the run still followed, whose
// discovery message then counts the added jobs from its own start.
TEST_F(Pipeline, FailedStartKeepsTheFollowedRunsCount) {
  service_->jobs.set(pipelineJobs(2));
  server_.replyJson(200, R"({"state":"running","action":"discover","pid":1})");
  start("discover");
  EXPECT_EQ(service_->pipelineStartingJobCount, std::optional<std::int64_t>(2));
  service_->jobs.set(pipelineJobs(5));
  server_.replyJson(500, R"({"error":"Another run is going."})");
  EXPECT_THROW(start("discover"), DesktopServiceError);
  EXPECT_EQ(service_->pipelineStartingJobCount, std::optional<std::int64_t>(2));
  server_.replyJson(200, R"({"state":"completed","action":"discover","pid":1})");
  queueRefreshReplies(server_, {pipelineJobJson("a"), pipelineJobJson("b"), pipelineJobJson("c"), pipelineJobJson("d")});
  gate_->allowed = 1;
  ASSERT_TRUE(runUntil([&] { return service_->pipelineMessage.get().has_value(); }));
  EXPECT_EQ(*service_->pipelineMessage.get(), "Discovery complete — added 2 new jobs.");
}

// Tests that a second start replaces the first run's monitor: only the second run is finalised.
TEST_F(Pipeline, SecondStartReplacesTheMonitor) {
  server_.replyJson(200, R"({"state":"running","action":"track","pid":1,"started_at":"a"})");
  server_.replyJson(200, R"({"state":"running","action":"discover","pid":2,"started_at":"b"})");
  start("track");
  start("discover");
  server_.replyJson(200, R"({"state":"completed","action":"discover","pid":2,"started_at":"b"})");
  queueRefreshReplies(server_, {});
  gate_->allowed = 2;
  ASSERT_TRUE(runUntil([&] { return service_->pipelineMessage.get().has_value(); }));
  EXPECT_EQ(*service_->pipelineMessage.get(), "Discovery complete — queue refreshed. 0 active jobs are in queue.");
  EXPECT_EQ(service_->finalizedPipelineIdentity, std::optional<std::string>("b|2|discover"));
  EXPECT_EQ(DesktopService::pipelineIdentity(PipelineRun{"failed"}), "||");
}

// Tests that a score batch sends both keys, reloads the queue and returns the reply.
TEST_F(Pipeline, ScoreBatch) {
  server_.replyJson(200, R"({"ok":true,"scored":4,"remaining":6})");
  queueRefreshReplies(server_, {pipelineJobJson("a")}, /*emptyBefore=*/true);
  const ScoreBatchResponse reply = blockOn(service_->scoreNextBatch(5, true));
  EXPECT_EQ(reply.scored, 4);
  EXPECT_EQ(reply.remaining, 6);
  EXPECT_EQ(json::parse(server_.received()[0].body), (Json{{"batch_size", 5}, {"first_batch", true}}));
  EXPECT_EQ(service_->jobs->size(), 1u);
}

// Tests the waiter's labels, its tolerance of five failed polls in a row and the sixth failure.
TEST(PipelineWaiter, LabelsAndFailures) {
  const auto noSleep = []() -> Task<void> { co_return; };
  std::vector<std::string> lines;
  const auto status = [&lines](const std::string& line) { lines.push_back(line); };
  PipelineRun idle{"completed"};
  int polls = 0;
  const auto countingPoll = [&polls]() -> Task<PipelineRun> {
    ++polls;
    co_return PipelineRun{"completed"};
  };
  EXPECT_EQ(blockOn(PipelineAvailabilityWaiter::wait(idle, countingPoll, status, noSleep)), idle);
  EXPECT_EQ(polls, 0);
  EXPECT_TRUE(lines.empty());

  PipelineRun running{"running"};
  running.action = "daily-discover";
  (void)blockOn(PipelineAvailabilityWaiter::wait(running, countingPoll, status, noSleep));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Waiting for daily discover to finish; application scanning continues…");

  // Five failures, a success that is still running, five failures, then a sixth.
  std::vector<bool> outcomes(5, false);
  outcomes.push_back(true);
  outcomes.insert(outcomes.end(), 6, false);
  std::size_t next = 0;
  const auto flakyPoll = [&]() -> Task<PipelineRun> {
    const bool ok = outcomes.at(next++);
    if (!ok) throw DesktopServiceError::server("down");
    co_return PipelineRun{"running"};
  };
  lines.clear();
  try {
    (void)blockOn(PipelineAvailabilityWaiter::wait(PipelineRun{"running"}, flakyPoll, status, noSleep));
    ADD_FAILURE() << "the sixth failure in a row ends the wait";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot check the background task. Stop and restart Auto Apply after the local service reconnects.");
  }
  EXPECT_EQ(next, outcomes.size());
  EXPECT_EQ(lines.front(), "Waiting for background task to finish; application scanning continues…");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Reconnecting to the background task…"), 10);
}

}  // namespace
}  // namespace tavix
