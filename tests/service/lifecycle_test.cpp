// Tests of start(), stop(), refresh() and the cloud-connection observer, against the stand-in and
// against a scripted server.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cloud/desktop_service_error.h"
#include "service/local_service_launch.h"
#include "service_test_support.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;
using State = DesktopService::State;

class Lifecycle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string setup = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }
  void SetUp() override {
    char pattern[] = "/tmp/tavix-lifecycle-XXXXXX";
    data_ = ::mkdtemp(pattern);
    cloud_ = std::make_shared<FakeCloudAccount>();
    options_.cloud = cloud_;
    options_.environment = [this] {
      auto environment = currentEnvironment();
      environment["CORVANE_DIR"] = data_.string();
      return environment;
    };
  }
  void TearDown() override {
    if (service_) service_->stop();
    pump(300);
    fs::remove_all(data_);
  }
  std::shared_ptr<DesktopService>& make() { return service_ = DesktopService::create(options_); }

  fs::path data_;
  std::shared_ptr<FakeCloudAccount> cloud_;
  DesktopService::Options options_;
  std::shared_ptr<DesktopService> service_;
};

// Tests that start() launches the stand-in and publishes its demo queue, profile and statistics.
TEST_F(Lifecycle, StartPublishesTheDemoQueue) {
  auto& service = make();
  blockOn(service->start());
  ASSERT_EQ(service->state.get(), State::connected()) << service->state->message;
  // The stand-in's source check drops its archived demo job.
  ASSERT_EQ(service->jobs->size(), 4u);
  EXPECT_EQ(service->jobs->front().company, "Northwind Traders");
  for (const auto& job : service->jobs.get()) EXPECT_NE(job.state, std::optional<std::string>("archived"));
  EXPECT_EQ(service->jobsRevision.get(), 1);
  ASSERT_TRUE(service->profile.get());
  // Without a cloud the stand-in has no account to ask and serves its demo applicant, named so.
  EXPECT_EQ(service->profile.get()->name, "Avery Quinn (demo applicant)");
  ASSERT_TRUE(service->stats.get());
  EXPECT_EQ(service->stats.get()->total, 5);
  blockOn(service->refreshApplicationReviews());
  EXPECT_TRUE(service->applicationReviews->empty());

  // A detail comes from the local service for a queued job.
  const auto detail = blockOn(service->detail(service->jobs->front()));
  EXPECT_EQ(detail.id, service->jobs->front().id);

  // A refusal of the stand-in reaches the caller unchanged.
  try {
    (void)blockOn(service->resumeEmbeddedPreparation("unknown-run", false));
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::server);
    EXPECT_STREQ(error.what(), "Preparation run not found.");
  }

  // A run started, finished and listed through the stand-in.
  const auto run = blockOn(service->startEmbeddedPreparation(service->jobs->front(), "TAB-1", std::nullopt));
  EXPECT_TRUE(run.isRunning());
  const auto finished = blockOn(service->finishEmbeddedPreparation(run.id, "TAB-1", run.url, true, "Ready.", {}));
  EXPECT_EQ(finished.state, "ready");
  ASSERT_EQ(service->applicationReviews->size(), 1u);
  EXPECT_EQ(service->applicationReviews->front().id, run.id);

  // Deleting the job deletes its saved review with it: the Review list keeps no card of it.
  const std::size_t queued = service->jobs->size();
  blockOn(service->deleteJob(finished.job));
  EXPECT_EQ(service->jobs->size(), queued - 1);
  EXPECT_TRUE(service->applicationReviews->empty());
}

// Tests that with a cloud configuration the saved session is restored first and the queue load
// hands an empty token over while the account is not connected.
TEST_F(Lifecycle, StartWithTheCloudConfiguredButSignedOut) {
  cloud_->configured_ = true;
  cloud_->sessionChecked_ = false;
  auto& service = make();
  blockOn(service->start());
  EXPECT_EQ(service->state.get(), State::connected()) << service->state->message;
  EXPECT_EQ(cloud_->restores, 1);
  EXPECT_EQ(cloud_->tokenRequests, 0);
  EXPECT_TRUE(DesktopServiceTestPeer::hasCloudSessionRefreshTask(*service));
  EXPECT_TRUE(cloud_->calls.empty()) << "no cloud bootstrap while signed out";
}

// Tests that stop() during a start that waits for the launch ends it silently, and a later
// start() launches anew.
TEST_F(Lifecycle, StopDuringStartEndsItSilently) {
  auto& service = make();
  auto starting = spawn(service->start());
  for (int i = 0; i < 500 && !service->baseURL(); ++i) pump(1);
  ASSERT_TRUE(service->baseURL());
  service->stop();
  blockOn(starting.value());
  EXPECT_EQ(service->state.get(), State::starting());
  try {
    (void)blockOn(DesktopServiceTestPeer::request<json::Json>(*service, "/api/health"));
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Local service is not connected.");
  }
  blockOn(service->start());
  EXPECT_EQ(service->state.get(), State::connected());
}

// Tests that under the unit-test host start() does nothing beyond the search preferences.
TEST_F(Lifecycle, UnitTestHostStartsNothing) {
  options_.unitTestHost = true;
  auto& service = make();
  service->searchRolesDraft = "old";
  blockOn(service->start());
  EXPECT_EQ(service->state.get(), State::starting());
  EXPECT_EQ(service->searchRolesDraft.get(), "");
  EXPECT_FALSE(service->baseURL());
}

// Tests the connection observer: the same session keeps the catalog's jobs; a sign-out drops
// them and the reviews at once, then reloads and ends connected.
TEST_F(Lifecycle, ConnectionObserver) {
  cloud_->configured_ = true;
  auto& service = make();
  blockOn(service->start());
  ASSERT_EQ(service->state.get(), State::connected());
  auto catalogJob = service->jobs->front();
  catalogJob.url = "http://catalog.example/1";
  catalogJob.discoveryStrategy = "backend_catalog";
  service->jobs.modify([&](auto& jobs) { jobs.push_back(catalogJob); });
  service->catalogOwner = cloud_->revision_;
  service->catalogNextOffset = 20;

  cloud_->setConnected(true);
  EXPECT_EQ(service->jobs->back().url, catalogJob.url) << "same session: the catalog results stay";
  EXPECT_EQ(service->catalogNextOffset, std::optional<std::int64_t>(20));
  pump(300);

  service->applicationReviews.set({BrowserReviewRun{}});
  service->jobs.modify([&](auto& jobs) { jobs.push_back(catalogJob); });
  cloud_->setConnected(false);
  EXPECT_TRUE(service->applicationReviews->empty());
  EXPECT_FALSE(service->catalogOwner);
  EXPECT_FALSE(service->catalogNextOffset);
  for (const auto& job : service->jobs.get()) EXPECT_NE(job.url, catalogJob.url);
  service->state = State::starting();
  for (int i = 0; i < 200 && !(service->state.get() == State::connected()); ++i) pump(20);
  EXPECT_EQ(service->state.get(), State::connected());
}

// ---- Queue loads against a scripted server ----

json::Json jobJson(const std::string& url, const std::string& target, const std::string& state) {
  return {{"id", "id-" + url}, {"url", url}, {"target_url", target}, {"company", "C"}, {"state", state},
          {"has_resume", false}, {"has_cover_letter", false}, {"policy", {{"mode", "guided"}, {"reason", "r"}}}};
}

json::Json bootstrapJson(json::Json jobs, const std::string& name = "Local") {
  return {{"profile", {{"name", name}, {"email_configured", true}, {"phone_configured", false}, {"resume_ready", true}}},
          {"stats", {{"total", jobs.size()}}},
          {"jobs", std::move(jobs)}};
}

class QueueLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = std::make_shared<FakeCloudAccount>();
    DesktopService::Options options;
    options.cloud = cloud_;
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
  }
  void TearDown() override { service_->stop(); }
  void replyAllowed(std::vector<std::string> urls) { server_.replyJson(200, json::Json{{"urls", urls}}.dump()); }
  std::vector<std::string> urls() {
    std::vector<std::string> result;
    for (const auto& job : service_->jobs.get()) result.push_back(job.url);
    return result;
  }

  ScriptedServer server_;
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
};

// Tests the merge of the cloud bootstrap: applied cloud jobs replace local ones matched by url or
// target, come after the local jobs, and new cloud jobs follow; the cloud's profile wins.
TEST_F(QueueLoad, CloudBootstrapMerge) {
  cloud_->configured_ = true;
  cloud_->connected_ = true;
  const auto local = json::Json::array({jobJson("a", "a/apply", "scored"), jobJson("b", "b/apply", "scored")});
  cloud_->reply = [](const FakeCloudAccount::Call& call) -> json::Json {
    if (call.path != "v1/bootstrap") return nullptr;
    return bootstrapJson(json::Json::array({jobJson("c1", "a", "applied"), jobJson("b", "b2/apply", "scored"),
                                            jobJson("c3", "c3/apply", "scored")}),
                         "Cloud");
  };
  server_.replyJson(200, R"({"ok": true})");
  server_.replyJson(200, R"({"us_only": true})");
  server_.replyJson(200, bootstrapJson(local).dump());
  replyAllowed({"a/apply", "b/apply"});  // the local list, published at once (the list was empty)
  replyAllowed({"b/apply", "a", "c3/apply"});
  blockOn(service_->refresh());
  EXPECT_EQ(urls(), (std::vector<std::string>{"b", "c1", "c3"}));
  EXPECT_EQ(service_->profile.get()->name, "Cloud");
  EXPECT_EQ(service_->stats.get()->total, 2);
  EXPECT_EQ(service_->jobsRevision.get(), 2);
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(json::parse(received[0].body), (json::Json{{"access_token", "ACCESS"}}));
  EXPECT_EQ(json::parse(received[1].body), (json::Json{{"us_only", true}}));
  EXPECT_EQ(json::parse(received[4].body)["jobs"][1],
            (json::Json{{"url", "a"}, {"location", ""}, {"state", "applied"}}));

  // Next load, signed out: a published applied job stays applied when the service reports it
  // in another state; a job whose target is not allowed is not published.
  cloud_->connected_ = false;
  server_.replyJson(200, R"({"ok": true})");
  server_.replyJson(200, R"({"us_only": true})");
  server_.replyJson(200, bootstrapJson(json::Json::array({jobJson("c1", "a", "scored"), jobJson("z", "z/apply", "scored")})).dump());
  replyAllowed({"a"});
  blockOn(service_->refresh());
  ASSERT_EQ(service_->jobs->size(), 1u);
  EXPECT_EQ(service_->jobs->front().state, std::optional<std::string>("applied"));
  EXPECT_EQ(service_->profile.get()->name, "Local");
}

// Tests that two refresh() calls at once make one load, and both see its failure.
TEST_F(QueueLoad, ConcurrentRefreshesShareOneLoad) {
  server_.replyJson(200, R"({"us_only": true})");
  server_.replyJson(200, bootstrapJson(json::Json::array({jobJson("a", "a/apply", "scored")})).dump());
  replyAllowed({"a/apply"});
  replyAllowed({"a/apply"});
  auto first = spawn(service_->refresh());
  auto second = spawn(service_->refresh());
  blockOn(first.value());
  blockOn(second.value());
  EXPECT_EQ(server_.received().size(), 4u);
  EXPECT_EQ(urls(), std::vector<std::string>{"a"});

  server_.replyJson(200, "{}");  // a geography reply without "us_only"
  auto third = spawn(service_->refresh());
  auto fourth = spawn(service_->refresh());
  EXPECT_THROW(blockOn(third.value()), json::DecodingError);
  EXPECT_THROW(blockOn(fourth.value()), json::DecodingError);
  EXPECT_EQ(server_.received().size(), 5u);
}

// Tests that the source check sends at most 2000 distinct target URLs per request, each request with
// the jobs whose targets it holds, in the list's order (later jobs share targets of every batch).
TEST_F(QueueLoad, SourceCheckBatches) {
  json::Json jobs = json::Json::array();
  std::vector<std::string> targetOfJob;
  for (int i = 0; i < 5000; ++i) {
    targetOfJob.push_back("t" + std::to_string(i < 4500 ? i : (i - 4500) * 9));
    jobs.push_back(jobJson("u" + std::to_string(i), targetOfJob.back(), "scored"));
  }
  service_->jobs.set({Job::fromJson(jobJson("old", "old", "scored"))});  // on screen: only one publication
  server_.replyJson(200, R"({"us_only": true})");
  server_.replyJson(200, bootstrapJson(jobs).dump());
  for (int i = 0; i < 3; ++i) replyAllowed({});
  blockOn(service_->refresh());
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 5u);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 2; i < received.size(); ++i) {
    const json::Json body = json::parse(received[i].body);
    sizes.push_back(body["urls"].size());
    const std::set<std::string> urls(body["urls"].begin(), body["urls"].end());
    std::vector<std::string> expected;
    for (const auto& target : targetOfJob) {
      if (urls.count(target)) expected.push_back(target);
    }
    std::vector<std::string> sent;
    for (const auto& entry : body["jobs"]) sent.push_back(entry["url"].get<std::string>());
    EXPECT_EQ(sent, expected) << "request " << i;
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2000, 2000, 500}));
  EXPECT_TRUE(service_->jobs->empty());
}

// Tests that a job's record read again gives its listed job the employer, place and title its posting
// names now (the card of a job added before its posting could be read, or read by an earlier reader,
// is drawn from the list), and that a record naming them as listed leaves the list as it is.
TEST_F(QueueLoad, ADetailNamingTheEmployerAndPlaceAnewUpdatesTheListedJob) {
  json::Json added = jobJson("https://jobs.example.test/1", "https://jobs.example.test/1", "discovered");
  added["company"] = "jobs.example.test";
  json::Json other = jobJson("https://jobs.example.test/2", "https://jobs.example.test/2", "discovered");
  server_.replyJson(200, R"({"us_only": true})");
  server_.replyJson(200, bootstrapJson(json::Json::array({added, other})).dump());
  for (int check = 0; check < 2; ++check) replyAllowed({"https://jobs.example.test/1", "https://jobs.example.test/2"});
  blockOn(service_->refresh());
  ASSERT_EQ(service_->jobs->size(), 2u);
  const std::int64_t revision = service_->jobsRevision.get();

  json::Json read = added;
  read["title"] = "Teller";
  read["company"] = "Rio Grande Credit Union";
  read["location"] = "Las Cruces, NM";
  read["full_description"] = "Keep the members' ledgers.";
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time == 0 ? "read anew" : "read as listed");
    server_.replyJson(200, json::Json{{"job", read}}.dump());
    const Job detail = blockOn(service_->detail(service_->jobs->front()));
    EXPECT_EQ(detail.company, "Rio Grande Credit Union");
    const Job& listed = service_->jobs->front();
    EXPECT_EQ(listed.title, std::optional<std::string>("Teller"));
    EXPECT_EQ(listed.company, "Rio Grande Credit Union");
    EXPECT_EQ(listed.location, std::optional<std::string>("Las Cruces, NM"));
    EXPECT_EQ(service_->jobs->back().company, "C") << "another job keeps its own";
    EXPECT_EQ(service_->jobsRevision.get(), revision + 1) << "raised once, for the change";
  }
}

// Tests that the detail of a catalog job comes from the cloud by its url.
TEST_F(QueueLoad, CatalogDetailComesFromTheCloud) {
  cloud_->reply = [](const FakeCloudAccount::Call&) { return json::Json{{"job", jobJson("k", "k/apply", "scored")}}; };
  auto catalog = Job::fromJson(jobJson("k", "k/apply", "scored"));
  catalog.discoveryStrategy = "backend_catalog";
  EXPECT_EQ(blockOn(service_->detail(catalog)).url, "k");
  ASSERT_EQ(cloud_->calls.size(), 1u);
  EXPECT_EQ(cloud_->calls[0].path, "v1/jobs/catalog-detail");
  EXPECT_EQ(cloud_->calls[0].method, "GET");
  EXPECT_EQ(cloud_->calls[0].query, (QueryItems{{"url", "k"}}));
  EXPECT_TRUE(server_.received().empty());
}

}  // namespace
}  // namespace tavix
