// Strict JSON codec layer over nlohmann/json.
//
// Records read their members with `required<T>` and `optional<T>` and write them with `put`; never
// call nlohmann's `get<T>()` on wire data, because it converts between types silently (a Boolean
// reads as 1, 7.5 reads as 7). The rules, as a Swift JSONDecoder/JSONEncoder pair keeps them:
//  - a required key that is missing fails with keyNotFound, one that holds null with valueNotFound;
//  - an optional key reads as absent when it is missing or null, but a present value of the wrong
//    type still fails (typeMismatch), exactly as for a required key;
//  - integers are JSON integers; a float with no fractional part (7.0) is accepted as that integer,
//    7.5 fails (dataCorrupted), and so does a value out of the target type's range;
//  - floating-point members accept every JSON number, integers included;
//  - Booleans are only JSON true/false (never 0/1), strings only JSON strings;
//  - lists check every element and maps every member, and the error names the index or key;
//  - keys a record does not read are ignored;
//  - `put` of an absent optional writes nothing (never null).
// Every error carries the key path from the outermost value decoded (`jobs[3].policy.mode`).
//
// A record plugs in with `static T fromJson(const Json&)` and `Json toJson() const`; other types
// (enums) specialise `Codec<T>` with `static T decode(const Json&)` and `static Json encode(const T&)`.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/decoding_error.h"

namespace tavix::json {

using Json = nlohmann::json;                // objects keep keys in UTF-8 byte order
using OrderedJson = nlohmann::ordered_json;  // objects keep insertion order

template <class J>
concept JsonValue = nlohmann::detail::is_basic_json<J>::value;

// Customisation point for types that are not records (for example enums written as strings).
template <class T>
struct Codec;

template <class T>
concept DecodableRecord = requires(const Json& value) {
  { T::fromJson(value) } -> std::convertible_to<T>;
};

template <class T>
concept EncodableRecord = requires(const T& record) {
  { record.toJson() } -> JsonValue;
};

template <class T>
concept HasCodec = requires(const Json& value, const T& object) {
  { Codec<T>::decode(value) } -> std::convertible_to<T>;
  { Codec<T>::encode(object) } -> JsonValue;
};

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsStringMap : std::false_type {};
template <class V, class C, class A> struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class T> inline constexpr bool kIsOptional = IsOptional<T>::value;
template <class T> inline constexpr bool kIsVector = IsVector<T>::value;
template <class T> inline constexpr bool kIsStringMap = IsStringMap<T>::value;

// "a string", "a number", "null", … as the error messages say it.
template <JsonValue J>
std::string_view typeName(const J& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a Boolean";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "a list";
    default: return "a value of another kind";
  }
}

[[noreturn]] void throwMismatch(std::string_view expected, std::string_view found);
[[noreturn]] void throwNotIntegral(double value, std::string_view expected);
[[noreturn]] void throwOutOfRange(std::string_view number, std::string_view expected);

template <JsonValue J>
[[noreturn]] void fail(std::string_view expected, const J& value) {
  throwMismatch(expected, typeName(value));
}

template <std::integral T>
constexpr std::string_view integerName() {
  return std::is_signed_v<T> ? "an integer" : "a non-negative integer";
}

template <std::integral T, JsonValue J>
T decodeInteger(const J& value) {
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    const auto number = value.template get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(Limits::max())) throwOutOfRange(std::to_string(number), integerName<T>());
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.template get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (number < static_cast<std::int64_t>(Limits::min()) || number > static_cast<std::int64_t>(Limits::max())) {
        throwOutOfRange(std::to_string(number), integerName<T>());
      }
    } else {
      if (number < 0 || static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(Limits::max())) {
        throwOutOfRange(std::to_string(number), integerName<T>());
      }
    }
    return static_cast<T>(number);
  }
  if (value.is_number_float()) {
    const double number = value.template get<double>();
    if (!std::isfinite(number) || number != std::trunc(number)) throwNotIntegral(number, integerName<T>());
    // The bounds are powers of two, so they are exact as doubles: [-2^digits, 2^digits).
    const double upper = std::ldexp(1.0, Limits::digits);
    const double lower = std::is_signed_v<T> ? -upper : 0.0;
    if (number < lower || number >= upper) throwOutOfRange(value.dump(), integerName<T>());
    return static_cast<T>(number);
  }
  if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "expected an integer but found null");
  fail(integerName<T>(), value);
}

template <class T, JsonValue J>
T decodeValue(const J& value);

}  // namespace detail

// Decodes one value (the top-level value of a document, or a list element) by the rules above.
template <class T, JsonValue J>
T decode(const J& value) {
  return detail::decodeValue<T>(value);
}

// The deepest nesting of lists and objects that parse() accepts: far beyond any record of the
// application, and shallow enough that the recursive readers and writers cannot exhaust the stack.
inline constexpr std::size_t kMaxNestingDepth = 512;

// Parses JSON text. Every failure is a DecodingError with kind dataCorrupted: text that is not JSON
// (also invalid UTF-8, and a NUL byte anywhere: the whole text must be JSON), a number beyond the
// range of a double (1e400), and nesting deeper than kMaxNestingDepth.
[[nodiscard]] Json parse(std::string_view text);
[[nodiscard]] OrderedJson parseOrdered(std::string_view text);

// Parses and decodes in one step.
template <class T>
T decodeText(std::string_view text) {
  return decode<T>(parse(text));
}

// Fails with typeMismatch unless the value is a JSON object; valueNotFound for null.
template <JsonValue J>
const J& expectObject(const J& value) {
  if (value.is_object()) return value;
  if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "expected an object but found null");
  detail::fail("an object", value);
}

namespace detail {
// Looks a key up without building a std::string where the object type allows it.
template <JsonValue J>
auto findMember(const J& object, std::string_view key) {
  if constexpr (std::is_same_v<J, Json>) {
    return object.find(key);
  } else {
    return object.find(typename J::object_t::key_type(key));
  }
}
}  // namespace detail

// True when the key is present and not null (the test for "has a value" of an optional member).
template <JsonValue J>
bool hasValue(const J& object, std::string_view key) {
  if (!object.is_object()) return false;
  const auto found = detail::findMember(object, key);
  return found != object.end() && !found->is_null();
}

// Reads a member that must be present and not null.
template <class T, JsonValue J>
T required(const J& object, std::string_view key) {
  expectObject(object);
  const auto found = detail::findMember(object, key);
  if (found == object.end()) {
    throw DecodingError(DecodingError::Kind::keyNotFound, "the key is missing", {std::string(key)});
  }
  try {
    return detail::decodeValue<T>(*found);
  } catch (DecodingError& error) {
    error.prependKey(key);
    throw;
  }
}

// Reads a member that may be missing or null (both give absent); a wrong type still fails.
template <class T, JsonValue J>
std::optional<T> optional(const J& object, std::string_view key) {
  expectObject(object);
  const auto found = detail::findMember(object, key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  try {
    return detail::decodeValue<T>(*found);
  } catch (DecodingError& error) {
    error.prependKey(key);
    throw;
  }
}

// ---- Writing ----

// Copies a value between the two object flavours (key order of the source is kept).
template <JsonValue To, JsonValue From>
To convert(const From& value) {
  if constexpr (std::is_same_v<To, From>) {
    return value;
  } else {
    if (value.is_object()) {
      To object = To::object();
      for (auto it = value.begin(); it != value.end(); ++it) object[it.key()] = convert<To>(it.value());
      return object;
    }
    if (value.is_array()) {
      To array = To::array();
      for (const auto& element : value) array.push_back(convert<To>(element));
      return array;
    }
    if (value.is_string()) return To(value.template get_ref<const typename From::string_t&>());
    if (value.is_boolean()) return To(value.template get<bool>());
    if (value.is_number_unsigned()) return To(value.template get<std::uint64_t>());
    if (value.is_number_integer()) return To(value.template get<std::int64_t>());
    if (value.is_number_float()) return To(value.template get<double>());
    return To(nullptr);
  }
}

// Encodes one value. An absent optional inside a list encodes as null (there is no key to omit).
template <JsonValue J = Json, class T>
J encode(const T& value) {
  if constexpr (JsonValue<T>) {
    return convert<J>(value);
  } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
    return J(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return J(std::string(std::string_view(value)));
  } else if constexpr (detail::kIsOptional<T>) {
    return value ? encode<J>(*value) : J(nullptr);
  } else if constexpr (detail::kIsVector<T>) {
    J array = J::array();
    for (const auto& element : value) array.push_back(encode<J>(element));
    return array;
  } else if constexpr (detail::kIsStringMap<T>) {
    J object = J::object();
    for (const auto& [key, element] : value) object[key] = encode<J>(element);
    return object;
  } else if constexpr (EncodableRecord<T>) {
    return convert<J>(value.toJson());
  } else if constexpr (HasCodec<T>) {
    return convert<J>(Codec<T>::encode(value));
  } else {
    static_assert(sizeof(T) == 0, "tavix::json::encode: no encoding for this type");
  }
}

// Writes a member; always written.
template <JsonValue J, class T>
void put(J& object, std::string_view key, const T& value) {
  object[typename J::object_t::key_type(key)] = encode<J>(value);
}

// Writes an optional member only when it has a value; an absent one leaves no key (never null).
template <JsonValue J, class T>
void put(J& object, std::string_view key, const std::optional<T>& value) {
  if (value) put(object, key, *value);
}

// ---- Decoding, type by type ----

namespace detail {

template <class T, JsonValue J>
T decodeValue(const J& value) {
  if constexpr (detail::kIsOptional<T>) {
    if (value.is_null()) return std::nullopt;
    return decodeValue<typename T::value_type>(value);
  } else if constexpr (JsonValue<T>) {
    if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "expected a value but found null");
    return convert<T>(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) return value.template get<bool>();
    if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "expected a Boolean but found null");
    fail("a Boolean", value);
  } else if constexpr (std::integral<T>) {
    return decodeInteger<T>(value);
  } else if constexpr (std::floating_point<T>) {
    if (value.is_number()) return static_cast<T>(value.template get<double>());
    if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "expected a number but found null");
    fail("a number", value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (value.is_string()) return value.template get_ref<const typename J::string_t&>();
    if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "expected a string but found null");
    fail("a string", value);
  } else if constexpr (detail::kIsVector<T>) {
    if (!value.is_array()) {
      if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "expected a list but found null");
      fail("a list", value);
    }
    T result;
    result.reserve(value.size());
    std::size_t index = 0;
    for (const auto& element : value) {
      try {
        result.push_back(decodeValue<typename T::value_type>(element));
      } catch (DecodingError& error) {
        error.prependIndex(index);
        throw;
      }
      ++index;
    }
    return result;
  } else if constexpr (detail::kIsStringMap<T>) {
    expectObject(value);
    T result;
    for (auto it = value.begin(); it != value.end(); ++it) {
      try {
        result.emplace(it.key(), decodeValue<typename T::mapped_type>(it.value()));
      } catch (DecodingError& error) {
        error.prependKey(it.key());
        throw;
      }
    }
    return result;
  } else if constexpr (DecodableRecord<T>) {
    if constexpr (std::is_same_v<J, Json>) {
      return T::fromJson(value);
    } else {
      return T::fromJson(convert<Json>(value));
    }
  } else if constexpr (HasCodec<T>) {
    if constexpr (std::is_same_v<J, Json>) {
      return Codec<T>::decode(value);
    } else {
      return Codec<T>::decode(convert<Json>(value));
    }
  } else {
    static_assert(sizeof(T) == 0, "tavix::json::decode: no decoding for this type");
  }
}

}  // namespace detail

}  // namespace tavix::json
