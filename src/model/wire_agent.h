#pragma once
// The preparation agent's records as they travel to and from the local service: the page snapshot
// with its controls and approved answers, one action, and the service's decision.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct EmbeddedBrowserControl {
  std::string id;
  std::string label;
  std::string type;
  bool final = false;
  std::optional<bool> forbidden;
  std::optional<std::string> value;
  std::optional<bool> checked;
  std::optional<std::vector<std::string>> options;
  std::optional<std::int64_t> x;
  std::optional<std::int64_t> y;
  std::optional<std::string> fieldID;                        // JSON "field_id"
  std::optional<std::vector<std::string>> catalogQueries;  // JSON "catalog_queries"
  std::optional<std::int64_t> generation;

  static EmbeddedBrowserControl fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct EmbeddedApprovedValue {
  std::string label;
  std::string value;
  std::optional<std::string> fieldID;  // JSON "field_id"
  // The text of the option a choice's value stands for, where the two differ (a month list's "04"
  // shows "April").
  std::optional<std::string> shown;

  static EmbeddedApprovedValue fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct EmbeddedBrowserSnapshot {
  std::string id;
  std::string url;
  std::string title;
  std::string text;
  std::vector<EmbeddedBrowserControl> controls;
  bool hasForm = false;
  bool hasResume = false;
  bool final = false;
  std::string blocked;
  std::vector<std::string> missing;
  std::vector<EmbeddedApprovedValue> approved;
  std::optional<std::map<std::string, std::string>> fieldLabels;
  std::optional<std::vector<std::string>> staleFieldIDs;
  std::optional<std::vector<std::string>> unboundRequiredLabels;
  std::optional<std::vector<std::string>> unboundDisclosureLabels;
  bool frame = false;
  std::optional<std::vector<std::int64_t>> position;
  bool nativeReady = false;
  bool validationError = false;
  std::optional<bool> agentOnlyFilling;
  // The page asks for a code the site sent (its one-time code entry, one box or one box a digit).
  std::optional<bool> asksForCode;
  std::optional<std::vector<std::string>> capabilities;
  std::optional<std::string> applicationStep;  // never part of the JSON form

  static EmbeddedBrowserSnapshot fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct EmbeddedBrowserAction {
  std::string kind;  // "click", "input", "select", "scroll", "wait", "done", "query_catalog"
  std::optional<std::string> target;
  std::optional<std::string> value;
  std::optional<std::string> query;
  std::optional<std::int64_t> x;
  std::optional<std::int64_t> y;
  std::optional<std::string> direction;
  std::optional<std::string> message;
  std::optional<std::string> reviewStatus;  // JSON "review_status"

  static EmbeddedBrowserAction fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

// The local service's answer to one snapshot; decoded only.
struct EmbeddedBrowserDecision {
  EmbeddedBrowserAction action;
  std::int64_t turns = 0;
  std::optional<bool> modelCalled;  // JSON "model_called"
  std::optional<std::string> model;

  static EmbeddedBrowserDecision fromJson(const json::Json& object);
};

}  // namespace tavix
