/*
 * Decodes preparation runs, singly or as the review list, and encodes a single run. Json and
 * json::FastObject input share one reader, so both forms follow the same rules. The list has a
 * decoder only and relies on the run's own decoding for its entries.
 */
#include "model/wire_review.h"

namespace tavix {

using json::Json;
using json::optional;
using json::OrderedJson;
using json::put;
using json::required;

namespace {

template <class Object>
BrowserReviewRun readRun(const Object& object) {
  BrowserReviewRun run;
  run.id = required<std::string>(object, "id");
  run.job = required<Job>(object, "job");
  run.state = required<std::string>(object, "state");
  run.message = required<std::string>(object, "message");
  run.turns = required<std::int64_t>(object, "turns");
  run.ready = required<bool>(object, "ready");
  // An absent flag stays empty and isRunning counts it as false; when it is true, the run counts
  // as running whatever the state says.
  run.active = optional<bool>(object, "active");
  run.url = required<std::string>(object, "url");
  run.missing = required<std::vector<std::string>>(object, "missing");
  run.engine = optional<std::string>(object, "engine");
  run.tabID = optional<std::string>(object, "tab_id");
  run.readOnly = optional<bool>(object, "read_only");
  return run;
}

}  // namespace

BrowserReviewRun BrowserReviewRun::fromJson(const Json& object) { return readRun(object); }

BrowserReviewRun BrowserReviewRun::fromJson(const json::FastObject& object) { return readRun(object); }

OrderedJson BrowserReviewRun::toJson() const {
  // OrderedJson makes the sequence of the put calls below the key order of the output, so moving a
  // line changes the encoded text.
  OrderedJson object = OrderedJson::object();
  put(object, "id", id);
  put(object, "job", job);
  put(object, "state", state);
  put(object, "message", message);
  put(object, "turns", turns);
  put(object, "ready", ready);
  put(object, "active", active);
  put(object, "url", url);
  put(object, "missing", missing);
  put(object, "engine", engine);
  put(object, "tab_id", tabID);
  put(object, "read_only", readOnly);
  return object;
}

BrowserReviewList BrowserReviewList::fromJson(const Json& object) {
  return BrowserReviewList{required<std::vector<BrowserReviewRun>>(object, "reviews")};
}

BrowserReviewList BrowserReviewList::fromJson(const json::FastObject& object) {
  return BrowserReviewList{required<std::vector<BrowserReviewRun>>(object, "reviews")};
}

}  // namespace tavix
