#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/job_url_import_coordinator.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/spawn.h"

namespace tavix {
namespace {

Job jobFor(const std::string& url) {
  Job job;
  job.id = url;
  job.url = url;
  job.targetURL = url;
  job.company = "Example";
  return job;
}

// Where a run posts its links: the case's own functions.
struct ScriptedTarget final : JobURLImportTarget {
  std::function<Task<Job>(std::string)> post;
  std::function<void(const Job&)> added = [](const Job&) {};
  std::function<Task<void>()> refresh;
  Task<Job> postJobLink(std::string link) override { return post(std::move(link)); }
  void jobLinkAdded(const Job& job) override { added(job); }
  Task<void> refreshAfterJobLinks() override { return refresh(); }
};

TEST(JobURLImportCoordinator, AFailedLinkIsRecordedAndTheRunGoesOnThenRefreshesOnce) {
  JobURLImportCoordinator importer;
  int refreshes = 0;
  std::vector<std::string> didAdd;
  ScriptedTarget target;
  target.post = [](std::string url) -> Task<Job> {
    if (url.back() == '2') throw DesktopServiceError::server("That page is not a job posting.");
    co_return jobFor(url);
  };
  target.added = [&](const Job& job) { didAdd.push_back(job.url); };
  target.refresh = [&]() -> Task<void> {
    ++refreshes;
    throw DesktopServiceError::server("Local service timed out.");
    co_return;
  };
  const auto outcome = blockOn(importer.run(
      {"https://a.example.com/1", "https://a.example.com/2", "https://a.example.com/3"}, target));
  EXPECT_EQ(outcome.added, 2);
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].url, "https://a.example.com/2");
  EXPECT_EQ(outcome.failures[0].message, "That page is not a job posting.");
  EXPECT_TRUE(outcome.unattempted.empty());
  EXPECT_EQ(outcome.refreshError, "Local service timed out.");
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(didAdd, (std::vector<std::string>{"https://a.example.com/1", "https://a.example.com/3"}));
  EXPECT_FALSE(importer.isRunning.get());
  EXPECT_EQ(importer.progress.get()->phase, JobImportProgress::Phase::refreshing);
  EXPECT_EQ(importer.progress.get()->attempted, 3);
}

TEST(JobURLImportCoordinator, AStopTakesEffectAfterTheCurrentLink) {
  JobURLImportCoordinator importer;
  int refreshes = 0;
  ScriptedTarget target;
  target.post = [&](std::string url) -> Task<Job> {
    importer.requestStop();  // asked while the first link is being posted
    co_return jobFor(url);
  };
  target.refresh = [&]() -> Task<void> {
    ++refreshes;
    co_return;
  };
  const auto outcome = blockOn(importer.run(
      {"https://a.example.com/1", "https://a.example.com/2", "https://a.example.com/3"}, target));
  EXPECT_EQ(outcome.added, 1);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.unattempted, (std::vector<std::string>{"https://a.example.com/2", "https://a.example.com/3"}));
  EXPECT_EQ(refreshes, 1);  // one link was attempted, so the workspace is refreshed
  EXPECT_EQ(importResult(3, outcome).remainingText, "https://a.example.com/2\nhttps://a.example.com/3");
}

TEST(JobURLImportCoordinator, RefusesAnEmptyOrOversizedList) {
  JobURLImportCoordinator importer;
  ScriptedTarget target;
  target.post = [](std::string url) -> Task<Job> { co_return jobFor(url); };
  target.refresh = []() -> Task<void> { co_return; };
  try {
    (void)blockOn(importer.run({}, target));
    ADD_FAILURE() << "an empty list was accepted";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(std::string(error.what()), "Import requires between 1 and 50 links and no other import in progress.");
  }
  EXPECT_THROW((void)blockOn(importer.run(std::vector<std::string>(51, "https://a.example.com/1"), target)),
               DesktopServiceError);
  EXPECT_FALSE(importer.isRunning.get());
}

}  // namespace
}  // namespace tavix
