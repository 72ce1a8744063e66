/*
 * Each operation hands back a task whose coroutine holds its own weak reference to the service and
 * its own copies of the arguments. When its body runs, it locks the service through one helper and
 * keeps that strong reference until the awaited call ends. The synchronous review read has no task
 * to cancel, so it answers a vanished service with an empty list.
 */
#include "app/workspace_service_jobs.h"

#include "platform/async/cancellation.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

// The service a task asks, held while the task runs; a task that starts after the service went
// is cancelled.
std::shared_ptr<DesktopService> runningService(const std::weak_ptr<DesktopService>& weakService) {
  auto service = weakService.lock();
  // Thrown inside the coroutine body, so whoever awaits the task receives it as a cancellation,
  // not as a failed operation.
  if (!service) throw CancellationError();
  return service;
}

}  // namespace

Task<void> WorkspaceServiceJobs::deleteJob(Job job) {
  // The lambda captures nothing: its closure is gone when this method returns, while parameters
  // are kept in the coroutine's own frame for as long as the task is suspended.
  return [](std::weak_ptr<DesktopService> weakService, Job deleted) -> Task<void> {
    auto service = runningService(weakService);
    co_await service->deleteJob(std::move(deleted));
  }(service_, std::move(job));
}

Task<std::int64_t> WorkspaceServiceJobs::deleteAllJobs() {
  return [](std::weak_ptr<DesktopService> weakService) -> Task<std::int64_t> {
    auto service = runningService(weakService);
    co_return co_await service->deleteAllJobs();
  }(service_);
}

Task<Job> WorkspaceServiceJobs::addJob(std::string link, bool refreshAfter) {
  return [](std::weak_ptr<DesktopService> weakService, std::string url, bool refresh) -> Task<Job> {
    auto service = runningService(weakService);
    co_return co_await service->addJob(std::move(url), refresh);
  }(service_, std::move(link), refreshAfter);
}

Task<void> WorkspaceServiceJobs::refreshAfterJobImport() {
  return [](std::weak_ptr<DesktopService> weakService) -> Task<void> {
    auto service = runningService(weakService);
    co_await service->refreshAfterJobImport();
  }(service_);
}

Task<void> WorkspaceServiceJobs::searchLatestJobs() {
  return [](std::weak_ptr<DesktopService> weakService) -> Task<void> {
    auto service = runningService(weakService);
    co_await service->searchLatestJobs(false, std::nullopt);
  }(service_);
}

Task<void> WorkspaceServiceJobs::startPipeline(std::string action) {
  return [](std::weak_ptr<DesktopService> weakService, std::string started) -> Task<void> {
    auto service = runningService(weakService);
    co_await service->startPipeline(std::move(started));
  }(service_, std::move(action));
}

std::vector<BrowserReviewRun> WorkspaceServiceJobs::applicationReviews() const {
  auto service = service_.lock();
  return service ? service->applicationReviews.get() : std::vector<BrowserReviewRun>{};
}

}  // namespace tavix
