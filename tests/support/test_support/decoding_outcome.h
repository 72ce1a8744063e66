// What decoding a text gave, in a form two decoders' results can be compared in: the value in its
// encoded form (every member, a double's sign) or the error's kind, key path and message.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/json/json.h"

namespace tavix::testing {

struct DecodingOutcome {
  std::optional<std::string> encoded;
  std::optional<json::DecodingError::Kind> kind;
  std::string path;
  std::string message;

  bool operator==(const DecodingOutcome&) const = default;
  friend std::ostream& operator<<(std::ostream& stream, const DecodingOutcome& outcome) {
    return stream << (outcome.encoded ? *outcome.encoded : outcome.message);
  }
};

// Runs `decode` (which returns a value json::encode can write) and records the outcome.
template <class Decode>
DecodingOutcome decodingOutcome(Decode decode) {
  try {
    return DecodingOutcome{json::encode(decode()).dump(), std::nullopt, "", ""};
  } catch (const json::DecodingError& error) {
    return DecodingOutcome{std::nullopt, error.kind(), error.pathString(), error.what()};
  }
}

}  // namespace tavix::testing
