// The local request transport and the cloud-session hand-over.
#include "cloud/desktop_service_error.h"
#include "service/desktop_service.h"
#include "service/local_http.h"
#include "service/service_records.h"

namespace tavix {

// Sends JSON requests to the local service with its bearer token and keeps that service supplied
// with the cloud session. A reply outside 200 to 299 becomes a server error with the service's
// message. syncCloudSession posts the current token, records which session went to which address
// and starts one repeating task; handOverCloudSessionIfNeeded uses that record to avoid sending
// the same session twice.
Task<std::string> DesktopService::sendLocal(std::string path, std::string method, std::optional<json::Json> body) {
  if (!baseURL_) throw DesktopServiceError::backendUnavailable("Local service is not connected.");
  LocalHttpRequest http;
  http.url = *baseURL_ + path;
  if (method == "GET" && path == "/api/bootstrap") http.url += "?compact=1";
  http.timeout = localRequestTimeout(path, body ? &*body : nullptr);
  http.headers = {{"Authorization", "Bearer " + token_}, {"Content-Type", "application/json"}};
  if (body) http.body = body->dump();  // throws the serialiser's error for text that is not UTF-8
  http.method = std::move(method);
  LocalHttpReply reply;
  try {
    reply = co_await sendLocalHttp(std::move(http));
  } catch (const HttpError& error) {
    // A request rejected as malformed is reported as an invalid response; other transport errors
    // pass unchanged.
    if (error.kind() == HttpError::Kind::badRequest) throw DesktopServiceError::invalidResponse();
    throw;
  }
  if (reply.status < 200 || reply.status > 299) {
    throw DesktopServiceError::server(localServiceErrorMessage(reply.status, reply.body));
  }
  co_return std::move(reply.body);
}

Task<void> DesktopService::syncCloudSession() {
  const bool signedIn = cloud_->connected();
  // Read before the token is awaited. If the session changes during the wait, the older revision
  // is recorded and the next hand-over sends again.
  const std::string revision = cloud_->sessionRevision();
  std::string accessToken;
  if (signedIn) accessToken = co_await cloud_->accessTokenForLocalService();
  json::Json body = json::Json::object();
  body["access_token"] = accessToken;
  (void)co_await request<ServiceAck>("/api/cloud/session", "POST", std::move(body));
  if (signedIn) {
    // Reached after the request succeeded; a failed one throws and leaves the former record in
    // place.
    sessionHandedOver_.emplace(revision, baseURL_.value_or(""));
  } else {
    sessionHandedOver_.reset();
  }
  if (!cloudSessionRefreshTask_) startCloudSessionRefresh();
}

Task<void> DesktopService::handOverCloudSessionIfNeeded() {
  if (!cloud_->configured() || !cloud_->connected()) co_return;
  // The address is part of the comparison, so a local service at a new address receives the
  // session again.
  if (sessionHandedOver_ == std::make_pair(cloud_->sessionRevision(), baseURL_.value_or(""))) co_return;
  co_await syncCloudSession();
}

void DesktopService::startCloudSessionRefresh() {
  // The loop holds a weak pointer and takes a strong one just for a sync, so its pauses do not
  // keep the service alive.
  cloudSessionRefreshTask_ = spawn([](std::weak_ptr<DesktopService> weak, std::function<Task<void>()> pause) -> Task<void> {
    const auto interval = std::chrono::milliseconds(static_cast<std::int64_t>(SessionPolicy::syncIntervalSeconds * 1000));
    while (true) {
      if (co_await isCancelled()) co_return;
      try {
        if (pause) {
          co_await pause();
        } else {
          co_await sleepFor(interval);
        }
      } catch (const CancellationError&) {
        co_return;
      }
      if (co_await isCancelled()) co_return;
      auto self = weak.lock();
      if (!self || !self->cloud_->connected()) continue;
      try {
        co_await self->syncCloudSession();
      } catch (...) {
        // The next attempt comes one interval later.
      }
    }
  }(weak_from_this(), options_.cloudSessionSyncPause));
}

Task<void> DesktopService::syncAutomationSession() {
  // An installed synchroniser replaces the normal hand-over entirely, even when the cloud is not
  // connected.
  if (automationSessionSynchronizer) {
    co_await automationSessionSynchronizer();
  } else if (cloud_->connected()) {
    co_await syncCloudSession();
  }
}

}  // namespace tavix
