// The automation policy of a job's site, as the local service decides it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/json/json.h"

namespace tavix {

struct PolicyMode {
  std::string mode;                 // "guided" or "manual"
  std::optional<std::string> host;  // the host the policy was decided for
  std::string reason;               // a sentence for the user

  // Exactly "guided" (case-sensitive); "manual" and every other text are not guided.
  [[nodiscard]] bool isGuided() const { return mode == "guided"; }

  // Keys "mode" and "reason" (required strings) and "host" (optional string).
  static PolicyMode fromJson(const json::Json& object);
  static PolicyMode fromJson(const json::FastObject& object);
  // The same reads in one walk over the members; false on any fault (see json::MemberWalkRecord).
  static bool readMembers(const json::FastValue& value, PolicyMode& policy);
  [[nodiscard]] json::Json toJson() const;

  bool operator==(const PolicyMode&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
};

}  // namespace tavix

template <>
struct std::hash<tavix::PolicyMode> {
  std::size_t operator()(const tavix::PolicyMode& policy) const { return policy.hashValue(); }
};
