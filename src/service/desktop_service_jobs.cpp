// The job operations of the workspace: add one link, delete one or every job, mark one applied,
// hide an expired job, check which postings have expired.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "cloud/desktop_service_error.h"
#include "service/desktop_service.h"
#include "service/service_records.h"

namespace tavix {

namespace {

constexpr std::size_t kAvailabilityCandidates = 300;
constexpr std::size_t kAvailabilityBatch = 10;


// The target URLs to check: jobs neither applied nor from the cloud catalog, the first 300 of
// them, each URL once in first-seen order.
std::vector<std::string> availabilityTargets(const std::vector<Job>& given) {
  std::vector<std::string> targets;
  std::unordered_set<std::string_view> seen;
  std::size_t candidates = 0;
  for (const auto& job : given) {
    if (isAppliedJob(job) || job.discoveryStrategy == std::optional<std::string>("backend_catalog")) continue;
    if (candidates++ == kAvailabilityCandidates) break;
    if (seen.insert(job.targetURL).second) targets.push_back(job.targetURL);
  }
  return targets;
}

}  // namespace

void DesktopService::hideExpiredJob(const Job& job) {
  std::vector<Job> kept;
  for (const auto& listed : jobs.get()) {
    if (listed.id != job.id) kept.push_back(listed);
  }
  jobs = std::move(kept);
  jobsRevision = jobsRevision.get() + 1;
}

Task<void> DesktopService::validateAvailability(std::vector<Job> given) {
  const std::vector<std::string> targets = availabilityTargets(given);
  const std::string lifecycle = lifecycleID_;
  for (std::size_t start = 0; start < targets.size(); start += kAvailabilityBatch) {
    if (co_await isCancelled()) co_return;
    const auto end = std::min(targets.size(), start + kAvailabilityBatch);
    json::Json body = json::Json::object();
    body["urls"] = std::vector<std::string>(targets.begin() + static_cast<std::ptrdiff_t>(start),
                                            targets.begin() + static_cast<std::ptrdiff_t>(end));
    std::optional<AvailabilityReply> reply;
    try {
      // The reply is read even when the task was cancelled while it travelled: it still counts.
      const std::string text = co_await sendLocal("/api/jobs/validate-availability", "POST", std::move(body));
      reply = json::decodeText<AvailabilityReply>(text);
    } catch (...) {
      // A failed or unreadable batch is skipped.
    }
    if (lifecycleID_ != lifecycle) co_return;  // stopped meanwhile: the list belongs to another run
    if (!reply) continue;
    if (reply->expiredURLs.empty()) continue;
    const std::unordered_set<std::string_view> expired(reply->expiredURLs.begin(), reply->expiredURLs.end());
    // The list published now, which a refresh may have replaced while the request travelled.
    jobs.modify([&expired](std::vector<Job>& list) {
      std::erase_if(list, [&expired](const Job& job) {
        return !isAppliedJob(job) && (expired.contains(job.targetURL) || expired.contains(job.url));
      });
    });
    jobsRevision = jobsRevision.get() + 1;
  }
}

Task<Job> DesktopService::addJob(std::string url, bool refreshAfter) {
  json::Json body = json::Json::object();
  body["url"] = std::move(url);
  Job added = (co_await request<JobResponse>("/api/jobs/add", "POST", std::move(body))).job;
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
  const auto reply = co_await request<DeleteJobResponse>("/api/jobs/delete", "POST", std::move(body));
  if (!reply.deleted) throw DesktopServiceError::server("The job was not deleted.");
  co_await refresh();
  // The service deleted the job's saved reviews with it: the Review list follows.
  co_await refreshReviewsAfterChange();
}

Task<std::int64_t> DesktopService::deleteAllJobs() {
  const auto reply = co_await request<DeleteAllJobsResponse>("/api/jobs/delete-all", "POST", json::Json::object());
  const std::int64_t deleted = reply.deleted;
  co_await refresh();
  co_await refreshReviewsAfterChange();
  co_return deleted;
}

Task<Job> DesktopService::markApplied(Job job) {
  const std::optional<std::string> subject = cloud_->accountSubject();
  json::Json body = json::Json::object();
  body["url"] = job.url;
  JobResponse reply = co_await request<JobResponse>("/api/jobs/mark-applied", "POST", std::move(body));
  if (subject) recordPendingApplied(*subject, job, reply.job);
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
