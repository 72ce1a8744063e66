#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/crypto/crypto_error.h"

namespace tavix::crypto {

// SHA-256 digest (32 bytes).
[[nodiscard]] Bytes sha256(std::span<const std::uint8_t> bytes);

// SHA-256 as 64 lowercase hexadecimal digits, two per byte, no separator. The text overload hashes
// the exact bytes of `text` (callers pass UTF-8).
[[nodiscard]] std::string sha256Hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string sha256Hex(std::string_view text);

// True for a file name made of a sha256Hex() and `extension` ("<64 digits>.json").
[[nodiscard]] bool isSha256HexName(std::string_view name, std::string_view extension);

// Lowercase hexadecimal form of any bytes.
[[nodiscard]] std::string lowercaseHex(std::span<const std::uint8_t> bytes);

}  // namespace tavix::crypto
