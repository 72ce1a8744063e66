// What the fuzz targets share: the input as text, the check that aborts on a broken property, and
// the round trip of a record through its own encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <concepts>
#include <optional>
#include <string_view>

#include "platform/json/json.h"

namespace tavix::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property that must hold for every input; libFuzzer keeps the input that breaks it.
inline void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
  }
}

// A record that also encodes must read its own output back as the same record.
template <class T>
void requireRoundTrip(const T& record) {
  if constexpr (requires { record.toJson(); }) {
    const json::Json encoded = json::parse(record.toJson().dump());
    const T again = json::decode<T>(encoded);  // a failure here escapes: the encoder wrote what its decoder refuses
    if constexpr (std::equality_comparable<T>) require(again == record, "a record read back from its own JSON differs");
    require(json::parse(again.toJson().dump()) == encoded, "a record read back from its own JSON encodes differently");
  }
}

// Decodes `value` as T (a record or a list of records). A decoding failure is the decoder's answer
// to bad input, so it ends the attempt quietly; any other exception escapes to libFuzzer, which
// reports it. Each record decoded then makes the round trip through its own encoder.
template <class T>
void decodeAndRoundTrip(const json::Json& value) {
  std::optional<T> decoded;
  try {
    decoded.emplace(json::decode<T>(value));
  } catch (const json::DecodingError&) {
    return;
  }
  if constexpr (requires { decoded->begin(); typename T::value_type; }) {
    for (const auto& record : *decoded) requireRoundTrip(record);
  } else {
    requireRoundTrip(*decoded);
  }
}

// Parses the text; nullopt for text that is not JSON.
inline std::optional<json::Json> parsed(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace tavix::fuzz
