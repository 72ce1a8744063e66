// Launch and readiness of the local service: one healthy child at a time, started single-flight.
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/random.h"
#include "platform/process/child_process.h"
#include "service/desktop_service.h"
#include "service/local_http.h"
#include "service/local_service_launch.h"
#include "service/readiness_pause.h"

namespace tavix {

namespace {

constexpr int kReadinessRounds = 300;
constexpr std::chrono::milliseconds kReadinessPause{200};
constexpr std::chrono::milliseconds kHealthTimeout{500};
// Ports drawn for one launch: a port found free can be taken by another program (an outgoing
// connection's ephemeral port, another service) before the child binds it.
constexpr int kPortDraws = 8;

// The pauses as asked for: main-loop work that makes one last longer is the application's own time.
std::atomic<long long> readinessPausedSoFar{0};  // microseconds

}  // namespace

std::chrono::microseconds localServiceReadinessPaused() noexcept {
  return std::chrono::microseconds(readinessPausedSoFar.load());
}

bool DesktopService::childRunning() const { return process_ && process_->isRunning(); }

Task<void> DesktopService::ensureLocalService() {
  co_await checkCancellation();
  if (childRunning() && baseURL_) {
    bool healthy = false;
    try {
      healthy = co_await healthCheck();
    } catch (...) {
      // A failed poll: replace the child below.
    }
    if (healthy) co_return;
  }
  if (localServiceStartupTask_) {
    auto running = *localServiceStartupTask_;
    co_await running.value();
    co_return;
  }
  if (childRunning()) process_->terminate();
  process_.reset();
  baseURL_.reset();
  sessionHandedOver_.reset();  // a new copy of the service starts without the session

  const std::string id = crypto::randomUuid();
  // The start belongs to no caller: it ends by itself or through stop(), and it clears its own
  // entry (only while the entry is still its own) so a caller that gives up early frees nothing.
  auto start = spawn([](std::shared_ptr<DesktopService> self, std::string id) -> Task<void> {
    struct Clear {
      DesktopService* service;
      std::string id;
      ~Clear() {
        if (service->localServiceStartupID_ == id) {
          service->localServiceStartupTask_.reset();
          service->localServiceStartupID_.reset();
        }
      }
    } clear{self.get(), id};
    co_await self->launchLocalService();
  }(shared_from_this(), id));
  localServiceStartupTask_ = start;
  localServiceStartupID_ = id;
  co_await start.value();
}

Task<void> DesktopService::launchLocalService() {
  for (int draw = 1; draw <= kPortDraws; ++draw) {
    if (co_await launchOnDrawnPort()) co_return;
  }
  throw DesktopServiceError::backendUnavailable(
      "Corvane local service found its port taken by another program each time it started.");
}

Task<bool> DesktopService::launchOnDrawnPort() {
  token_ = makeServiceToken();
  const RuntimeSearchContext search = options_.runtimeSearch();
  const auto interpreter = findPythonExecutable(search);
  const int port = options_.drawPort ? options_.drawPort() : drawServicePort();
  const auto layout = corvaneRuntimeLayout(interpreter);

  ChildProcessOptions child;
  child.executable = std::filesystem::canonical(interpreter);
  child.arguments = serviceArguments(layout, port, token_, static_cast<long>(::getpid()));
  ServiceEnvironmentInputs inputs;
  if (search.bundle) {
    inputs.releaseVersion = search.bundle->shortVersionString();
    inputs.bundleIdentifier = search.bundle->bundleIdentifier();
  }
  inputs.cloudAIURL = cloud_->cloudAIURL();
  inputs.home = search.home;
  std::error_code ignored;
  inputs.currentFolder = std::filesystem::current_path(ignored);
  child.environment = serviceEnvironment(options_.environment ? options_.environment() : currentEnvironment(),
                                         layout, inputs);
  child.workingDirectory = layout.runtimeFolder;

  const auto spawned = ChildProcess::spawn(child);
  process_ = spawned;
  baseURL_ = "http://127.0.0.1:" + std::to_string(port);

  bool ready = false;
  const auto cleanUp = [this, spawned] {
    if (spawned->isRunning()) spawned->terminate();
    if (process_ == spawned) {  // identity: stop() or a newer launch may have replaced it
      process_.reset();
      baseURL_.reset();
      token_.clear();
    }
  };
  try {
    for (int round = 0; round < kReadinessRounds; ++round) {
      co_await checkCancellation();
      if (!spawned->isRunning()) {
        if (spawned->exitCode() == kServicePortTakenExit) {
          cleanUp();
          co_return false;
        }
        throw DesktopServiceError::backendUnavailable("Corvane local service exited during startup.");
      }
      bool healthy = false;
      try {
        healthy = co_await healthCheck();
      } catch (const CancellationError&) {
        throw;
      } catch (...) {
        // Not ready yet.
      }
      if (healthy) {
        co_await checkCancellation();
        ready = true;
        co_return true;
      }
      co_await sleepFor(kReadinessPause);
      readinessPausedSoFar += std::chrono::microseconds(kReadinessPause).count();
    }
    throw DesktopServiceError::backendUnavailable("Corvane local service did not start in time.");
  } catch (...) {
    if (!ready) cleanUp();
    throw;
  }
}

Task<bool> DesktopService::healthCheck() {
  if (!baseURL_) co_return false;
  LocalHttpRequest health;
  health.method = "GET";
  health.url = *baseURL_ + "/api/health";
  health.headers = {{"Authorization", "Bearer " + token_}};
  health.timeout = kHealthTimeout;
  const auto reply = co_await sendLocalHttp(std::move(health));
  co_return reply.status == 200;
}

}  // namespace tavix
