#pragma once

// The local service as the job operations reach it (`WorkspaceJobService`), for the app tests:
// each call is recorded in plain fields, and a case sets what the service answers or refuses. An
// added link becomes the job "added-<n>" (n counting the links posted); the add may be wrapped by a
// case (`add`), and a post of `heldLink` waits until `released`.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/workspace_actions.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "queue/queue_test_support.h"

namespace tavix::test {

struct FakeJobService final : WorkspaceJobService {
  std::vector<std::string> calls;  // "deleteJob", "deleteAllJobs", "addJob", ... in order
  std::vector<std::string> posted, deleted, pipelineStarts;  // links, job ids ("*": every job), actions
  std::vector<bool> refreshAfter;
  int refreshes = 0, searches = 0;
  std::set<std::string> failingLinks;
  std::string addFailure = "The local service could not add this job.";
  std::optional<std::string> refreshFailure, deleteFailure, pipelineFailure;
  std::int64_t deletedCount = 3;
  std::vector<BrowserReviewRun> reviews;
  // A post the test holds until it lets it go.
  std::optional<std::string> heldLink;
  bool released = false;
  // The service's add, which a case may wrap.
  std::function<Task<Job>(std::string, bool)> add = [this](std::string url, bool refresh) {
    return recordAdd(std::move(url), refresh);
  };

  Task<Job> recordAdd(std::string url, bool refresh) {
    posted.push_back(url);
    refreshAfter.push_back(refresh);
    if (heldLink == url) {
      while (!released) co_await sleepFor(std::chrono::milliseconds(2));
    }
    if (failingLinks.contains(url)) throw DesktopServiceError::server(addFailure + " (" + url + ")");
    co_return queueJob("added-" + std::to_string(posted.size()), url);
  }

  Task<void> deleteJob(Job job) override {
    calls.push_back("deleteJob");
    deleted.push_back(job.id);
    if (deleteFailure) throw DesktopServiceError::server(*deleteFailure);
    co_return;
  }
  Task<std::int64_t> deleteAllJobs() override {
    calls.push_back("deleteAllJobs");
    deleted.push_back("*");
    if (deleteFailure) throw DesktopServiceError::server(*deleteFailure);
    co_return deletedCount;
  }
  Task<Job> addJob(std::string url, bool refresh) override {
    calls.push_back("addJob");
    return add(std::move(url), refresh);
  }
  Task<void> refreshAfterJobImport() override {
    ++refreshes;
    if (refreshFailure) throw DesktopServiceError::server(*refreshFailure);
    co_return;
  }
  Task<void> searchLatestJobs() override {
    ++searches;
    co_return;
  }
  Task<void> startPipeline(std::string action) override {
    pipelineStarts.push_back(action);
    if (pipelineFailure) throw DesktopServiceError::server(*pipelineFailure);
    co_return;
  }
  [[nodiscard]] std::vector<BrowserReviewRun> applicationReviews() const override { return reviews; }
};

}  // namespace tavix::test
