// Reading the reply of a page script: the members of the JSON value a script answered, read
// leniently (a member that is missing or of another type reads as absent), unlike the strict wire
// codec of platform/json, which fails on it.
#pragma once

#include <optional>
#include <string>

#include "platform/json/json.h"

namespace tavix {

// The text `key` holds in `reply`; none when the reply is not an object or the key is missing or
// holds no string.
[[nodiscard]] inline std::optional<std::string> textOf(const json::Json& reply, const char* key) {
  const auto found = reply.find(key);
  if (found == reply.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace tavix
