/*
 * Lays the outcome of preparation runs over the catalog jobs they belong to. The constructors
 * reduce the runs to one outcome per posting address, and outcomeOf is the single gate through
 * which the state, the shown copy and the change test read it. Membership of the queue is kept in
 * separate sets, so a posting can be in the queue without having an outcome.
 */
#include "model/job_progress.h"

#include <algorithm>

namespace tavix {

bool isReadyState(const std::optional<std::string>& state) { return state == "ready_to_apply" || state == "tailored"; }

bool isNeedsUserState(const std::optional<std::string>& state) { return state == "needs_human"; }

bool isCatalogJob(const Job& job) { return job.discoveryStrategy == std::optional<std::string>("backend_catalog"); }

JobProgress::JobProgress(const std::vector<BrowserReviewRun>& runs) {
  for (const auto& run : runs) {
    if (!isCatalogJob(run.job)) continue;
    // Recorded before the outcome is worked out, so a run still going or stopped also puts its
    // posting in the queue.
    prepared_.insert(run.job.url);
    std::optional<Outcome> outcome;
    if (run.state == "applied") {
      outcome = Outcome{"applied", std::nullopt};
    } else if (run.isRunning() || run.state == "stopped") {
      // A run still going, or stopped, says nothing of where the job stands.
    } else if (run.ready) {
      // Tested before "needs_user", so a run flagged ready counts as ready even in that state.
      outcome = Outcome{"ready_to_apply", std::nullopt};
    } else if (run.state == "needs_user") {
      // A blank message gives no reason rather than an empty one.
      outcome = Outcome{"needs_human", nilIfBlank(std::string_view(run.message))};
    }
    // The latest run of the posting decides, the one going or stopped as much as any.
    if (outcome) {
      byURL_.insert_or_assign(run.job.url, std::move(*outcome));
    } else if (const auto earlier = byURL_.find(run.job.url); earlier != byURL_.end()) {
      byURL_.erase(earlier);
    }
  }
}

JobProgress::JobProgress(const std::vector<BrowserReviewRun>& runs, const std::vector<Job>& queuedForAutoApply)
    : JobProgress(runs) {
  for (const auto& job : queuedForAutoApply) {
    if (isCatalogJob(job)) queued_.insert(job.url);
  }
}

const JobProgress::Outcome* JobProgress::outcomeOf(const Job& job) const {
  if (byURL_.empty() || !isCatalogJob(job) || job.state == std::optional<std::string>("applied")) return nullptr;
  const auto found = byURL_.find(job.url);
  return found == byURL_.end() ? nullptr : &found->second;
}

const std::optional<std::string>& JobProgress::stateOf(const Job& job) const {
  // Returns a reference into this index or into the job, so neither may be a temporary that the
  // caller outlives.
  const Outcome* outcome = outcomeOf(job);
  return outcome ? outcome->state : job.state;
}

Job JobProgress::shown(const Job& job) const {
  const Outcome* outcome = outcomeOf(job);
  if (!outcome) return job;
  Job shown = job;
  shown.state = outcome->state;
  shown.needsHumanReason = outcome->reason;
  // The job's listed instructions would contradict a run that no longer waits for the user.
  if (outcome->state != "needs_human") shown.needsHumanInstructions = std::nullopt;
  return shown;
}

bool JobProgress::changesAny(const std::vector<Job>& jobs) const {
  if (byURL_.empty()) return false;
  // Having an outcome is not enough: it may equal what the job already lists, so the copies are
  // compared.
  return std::ranges::any_of(jobs, [this](const Job& job) { return outcomeOf(job) && shown(job) != job; });
}

std::vector<Job> JobProgress::shownJobs(const std::vector<Job>& jobs) const {
  std::vector<Job> result;
  result.reserve(jobs.size());
  for (const auto& job : jobs) result.push_back(outcomeOf(job) ? shown(job) : job);
  return result;
}

bool JobProgress::inQueue(const Job& job) const {
  return !isCatalogJob(job) || prepared_.contains(job.url) || queued_.contains(job.url);
}

JobProgressCounts countProgress(const std::vector<Job>& jobs, const JobProgress& progress) {
  JobProgressCounts counts;
  for (const auto& job : jobs) {
    if (!progress.inQueue(job)) continue;
    ++counts.total;
    // Uses the overlaid state, so the counts agree with shown without copying each job.
    const auto& state = progress.stateOf(job);
    if (isReadyState(state)) ++counts.ready;
    if (isNeedsUserState(state)) ++counts.needsUser;
  }
  return counts;
}

}  // namespace tavix
