// Tests of the tailoring an application waits for without a cloud account: the local "tailor-job"
// run started, adopted or reconnected to, its outcomes, and the waiter that follows the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/desktop_service_error.h"
#include "queue/auto_apply_driving.h"
#include "service/tailoring_waiter.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

constexpr const char* kTailoredURL = "https://jobs.example/tailor/1";

Job tailoredJob() {
  return Job::fromJson({{"id", "other-id"}, {"url", kTailoredURL}, {"target_url", std::string(kTailoredURL) + "/apply"},
                        {"company", "Acme"}, {"title", "Engineer"}, {"has_resume", true}, {"has_cover_letter", false},
                        {"policy", {{"mode", "guided"}, {"reason", "ok"}}}});
}

Json tailorRun(const std::string& state, std::optional<std::int64_t> exitCode = std::nullopt, std::int64_t pid = 41) {
  Json run = {{"state", state}, {"action", "tailor-job"}, {"pid", pid}, {"started_at", "2026-01-01T10:00:00Z"},
              {"job_url", kTailoredURL}};
  if (exitCode) run["exit_code"] = *exitCode;
  return run;
}

// Never lets the pipeline monitor poll: the waits under test do their own polling.
Task<void> closedPause() {
  while (true) co_await sleepFor(std::chrono::milliseconds(5));
}

class LocalTailoring : public ::testing::Test {
 protected:
  void SetUp() override {
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();  // not configured: the local path
    options.pollPause = [] { return closedPause(); };
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-local-tailoring-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    resume_ = (folder_ / "Tailored.pdf").string();
    std::ofstream(resume_) << "%PDF-1.4";
  }
  void TearDown() override {
    service_->stop();
    std::filesystem::remove_all(folder_);
  }
  void replyRun(const Json& run) { server_.replyJson(200, run.dump()); }
  // The queue reload of the run's completion (no jobs).
  void replyRefresh() {
    server_.replyJson(200, R"({"us_only":true})");
    server_.replyJson(200, Json{{"profile", {{"name", "A"}, {"email_configured", true}, {"phone_configured", true},
                                             {"resume_ready", true}}},
                                {"stats", {{"total", 0}}}, {"jobs", Json::array()}}.dump());
  }
  Task<DocumentsResponse> prepare() {
    return service_->tailorResumeAndWait(tailoredJob(), std::nullopt,
                                         [this](std::string text) { statuses_.push_back(std::move(text)); });
  }
  std::string failureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no failure";
  }
  std::vector<std::string> requestLines() {
    std::vector<std::string> lines;
    for (const auto& received : server_.received()) lines.push_back(received.head.substr(0, received.head.find(" HTTP/")));
    return lines;
  }

  ScriptedServer server_;
  std::shared_ptr<DesktopService> service_;
  std::filesystem::path folder_;
  std::string resume_;
  std::vector<std::string> statuses_;
};

// Tests a fresh run on an idle pipeline: started with the job's address, followed, its tailored
// PDF returned and the remembered run let go.
TEST_F(LocalTailoring, StartsARunAndReturnsItsTailoredResume) {
  replyRun({{"state", "idle"}});
  replyRun(tailorRun("running"));
  replyRun(tailorRun("completed", 0));
  replyRefresh();
  server_.replyJson(200, Json{{"resume", resume_}, {"resume_is_tailored", true}}.dump());
  const auto revision = service_->resumeDocumentsRevision.get();

  const DocumentsResponse documents = blockOn(prepare());

  // The run's résumé, under its upload name.
  EXPECT_EQ(documents.sourceResumeName, std::optional<std::string>("Tailored.pdf"));
  ASSERT_TRUE(documents.resume);
  EXPECT_TRUE(std::filesystem::exists(*documents.resume));
  EXPECT_TRUE(DesktopServiceTestPeer::pendingTailoringRuns(*service_).empty());
  EXPECT_TRUE(service_->cloudTailoringJobs.get().empty());
  EXPECT_EQ(service_->resumeDocumentsUpdatedJobURL, std::optional<std::string>(kTailoredURL));
  EXPECT_GT(service_->resumeDocumentsRevision.get(), revision);
  const auto received = server_.received();
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(received[1].head.substr(0, received[1].head.find("\r\n")), "POST /api/pipeline/start HTTP/1.1");
  EXPECT_EQ(Json::parse(received[1].body), (Json{{"action", "tailor-job"}, {"scope_label", "Engineer"},
                                                 {"job_url", kTailoredURL}, {"respect_eligibility", true}}));
  EXPECT_TRUE(statuses_.empty());
}

// Tests the outcomes of a run the preparation adopts (this job's run already under way): no second
// run is started, and a run that did not complete says why, from the reloaded job, the documents'
// latest attempt or the run's log.
TEST_F(LocalTailoring, AdoptedRunOutcomes) {
  struct Case {
    const char* name;
    Json final;
    Json detail;  // the reloaded job
    Json documents;
    std::string failure;
  };
  const Json job = tailoredJob().toJson();
  Json excluded = job;
  excluded["eligibility"] = "ineligible_role";
  const Json failedAttempt = {{"resume", resume_},
                              {"latest_tailoring_attempt", {{"status", "rejected"}, {"errors", {"Too long.", "Off topic.", "Third."}}}}};
  Json logged = tailorRun("failed", 1);
  logged["log_path"] = "/var/log/tailor.log";
  const std::vector<Case> cases = {
      {"excluded job", tailorRun("completed", 1), {{"job", excluded}}, Json::object(),
       std::string(AutoApplyDriverError::kSkipPrefix) + "Role is outside your configured target roles."},
      {"failed attempt", tailorRun("completed"), {{"job", job}}, failedAttempt,
       "Latest résumé attempt failed. Too long. Off topic. No fields were filled."},
      {"run log", logged, {{"job", job}}, Json::object(),
       "Résumé generation failed. No fields were filled. Log: /var/log/tailor.log"},
      {"completed without a tailored PDF", tailorRun("completed", 0), {{"job", job}}, {{"resume", resume_}},
       "Tailoring did not produce a usable résumé PDF. No fields were filled."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    options.pollPause = [] { return closedPause(); };
    auto service = DesktopService::create(server.url(), "TOKEN", options);
    server.replyJson(200, tailorRun("running").dump());
    server.replyJson(200, c.final.dump());
    server.replyJson(200, R"({"us_only":true})");
    server.replyJson(200, Json{{"profile", {{"name", "A"}, {"email_configured", true}, {"phone_configured", true},
                                            {"resume_ready", true}}},
                               {"stats", {{"total", 0}}}, {"jobs", Json::array()}}.dump());
    const bool completed = c.final.at("state") == "completed" && c.final.value("exit_code", -1) == 0;
    if (!completed) server.replyJson(200, c.detail.dump());
    server.replyJson(200, c.documents.dump());
    std::string failure = failureOf([&] {
      (void)blockOn(service->tailorResumeAndWait(tailoredJob(), std::nullopt, [](std::string) {}));
    });
    EXPECT_EQ(failure, c.failure);
    EXPECT_TRUE(DesktopServiceTestPeer::pendingTailoringRuns(*service).empty());
    for (const auto& received : server.received()) {
      EXPECT_EQ(received.head.find("/api/pipeline/start"), std::string::npos);
    }
    service->stop();
  }
}

// Tests the retry sequence after the local service restarted mid-run: the wait fails and keeps the
// run; the first retry finds another run and lets it go; the next retry starts a fresh run.
TEST_F(LocalTailoring, RetryAfterTheRunChanged) {
  replyRun(tailorRun("running"));
  replyRun(tailorRun("running", std::nullopt, 99));
  EXPECT_EQ(failureOf([&] { (void)blockOn(prepare()); }),
            "The tailoring run changed. No fields were filled. Review the pipeline before retrying.");
  const auto& kept = DesktopServiceTestPeer::pendingTailoringRuns(*service_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.at(kTailoredURL).pid, std::optional<std::int64_t>(41));

  replyRun(tailorRun("running", std::nullopt, 99));
  EXPECT_EQ(failureOf([&] { (void)blockOn(prepare()); }),
            "The previous tailoring run is no longer tracked. Review the current pipeline, then Retry to reconnect or "
            "start a fresh run.");
  EXPECT_TRUE(DesktopServiceTestPeer::pendingTailoringRuns(*service_).empty());

  replyRun({{"state", "idle"}});
  server_.replyJson(500, R"({"error":"The pipeline is busy."})");
  replyRun({{"state", "idle"}});  // looked at again after the refusal: nothing holds the pipeline
  EXPECT_EQ(failureOf([&] { (void)blockOn(prepare()); }), "The pipeline is busy.");
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /api/pipeline", "GET /api/pipeline", "GET /api/pipeline",
                                                      "GET /api/pipeline", "POST /api/pipeline/start",
                                                      "GET /api/pipeline"}));
}

// Tests a start refused because another run took the pipeline between the look and the start (a
// second worker's tailoring): the preparation waits for that run and starts its own, or follows the
// run when it is this job's own; it does not fail.
TEST(LocalTailoringTurn, ARefusedStartWaitsItsTurn) {
  struct Case {
    const char* name;
    Json holder;                     // the run holding the pipeline after the refusal
    std::vector<Json> afterRefusal;  // the replies after that look, up to the tailored run's end
    std::vector<std::string> lines;
    std::vector<std::string> statuses;
  };
  Json otherJob = tailorRun("running", std::nullopt, 7);
  otherJob["job_url"] = "https://jobs.example/tailor/2";
  otherJob["scope_label"] = "Designer";
  Json otherDone = otherJob;
  otherDone["state"] = "completed";
  const std::vector<Case> cases = {
      {"another job's run",
       otherJob,
       {otherDone, tailorRun("running"), tailorRun("completed", 0)},
       {"GET /api/pipeline", "POST /api/pipeline/start", "GET /api/pipeline", "GET /api/pipeline",
        "POST /api/pipeline/start", "GET /api/pipeline"},
       {"Waiting for Designer to finish; application scanning continues…"}},
      {"this job's own run",
       tailorRun("running"),
       {tailorRun("completed", 0)},
       {"GET /api/pipeline", "POST /api/pipeline/start", "GET /api/pipeline", "GET /api/pipeline"},
       {}},
  };
  std::string pattern = (std::filesystem::temp_directory_path() / "tavix-tailoring-turn-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  const std::filesystem::path folder = pattern;
  const std::string resume = (folder / "Tailored.pdf").string();
  std::ofstream(resume) << "%PDF-1.4";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    // One pause for the wait on the other run; the pipeline monitor's pauses never end.
    auto pauses = std::make_shared<int>(1);
    options.pollPause = [pauses]() -> Task<void> {
      if (*pauses > 0) {
        --*pauses;
        return []() -> Task<void> { co_return; }();
      }
      return closedPause();
    };
    auto service = DesktopService::create(server.url(), "TOKEN", options);
    server.replyJson(200, Json{{"state", "idle"}}.dump());
    server.replyJson(409, R"({"error":"A background task is already running. Wait for it to finish."})");
    server.replyJson(200, c.holder.dump());
    for (const Json& reply : c.afterRefusal) server.replyJson(200, reply.dump());
    server.replyJson(200, R"({"us_only":true})");
    server.replyJson(200, Json{{"profile", {{"name", "A"}, {"email_configured", true}, {"phone_configured", true},
                                            {"resume_ready", true}}},
                               {"stats", {{"total", 0}}}, {"jobs", Json::array()}}.dump());
    server.replyJson(200, Json{{"resume", resume}, {"resume_is_tailored", true}}.dump());
    std::vector<std::string> statuses;
    const DocumentsResponse documents = blockOn(service->tailorResumeAndWait(
        tailoredJob(), std::nullopt, [&statuses](std::string text) { statuses.push_back(std::move(text)); }));

    EXPECT_EQ(documents.sourceResumeName, std::optional<std::string>("Tailored.pdf"));
    std::vector<std::string> lines;
    for (const auto& received : server.received()) lines.push_back(received.head.substr(0, received.head.find(" HTTP/")));
    // The run's end reloads the queue and then the job's documents.
    ASSERT_GE(lines.size(), c.lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(c.lines.size())),
              c.lines);
    EXPECT_EQ(lines.back(), "POST /api/documents");
    EXPECT_EQ(statuses, c.statuses);
    service->stop();
  }
  std::filesystem::remove_all(folder);
}

// One worker's tailoring, its failure kept in `failure`.
Task<void> tailorAndKeepFailure(std::shared_ptr<DesktopService> service, Job job,
                                std::function<void(std::string)> status, std::string* failure) {
  try {
    (void)co_await service->tailorResumeAndWait(std::move(job), std::nullopt, std::move(status));
  } catch (const std::exception& error) {
    *failure = error.what();
  }
}

// Tests two batch workers tailoring two jobs on the one pipeline: B's run starts while A waits for
// its own, and B's wait loses the service. A's run then ends; B's run must stay remembered, so that
// B's retry reconnects to it and reads its résumé instead of starting a second run.
TEST(LocalTailoringWorkers, OneJobsOutcomeKeepsAnotherJobsRun) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavix-tailoring-workers-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  const std::filesystem::path folder = pattern;
  const std::string resume = (folder / "Tailored.pdf").string();
  std::ofstream(resume) << "%PDF-1.4";
  const std::string otherURL = "https://jobs.example/tailor/2";
  Json otherJob = tailoredJob().toJson();
  otherJob["id"] = "other-job";
  otherJob["url"] = otherURL;
  otherJob["target_url"] = otherURL + "/apply";
  Json otherRun = tailorRun("running", std::nullopt, 52);
  otherRun["job_url"] = otherURL;
  Json otherDone = otherRun;
  otherDone["state"] = "completed";
  otherDone["exit_code"] = 0;

  ScriptedServer server;
  DesktopService::Options options;
  options.cloud = std::make_shared<FakeCloudAccount>();
  // A waiter's pause follows its status line at once; the first one (A's) is where worker B runs.
  // The pipeline monitor's pauses, which no status precedes, never end.
  struct Turns {
    bool statusShown = false;
    std::function<Task<void>()> workerB;
  };
  auto turns = std::make_shared<Turns>();
  options.pollPause = [turns]() -> Task<void> {
    if (!turns->statusShown) return closedPause();
    turns->statusShown = false;
    if (auto worker = std::exchange(turns->workerB, nullptr)) return worker();
    return []() -> Task<void> { co_return; }();
  };
  auto service = DesktopService::create(server.url(), "TOKEN", options);
  const auto status = [turns](std::string) { turns->statusShown = true; };
  const auto refreshReplies = [&server] {
    server.replyJson(200, R"({"us_only":true})");
    server.replyJson(200, Json{{"profile", {{"name", "A"}, {"email_configured", true}, {"phone_configured", true},
                                            {"resume_ready", true}}},
                               {"stats", {{"total", 0}}}, {"jobs", Json::array()}}.dump());
  };
  std::string failureB = "no failure";
  turns->workerB = [&] { return tailorAndKeepFailure(service, Job::fromJson(otherJob), status, &failureB); };

  server.replyJson(200, Json{{"state", "idle"}}.dump());    // A looks at the pipeline
  server.replyJson(200, tailorRun("running").dump());       // A starts its run
  server.replyJson(200, tailorRun("running").dump());       // A's first poll: still running
  server.replyJson(200, tailorRun("completed", 0).dump());  // B looks: A's run has ended
  server.replyJson(200, otherRun.dump());                   // B starts its run
  for (int poll = 0; poll < 6; ++poll) server.replyJson(502, R"({"error":"Bad gateway"})");  // B loses the service
  server.replyJson(200, tailorRun("completed", 0).dump());  // A's next poll
  refreshReplies();
  server.replyJson(200, Json{{"resume", resume}, {"resume_is_tailored", true}}.dump());
  const DocumentsResponse documentsA = blockOn(service->tailorResumeAndWait(tailoredJob(), std::nullopt, status));

  EXPECT_EQ(documentsA.sourceResumeName, std::optional<std::string>("Tailored.pdf"));
  EXPECT_EQ(failureB,
            "Cannot check tailoring status. The run may still be working; Retry will reconnect without starting "
            "another run.");
  const auto& kept = DesktopServiceTestPeer::pendingTailoringRuns(*service);
  ASSERT_EQ(kept.size(), 1u) << "A's outcome dropped B's run";
  EXPECT_EQ(kept.begin()->first, otherURL);

  // B's retry, after its run finished meanwhile: it reconnects and starts nothing.
  const std::size_t before = server.received().size();
  server.replyJson(200, otherDone.dump());
  server.replyJson(200, otherDone.dump());
  refreshReplies();
  server.replyJson(200, Json{{"resume", resume}, {"resume_is_tailored", true}}.dump());
  const DocumentsResponse documentsB =
      blockOn(service->tailorResumeAndWait(Job::fromJson(otherJob), std::nullopt, status));
  EXPECT_EQ(documentsB.sourceResumeName, std::optional<std::string>("Tailored.pdf"));
  const auto received = server.received();
  for (std::size_t i = before; i < received.size(); ++i) {
    EXPECT_EQ(received[i].head.find("/api/pipeline/start"), std::string::npos) << "B's retry started a second run";
  }
  EXPECT_TRUE(DesktopServiceTestPeer::pendingTailoringRuns(*service).empty());
  service->stop();
  std::filesystem::remove_all(folder);
}

// Tests a run that ends between two polls while another worker's tailoring of another job takes the
// pipeline: the service shows only that run, and the job's own tailored résumé is its outcome.
TEST(LocalTailoringWorkers, ARunEndedUnseenIsReadFromTheJobsDocuments) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavix-tailoring-unseen-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  const std::filesystem::path folder = pattern;
  const std::string resume = (folder / "Tailored.pdf").string();
  std::ofstream(resume) << "%PDF-1.4";
  Json otherRun = tailorRun("running", std::nullopt, 52);
  otherRun["job_url"] = "https://jobs.example/tailor/2";
  otherRun["started_at"] = "2026-01-01T10:00:09Z";

  ScriptedServer server;
  DesktopService::Options options;
  options.cloud = std::make_shared<FakeCloudAccount>();
  auto statusShown = std::make_shared<bool>(false);
  // A waiter's pause follows its status line and ends at once; the pipeline monitor's never end.
  options.pollPause = [statusShown]() -> Task<void> {
    if (!std::exchange(*statusShown, false)) return closedPause();
    return []() -> Task<void> { co_return; }();
  };
  auto service = DesktopService::create(server.url(), "TOKEN", options);
  server.replyJson(200, Json{{"state", "idle"}}.dump());  // the pipeline is free
  server.replyJson(200, tailorRun("running").dump());     // the run starts
  server.replyJson(200, tailorRun("running").dump());     // first poll: still running
  server.replyJson(200, otherRun.dump());                 // next poll: another job's run holds the pipeline
  server.replyJson(200, R"({"us_only":true})");
  server.replyJson(200, Json{{"profile", {{"name", "A"}, {"email_configured", true}, {"phone_configured", true},
                                          {"resume_ready", true}}},
                             {"stats", {{"total", 0}}}, {"jobs", Json::array()}}.dump());
  server.replyJson(200, Json{{"resume", resume}, {"resume_is_tailored", true}}.dump());
  const DocumentsResponse documents = blockOn(service->tailorResumeAndWait(
      tailoredJob(), std::nullopt, [statusShown](std::string) { *statusShown = true; }));
  EXPECT_EQ(documents.sourceResumeName, std::optional<std::string>("Tailored.pdf"));
  EXPECT_TRUE(DesktopServiceTestPeer::pendingTailoringRuns(*service).empty());
  service->stop();
  std::filesystem::remove_all(folder);
}

// Tests the waiter's polls: bridged failures, the sixth failure in a row, a run still running, and
// a run that is not the expected one.
TEST(TailoringWaiterTest, Polls) {
  struct Case {
    const char* name;
    std::vector<std::optional<Json>> polls;  // nothing: the poll fails
    std::string outcome;                     // the returned run's state, or the error
    std::vector<std::string> statuses;
  };
  const std::string reconnecting = "Reconnecting to the tailoring run…";
  const std::string running = "Tailoring résumé — still running. Waiting before filling…";
  const std::vector<Case> cases = {
      {"five failures bridged",
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, tailorRun("completed", 0)},
       "completed",
       std::vector<std::string>(5, reconnecting)},
      {"sixth failure in a row",
       {std::nullopt, std::nullopt, std::nullopt, tailorRun("running"), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt},
       "Cannot check tailoring status. The run may still be working; Retry will reconnect without starting another run.",
       {reconnecting, reconnecting, reconnecting, running, reconnecting, reconnecting, reconnecting, reconnecting,
        reconnecting}},
      {"still running", {tailorRun("running"), tailorRun("running"), tailorRun("failed", 2)}, "failed",
       {running, running}},
      {"another run", {tailorRun("running", std::nullopt, 7)}, "The tailoring run changed. No fields were filled. Review the pipeline before retrying.",
       {}},
      // One run at a time: another worker's tailoring of another job means this one ended unseen.
      {"another job's run", {tailorRun("running"), [] {
         Json other = tailorRun("running", std::nullopt, 52);
         other["job_url"] = "http://other.example/jobs/2";
         other["started_at"] = "2026-01-01T10:00:09Z";
         return other;
       }()},
       TailoringWaiter::kEndedUnseen, {running}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto polls = std::make_shared<std::deque<std::optional<Json>>>(c.polls.begin(), c.polls.end());
    auto sleeps = std::make_shared<int>(0);
    std::vector<std::string> statuses;
    std::string outcome;
    try {
      outcome = blockOn(TailoringWaiter::wait(
                            PipelineRun::fromJson(tailorRun("running")),
                            [polls]() -> Task<PipelineRun> {
                              const auto next = polls->front();
                              polls->pop_front();
                              if (!next) throw DesktopServiceError::backendUnavailable("offline");
                              co_return PipelineRun::fromJson(*next);
                            },
                            [&](const std::string& text) { statuses.push_back(text); },
                            [sleeps]() -> Task<void> {
                              ++*sleeps;
                              co_return;
                            }))
                    .state;
    } catch (const DesktopServiceError& error) {
      outcome = error.what();
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(*sleeps, static_cast<int>(c.statuses.size()));
    EXPECT_TRUE(polls->empty());
  }
}

}  // namespace
}  // namespace tavix
