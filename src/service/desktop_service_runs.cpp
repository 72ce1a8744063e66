// Preparation runs and saved application reviews.
#include <glib.h>

#include <algorithm>
#include <array>
#include <set>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/base64.h"
#include "service/desktop_service.h"
#include "service/service_records.h"

namespace tavix {

namespace {

constexpr const char* kRetiredMessage =
    "Application preparation stays inside Tavix. Open the application in Tavix's browser and retry.";

// The decision model for a job's run: an entry of the Info key for the job's target URL decides
// (and must name a known model); otherwise jobs found by the GPT web search use "orrin-6.1".
std::optional<std::string> decisionModel(const Job& job) {
  static constexpr std::array<std::string_view, 3> kKnown = {"pesk-6", "orrin-6.1", "DeepSeek-V4.1-Flash"};
  if (auto models = Bundle::main().object("TavixAutoApplyDecisionModels"); models && models->is_object()) {
    const bool allStrings = std::all_of(models->begin(), models->end(), [](const auto& v) { return v.is_string(); });
    if (allStrings) {
      if (auto entry = models->find(job.targetURL); entry != models->end()) {
        const auto value = entry->template get<std::string>();
        if (std::find(kKnown.begin(), kKnown.end(), value) == kKnown.end()) {
          throw DesktopServiceError::invalidResponse();
        }
        return value;
      }
    }
  }
  if (job.discoveryStrategy == std::optional<std::string>("gpt_web")) return "orrin-6.1";
  return std::nullopt;
}

json::Json jobObject(const Job& job) { return json::encode(job); }

}  // namespace

Task<BrowserReviewRun> DesktopService::startEmbeddedPreparation(Job job, std::string tabID,
                                                                std::optional<std::string> parallelBatchID) {
  co_await syncAutomationSession();
  json::Json body = json::Json::object();
  body["job"] = jobObject(job);
  body["tab_id"] = tabID;
  if (parallelBatchID) body["parallel_batch_id"] = *parallelBatchID;
  if (auto model = decisionModel(job)) body["decision_model"] = *model;
  co_return co_await request<BrowserReviewRun>("/api/automation/embedded/start", "POST", std::move(body));
}

Task<BrowserReviewRun> DesktopService::resumeEmbeddedPreparation(std::string id, bool revalidate) {
  co_await syncAutomationSession();
  json::Json body = json::Json::object();
  body["id"] = id;
  body["revalidate"] = revalidate;
  co_return co_await request<BrowserReviewRun>("/api/automation/embedded/resume", "POST", std::move(body));
}

Task<EmbeddedBrowserDecision> DesktopService::embeddedDecision(std::string id, EmbeddedBrowserSnapshot snapshot,
                                                               std::string screenshot) {
  co_await syncAutomationSession();
  json::Json body = json::Json::object();
  body["id"] = id;
  body["snapshot"] = snapshot.toJson();
  body["screenshot"] = crypto::base64Encode(std::string_view(screenshot));
  co_return co_await request<EmbeddedBrowserDecision>("/api/automation/embedded/decide", "POST", std::move(body));
}

Task<void> DesktopService::recordEmbeddedEvent(std::string id, std::string event, json::Json result,
                                               std::optional<EmbeddedBrowserAction> action) {
  try {
    json::Json body = json::Json::object();
    body["id"] = id;
    body["event"] = event;
    body["result"] = std::move(result);
    if (action) {
      try {
        body["action"] = action->toJson();
      } catch (...) {
        // The event is recorded without its action.
      }
    }
    (void)co_await request<std::optional<ServiceAck>>("/api/automation/embedded/event", "POST", std::move(body));
  } catch (...) {
    // Recording is best effort: the run goes on without it.
  }
}

Task<void> DesktopService::stopBrowserPreparation(std::string id) {
  try {
    json::Json body = json::Json::object();
    body["id"] = id;
    (void)co_await request<std::optional<ServiceAck>>("/api/automation/stop", "POST", std::move(body));
  } catch (...) {
    // Stopping is best effort.
  }
}

Task<BrowserReviewRun> DesktopService::finishEmbeddedPreparation(std::string id, std::string tab, std::string url,
                                                                 bool ready, std::string message,
                                                                 std::vector<std::string> missing) {
  json::Json body = json::Json::object();
  body["id"] = id;
  body["tab_id"] = tab;
  body["url"] = url;
  body["ready"] = ready;
  body["message"] = message;
  body["missing"] = missing;
  auto run = co_await request<BrowserReviewRun>("/api/automation/embedded/finish", "POST", std::move(body));
  co_await refreshReviewsAfterChange();
  co_return run;
}

Task<void> DesktopService::parkApplicationReview(Job job, std::string message, std::optional<std::string> tabID,
                                                 std::optional<std::string> url) {
  json::Json body = json::Json::object();
  body["job"] = jobObject(job);
  body["message"] = message;
  body["engine"] = "embedded";
  if (tabID) body["tab_id"] = *tabID;
  if (url) body["url"] = *url;
  co_await handOverCloudSessionIfNeeded();
  (void)co_await request<BrowserReviewRun>("/api/automation/park-review", "POST", std::move(body));
  co_await refreshReviewsAfterChange();
}

Task<void> DesktopService::refreshReviewsAfterChange() {
  // The finish or park itself has succeeded and is reported as such; a failed reload of the list
  // is reported on its own and leaves the published list as it was.
  try {
    co_await refreshApplicationReviews();
  } catch (const std::exception& error) {
    g_warning("Tavix: the saved reviews could not be reloaded: %s", error.what());
  }
}

Task<void> DesktopService::refreshApplicationReviews() {
  const std::string scope = documentCacheScope();
  co_await handOverCloudSessionIfNeeded();
  auto list = co_await request<BrowserReviewList>("/api/automation/reviews");
  if (documentCacheScope() != scope) throw CancellationError();
  std::vector<BrowserReviewRun> ordered(list.reviews.rbegin(), list.reviews.rend());
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const BrowserReviewRun& run) { return !run.readOnly.value_or(false); });
  std::set<std::string> seen;
  std::vector<BrowserReviewRun> published;
  for (auto& run : ordered) {
    if (seen.insert(run.job.url).second) published.push_back(std::move(run));
  }
  applicationReviews = std::move(published);
}

Task<BrowserReviewRun> DesktopService::startPlaywrightPreparation(Job, std::string, std::optional<std::string>) {
  throw DesktopServiceError::server(kRetiredMessage);
  co_return BrowserReviewRun{};
}

Task<BrowserReviewRun> DesktopService::resumePlaywrightPreparation(std::string) {
  throw DesktopServiceError::server(kRetiredMessage);
  co_return BrowserReviewRun{};
}

Task<void> DesktopService::openPlaywrightReview(std::string) {
  throw DesktopServiceError::server(kRetiredMessage);
  co_return;
}

}  // namespace tavix
