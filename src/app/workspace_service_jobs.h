#pragma once

// The job operations' way to the local service (`WorkspaceJobService`): each task holds the service
// while it runs and is cancelled when it starts after the service went; it reaches nothing of the
// workspace, so it may still run after the workspace went. Main thread only.

#include <memory>

#include "app/workspace_actions.h"

namespace tavix {

class DesktopService;

class WorkspaceServiceJobs final : public WorkspaceJobService {
 public:
  explicit WorkspaceServiceJobs(std::weak_ptr<DesktopService> service) : service_(std::move(service)) {}

  Task<void> deleteJob(Job job) override;
  Task<std::int64_t> deleteAllJobs() override;
  Task<Job> addJob(std::string link, bool refreshAfter) override;
  Task<void> refreshAfterJobImport() override;
  Task<void> searchLatestJobs() override;
  Task<void> startPipeline(std::string action) override;
  [[nodiscard]] std::vector<BrowserReviewRun> applicationReviews() const override;

 private:
  std::weak_ptr<DesktopService> service_;
};

}  // namespace tavix
