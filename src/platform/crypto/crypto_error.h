#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::crypto {

// Raw bytes: keys, nonces, digests, sealed data.
using Bytes = std::vector<std::uint8_t>;

// Byte view of text, for keys, AAD and plaintexts held in strings.
[[nodiscard]] inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A cryptographic operation failed: bad key or nonce length, an authentication failure on open,
// or the library itself refused (no entropy, allocation failure).
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavix::crypto
