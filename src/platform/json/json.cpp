#include "platform/json/json.h"

#include <cstdio>

namespace tavix::json {
namespace detail {

void throwMismatch(std::string_view expected, std::string_view found) {
  std::string detail = "expected ";
  detail += expected;
  detail += " but found ";
  detail += found;
  throw DecodingError(DecodingError::Kind::typeMismatch, std::move(detail));
}

void throwNotIntegral(double value, std::string_view expected) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  std::string detail = "the number ";
  detail += text;
  detail += " is not ";
  detail += expected;
  throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(detail));
}

void throwOutOfRange(std::string_view number, std::string_view expected) {
  std::string detail = "the number ";
  detail += number;
  detail += " does not fit in ";
  detail += expected;
  throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(detail));
}

}  // namespace detail

namespace {

template <class J>
J parseAs(std::string_view text) {
  try {
    return J::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& error) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::string("the data is not valid JSON: ") + error.what());
  }
}

}  // namespace

Json parse(std::string_view text) { return parseAs<Json>(text); }

OrderedJson parseOrdered(std::string_view text) { return parseAs<OrderedJson>(text); }

}  // namespace tavix::json
