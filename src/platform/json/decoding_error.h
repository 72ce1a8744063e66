// The one error type of the strict JSON layer. Callers tell decoding failures apart from other
// errors by this type (error kind "decoding"); the kind and the key path say what failed where.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavix::json {

class DecodingError : public std::runtime_error {
 public:
  enum class Kind {
    keyNotFound,    // a required key is missing from its object
    valueNotFound,  // a key (or list element) that must hold a value holds null
    typeMismatch,   // a value of the wrong JSON type, e.g. a number where a Boolean belongs
    dataCorrupted,  // not JSON at all, or a number that has no exact form in the wanted type
  };

  // One step of the key path: an object key or a list index.
  using PathElement = std::variant<std::string, std::size_t>;

  DecodingError(Kind kind, std::string detail, std::vector<PathElement> path = {});

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] const std::vector<PathElement>& path() const noexcept { return path_; }
  // The path as text: `jobs[2].policy.reason`; empty for the top-level value.
  [[nodiscard]] std::string pathString() const;
  // What went wrong, without the path ("expected a string but found a number").
  [[nodiscard]] const std::string& detail() const noexcept { return detail_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // Used while the error travels out of nested readers: each level adds its own key or index
  // in front, so the error names the full path from the outermost value.
  void prependKey(std::string_view key);
  void prependIndex(std::size_t index);

  static std::string_view kindName(Kind kind) noexcept;

 private:
  void rebuildMessage();

  Kind kind_;
  std::string detail_;
  std::vector<PathElement> path_;
  std::string message_;
};

}  // namespace tavix::json
