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
// A record that is decoded in bulk also offers `static T fromJson(const FastObject&)`, the same
// reads over a FastDocument (fast_json.h); `decodeText` then takes that way.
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
#include "platform/json/fast_json.h"

namespace tavix::json {

using Json = nlohmann::json;                // objects keep keys in UTF-8 byte order
using OrderedJson = nlohmann::ordered_json;  // objects keep insertion order

template <class J>
concept JsonValue = nlohmann::detail::is_basic_json<J>::value;

// What the readers read from: a parsed value, or a value of a FastDocument.
template <class V>
concept ReadableValue = JsonValue<V> || std::same_as<V, FastValue>;

// What `required`, `optional` and `hasValue` read members from.
template <class O>
concept ReadableObject = JsonValue<O> || std::same_as<O, FastObject>;

// Customisation point for types that are not records (for example enums written as strings).
template <class T>
struct Codec;

template <class T>
concept DecodableRecord = requires(const Json& value) {
  { T::fromJson(value) } -> std::convertible_to<T>;
};

template <class T>
concept FastDecodableRecord = requires(const FastObject& object) {
  { T::fromJson(object) } -> std::convertible_to<T>;
};

// A record decoded in bulk may also read a FastDocument's object in one walk over its members
// (`static bool readMembers(const FastValue&, T&)`, see FastKeyTable): true when every member it
// read was as the rules want and every required one was there, and then `record` is the result;
// false (bad input) sends the value to `fromJson(const FastObject&)`, which gives the same record
// or the error that the rules name, for the first failing key in the record's own order.
template <class T>
concept MemberWalkRecord = FastDecodableRecord<T> && std::default_initializable<T> &&
                           requires(const FastValue& value, T& record) {
                             { T::readMembers(value, record) } -> std::same_as<bool>;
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

template <class T>
concept HasFastCodec = requires(const FastValue& value) {
  { Codec<T>::decode(value) } -> std::convertible_to<T>;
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

// ---- The few reads the rules make, for both kinds of value ----

template <JsonValue J>
ValueKind kindOf(const J& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean: return ValueKind::boolean;
    case nlohmann::json::value_t::string: return ValueKind::string;
    case nlohmann::json::value_t::number_integer: return ValueKind::integer;
    case nlohmann::json::value_t::number_unsigned: return ValueKind::unsignedInteger;
    case nlohmann::json::value_t::number_float: return ValueKind::floating;
    case nlohmann::json::value_t::object: return ValueKind::object;
    case nlohmann::json::value_t::array: return ValueKind::array;
    case nlohmann::json::value_t::null: return ValueKind::null;
    default: return ValueKind::other;
  }
}
inline ValueKind kindOf(const FastValue& value) { return value.kind(); }

template <JsonValue J> bool booleanOf(const J& value) { return value.template get<bool>(); }
inline bool booleanOf(const FastValue& value) { return value.boolean(); }
template <JsonValue J> std::int64_t signedOf(const J& value) { return value.template get<std::int64_t>(); }
inline std::int64_t signedOf(const FastValue& value) { return value.signedInteger(); }
template <JsonValue J> std::uint64_t unsignedOf(const J& value) { return value.template get<std::uint64_t>(); }
inline std::uint64_t unsignedOf(const FastValue& value) { return value.unsignedInteger(); }
template <JsonValue J> double numberOf(const J& value) { return value.template get<double>(); }
inline double numberOf(const FastValue& value) { return value.number(); }
template <JsonValue J> const std::string& stringOf(const J& value) {
  return value.template get_ref<const typename J::string_t&>();
}
inline std::string_view stringOf(const FastValue& value) { return value.string(); }

// "a string", "a number", "null", … as the error messages say it.
std::string_view typeName(ValueKind kind);

[[noreturn]] void throwMismatch(std::string_view expected, std::string_view found);
[[noreturn]] void throwNotIntegral(double value, std::string_view expected);
[[noreturn]] void throwOutOfRange(std::string_view number, std::string_view expected);
[[noreturn]] void throwNull(std::string_view expected);

template <ReadableValue V>
[[noreturn]] void fail(std::string_view expected, const V& value) {
  throwMismatch(expected, typeName(kindOf(value)));
}

template <std::integral T>
constexpr std::string_view integerName() {
  return std::is_signed_v<T> ? "an integer" : "a non-negative integer";
}

template <std::integral T, ReadableValue V>
T decodeInteger(const V& value) {
  using Limits = std::numeric_limits<T>;
  switch (kindOf(value)) {
    case ValueKind::unsignedInteger: {
      const std::uint64_t number = unsignedOf(value);
      if (number > static_cast<std::uint64_t>(Limits::max())) throwOutOfRange(std::to_string(number), integerName<T>());
      return static_cast<T>(number);
    }
    case ValueKind::integer: {
      const std::int64_t number = signedOf(value);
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
    case ValueKind::floating: {
      const double number = numberOf(value);
      if (!std::isfinite(number) || number != std::trunc(number)) throwNotIntegral(number, integerName<T>());
      // The bounds are powers of two, so they are exact as doubles: [-2^digits, 2^digits).
      const double upper = std::ldexp(1.0, Limits::digits);
      const double lower = std::is_signed_v<T> ? -upper : 0.0;
      if (number < lower || number >= upper) throwOutOfRange(Json(number).dump(), integerName<T>());
      return static_cast<T>(number);
    }
    case ValueKind::null: throwNull("an integer");
    default: fail(integerName<T>(), value);
  }
}

template <class T, ReadableValue V>
T decodeValue(const V& value);

// The parsed form of a FastDocument's value, as parse() gives it for the same text.
template <JsonValue J>
J toParsed(const FastValue& value);

}  // namespace detail

// Decodes one value (the top-level value of a document, or a list element) by the rules above.
template <class T, ReadableValue V>
T decode(const V& value) {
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

namespace detail {
// True for the types whose text is decoded through a FastDocument: records that read from a
// FastObject, and lists, maps and optionals of them.
template <class T>
constexpr bool decodesFast() {
  if constexpr (kIsOptional<T> || kIsVector<T>) {
    return decodesFast<typename T::value_type>();
  } else if constexpr (kIsStringMap<T>) {
    return decodesFast<typename T::mapped_type>();
  } else {
    return FastDecodableRecord<T>;
  }
}

// True for lists of records that read in one walk over their members: their long texts are read in
// pieces (ListPieces).
template <class T>
constexpr bool decodesInPieces() {
  if constexpr (kIsVector<T>) {
    return MemberWalkRecord<typename T::value_type>;
  } else {
    return false;
  }
}

// Reads the pieces' elements into `list`; false when a piece is refused or holds an element that
// does not read in one walk.
template <class Element>
bool readPieces(ListPieces& pieces, std::vector<Element>& list) {
  std::string piece;
  for (bool first = true; pieces.next(piece); first = false) {
    const std::optional<FastDocument> document = FastDocument::parse(piece, true);
    if (!document) return false;
    FastValue root = document->root();
    for (std::size_t level = 1; level < pieces.levels(); ++level) {  // the one list around a member's
      if (root.kind() != ValueKind::array || root.sizeHint() != 1) return false;
      const FastValue inner = FastValue::Children(root).take();
      root = inner;
    }
    if (root.kind() != ValueKind::array) return false;
    for (FastValue::Children elements(root); !elements.done();) {
      if (!Element::readMembers(elements.take(), list.emplace_back())) return false;
    }
    // Room for as many elements a piece as the first held, and an eighth more. A small first piece
    // before large ones overstates it, by at most the size of a record a byte of its text: less
    // address space than the parser's buffers for the whole text would take.
    if (first) list.reserve(static_cast<std::size_t>(static_cast<double>(list.size()) * pieces.piecesOfTheFirst() * 1.125) + 1);
  }
  if (list.capacity() > 2 * list.size() + 16) list.shrink_to_fit();
  return true;
}

// The list `text` holds, read in pieces; nullopt when it is not cut into pieces, or any piece is
// refused or holds an element that does not read in one walk (then the whole text is decoded,
// whose result or error stands).
template <class T>
std::optional<T> decodeInPieces(std::string_view text, std::size_t pieceBytes = ListPieces::kPieceBytes) {
  std::optional<ListPieces> pieces = ListPieces::of(text, pieceBytes);
  if (!pieces) return std::nullopt;
  T list;
  if (!readPieces(*pieces, list)) return std::nullopt;
  return list;
}
}  // namespace detail

// A record whose text may end with a long list of records (a reply that carries the whole queue):
// it names that member (`kLongListMember`) and gives the list (`longList`), whose elements read
// in one walk. decodeText reads such a list in pieces (ListPieces::ofLastMember).
template <class T>
concept LongListRecord = requires(T& record) {
  { T::kLongListMember } -> std::convertible_to<std::string_view>;
  requires detail::decodesInPieces<std::remove_cvref_t<decltype(T::longList(record))>>();
};

template <class T, class Text>
T decodeText(const Text& text);

namespace detail {
// The record `text` holds, its long list read in pieces; nullopt as for decodeInPieces, or when
// the record's text is not written so that its list can be cut out (see ListPieces::ofLastMember).
template <LongListRecord T>
std::optional<T> decodeRecordInPieces(std::string_view text, std::size_t pieceBytes = ListPieces::kPieceBytes) {
  std::string rest;
  std::optional<ListPieces> pieces = ListPieces::ofLastMember(text, T::kLongListMember, rest, pieceBytes);
  if (!pieces) return std::nullopt;
  std::optional<T> record;
  try {
    record.emplace(decodeText<T>(rest));  // its list too short for pieces: the whole way
  } catch (const DecodingError&) {
    return std::nullopt;
  }
  auto& list = T::longList(*record);
  if (!list.empty() || !readPieces(*pieces, list)) return std::nullopt;
  return record;
}
}  // namespace detail

// Parses and decodes in one step. Types that read from a FastObject are parsed by simdjson, with
// the same result and the same error as parse() and decode() give; a long list of records that
// read in one walk, alone or as the last member of a LongListRecord, is parsed in pieces
// (ListPieces). A std::string whose capacity
// leaves FastDocument::kPadding bytes after the text is parsed where it lies (the HTTP client
// reserves them); any other text is copied first.
template <class T, class Text>
T decodeText(const Text& text) {
  const std::string_view view(text);
  if constexpr (detail::decodesFast<T>()) {
    bool padded = false;
    if constexpr (std::is_same_v<Text, std::string>) padded = text.capacity() - text.size() >= FastDocument::kPadding;
    if constexpr (detail::decodesInPieces<T>()) {
      if (auto list = detail::decodeInPieces<T>(view)) return std::move(*list);
    } else if constexpr (LongListRecord<T>) {
      if (auto record = detail::decodeRecordInPieces<T>(view)) return std::move(*record);
    }
    if (const auto document = FastDocument::parse(view, padded)) return decode<T>(document->root());
    // Refused by simdjson: the strict parser says why, or accepts what only it reads (see fast_json.h).
  }
  return decode<T>(parse(view));
}

namespace detail {
template <ReadableValue V>
[[noreturn]] void failNotObject(const V& value) {
  if (kindOf(value) == ValueKind::null) throwNull("an object");
  fail("an object", value);
}
}  // namespace detail

// Fails with typeMismatch unless the value is a JSON object; valueNotFound for null.
template <JsonValue J>
const J& expectObject(const J& value) {
  if (!value.is_object()) detail::failNotObject(value);
  return value;
}
inline const FastObject& expectObject(const FastObject& object) {
  if (!object.isObject()) detail::failNotObject(object.value());
  return object;
}

namespace detail {
// The member's value, or nullptr. Looks a key up without building a std::string where the object
// type allows it.
template <JsonValue J>
const J* findMember(const J& object, std::string_view key) {
  if constexpr (std::is_same_v<J, Json>) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
  } else {
    const auto found = object.find(typename J::object_t::key_type(key));
    return found == object.end() ? nullptr : &*found;
  }
}
inline const FastValue* findMember(const FastObject& object, std::string_view key) { return object.find(key); }

template <ReadableObject O>
bool isObject(const O& object) {
  if constexpr (JsonValue<O>) {
    return object.is_object();
  } else {
    return object.isObject();
  }
}
}  // namespace detail

// True when the key is present and not null (the test for "has a value" of an optional member).
template <ReadableObject O>
bool hasValue(const O& object, std::string_view key) {
  if (!detail::isObject(object)) return false;
  const auto* found = detail::findMember(object, key);
  return found != nullptr && detail::kindOf(*found) != ValueKind::null;
}

namespace detail {
template <class T, class Value>
T requiredMember(const Value* found, std::string_view key) {
  if (found == nullptr) {
    throw DecodingError(DecodingError::Kind::keyNotFound, "the key is missing", {std::string(key)});
  }
  try {
    return decodeValue<T>(*found);
  } catch (DecodingError& error) {
    error.prependKey(key);
    throw;
  }
}

template <class T, class Value>
std::optional<T> optionalMember(const Value* found, std::string_view key) {
  if (found == nullptr || kindOf(*found) == ValueKind::null) return std::nullopt;
  try {
    return decodeValue<T>(*found);
  } catch (DecodingError& error) {
    error.prependKey(key);
    throw;
  }
}
}  // namespace detail

// Reads a member that must be present and not null. A FastObject's member is named by a FastKey:
// a literal name is hashed while the program is compiled.
template <class T, JsonValue O>
T required(const O& object, std::string_view key) {
  expectObject(object);
  return detail::requiredMember<T>(detail::findMember(object, key), key);
}
template <class T>
T required(const FastObject& object, FastKey key) {
  expectObject(object);
  return detail::requiredMember<T>(object.find(key), key.text());
}

// Reads a member that may be missing or null (both give absent); a wrong type still fails.
template <class T, JsonValue O>
std::optional<T> optional(const O& object, std::string_view key) {
  expectObject(object);
  return detail::optionalMember<T>(detail::findMember(object, key), key);
}
template <class T>
std::optional<T> optional(const FastObject& object, FastKey key) {
  expectObject(object);
  return detail::optionalMember<T>(object.find(key), key.text());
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

template <JsonValue J>
J toParsed(const FastValue& value) {
  switch (value.kind()) {
    case ValueKind::null: return J(nullptr);
    case ValueKind::boolean: return J(value.boolean());
    case ValueKind::integer: return J(value.signedInteger());
    case ValueKind::unsignedInteger: return J(value.unsignedInteger());
    case ValueKind::floating: return J(value.number());
    case ValueKind::string: return J(std::string(value.string()));
    case ValueKind::array: {
      J array = J::array();
      for (FastValue::Children elements(value); !elements.done();) array.push_back(toParsed<J>(elements.take()));
      return array;
    }
    case ValueKind::object: {
      J object = J::object();
      for (FastValue::Children members(value); !members.done();) {
        const std::string_view key = members.take().string();
        object[typename J::object_t::key_type(key)] = toParsed<J>(members.take());  // the last duplicate wins
      }
      return object;
    }
    default: return J(nullptr);  // never on a document's tape
  }
}

// Converts to the decoded value, so that a container's emplace constructs it in place.
template <class T, ReadableValue V>
struct Decoded {
  const V& value;
  operator T() const { return decodeValue<T>(value); }  // NOLINT(google-explicit-constructor)
};

template <class T, ReadableValue V>
T decodeValue(const V& value) {
  constexpr bool kFast = std::is_same_v<V, FastValue>;
  if constexpr (detail::kIsOptional<T>) {
    if (kindOf(value) == ValueKind::null) return std::nullopt;
    return decodeValue<typename T::value_type>(value);
  } else if constexpr (JsonValue<T>) {
    if (kindOf(value) == ValueKind::null) throwNull("a value");
    if constexpr (kFast) {
      return toParsed<T>(value);
    } else {
      return convert<T>(value);
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    const ValueKind kind = kindOf(value);
    if (kind == ValueKind::boolean) return booleanOf(value);
    if (kind == ValueKind::null) throwNull("a Boolean");
    fail("a Boolean", value);
  } else if constexpr (std::integral<T>) {
    return decodeInteger<T>(value);
  } else if constexpr (std::floating_point<T>) {
    switch (kindOf(value)) {
      case ValueKind::integer:
      case ValueKind::unsignedInteger:
      case ValueKind::floating: return static_cast<T>(numberOf(value));
      case ValueKind::null: throwNull("a number");
      default: fail("a number", value);
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    const ValueKind kind = kindOf(value);
    if (kind == ValueKind::string) return std::string(stringOf(value));
    if (kind == ValueKind::null) throwNull("a string");
    fail("a string", value);
  } else if constexpr (detail::kIsVector<T>) {
    const ValueKind kind = kindOf(value);
    if (kind != ValueKind::array) {
      if (kind == ValueKind::null) throwNull("a list");
      fail("a list", value);
    }
    T result;
    std::size_t index = 0;
    const auto add = [&](const V& element) {
      try {
        using Element = typename T::value_type;
        if constexpr (kFast && MemberWalkRecord<Element>) {
          // Read into its place: a record the conversion below makes is made aside, moved in and
          // destroyed (the compiler does not build a conversion's result in the list's slot).
          Element& record = result.emplace_back();
          if (!Element::readMembers(element, record)) record = Element::fromJson(FastObject(element));
        } else if constexpr (DecodableRecord<Element> || FastDecodableRecord<Element>) {
          result.emplace_back(Decoded<Element, V>{element});
        } else {
          result.push_back(decodeValue<Element>(element));
        }
      } catch (DecodingError& error) {
        error.prependIndex(index);
        throw;
      }
      ++index;
    };
    if constexpr (kFast) {
      result.reserve(value.sizeHint());
      for (FastValue::Children elements(value); !elements.done();) add(elements.take());
    } else {
      result.reserve(value.size());
      for (const auto& element : value) add(element);
    }
    return result;
  } else if constexpr (detail::kIsStringMap<T>) {
    T result;
    const auto add = [&](std::string_view key, const V& member) {
      try {
        result.emplace(std::string(key), decodeValue<typename T::mapped_type>(member));
      } catch (DecodingError& error) {
        error.prependKey(key);
        throw;
      }
    };
    if constexpr (kFast) {
      const FastObject object(value);
      expectObject(object);
      for (const FastObject::Member& member : object.sortedMembers()) add(member.key, member.value);
    } else {
      expectObject(value);
      for (auto it = value.begin(); it != value.end(); ++it) add(it.key(), it.value());
    }
    return result;
  } else if constexpr (kFast && MemberWalkRecord<T>) {
    T record;
    if (!T::readMembers(value, record)) record = T::fromJson(FastObject(value));
    return record;
  } else if constexpr (kFast && FastDecodableRecord<T>) {
    return T::fromJson(FastObject(value));
  } else if constexpr (kFast && HasFastCodec<T>) {
    return Codec<T>::decode(value);
  } else if constexpr (DecodableRecord<T>) {
    if constexpr (std::is_same_v<V, Json>) {
      return T::fromJson(value);
    } else if constexpr (kFast) {
      return T::fromJson(toParsed<Json>(value));
    } else {
      return T::fromJson(convert<Json>(value));
    }
  } else if constexpr (HasCodec<T>) {
    if constexpr (std::is_same_v<V, Json>) {
      return Codec<T>::decode(value);
    } else if constexpr (kFast) {
      return Codec<T>::decode(toParsed<Json>(value));
    } else {
      return Codec<T>::decode(convert<Json>(value));
    }
  } else {
    static_assert(sizeof(T) == 0, "tavix::json::decode: no decoding for this type");
  }
}

}  // namespace detail

}  // namespace tavix::json
