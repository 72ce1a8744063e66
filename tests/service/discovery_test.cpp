// Tests of the company directory, the daily discovery status and roles, and the background
// discovery monitor, against a scripted server.
#include <gtest/gtest.h>

#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

const Json kDirectoryItem = {{"slug", "acme"}, {"name", "Acme"}, {"rank", 1}, {"tagline", "Anvils"},
                             {"industries", Json::array()}, {"collections", {"yc"}}, {"ats", "greenhouse"},
                             {"job_count", 4}, {"is_greenhouse", true}, {"is_featured", true},
                             {"careers_url", "https://boards.greenhouse.io/acme"}};
const Json kDirectorySummary = {{"shown", 1}, {"greenhouse", 1}, {"catalog_total", 1}, {"h1b_sponsors", 0},
                                {"yc_companies", 1}, {"open_jobs", 4}};

std::string statusReply(const std::optional<std::string>& completedAt, std::optional<int> added = std::nullopt,
                        std::optional<std::vector<std::string>> roles = std::nullopt) {
  Json status = {{"target", 50}, {"priority", Json::array()}, {"countries", {"US"}}};
  if (completedAt) status["last_completed_at"] = *completedAt;
  if (added) {
    status["last_result"] = {{"target", 50}, {"new", *added}, {"matched", 9}, {"countries", {"US"}},
                             {"companies_scanned", 20}, {"target_met", false}, {"completed_at", completedAt.value_or("")}};
  }
  if (roles) status["target_roles"] = *roles;
  return status.dump();
}

Task<void> shortPause() { co_await sleepFor(std::chrono::milliseconds(1)); }

// Runs the main loop until `done` holds, for at most 20 s; whether it holds.
bool loopUntil(const std::function<bool()>& done) {
  return blockOn([](std::function<bool()> done) -> Task<bool> {
    for (int turn = 0; turn < 20000 && !done(); ++turn) co_await sleepFor(std::chrono::milliseconds(1));
    co_return done();
  }(done));
}

std::shared_ptr<DesktopService> discoveryClient(const ScriptedServer& server, std::shared_ptr<FakeCloudAccount> cloud = nullptr) {
  DesktopService::Options options;
  options.cloud = cloud ? cloud : std::make_shared<FakeCloudAccount>();
  options.pollPause = shortPause;
  return DesktopService::create(server.url(), "TOKEN", options);
}

// Tests that a directory load publishes the companies, that a failed one keeps them and says why,
// and that the next good load clears the message.
TEST(CompanyDirectory, LoadFailureAndReload) {
  ScriptedServer server;
  auto service = discoveryClient(server);
  const std::string good = Json{{"companies", {kDirectoryItem}}, {"summary", kDirectorySummary}, {"updated_at", "t"}}.dump();
  server.replyJson(200, good);
  server.replyJson(500, R"({"error":"Directory is rebuilding."})");
  server.replyJson(200, good);
  blockOn(service->refreshCompanyDirectory());
  ASSERT_EQ(service->companies->size(), 1u);
  EXPECT_EQ(service->companyDirectorySummary.get()->openJobs, 4);
  blockOn(service->refreshCompanyDirectory());
  EXPECT_EQ(service->companies->size(), 1u);
  EXPECT_EQ(service->companyDirectoryMessage.get(), std::optional<std::string>("Directory is rebuilding."));
  blockOn(service->refreshCompanyDirectory());
  EXPECT_FALSE(service->companyDirectoryMessage.get().has_value());
  EXPECT_FALSE(service->isCompanyDirectoryLoading.get());
  EXPECT_EQ(server.received()[0].head.rfind("GET /api/companies HTTP/1.1", 0), 0u);
  service->stop();
}

// Tests that a second directory load while one runs sends nothing.
TEST(CompanyDirectory, SingleFlight) {
  ScriptedServer server;
  auto service = discoveryClient(server);
  server.replyJson(200, Json{{"companies", Json::array()}, {"summary", kDirectorySummary}, {"updated_at", "t"}}.dump());
  server.hold();
  auto first = spawn(service->refreshCompanyDirectory());
  ASSERT_TRUE(loopUntil([&] { return server.received().size() == 1; }));
  blockOn(service->refreshCompanyDirectory());
  server.release();
  blockOn(first.value());
  EXPECT_EQ(server.received().size(), 1u);
  EXPECT_FALSE(service->isCompanyDirectoryLoading.get());
  service->stop();
}

// Tests the status refresh: null and failures clear the status, and without a cloud a blank roles
// draft takes the discovery's roles one per line.
TEST(DailyDiscovery, StatusAndRolesDraft) {
  struct Case {
    const char* name;
    bool cloudConfigured;
    std::string draft;
    int status;
    std::string body;
    bool statusPublished;
    std::string draftAfter;
  };
  const std::vector<Case> cases = {
      {"null reply", false, " \n", 200, "null", false, ""},
      {"failed request", false, "", 500, "{}", false, ""},
      {"roles into a blank draft", false, " \n ", 200, statusReply("t1", 2, std::vector<std::string>{"Analyst", "Engineer"}), true,
       "Analyst\nEngineer"},
      {"a draft with text stays", false, "Designer", 200, statusReply("t1", 2, std::vector<std::string>{"Analyst"}), true, "Designer"},
      {"never with a cloud", true, "", 200, statusReply("t1", 2, std::vector<std::string>{"Analyst"}), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    auto cloud = std::make_shared<FakeCloudAccount>();
    cloud->configured_ = c.cloudConfigured;
    auto service = discoveryClient(server, cloud);
    service->dailyDiscoveryStatus.set(json::decode<DailyDiscoveryStatus>(json::parse(statusReply("old"))));
    service->searchRolesDraft.set(c.draft);
    server.replyJson(c.status, c.body);
    blockOn(service->refreshDailyDiscoveryStatus());
    EXPECT_EQ(service->dailyDiscoveryStatus.get().has_value(), c.statusPublished);
    EXPECT_EQ(service->searchRolesDraft.get(), c.draftAfter);
    service->stop();
  }
}

// Tests that saving roles sends them unchanged, then reloads the status; a reply without
// matching_mode fails the save and reloads nothing.
TEST(DailyDiscovery, SaveRoles) {
  ScriptedServer server;
  auto service = discoveryClient(server);
  server.replyJson(200, R"({"target_roles":[],"matching_mode":"title"})");
  server.replyJson(200, statusReply("t1"));
  blockOn(service->saveDiscoveryRoles({}));
  ASSERT_EQ(server.received().size(), 2u);
  EXPECT_EQ(json::parse(server.received()[0].body), (Json{{"target_roles", Json::array()}}));
  EXPECT_TRUE(service->dailyDiscoveryStatus.get().has_value());

  server.replyJson(200, R"({"target_roles":["A"]})");
  EXPECT_THROW(blockOn(service->saveDiscoveryRoles({" A", "A"})), json::DecodingError);
  EXPECT_EQ(json::parse(server.received()[2].body), (Json{{"target_roles", {" A", "A"}}}));
  EXPECT_EQ(server.received().size(), 3u);
  service->stop();
}

// Tests the comparison of the observed and the latest completion texts.
TEST(DailyDiscovery, ShouldRefreshForCompletion) {
  using Text = std::optional<std::string>;
  struct Case {
    Text observed, latest;
    bool expected;
  };
  const std::vector<Case> cases = {{std::nullopt, std::nullopt, false}, {std::nullopt, "t1", true},
                                   {"t1", "t1", false},                 {"t1", "t0", true},
                                   {"t1", std::nullopt, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopService::shouldRefreshForDiscoveryCompletion(c.observed, c.latest), c.expected)
        << c.observed.value_or("-") << " " << c.latest.value_or("-");
  }
}

// Tests that the monitor takes the first status it receives as its starting point without
// announcing it, reloads nothing for a repeated completion, and announces a later scan once.
TEST(DailyDiscovery, MonitorSeedsFromTheFirstStatus) {
  ScriptedServer server;
  auto service = discoveryClient(server);
  server.replyJson(200, statusReply("2026-12-15T06:00:00Z", 7));  // finished before the launch
  server.replyJson(200, statusReply("2026-12-15T06:00:00Z", 7));
  server.replyJson(200, statusReply(std::nullopt));
  server.replyJson(200, statusReply("2026-12-15T18:00:00Z", 1));
  server.replyJson(200, R"({"us_only":true})");
  server.replyJson(200, R"({"profile":{"name":"A","email_configured":true,"phone_configured":true,"resume_ready":true},)"
                        R"("stats":{"total":0},"jobs":[]})");
  auto monitor = spawn(service->monitorBackgroundDiscovery());
  ASSERT_TRUE(loopUntil([&] { return service->pipelineMessage.get().has_value(); }));
  EXPECT_EQ(*service->pipelineMessage.get(), "Scheduled role scan complete — added 1 new U.S. job.");
  const auto received = server.received();
  ASSERT_GE(received.size(), 6u);
  // Four polls before the first reload: the scan of before the launch was not news.
  for (std::size_t poll = 0; poll < 4; ++poll) EXPECT_EQ(received[poll].head.rfind("GET /api/discovery/daily", 0), 0u);
  EXPECT_EQ(received[4].head.rfind("POST /api/jobs/geography", 0), 0u);
  monitor.cancel();
  blockOn([](TaskHandle<void> monitor) -> Task<void> {
    try {
      co_await monitor.value();
    } catch (const CancellationError&) {
    }
  }(monitor));
  service->stop();
}

}  // namespace
}  // namespace tavix
