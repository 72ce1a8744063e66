// The company directory and the daily discovery: loading the directory, the discovery status and
// its roles, and the monitor that notices a finished scheduled scan and reloads the queue.
#include "service/desktop_service.h"

#include "platform/text/text.h"

namespace tavix {

namespace {

// The monitor polls on every 30th pause (about once a minute).
constexpr int kPausesPerPoll = 30;

std::string joinedLines(const std::vector<std::string>& roles) {
  std::string joined;
  for (const auto& role : roles) {
    if (!joined.empty()) joined += '\n';
    joined += role;
  }
  return joined;
}

}  // namespace

bool DesktopService::shouldRefreshForDiscoveryCompletion(const std::optional<std::string>& observed,
                                                         const std::optional<std::string>& latest) {
  if (!latest) return false;
  return !observed || *observed != *latest;
}

Task<void> DesktopService::refreshCompanyDirectory() {
  if (isCompanyDirectoryLoading.get()) co_return;
  auto self = shared_from_this();
  isCompanyDirectoryLoading = true;
  try {
    CompanyDirectoryResponse reply = co_await request<CompanyDirectoryResponse>("/api/companies");
    companies = std::move(reply.companies);
    companyDirectorySummary = reply.summary;
    companyDirectoryMessage = std::nullopt;
  } catch (const std::exception& error) {
    companyDirectoryMessage = std::string(error.what());
  }
  isCompanyDirectoryLoading = false;
}

Task<void> DesktopService::refreshDailyDiscoveryStatus() {
  auto self = shared_from_this();
  std::optional<DailyDiscoveryStatus> status;
  try {
    status = co_await request<std::optional<DailyDiscoveryStatus>>("/api/discovery/daily");
  } catch (...) {
    status.reset();  // not reported: the page shows no status
  }
  dailyDiscoveryStatus = status;
  if (cloud_->configured() || !text::isBlank(searchRolesDraft.get())) co_return;
  searchRolesDraft = status && status->targetRoles ? joinedLines(*status->targetRoles) : std::string();
}

Task<void> DesktopService::startDailyDiscovery() { co_await searchLatestJobs(false, std::nullopt); }

Task<void> DesktopService::saveDiscoveryRoles(std::vector<std::string> roles) {
  auto self = shared_from_this();
  json::Json body = json::Json::object();
  body["target_roles"] = std::move(roles);
  (void)co_await request<DiscoveryRolesResponse>("/api/discovery/roles", "POST", std::move(body));
  co_await refreshDailyDiscoveryStatus();
}

Task<void> DesktopService::monitorBackgroundDiscovery() {
  auto self = shared_from_this();
  std::optional<std::string> observed;
  // A scan that finished before the monitor knew any status is the starting point, not news: the
  // first status received only seeds the observed completion.
  bool seeded = dailyDiscoveryStatus.get().has_value();
  if (seeded) observed = dailyDiscoveryStatus.get()->lastCompletedAt;
  int cycle = 0;
  while (!(co_await isCancelled())) {
    try {
      co_await pollPause();
    } catch (const CancellationError&) {
      co_return;
    }
    ++cycle;
    if (cycle % kPausesPerPoll != 0 || !(state.get() == State::connected())) continue;
    std::optional<DailyDiscoveryStatus> status;
    try {
      status = co_await request<std::optional<DailyDiscoveryStatus>>("/api/discovery/daily");
    } catch (...) {
      continue;
    }
    if (!status) continue;
    dailyDiscoveryStatus = status;
    const std::optional<std::string> latest = status->lastCompletedAt;
    if (!seeded) {
      seeded = true;
      observed = latest;
      continue;
    }
    if (!latest) continue;
    if (shouldRefreshForDiscoveryCompletion(observed, latest)) {
      try {
        co_await refresh();
      } catch (...) {
        // The message still reports the scan.
      }
      const std::int64_t added = status->lastResult ? status->lastResult->newJobs : 0;
      pipelineMessage = "Scheduled role scan complete — added " + std::to_string(added) + " new U.S. job" +
                        (added == 1 ? "" : "s") + ".";
    }
    observed = latest;
  }
}

}  // namespace tavix
