#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/crypto/crypto_error.h"

namespace tavix::crypto {

// Standard Base64 (RFC 4648 alphabet with '+' and '/') with '=' padding.
[[nodiscard]] std::string base64Encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string base64Encode(std::string_view bytes);

// Strict decode: only the standard alphabet, the length a multiple of four, and '=' only as one or
// two final padding characters. White space, line breaks, URL-safe characters, missing or extra
// padding all give nullopt. The empty text decodes to no bytes.
[[nodiscard]] std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace tavix::crypto
