/*
 * Turns a parsed JSON value into compact text by walking it depth first and appending to one
 * string. Both `dumpFoundation` overloads start with an empty string and share the same recursive
 * walk, which hands strings and object keys to one escaping routine and floating-point numbers to
 * `formatFoundationDouble`. Members are written in the order the object iterates them, so the
 * object type alone decides key order. A value that cannot be written throws.
 */
#include "platform/json/foundation_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace tavix::json {
namespace {

void appendString(std::string& out, std::string_view text, const FoundationOptions& options) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // Plain char may be signed, so a UTF-8 byte such as 0xC3 could compare as negative and be
    // taken for a control character below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/':
        if (options.escapeSlashes) {
          out += "\\/";
        } else {
          out += '/';
        }
        break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += c;  // bytes of multi-byte UTF-8 sequences go out unchanged
        }
    }
  }
  out += '"';
}

template <class J>
void appendValue(std::string& out, const J& value, const FoundationOptions& options) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: out += "null"; break;
    case nlohmann::json::value_t::boolean: out += value.template get<bool>() ? "true" : "false"; break;
    case nlohmann::json::value_t::number_integer: out += std::to_string(value.template get<std::int64_t>()); break;
    // Kept apart from the signed case so that values above the int64_t maximum keep their digits.
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(value.template get<std::uint64_t>()); break;
    case nlohmann::json::value_t::number_float: out += formatFoundationDouble(value.template get<double>()); break;
    case nlohmann::json::value_t::string:
      appendString(out, value.template get_ref<const std::string&>(), options);
      break;
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        appendValue(out, element, options);
      }
      out += ']';
      break;
    }
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        appendString(out, it.key(), options);
        out += ':';
        appendValue(out, it.value(), options);
      }
      out += '}';
      break;
    }
    // Binary and discarded values end up here.
    default:
      throw std::invalid_argument("JSON value of a kind that has no text form");
  }
}

}  // namespace

std::string formatFoundationDouble(double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("a non-finite number has no JSON form");
  // -0.0 equals 0, so only the sign bit tells the two apart.
  if (value == 0) return std::signbit(value) ? "-0" : "0";

  // Shortest round-trip digits in scientific form: "d.ddde±xx".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t ePos = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  // atoi accepts the leading plus sign that to_chars writes, so "+20" gives 20.
  const int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());

  // Exponential form for values below 1e-4 and above 2^54, as Swift's Double.description.
  const bool exponential = exponent < -4 || std::fabs(value) > 18014398509481984.0;
  if (exponential) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    // Pads the exponent to at least two digits, as in 1e-05.
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    // For 0.00012 the digits are "12" and the exponent is -4, so three zeros follow the point.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) {
    // A whole number: no ".0" (Foundation drops it from the description).
    out += digits;
    // Restores the trailing zeros that the shortest form leaves out: 3000 has digits "3" and
    // exponent 3, so three zeros are added.
    out.append(integerDigits - digits.size(), '0');
    return out;
  }
  // The point falls inside the digits: 1234.5 has "12345" and exponent 3, so four digits go before
  // it.
  out.append(digits, 0, integerDigits);
  out += '.';
  out.append(digits, integerDigits);
  return out;
}

// The text is built in a local string, so a throw part way leaves the caller with no partial
// output.
std::string dumpFoundation(const Json& value, FoundationOptions options) {
  std::string out;
  appendValue(out, value, options);
  return out;
}

std::string dumpFoundation(const OrderedJson& value, FoundationOptions options) {
  std::string out;
  appendValue(out, value, options);
  return out;
}

}  // namespace tavix::json
