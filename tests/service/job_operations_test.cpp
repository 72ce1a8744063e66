// Tests of adding and deleting jobs against a scripted server: the requests, the replies they
// accept, and the reload that follows.
#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "platform/json/decoding_error.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

const char* kAddedJob = R"({"job":{"id":"added-1","url":"https://jobs.example/1","company":"Acme",)"
                        R"("policy":{"mode":"guided","reason":"Safe."},"target_url":"https://jobs.example/1",)"
                        R"("has_resume":false,"has_cover_letter":false}})";
const char* kEmptyBootstrap = R"({"profile":{"name":"A","email_configured":true,"phone_configured":true,)"
                              R"("resume_ready":true},"stats":{"total":0},"jobs":[]})";

class JobOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
  }
  void TearDown() override { service_->stop(); }
  void replyEmptyReload() {
    server_.replyJson(200, R"({"us_only":true})");
    server_.replyJson(200, kEmptyBootstrap);
  }

  ScriptedServer server_;
  std::shared_ptr<DesktopService> service_;
};

// Tests that adding without a reload sends one request and returns the stored job.
TEST_F(JobOperations, AddWithoutReload) {
  server_.replyJson(200, kAddedJob);
  const Job added = blockOn(service_->addJob("https://jobs.example/1", false));
  EXPECT_EQ(added.id, "added-1");
  ASSERT_EQ(server_.received().size(), 1u);
  EXPECT_EQ(json::parse(server_.received()[0].body), (Json{{"url", "https://jobs.example/1"}}));
  EXPECT_EQ(service_->jobsRevision.get(), 0);
}

// Tests the delete replies: false refuses without a reload, a count is not a one-job reply, and
// deleting every job returns the count after reloading.
TEST_F(JobOperations, DeleteReplies) {
  Job job;
  job.url = "https://jobs.example/1";
  server_.replyJson(200, R"({"deleted":false})");
  try {
    blockOn(service_->deleteJob(job));
    ADD_FAILURE() << "a job the service kept is not deleted";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "The job was not deleted.");
  }
  EXPECT_EQ(server_.received().size(), 1u);
  server_.replyJson(200, R"({"deleted":3})");
  EXPECT_THROW(blockOn(service_->deleteJob(job)), json::DecodingError);
  EXPECT_EQ(server_.received().size(), 2u);
  server_.replyJson(200, R"({"deleted":0})");
  replyEmptyReload();
  server_.replyJson(200, R"({"reviews":[]})");
  EXPECT_EQ(blockOn(service_->deleteAllJobs()), 0);
  ASSERT_EQ(server_.received().size(), 6u);
  EXPECT_EQ(server_.received()[2].body, "{}");
  // The saved reviews, deleted with the jobs, are reloaded after the queue.
  EXPECT_NE(server_.received()[5].head.find("GET /api/automation/reviews"), std::string::npos);
}

// Tests that a deletion the service made stays a success when the reload of the saved reviews
// fails afterwards: the published reviews are left as they were.
TEST_F(JobOperations, DeleteSucceedsWhenTheReviewReloadFails) {
  Job job;
  job.url = "https://jobs.example/1";
  BrowserReviewRun kept;
  kept.id = "run-1";
  service_->applicationReviews.set({kept});
  server_.replyJson(200, R"({"deleted":true})");
  replyEmptyReload();
  server_.replyJson(500, R"({"error":"Broken."})");
  blockOn(service_->deleteJob(job));
  ASSERT_EQ(server_.received().size(), 4u);
  ASSERT_EQ(service_->applicationReviews->size(), 1u);
  EXPECT_EQ(service_->applicationReviews->front().id, "run-1");
}

}  // namespace
}  // namespace tavix
