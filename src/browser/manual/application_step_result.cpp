/*
 * Turns the JSON of a step result into the struct and back with the same three keys, so a written
 * result reads back equal; `kind` is not checked against its known values.
 */
#include "browser/manual/application_step_result.h"

namespace tavix {

ApplicationStepResult ApplicationStepResult::fromJson(const json::Json& value) {
  const auto& object = json::expectObject(value);
  ApplicationStepResult result;
  result.kind = json::required<std::string>(object, "kind");
  result.missing = json::required<std::vector<std::string>>(object, "missing");
  result.reason = json::optional<std::string>(object, "reason");
  return result;
}

json::OrderedJson ApplicationStepResult::toJson() const {
  json::OrderedJson object = json::OrderedJson::object();
  object["kind"] = kind;
  object["missing"] = missing;
  if (reason) object["reason"] = *reason;
  return object;
}

}  // namespace tavix
