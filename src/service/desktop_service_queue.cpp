// The job queue load: local bootstrap, merge of the cloud bootstrap, the allowed-sources check and
// the publication of the result; and the detail of one job.
#include <algorithm>
#include <map>
#include <set>

#include "service/desktop_service.h"
#include "service/service_records.h"

namespace tavix {

namespace {

constexpr std::size_t kSourceCheckBatch = 2000;


}  // namespace

Task<void> DesktopService::refreshQueue() {
  if (cloud_->configured()) co_await syncCloudSession();
  json::Json geography = json::Json::object();
  geography["us_only"] = true;
  (void)co_await request<GeographyReply>("/api/jobs/geography", "POST", std::move(geography));
  auto local = co_await request<BootstrapResponse>("/api/bootstrap");
  co_await checkCancellation();
  if (state.get() == State::starting() || jobs->empty()) co_await publishValidatedQueue(local.jobs);
  stats = local.stats;
  profile = local.profile;
  if (!(state.get() == State::connected())) state = State::connected();
  co_await syncAppliedHistory();

  std::vector<Job> working = std::move(local.jobs);
  if (cloud_->configured() && cloud_->connected()) {
    std::optional<BootstrapResponse> remote;
    try {
      const auto value = co_await cloud_->request("v1/bootstrap", "GET", std::nullopt, {});
      remote = json::decode<std::optional<BootstrapResponse>>(value);
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      // The cloud's view is optional: the local list stands alone.
    }
    if (remote) {
      co_await checkCancellation();
      profile = remote->profile;
      std::vector<Job> applied;
      std::set<std::string> appliedKeys;
      for (const auto& job : remote->jobs) {
        if (!isAppliedJob(job)) continue;
        applied.push_back(job);
        appliedKeys.insert(job.url);
        appliedKeys.insert(job.targetURL);
      }
      std::erase_if(working, [&](const Job& job) {
        return appliedKeys.count(job.url) > 0 || appliedKeys.count(job.targetURL) > 0;
      });
      working.insert(working.end(), applied.begin(), applied.end());
      std::set<std::string> seen;
      for (const auto& job : working) seen.insert(job.url);
      for (const auto& job : remote->jobs) {
        if (seen.insert(job.url).second) working.push_back(job);
      }
    }
  }
  co_await publishValidatedQueue(std::move(working));
}

Task<void> DesktopService::publishValidatedQueue(std::vector<Job> given) {
  // The distinct targets in the order they first appear, checked in batches; each batch's request
  // carries the jobs whose targets it holds, in the list's order, all sorted in one pass.
  std::vector<std::string> targets;
  std::vector<json::Json> batchEntries;
  {
    std::map<std::string, std::size_t> batchOf;
    for (const auto& job : given) {
      auto [at, added] = batchOf.try_emplace(job.targetURL, targets.size() / kSourceCheckBatch);
      if (added) targets.push_back(job.targetURL);
      if (at->second == batchEntries.size()) batchEntries.push_back(json::Json::array());
      json::Json entry = json::Json::object();
      entry["url"] = job.targetURL;
      entry["location"] = job.location.value_or("");
      entry["state"] = job.state.value_or("");
      batchEntries[at->second].push_back(std::move(entry));
    }
  }
  std::set<std::string> allowed;
  for (std::size_t start = 0; start < targets.size(); start += kSourceCheckBatch) {
    const auto end = std::min(targets.size(), start + kSourceCheckBatch);
    json::Json entries = std::move(batchEntries[start / kSourceCheckBatch]);
    json::Json body = json::Json::object();
    body["urls"] = std::vector<std::string>(targets.begin() + static_cast<std::ptrdiff_t>(start),
                                            targets.begin() + static_cast<std::ptrdiff_t>(end));
    body["jobs"] = std::move(entries);
    const auto reply = co_await request<AllowedSourcesReply>("/api/jobs/allowed-sources", "POST", std::move(body));
    allowed.insert(reply.urls.begin(), reply.urls.end());
  }
  co_await checkCancellation();

  std::map<std::string, Job> publishedApplied;
  for (const auto& job : jobs.get()) {
    if (isAppliedJob(job)) publishedApplied.insert_or_assign(job.url, job);
  }
  // The allowed jobs, in place; a job applied on screen stays as shown unless the new one is applied.
  std::erase_if(given, [&](const Job& job) { return allowed.count(job.targetURL) == 0; });
  if (given.capacity() > 2 * given.size()) given.shrink_to_fit();
  for (auto& job : given) {
    if (isAppliedJob(job)) continue;
    const auto kept = publishedApplied.find(job.url);
    if (kept != publishedApplied.end()) job = kept->second;
  }
  if (given != jobs.get()) {
    jobs = std::move(given);
    jobsRevision = jobsRevision.get() + 1;
  }
}

namespace {

// Gives the listed jobs of `read`'s address the title, employer and place `read` names; whether one changed.
bool takePostingFacts(std::vector<Job>& listed, const Job& read) {
  bool changed = false;
  for (Job& job : listed) {
    if (job.url != read.url) continue;
    if (job.title == read.title && job.company == read.company && job.location == read.location) continue;
    job.title = read.title;
    job.company = read.company;
    job.location = read.location;
    changed = true;
  }
  return changed;
}

}  // namespace

Task<Job> DesktopService::detail(Job job) {
  Job read;
  if (job.discoveryStrategy == std::optional<std::string>("backend_catalog")) {
    QueryItems query;
    query.emplace_back("url", job.url);
    const auto value = co_await cloud_->request("v1/jobs/catalog-detail", "GET", std::nullopt, std::move(query));
    read = json::decode<JobResponse>(value).job;
  } else {
    json::Json body = json::Json::object();
    body["url"] = job.url;
    read = (co_await request<JobResponse>("/api/job", "POST", std::move(body))).job;
  }
  std::vector<Job> listed = jobs.get();
  if (takePostingFacts(listed, read)) {
    jobs = std::move(listed);
    jobsRevision = jobsRevision.get() + 1;
  }
  co_return read;
}

}  // namespace tavix
