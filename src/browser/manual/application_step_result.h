// ApplicationStepResult: what the step page script says of one step of a multi-step application:
// its kind ("final", "blocked", "ready" or "advanced"), the required fields still missing, and why
// the step cannot be continued.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct ApplicationStepResult {
  std::string kind;
  std::vector<std::string> missing;
  std::optional<std::string> reason;

  // `kind` and `missing` are required; `reason` may be absent or null; other keys are ignored.
  // Throws json::DecodingError.
  static ApplicationStepResult fromJson(const json::Json& value);
  // `kind` and `missing`, then `reason` only when there is one.
  [[nodiscard]] json::OrderedJson toJson() const;
  bool operator==(const ApplicationStepResult&) const = default;
};

}  // namespace tavix
