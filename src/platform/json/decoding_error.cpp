/*
 * Keeps a decoding error's message in step with its key path: the text is composed at construction
 * and again after each step put in front.
 */
#include "platform/json/decoding_error.h"

#include <utility>

namespace tavix::json {

// The base gets an empty string because what() is overridden to return message_, which can still
// change after construction.
DecodingError::DecodingError(Kind kind, std::string detail, std::vector<PathElement> path)
    : std::runtime_error(std::string()), kind_(kind), detail_(std::move(detail)), path_(std::move(path)) {
  rebuildMessage();
}

std::string DecodingError::pathString() const {
  std::string text;
  for (const PathElement& element : path_) {
    if (const auto* key = std::get_if<std::string>(&element)) {
      // A leading key gets no dot: index 2 then key "policy" gives `[2].policy`.
      if (!text.empty()) text += '.';
      text += *key;
    } else {
      text += '[';
      text += std::to_string(std::get<std::size_t>(element));
      text += ']';
    }
  }
  return text;
}

void DecodingError::prependKey(std::string_view key) {
  // Steps arrive innermost first: prependKey("reason"), prependIndex(2), prependKey("jobs") give
  // `jobs[2].reason`.
  path_.insert(path_.begin(), PathElement(std::string(key)));
  rebuildMessage();
}

void DecodingError::prependIndex(std::size_t index) {
  path_.insert(path_.begin(), PathElement(index));
  rebuildMessage();
}

std::string_view DecodingError::kindName(Kind kind) noexcept {
  switch (kind) {
    case Kind::keyNotFound: return "key not found";
    case Kind::valueNotFound: return "value not found";
    case Kind::typeMismatch: return "type mismatch";
    case Kind::dataCorrupted: return "data corrupted";
  }
  return "unknown";
}

void DecodingError::rebuildMessage() {
  // Reads as: Could not read the JSON value at "jobs[2].policy.reason" (key not found): the key is missing.
  message_ = "Could not read the JSON value";
  if (!path_.empty()) {
    message_ += " at \"";
    message_ += pathString();
    message_ += '"';
  }
  message_ += " (";
  message_ += kindName(kind_);
  message_ += "): ";
  message_ += detail_;
  // The full stop is added here, so a detail that ends in one would show two.
  message_ += '.';
}

}  // namespace tavix::json
