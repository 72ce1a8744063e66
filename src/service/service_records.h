#pragma once
// Small reply records that only the local service client reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/json/json.h"

namespace tavix {

// {"ok": Boolean}: the acknowledgement of the cloud-session hand-over, the event and the stop.
struct ServiceAck {
  bool ok = false;
  static ServiceAck fromJson(const json::Json& object) { return {json::required<bool>(object, "ok")}; }
};

// Reply of the geography step.
struct GeographyReply {
  bool usOnly = false;
  static GeographyReply fromJson(const json::Json& object) { return {json::required<bool>(object, "us_only")}; }
};

// Reply of the allowed-sources check: the target URLs the service allows.
struct AllowedSourcesReply {
  std::vector<std::string> urls;
  static AllowedSourcesReply fromJson(const json::Json& object) {
    return {json::required<std::vector<std::string>>(object, "urls")};
  }
};

// Reply of the availability check: the requested URLs whose postings have expired.
struct AvailabilityReply {
  std::vector<std::string> expiredURLs;
  static AvailabilityReply fromJson(const json::Json& object) {
    return {json::required<std::vector<std::string>>(object, "expired_urls")};
  }
};

// Reply of the résumé-upload choice.
struct UploadChoice {
  std::optional<std::string> fieldID;
  static UploadChoice fromJson(const json::Json& object) { return {json::optional<std::string>(object, "field_id")}; }
};

// Reply of an answers save: the answers stored and the answers passed over.
struct SavedAnswersResponse {
  std::int64_t saved = 0;
  std::int64_t skipped = 0;
  static SavedAnswersResponse fromJson(const json::Json& object) {
    return {json::required<std::int64_t>(object, "saved"), json::required<std::int64_t>(object, "skipped")};
  }
};

// A job the service reports as applied.
inline bool isAppliedJob(const Job& job) { return job.state == std::optional<std::string>("applied"); }

}  // namespace tavix
