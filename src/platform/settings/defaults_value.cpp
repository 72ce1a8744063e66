/*
 * Converts settings values to and from JSON in which each value is an object with one member,
 * named after its type. Encoding and decoding are each a pair of functions that call one another,
 * one for a value and one for a dictionary, and pass the nesting level down as they recurse. Both
 * directions refuse a value beyond the nesting limit, and bad input surfaces as
 * std::invalid_argument. A separate check applies the same limit without throwing, so a caller can
 * test a value before encoding it.
 */
#include "platform/settings/defaults_value.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/crypto/base64.h"

namespace tavix {
namespace {

// JSON numbers cannot express NaN or the infinities, so these become strings; a finite value stays
// a number.
nlohmann::json encodeDouble(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  return value;
}

double decodeDouble(const nlohmann::json& json) {
  // Integers count as numbers too, so {"double": 3} reads as 3.0.
  if (json.is_number()) {
    return json.get<double>();
  }
  if (json == "nan") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (json == "inf") {
    return std::numeric_limits<double>::infinity();
  }
  if (json == "-inf") {
    return -std::numeric_limits<double>::infinity();
  }
  throw std::invalid_argument("a \"double\" entry holds " + std::string(json.type_name()));
}

[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument(what); }

// `depth` is the nesting level of `value` (1 for an entry of the top-level dictionary).
void checkDepth(std::size_t depth) {
  // The limit itself is still allowed: an empty array at the deepest level passes, but an item
  // inside it would be one level too deep and throws.
  if (depth > kMaxDefaultsNesting) {
    fail("a settings value nests more than " + std::to_string(kMaxDefaultsNesting) + " levels deep");
  }
}

nlohmann::json encodeDictionary(const DefaultsDictionary& values, std::size_t depth);

// The type tag keeps true, 1 and 1.0 apart when they are read back. Each dereference below relies
// on as<T>() being non-null for the type that type() reports.
nlohmann::json encodeValue(const DefaultsValue& value, std::size_t depth) {
  checkDepth(depth);
  switch (value.type()) {
    case DefaultsType::boolean:
      return {{"bool", *value.as<bool>()}};
    case DefaultsType::integer:
      return {{"int", *value.as<std::int64_t>()}};
    case DefaultsType::floating:
      return {{"double", encodeDouble(*value.as<double>())}};
    case DefaultsType::string:
      return {{"string", *value.as<std::string>()}};
    case DefaultsType::data:
      return {{"data", crypto::base64Encode(*value.as<DefaultsData>())}};
    case DefaultsType::array: {
      nlohmann::json items = nlohmann::json::array();
      for (const DefaultsValue& item : *value.as<DefaultsArray>()) {
        items.push_back(encodeValue(item, depth + 1));
      }
      return {{"array", std::move(items)}};
    }
    case DefaultsType::dictionary:
      return {{"dictionary", encodeDictionary(*value.as<DefaultsDictionary>(), depth + 1)}};
  }
  fail("unknown settings value type");
}

// The entries of a dictionary whose own entries are at `depth`.
nlohmann::json encodeDictionary(const DefaultsDictionary& values, std::size_t depth) {
  // Starting from an explicit object makes an empty dictionary encode as {} and not as null.
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    object[key] = encodeValue(value, depth);
  }
  return object;
}

DefaultsDictionary decodeDictionary(const nlohmann::json& json, std::size_t depth);

DefaultsValue decodeValue(const nlohmann::json& json, std::size_t depth) {
  checkDepth(depth);
  // The size check also guarantees that begin() below refers to an entry.
  if (!json.is_object() || json.size() != 1) {
    fail("a settings value is not an object with one type member");
  }
  const auto entry = json.begin();
  const std::string& tag = entry.key();
  const nlohmann::json& content = entry.value();
  if (tag == "bool") {
    if (!content.is_boolean()) {
      fail("a \"bool\" entry holds " + std::string(content.type_name()));
    }
    return content.get<bool>();
  }
  if (tag == "int") {
    // True for signed and unsigned integers but not for 1.0, which is refused. 9223372036854775807
    // passes, while 9223372036854775808 is parsed as unsigned and fails the range check.
    if (content.is_number_integer()) {
      // An unsigned value above the signed range would wrap: refuse it.
      if (content.is_number_unsigned() && content.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        fail("an \"int\" entry is out of range");
      }
      return content.get<std::int64_t>();
    }
    fail("an \"int\" entry holds " + std::string(content.type_name()));
  }
  if (tag == "double") {
    return decodeDouble(content);
  }
  if (tag == "string") {
    if (!content.is_string()) {
      fail("a \"string\" entry holds " + std::string(content.type_name()));
    }
    return content.get<std::string>();
  }
  if (tag == "data") {
    if (!content.is_string()) {
      fail("a \"data\" entry holds " + std::string(content.type_name()));
    }
    auto bytes = crypto::base64Decode(content.get_ref<const std::string&>());
    if (!bytes) {
      fail("a \"data\" entry is not Base64");
    }
    return DefaultsData(std::move(*bytes));
  }
  if (tag == "array") {
    if (!content.is_array()) {
      fail("an \"array\" entry holds " + std::string(content.type_name()));
    }
    DefaultsArray items;
    items.reserve(content.size());
    for (const auto& item : content) {
      items.push_back(decodeValue(item, depth + 1));
    }
    return items;
  }
  if (tag == "dictionary") {
    return decodeDictionary(content, depth + 1);
  }
  fail("unknown settings value type \"" + tag + "\"");
}

DefaultsDictionary decodeDictionary(const nlohmann::json& json, std::size_t depth) {
  if (!json.is_object()) {
    fail("a settings dictionary holds " + std::string(json.type_name()));
  }
  DefaultsDictionary values;
  for (auto entry = json.begin(); entry != json.end(); ++entry) {
    try {
      values.emplace(entry.key(), decodeValue(entry.value(), depth));
    } catch (const std::invalid_argument& error) {
      // Each level puts its key in front, so a bad entry "b" inside "a" reports "a": "b": and then
      // the reason. Array positions are not included.
      fail("\"" + entry.key() + "\": " + error.what());
    }
  }
  return values;
}

bool withinNesting(const DefaultsValue& value, std::size_t depth) {
  // Checked before descending, so recursion stops one level past the limit however deep the value
  // is.
  if (depth > kMaxDefaultsNesting) {
    return false;
  }
  if (const auto* items = value.as<DefaultsArray>()) {
    return std::all_of(items->begin(), items->end(),
                       [&](const DefaultsValue& item) { return withinNesting(item, depth + 1); });
  }
  if (const auto* entries = value.as<DefaultsDictionary>()) {
    return std::all_of(entries->begin(), entries->end(),
                       [&](const auto& entry) { return withinNesting(entry.second, depth + 1); });
  }
  return true;
}

}  // namespace

bool isWithinDefaultsNesting(const DefaultsValue& value) { return withinNesting(value, 1); }

nlohmann::json encodeDefaultsValue(const DefaultsValue& value) { return encodeValue(value, 1); }

// Entries start at level 1 here; the same dictionary passed as a value to encodeDefaultsValue()
// has them at level 2. The result carries no "dictionary" tag.
nlohmann::json encodeDefaultsDictionary(const DefaultsDictionary& values) { return encodeDictionary(values, 1); }

// Expects a tagged value: given an untagged dictionary with one entry, it would take that entry's
// key for the type.
DefaultsValue decodeDefaultsValue(const nlohmann::json& json) { return decodeValue(json, 1); }

}  // namespace tavix
