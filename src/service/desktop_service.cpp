#include "service/desktop_service.h"

#include <algorithm>
#include <stdexcept>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/random.h"
#include "platform/process/child_process.h"

namespace tavix {

DesktopService::DesktopService(Options options)
    : options_(std::move(options)),
      cloud_(options_.cloud ? options_.cloud : hostedCloudAccount()),
      lifecycleID_(crypto::randomUuid()) {}

DesktopService::~DesktopService() = default;

std::shared_ptr<DesktopService> DesktopService::create(Options options) {
  auto service = std::make_shared<DesktopService>(std::move(options));
  service->installConnectionObserver();
  return service;
}

std::shared_ptr<DesktopService> DesktopService::create(const std::string& loopbackURL, const std::string& bearerToken,
                                                       Options options) {
  // The bearer token goes to this address with every request: only the loopback host will do.
  static const std::string kLoopback = "http://127.0.0.1:";
  const std::string port = loopbackURL.starts_with(kLoopback) ? loopbackURL.substr(kLoopback.size()) : "";
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw std::invalid_argument("The local service must be reached at http://127.0.0.1:<port>.");
  }
  auto service = create(std::move(options));
  service->baseURL_ = loopbackURL;
  service->token_ = bearerToken;
  service->state = State::connected();
  return service;
}

// ---- start(), stop(), refresh() ----

Task<void> DesktopService::start() {
  loadSearchPreferences();
  if (options_.unitTestHost) co_return;
  if (state.get() == State::connected()) co_return;
  auto self = shared_from_this();  // the start holds the object until it ends
  const std::string lifecycle = lifecycleID_;
  state = State::starting();
  try {
    if (cloud_->configured() && !cloud_->sessionChecked()) co_await cloud_->restore();
    co_await checkCancellation();
    if (lifecycleID_ != lifecycle) co_return;
    co_await ensureLocalService();
    co_await checkCancellation();
    if (lifecycleID_ != lifecycle) co_return;
    co_await refresh();
    if (lifecycleID_ == lifecycle) state = State::connected();
  } catch (const CancellationError& error) {
    if (lifecycleID_ == lifecycle) state = State::failed(error.what());
  } catch (const std::exception& error) {
    if (lifecycleID_ == lifecycle) state = State::failed(error.what());
  }
}

void DesktopService::stop() {
  lifecycleID_ = crypto::randomUuid();
  if (catalogRequest) catalogRequest->cancel();
  catalogNextOffset.reset();
  if (pipelineMonitorTask) pipelineMonitorTask->cancel();
  pipelineMonitorTask.reset();
  if (cloudSessionRefreshTask_) cloudSessionRefreshTask_->cancel();
  cloudSessionRefreshTask_.reset();
  if (localServiceStartupTask_) localServiceStartupTask_->cancel();
  localServiceStartupTask_.reset();
  localServiceStartupID_.reset();
  if (queueRefresh_) queueRefresh_->second.cancel();
  queueRefresh_.reset();
  if (contextRefresh_) contextRefresh_->second.cancel();
  contextRefresh_.reset();
  isContextLoading = false;
  if (process_ && process_->isRunning()) process_->terminate();
  process_.reset();
  baseURL_.reset();
  token_.clear();
  state = State::starting();
  pipeline = std::nullopt;
  documentRequests.activate(crypto::randomUuid());
  cloudTailoringJobs.set({});
}

Task<void> DesktopService::refresh() {
  if (queueRefresh_) {
    auto running = queueRefresh_->second;
    co_await running.value();
    co_return;
  }
  const std::string id = crypto::randomUuid();
  // The load clears its own slot when it ends, so a caller that stops waiting early (its own
  // cancellation) never frees the slot while the load still runs.
  auto load = spawn([](std::shared_ptr<DesktopService> self, std::string id) -> Task<void> {
    struct Clear {
      DesktopService* service;
      std::string id;
      ~Clear() {
        if (service->queueRefresh_ && service->queueRefresh_->first == id) service->queueRefresh_.reset();
      }
    } clear{self.get(), id};
    co_await self->refreshQueue();
  }(shared_from_this(), id));
  queueRefresh_.emplace(id, load);
  co_await load.value();
}

// ---- Connection observer ----

void DesktopService::installConnectionObserver() {
  std::weak_ptr<DesktopService> weak = weak_from_this();
  accountSubscription_ = cloud_->observeConnected([weak](bool connected) {
    if (auto self = weak.lock()) self->connectionChanged(connected);
  });
}

void DesktopService::connectionChanged(bool connected) {
  if (!cloud_->configured()) return;
  const std::string lifecycle = lifecycleID_;
  const bool stale = !connected || catalogOwner != std::optional<std::string>(cloud_->sessionRevision());
  if (stale) {
    if (catalogRequest) catalogRequest->cancel();
    catalogOwner.reset();
    catalogNextOffset.reset();
    setLatestJobSearch(std::nullopt);
    auto kept = jobs.get();
    std::erase_if(kept, [](const Job& job) { return job.discoveryStrategy == std::optional<std::string>("backend_catalog"); });
    jobs = std::move(kept);
    loadSearchPreferences();
  }
  applicationReviews.set({});
  std::weak_ptr<DesktopService> weak = weak_from_this();
  (void)spawn([](std::weak_ptr<DesktopService> weak, std::string lifecycle) -> Task<void> {
    auto self = weak.lock();
    if (!self || self->lifecycleID_ != lifecycle) co_return;
    try {
      co_await self->ensureLocalService();
      co_await checkCancellation();
      if (self->lifecycleID_ != lifecycle) co_return;
      co_await self->refresh();
      if (self->lifecycleID_ != lifecycle) co_return;
      try {
        co_await self->refreshApplicationReviews();
      } catch (...) {
        // The reviews load again with the next refresh; the connection itself is fine.
      }
      if (self->lifecycleID_ == lifecycle) self->state = State::connected();
    } catch (const std::exception& error) {
      if (self->lifecycleID_ == lifecycle) self->state = State::failed(error.what());
    }
  }(weak, lifecycle));
}

// ---- Scopes and preferences ----

std::string DesktopService::documentAccountScope() const {
  if (cloud_->configured()) {
    std::string scope = "cloud|" + cloud_->cloudAIURL().value_or("") + "|";
    scope += cloud_->connected() ? cloud_->accountSubject().value_or("unknown") : "signed-out";
    return scope;
  }
  return "local|" + baseURL_.value_or("");
}

std::string DesktopService::documentCacheScope() const {
  std::string scope = documentAccountScope();
  if (cloud_->configured()) scope += "|session:" + cloud_->sessionRevision();
  return scope;
}

}  // namespace tavix
