// Pipeline runs: the start, the monitor that polls the run every 2 s, the completion message and
// the reloads it triggers; the score batch and the quick catalog search; the availability waiter.
#include <algorithm>
#include <cctype>

#include "cloud/desktop_service_error.h"
#include "service/desktop_service.h"
#include "service/pipeline_availability_waiter.h"
#include "platform/text/text.h"
#include "platform/text/words.h"

namespace tavix {

namespace {

constexpr const char* kReconnecting = "Reconnecting to the running background task…";


bool isActiveJob(const Job& job) { return job.state != std::optional<std::string>("applied") && job.state != std::optional<std::string>("archived"); }

const Job* queuedJob(const std::vector<Job>& jobs, const std::string& url) {
  const auto found = std::find_if(jobs.begin(), jobs.end(), [&](const Job& job) { return job.url == url; });
  return found == jobs.end() ? nullptr : &*found;
}

// The one result line of a finished run.
std::string completionMessage(const PipelineRun& run, const std::vector<Job>& jobs, std::int64_t startingCount) {
  const std::string action = run.action.value_or("");
  const std::string name = run.action ? text::capitalizedWords(*run.action) : "Pipeline";
  if (run.state == "failed") {
    if (action == "tailor-job") {
      if (run.jobURL) {
        if (const Job* job = queuedJob(jobs, *run.jobURL)) {
          if (auto reason = job->autoApplyExclusionReason()) return "Skipped " + job->displayTitle() + ": " + *reason;
        }
      }
      return "Résumé tailoring failed. Open the latest log for details.";
    }
    return name + " failed. Open the latest log for details.";
  }
  if (action == "discover" || action == "daily-discover") {
    const std::string scope = run.scopeLabel ? " for " + *run.scopeLabel : "";
    const std::int64_t added = std::max<std::int64_t>(0, static_cast<std::int64_t>(jobs.size()) - startingCount);
    if (added > 0) {
      return "Discovery complete" + scope + " — added " + std::to_string(added) + " new job" + (added == 1 ? "" : "s") + ".";
    }
    const auto active = std::count_if(jobs.begin(), jobs.end(), isActiveJob);
    return "Discovery complete" + scope + " — queue refreshed. " + std::to_string(active) + " active job" +
           (active == 1 ? " is" : "s are") + " in queue.";
  }
  if (action == "tailor-job") return "Tailored résumé ready for " + run.scopeLabel.value_or("the selected job") + ".";
  return name + " complete.";
}

}  // namespace

std::string DesktopService::pipelineIdentity(const PipelineRun& run) {
  return run.startedAt.value_or("") + "|" + (run.pid ? std::to_string(*run.pid) : "") + "|" + run.action.value_or("");
}

Task<void> DesktopService::pollPause() const {
  if (options_.pollPause) {
    co_await options_.pollPause();
  } else {
    co_await sleepFor(std::chrono::seconds(2));
  }
}

Task<void> DesktopService::startPipeline(std::string action, std::optional<std::vector<std::string>> companySlugs,
                                         std::optional<std::string> scopeLabel, std::optional<std::string> jobURL,
                                         std::optional<std::string> tailorConditions,
                                         std::optional<std::vector<std::string>> tailorSkills,
                                         bool respectEligibility) {
  const auto startingCount = static_cast<std::int64_t>(jobs->size());
  pipelineMessage = std::nullopt;
  json::Json body = json::Json::object();
  body["action"] = std::move(action);
  if (companySlugs) body["company_slugs"] = *companySlugs;
  if (scopeLabel) body["scope_label"] = *scopeLabel;
  if (jobURL) body["job_url"] = *jobURL;
  if (tailorConditions && !text::trimWhitespaceAndNewlines(*tailorConditions).empty()) {
    body["tailor_conditions"] = *tailorConditions;
  }
  if (tailorSkills && !tailorSkills->empty()) body["tailor_skills"] = *tailorSkills;
  if (respectEligibility) body["respect_eligibility"] = true;
  PipelineRun started = co_await request<PipelineRun>("/api/pipeline/start", "POST", std::move(body));
  // Counted only once the start went through: a failed start leaves the count of the run still
  // being followed, whose completion message counts its added jobs from it.
  pipelineStartingJobCount = startingCount;
  pipeline = std::move(started);
  finalizedPipelineIdentity.reset();
  if (pipelineMonitorTask) pipelineMonitorTask->cancel();
  pipelineMonitorTask = spawn([](std::shared_ptr<DesktopService> self) -> Task<void> {
    co_await self->monitorPipeline();
  }(shared_from_this()));
}

Task<void> DesktopService::monitorPipeline() {
  while (pipeline.get() && pipeline.get()->isRunning() && baseURL_) {
    try {
      co_await pollPause();
    } catch (const CancellationError&) {
      co_return;
    }
    if (co_await isCancelled()) co_return;
    std::optional<PipelineRun> polled;
    try {
      polled = co_await request<PipelineRun>("/api/pipeline");
    } catch (...) {
      if (!baseURL_) co_return;
    }
    if (co_await isCancelled()) co_return;
    if (!polled) {
      pipelineMessage = std::string(kReconnecting);
      continue;
    }
    // The connection is back: the reconnect notice no longer holds.
    if (pipelineMessage.get() == std::optional<std::string>(kReconnecting)) pipelineMessage = std::nullopt;
    pipeline = *polled;
    if (!polled->isRunning()) {
      co_await finalizePipeline(*polled);
      co_return;
    }
  }
}

Task<void> DesktopService::finalizePipeline(PipelineRun run) {
  if (run.isRunning()) co_return;
  const std::string identity = pipelineIdentity(run);
  if (finalizedPipelineIdentity == identity) co_return;
  finalizedPipelineIdentity = identity;
  const std::int64_t startingCount = pipelineStartingJobCount.value_or(static_cast<std::int64_t>(jobs->size()));
  try {
    co_await refresh();
  } catch (...) {
    // The message is built from the queue held now.
  }
  const auto& current = pipeline.get();
  const bool stillCurrent = current && current->startedAt == run.startedAt && current->pid == run.pid &&
                            current->action == run.action;
  if (!stillCurrent) co_return;
  const std::string action = run.action.value_or("");
  if (action == "tailor-job" && run.jobURL) {
    documentRequests.invalidate("job|" + *run.jobURL);
    resumeDocumentsUpdatedJobURL = *run.jobURL;
    resumeDocumentsRevision = resumeDocumentsRevision.get() + 1;
  }
  pipelineMessage = completionMessage(run, jobs.get(), startingCount);
  const bool succeeded = run.state != "failed";
  if (succeeded && action == "tailor-job" && run.jobURL && options_.tourEvents) {
    const Job* job = queuedJob(jobs.get(), *run.jobURL);
    if (job && job->hasResume) options_.tourEvents->recordTailored(*run.jobURL);
  }
  if (succeeded && action == "daily-discover") co_await refreshDailyDiscoveryStatus();
  pipelineStartingJobCount.reset();
}

Task<ScoreBatchResponse> DesktopService::scoreNextBatch(std::int64_t batchSize, bool isFirst) {
  json::Json body = json::Json::object();
  body["batch_size"] = batchSize;
  body["first_batch"] = isFirst;
  ScoreBatchResponse reply = co_await request<ScoreBatchResponse>("/api/jobs/score-batch", "POST", std::move(body));
  co_await refresh();
  co_return reply;
}

Task<std::vector<Job>> DesktopService::searchAndFetchJobs(std::string query) {
  const std::string revision = cloud_->sessionRevision();
  json::Json criteria = json::Json::object();
  criteria["roles"] = std::vector<std::string>{std::move(query)};
  criteria["limit"] = 30;
  CatalogSearchPage page = co_await cloud_->catalogSearch(std::move(criteria));
  if (cloud_->sessionRevision() != revision) throw CancellationError();
  jobs = mergeSearchMatches(page.jobs, jobs.get());
  jobsRevision = jobsRevision.get() + 1;
  co_return std::move(page.jobs);
}

Task<PipelineRun> PipelineAvailabilityWaiter::wait(PipelineRun from, std::function<Task<PipelineRun>()> poll,
                                                   std::function<void(const std::string&)> status,
                                                   std::function<Task<void>()> sleep) {
  PipelineRun current = std::move(from);
  int failures = 0;
  while (current.isRunning()) {
    co_await checkCancellation();
    std::string label = current.scopeLabel.value_or(current.action.value_or("background task"));
    std::replace(label.begin(), label.end(), '-', ' ');
    status("Waiting for " + label + " to finish; application scanning continues…");
    if (sleep) {
      co_await sleep();
    } else {
      co_await sleepFor(std::chrono::seconds(2));
    }
    try {
      current = co_await poll();
      failures = 0;
    } catch (const CancellationError&) {
      throw CancellationError();
    } catch (...) {
      if (++failures == 6) {
        throw DesktopServiceError::server(
            "Cannot check the background task. Stop and restart Auto Apply after the local service reconnects.");
      }
      status("Reconnecting to the background task…");
    }
  }
  co_return current;
}

}  // namespace tavix
