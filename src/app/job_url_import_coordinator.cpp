#include "app/job_url_import_coordinator.h"

#include <glib.h>

#include <algorithm>
#include <exception>

#include "app/workspace_toast.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/task_core.h"

namespace tavix {

namespace {

std::optional<std::string> hostOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  std::optional<std::string> host;
  if (const char* name = g_uri_get_host(uri)) host = name;
  g_uri_unref(uri);
  return host;
}

struct RunningFlag {
  Published<bool>& flag;
  ~RunningFlag() { flag = false; }
};

}  // namespace

JobImportOutcome JobURLImportCoordinator::outcome() const {
  return {static_cast<std::int64_t>(added.size()), failures, unattempted, stopped, refreshError};
}

void JobURLImportCoordinator::requestStop() {
  if (!isRunning.get() || !progress.get() || progress.get()->phase != JobImportProgress::Phase::importing) return;
  stopRequested = true;
  progress.modify([](auto& value) { value->isStopping = true; });
}

Task<JobImportOutcome> JobURLImportCoordinator::run(std::vector<std::string> urls, JobURLImportTarget& target) {
  if (isRunning.get() || urls.empty() || urls.size() > JobURLImport::kMaximumLinks) {
    throw DesktopServiceError::server("Import requires between 1 and 50 links and no other import in progress.");
  }
  isRunning = true;
  RunningFlag running{isRunning};
  stopRequested = false;
  added.clear();
  failures.clear();
  unattempted = urls;
  stopped = false;
  refreshError.reset();
  JobImportProgress start;
  start.total = static_cast<std::int64_t>(urls.size());
  progress = start;

  std::int64_t attempted = 0;
  for (const auto& url : urls) {
    co_await checkCancellation();
    if (stopRequested) {
      stopped = true;
      break;
    }
    ++attempted;
    progress.modify([&](auto& value) {
      value->attempted = attempted;
      value->currentHost = hostOf(url);
    });
    std::optional<Job> job;
    std::exception_ptr failure;
    try {
      job = co_await target.postJobLink(url);
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      failure = std::current_exception();
    }
    co_await checkCancellation();
    unattempted.erase(std::find(unattempted.begin(), unattempted.end(), url));
    if (job) {
      added.push_back(*job);
      target.jobLinkAdded(*job);
      progress.modify([&](auto& value) { value->added = static_cast<std::int64_t>(added.size()); });
    } else {
      failures.push_back({url, describeFailedOperation(failure)});
      progress.modify([&](auto& value) { value->failed = static_cast<std::int64_t>(failures.size()); });
    }
  }
  co_await checkCancellation();
  if (attempted > 0) {
    progress.modify([](auto& value) {
      value->phase = JobImportProgress::Phase::refreshing;
      value->currentHost.reset();
    });
    try {
      co_await target.refreshAfterJobLinks();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      refreshError = describeFailedOperation(std::current_exception());
    }
  }
  co_return outcome();
}

}  // namespace tavix
