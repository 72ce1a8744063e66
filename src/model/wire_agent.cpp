#include "model/wire_agent.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;
using Strings = std::vector<std::string>;

EmbeddedBrowserControl EmbeddedBrowserControl::fromJson(const Json& object) {
  EmbeddedBrowserControl c;
  c.id = required<std::string>(object, "id");
  c.label = required<std::string>(object, "label");
  c.type = required<std::string>(object, "type");
  c.final = required<bool>(object, "final");
  c.forbidden = optional<bool>(object, "forbidden");
  c.value = optional<std::string>(object, "value");
  c.checked = optional<bool>(object, "checked");
  c.options = optional<Strings>(object, "options");
  c.x = optional<std::int64_t>(object, "x");
  c.y = optional<std::int64_t>(object, "y");
  c.fieldID = optional<std::string>(object, "field_id");
  c.catalogQueries = optional<Strings>(object, "catalog_queries");
  c.generation = optional<std::int64_t>(object, "generation");
  return c;
}

Json EmbeddedBrowserControl::toJson() const {
  Json o = Json::object();
  put(o, "id", id);
  put(o, "label", label);
  put(o, "type", type);
  put(o, "final", final);
  put(o, "forbidden", forbidden);
  put(o, "value", value);
  put(o, "checked", checked);
  put(o, "options", options);
  put(o, "x", x);
  put(o, "y", y);
  put(o, "field_id", fieldID);
  put(o, "catalog_queries", catalogQueries);
  put(o, "generation", generation);
  return o;
}

EmbeddedApprovedValue EmbeddedApprovedValue::fromJson(const Json& object) {
  return EmbeddedApprovedValue{required<std::string>(object, "label"), required<std::string>(object, "value"),
                               optional<std::string>(object, "field_id"), optional<std::string>(object, "shown")};
}

Json EmbeddedApprovedValue::toJson() const {
  Json o = Json::object();
  put(o, "label", label);
  put(o, "value", value);
  put(o, "field_id", fieldID);
  put(o, "shown", shown);
  return o;
}

EmbeddedBrowserSnapshot EmbeddedBrowserSnapshot::fromJson(const Json& object) {
  EmbeddedBrowserSnapshot s;
  s.id = required<std::string>(object, "id");
  s.url = required<std::string>(object, "url");
  s.title = required<std::string>(object, "title");
  s.text = required<std::string>(object, "text");
  s.controls = required<std::vector<EmbeddedBrowserControl>>(object, "controls");
  s.hasForm = required<bool>(object, "hasForm");
  s.hasResume = required<bool>(object, "hasResume");
  s.final = required<bool>(object, "final");
  s.blocked = required<std::string>(object, "blocked");
  s.missing = required<Strings>(object, "missing");
  s.approved = required<std::vector<EmbeddedApprovedValue>>(object, "approved");
  s.fieldLabels = optional<std::map<std::string, std::string>>(object, "fieldLabels");
  s.staleFieldIDs = optional<Strings>(object, "staleFieldIDs");
  s.unboundRequiredLabels = optional<Strings>(object, "unboundRequiredLabels");
  s.unboundDisclosureLabels = optional<Strings>(object, "unboundDisclosureLabels");
  s.frame = required<bool>(object, "frame");
  s.position = optional<std::vector<std::int64_t>>(object, "position");
  s.nativeReady = required<bool>(object, "nativeReady");
  s.validationError = required<bool>(object, "validationError");
  s.agentOnlyFilling = optional<bool>(object, "agentOnlyFilling");
  s.asksForCode = optional<bool>(object, "asksForCode");
  s.capabilities = optional<Strings>(object, "capabilities");
  return s;
}

Json EmbeddedBrowserSnapshot::toJson() const {
  Json o = Json::object();
  put(o, "id", id);
  put(o, "url", url);
  put(o, "title", title);
  put(o, "text", text);
  put(o, "controls", controls);
  put(o, "hasForm", hasForm);
  put(o, "hasResume", hasResume);
  put(o, "final", final);
  put(o, "blocked", blocked);
  put(o, "missing", missing);
  put(o, "approved", approved);
  put(o, "fieldLabels", fieldLabels);
  put(o, "staleFieldIDs", staleFieldIDs);
  put(o, "unboundRequiredLabels", unboundRequiredLabels);
  put(o, "unboundDisclosureLabels", unboundDisclosureLabels);
  put(o, "frame", frame);
  put(o, "position", position);
  put(o, "nativeReady", nativeReady);
  put(o, "validationError", validationError);
  put(o, "agentOnlyFilling", agentOnlyFilling);
  put(o, "asksForCode", asksForCode);
  put(o, "capabilities", capabilities);
  return o;
}

EmbeddedBrowserAction EmbeddedBrowserAction::fromJson(const Json& object) {
  EmbeddedBrowserAction a;
  a.kind = required<std::string>(object, "kind");
  a.target = optional<std::string>(object, "target");
  a.value = optional<std::string>(object, "value");
  a.query = optional<std::string>(object, "query");
  a.x = optional<std::int64_t>(object, "x");
  a.y = optional<std::int64_t>(object, "y");
  a.direction = optional<std::string>(object, "direction");
  a.message = optional<std::string>(object, "message");
  a.reviewStatus = optional<std::string>(object, "review_status");
  return a;
}

Json EmbeddedBrowserAction::toJson() const {
  Json o = Json::object();
  put(o, "kind", kind);
  put(o, "target", target);
  put(o, "value", value);
  put(o, "query", query);
  put(o, "x", x);
  put(o, "y", y);
  put(o, "direction", direction);
  put(o, "message", message);
  put(o, "review_status", reviewStatus);
  return o;
}

EmbeddedBrowserDecision EmbeddedBrowserDecision::fromJson(const Json& object) {
  EmbeddedBrowserDecision d;
  d.action = required<EmbeddedBrowserAction>(object, "action");
  d.turns = required<std::int64_t>(object, "turns");
  d.modelCalled = optional<bool>(object, "model_called");
  d.model = optional<std::string>(object, "model");
  return d;
}

}  // namespace tavix
