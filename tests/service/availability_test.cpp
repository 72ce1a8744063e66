// Tests of validateAvailability(): which target URLs are sent and in which batches, which published
// jobs an answer removes, skipped batches and cancellation; against a scripted server.
#include <gtest/gtest.h>

#include <algorithm>

#include "service_test_support.h"

namespace tavix {
namespace {

Job makeJob(const std::string& name, std::optional<std::string> state = "scored") {
  Job job;
  job.id = "id-" + name;
  job.url = "u-" + name;
  job.targetURL = "t-" + name;
  job.company = "C";
  job.state = std::move(state);
  return job;
}

std::vector<Job> numberedJobs(int count) {
  std::vector<Job> jobs;
  for (int index = 0; index < count; ++index) jobs.push_back(makeJob(std::to_string(index)));
  return jobs;
}

std::string expiredReply(const std::vector<std::string>& urls) { return json::Json{{"expired_urls", urls}}.dump(); }

// A client attached to `server`, with a cloud account that is not configured.
std::shared_ptr<DesktopService> clientOf(const ScriptedServer& server) {
  DesktopService::Options options;
  options.cloud = std::make_shared<FakeCloudAccount>();
  return DesktopService::create(server.url(), "TOKEN", options);
}

class Availability : public ::testing::Test {
 protected:
  void SetUp() override { service_ = clientOf(server_); }
  void TearDown() override { service_->stop(); }

  // The URL lists of the requests received, each checked to be the availability request.
  std::vector<std::vector<std::string>> sentBatches() {
    std::vector<std::vector<std::string>> batches;
    for (const auto& received : server_.received()) {
      EXPECT_EQ(received.head.rfind("POST /api/jobs/validate-availability HTTP/1.1", 0), 0u) << received.head;
      batches.push_back(json::parse(received.body).at("urls").get<std::vector<std::string>>());
    }
    return batches;
  }
  std::vector<std::string> publishedIDs() {
    std::vector<std::string> ids;
    for (const auto& job : service_->jobs.get()) ids.push_back(job.id);
    return ids;
  }

  ScriptedServer server_;
  std::shared_ptr<DesktopService> service_;
};

// Tests that applied and catalog jobs are left out, only the first 300 others are checked, each
// target URL is sent once, and the URLs go ten to a request in order.
TEST_F(Availability, BatchesOfTenOverTheFirst300Candidates) {
  struct Case {
    const char* name;
    int qualifying;
    std::vector<std::size_t> sizes;
  };
  const std::vector<Case> cases{
      {"25 jobs", 25, {10, 10, 5}},
      {"400 jobs", 400, std::vector<std::size_t>(30, 10)},
      {"only applied and catalog jobs", 0, {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ScriptedServer server;
    auto service = clientOf(server);
    for (std::size_t batch = 0; batch < row.sizes.size(); ++batch) server.replyJson(200, expiredReply({}));

    Job applied = makeJob("applied", "applied");
    Job catalog = makeJob("catalog");
    catalog.discoveryStrategy = "backend_catalog";
    std::vector<Job> given{applied, catalog};
    std::vector<std::string> expected;
    for (auto& job : numberedJobs(row.qualifying)) {
      if (expected.size() < 300) expected.push_back(job.targetURL);
      given.push_back(job);
      Job sameTarget = job;  // a second job at the same address: counted, not sent again
      sameTarget.id += "-again";
      sameTarget.url += "-again";
      if (row.qualifying == 25) given.push_back(sameTarget);
    }
    if (row.qualifying == 25) expected.resize(25);
    service->jobs.set(given);

    blockOn(service->validateAvailability(given));

    std::vector<std::string> sent;
    std::vector<std::size_t> sizes;
    for (const auto& received : server.received()) {
      const auto urls = json::parse(received.body).at("urls").get<std::vector<std::string>>();
      sizes.push_back(urls.size());
      sent.insert(sent.end(), urls.begin(), urls.end());
    }
    EXPECT_EQ(sizes, row.sizes);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(service->jobsRevision.get(), 0) << "no posting expired";
    EXPECT_EQ(service->jobs->size(), given.size());
    service->stop();
  }
}

// Tests that each answer removes, from the list published at that moment, every job not applied
// whose target URL or URL it names (a catalog job too), and that a failed, unreadable or cut-off
// second batch is skipped while the third is still sent.
TEST_F(Availability, RemovesExpiredJobsAndSkipsFailedBatches) {
  struct Case {
    const char* name;
    std::string secondReply;  // raw HTTP
  };
  const auto http = [](int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  };
  const std::vector<Case> cases{
      {"service refusal", http(500, R"({"error": "busy"})")},
      {"reply without expired_urls", http(200, R"({"expired": ["u-7"]})")},
      {"reply that is not JSON", http(200, "expired: u-7")},
      {"connection closed without a reply", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ScriptedServer server;
    auto service = clientOf(server);
    server.replyJson(200, expiredReply({"t-0", "t-5"}));
    server.reply(row.secondReply);
    server.replyJson(200, expiredReply({"u-22", "t-unknown"}));

    const std::vector<Job> shown = numberedJobs(25);
    Job applied = makeJob("applied", "applied");
    applied.url = "t-0";  // named through job 0's target URL: stays
    Job catalog = makeJob("catalog");
    catalog.discoveryStrategy = "backend_catalog";
    catalog.targetURL = "t-5";  // never sent, but removed with job 5
    std::vector<Job> published = shown;
    published.push_back(applied);
    published.push_back(catalog);
    service->jobs.set(published);
    service->jobsRevision.set(7);

    blockOn(service->validateAvailability(shown));

    EXPECT_EQ(server.received().size(), 3u);
    std::vector<std::string> ids;
    for (const auto& job : service->jobs.get()) ids.push_back(job.id);
    std::vector<std::string> expected;
    for (int index = 0; index < 25; ++index) {
      if (index != 0 && index != 5 && index != 22) expected.push_back("id-" + std::to_string(index));
    }
    expected.push_back("id-applied");
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(service->jobsRevision.get(), 9) << "raised once per answer that named expired postings";
    service->stop();
  }
}

// Tests that an answer naming nothing leaves the list and its revision alone, and that one naming
// only unknown URLs still raises the revision.
TEST_F(Availability, AnswersWithoutMatchesChangeNothingButTheRevisionWhenTheyNameURLs) {
  server_.replyJson(200, expiredReply({}));
  const auto jobs = numberedJobs(3);
  service_->jobs.set(jobs);
  blockOn(service_->validateAvailability(jobs));
  EXPECT_EQ(service_->jobsRevision.get(), 0);
  EXPECT_EQ(service_->jobs.get(), jobs);

  server_.replyJson(200, expiredReply({"t-elsewhere"}));
  blockOn(service_->validateAvailability(jobs));
  EXPECT_EQ(service_->jobsRevision.get(), 1);
  EXPECT_EQ(service_->jobs.get(), jobs);
  EXPECT_EQ(sentBatches().size(), 2u);
}

// Tests that cancellation is looked at before each batch: a task cancelled before it ran sends
// nothing, and one cancelled while the first answer is applied keeps that answer and sends no more.
TEST_F(Availability, CancellationStopsBeforeTheNextBatch) {
  const auto jobs = numberedJobs(25);
  service_->jobs.set(jobs);

  auto early = spawn(service_->validateAvailability(jobs));
  early.cancel();
  blockOn(early.value());
  EXPECT_TRUE(server_.received().empty());

  server_.replyJson(200, expiredReply({"t-3"}));
  server_.replyJson(200, expiredReply({"t-13"}));
  auto handle = spawn(service_->validateAvailability(jobs));
  sigc::connection cancelOnFirstAnswer =
      service_->jobsRevision.willChange().connect([&](const std::int64_t&) { handle.cancel(); });
  blockOn(handle.value());
  cancelOnFirstAnswer.disconnect();

  EXPECT_EQ(sentBatches().size(), 1u);
  EXPECT_EQ(service_->jobs->size(), 24u);
  const auto ids = publishedIDs();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "id-3"), 0);
  EXPECT_EQ(service_->jobsRevision.get(), 1);
}

}  // namespace
}  // namespace tavix
