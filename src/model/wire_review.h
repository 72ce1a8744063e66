#pragma once
// The local service's record of one preparation run and the saved review it leaves behind, and
// the envelope of the review list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/json/json.h"

namespace tavix {

struct BrowserReviewRun {
  std::string id;
  Job job;
  std::string state;    // "running" while the run goes on, "applied" once the job was applied
  std::string message;  // the run's latest status sentence
  std::int64_t turns = 0;
  bool ready = false;
  std::optional<bool> active;
  std::string url;
  std::vector<std::string> missing;
  std::optional<std::string> engine;  // "embedded" for reviews of the embedded browser
  std::optional<std::string> tabID;
  std::optional<bool> readOnly;  // the form is held by another copy of the application

  // True when the state is "running" or the run is marked active.
  [[nodiscard]] bool isRunning() const { return state == "running" || active.value_or(false); }

  static BrowserReviewRun fromJson(const json::Json& object);
  static BrowserReviewRun fromJson(const json::FastObject& object);
  // Keys in the order id, job, state, message, turns, ready, active, url, missing, engine, tab_id, read_only.
  [[nodiscard]] json::OrderedJson toJson() const;
};

// Reply of GET /api/automation/reviews.
struct BrowserReviewList {
  std::vector<BrowserReviewRun> reviews;

  static BrowserReviewList fromJson(const json::Json& object);
  static BrowserReviewList fromJson(const json::FastObject& object);
};

}  // namespace tavix
