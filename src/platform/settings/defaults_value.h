#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavix {

class DefaultsValue;

// The value types a settings entry can hold, as in a property list. The type is kept on disk, so
// a flag stays a flag and never reads back as the number 1.
enum class DefaultsType { boolean, integer, floating, string, data, array, dictionary };

using DefaultsData = std::vector<std::uint8_t>;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

class DefaultsValue {
 public:
  DefaultsValue() : value_(false) {}
  DefaultsValue(bool value) : value_(value) {}  // NOLINT: values convert implicitly, like literals
  DefaultsValue(std::int64_t value) : value_(value) {}
  DefaultsValue(int value) : value_(static_cast<std::int64_t>(value)) {}
  DefaultsValue(double value) : value_(value) {}
  DefaultsValue(std::string value) : value_(std::move(value)) {}
  DefaultsValue(const char* value) : value_(std::string(value)) {}
  DefaultsValue(DefaultsData value) : value_(std::move(value)) {}
  DefaultsValue(DefaultsArray value) : value_(std::move(value)) {}
  DefaultsValue(DefaultsDictionary value) : value_(std::move(value)) {}

  [[nodiscard]] DefaultsType type() const noexcept { return static_cast<DefaultsType>(value_.index()); }

  // The held value when it is of type T (bool, std::int64_t, double, std::string, DefaultsData,
  // DefaultsArray, DefaultsDictionary), else nullptr. No conversion between types.
  template <class T>
  [[nodiscard]] const T* as() const noexcept {
    return std::get_if<T>(&value_);
  }

  friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

 private:
  // Order matches DefaultsType.
  std::variant<bool, std::int64_t, double, std::string, DefaultsData, DefaultsArray, DefaultsDictionary> value_;
};

// The deepest nesting of arrays and dictionaries a settings value may have (a plain value is at
// depth 1, a flag inside an array at depth 2). Deeper values are neither written nor read: the
// coders below recurse once per level, and the file's JSON nests two levels for each of these.
inline constexpr std::size_t kMaxDefaultsNesting = 200;

// True when the value nests no deeper than kMaxDefaultsNesting.
[[nodiscard]] bool isWithinDefaultsNesting(const DefaultsValue& value);

// The typed JSON form of the settings file: each value is an object with one member naming its type,
// {"bool": true}, {"int": 3}, {"double": 0.5}, {"string": "…"}, {"data": "<Base64>"},
// {"array": [<value>…]}, {"dictionary": {"key": <value>…}}. Non-finite doubles are written as the
// strings "nan", "inf" and "-inf". Encoding throws std::invalid_argument for a value nested deeper
// than kMaxDefaultsNesting.
[[nodiscard]] nlohmann::json encodeDefaultsValue(const DefaultsValue& value);
[[nodiscard]] nlohmann::json encodeDefaultsDictionary(const DefaultsDictionary& values);

// Throws std::invalid_argument naming the first entry that is not in the form above, or that nests
// deeper than kMaxDefaultsNesting.
[[nodiscard]] DefaultsValue decodeDefaultsValue(const nlohmann::json& json);

}  // namespace tavix
