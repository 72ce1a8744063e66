// JSON text in the byte form of Foundation's JSONEncoder, for the places where bytes are hashed,
// compared or stored and must match that form exactly:
//  - compact: no spaces or line breaks;
//  - "/" is written as "\/" (unless `escapeSlashes` is off, Foundation's `.withoutEscapingSlashes`);
//  - non-ASCII characters are written raw as UTF-8; `"`, `\`, and control characters are escaped
//    (\b \f \n \r \t, others as \u00xx with lower-case hex);
//  - whole doubles are written without ".0" (3.0 -> 3), others in their shortest round-trip form,
//    in exponential form below 1e-4 and above 2^54 (1e-05, 1e+20);
//  - object keys in the object's own order: insertion order for `OrderedJson`, UTF-8 byte order
//    (Foundation's `.sortedKeys`) for `Json`.
// Non-finite numbers have no JSON form and fail with std::invalid_argument, as the encoder refuses them.
#pragma once

#include <string>

#include "platform/json/json.h"

namespace tavix::json {

struct FoundationOptions {
  bool escapeSlashes = true;
};

[[nodiscard]] std::string dumpFoundation(const Json& value, FoundationOptions options = {});
[[nodiscard]] std::string dumpFoundation(const OrderedJson& value, FoundationOptions options = {});

// One double as Foundation's encoder writes it ("3", "0.1", "1e-05", "1.5e+20").
[[nodiscard]] std::string formatFoundationDouble(double value);

}  // namespace tavix::json
