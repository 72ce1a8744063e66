// The job operations of the workspace: add one link, delete one or every job, hide an expired job.
#include "cloud/desktop_service_error.h"
#include "service/desktop_service.h"

namespace tavix {

void DesktopService::hideExpiredJob(const Job& job) {
  std::vector<Job> kept;
  for (const auto& listed : jobs.get()) {
    if (listed.id != job.id) kept.push_back(listed);
  }
  jobs = std::move(kept);
  jobsRevision = jobsRevision.get() + 1;
}

Task<Job> DesktopService::addJob(std::string url, bool refreshAfter) {
  json::Json body = json::Json::object();
  body["url"] = std::move(url);
  const std::string text = co_await sendLocal("/api/jobs/add", "POST", std::move(body));
  const json::Json reply = json::parse(text);
  if (!reply.is_object() || !reply.contains("job")) throw DesktopServiceError::invalidResponse();
  Job added = Job::fromJson(reply["job"]);
  if (refreshAfter) co_await refresh();
  co_return added;
}

Task<void> DesktopService::refreshAfterJobImport() {
  if (queueRefresh_) {
    auto running = queueRefresh_->second;
    try {
      co_await running.value();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      // Its failure is that refresh's; the new refresh below reports its own.
    }
    queueRefresh_.reset();
  }
  co_await checkCancellation();
  co_await refresh();
}

Task<void> DesktopService::deleteJob(Job job) {
  json::Json body = json::Json::object();
  body["url"] = job.url;
  const json::Json reply = json::parse(co_await sendLocal("/api/jobs/delete", "POST", std::move(body)));
  if (!reply.is_object() || !reply.value("deleted", false)) throw DesktopServiceError::server("The job was not deleted.");
  co_await refresh();
}

Task<std::int64_t> DesktopService::deleteAllJobs() {
  const json::Json reply = json::parse(co_await sendLocal("/api/jobs/delete-all", "POST", json::Json::object()));
  if (!reply.is_object() || !reply.contains("deleted") || !reply["deleted"].is_number_integer()) {
    throw DesktopServiceError::invalidResponse();
  }
  const std::int64_t deleted = reply["deleted"].get<std::int64_t>();
  co_await refresh();
  co_return deleted;
}

Task<Job> DesktopService::markApplied(Job job) {
  json::Json body = json::Json::object();
  body["url"] = job.url;
  JobResponse reply = co_await request<JobResponse>("/api/jobs/mark-applied", "POST", std::move(body));
  std::vector<Job> kept;
  for (const auto& listed : jobs.get()) {
    if (listed.url != job.url && listed.targetURL != job.targetURL) kept.push_back(listed);
  }
  kept.push_back(reply.job);
  jobs = std::move(kept);
  jobsRevision = jobsRevision.get() + 1;
  spawn([](std::shared_ptr<DesktopService> self) -> Task<void> { co_await self->syncAppliedHistory(); }(
      shared_from_this()));
  spawn([](std::shared_ptr<DesktopService> self) -> Task<void> { co_await self->refreshReviewsAfterChange(); }(
      shared_from_this()));
  co_return std::move(reply.job);
}

}  // namespace tavix
