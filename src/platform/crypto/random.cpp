/*
 * Draws random bytes from OpenSSL and formats 16 of them as a UUID.
 */
#include "platform/crypto/random.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>

namespace tavix::crypto {

Bytes randomBytes(std::size_t count) {
  Bytes bytes(count);
  if (count == 0) {
    return bytes;
  }
  // The range is tested first because RAND_bytes takes an int count.
  if (count > static_cast<std::size_t>(INT_MAX) || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    throw CryptoError("The secure random generator failed");
  }
  return bytes;
}

std::string randomUuid() {
  Bytes bytes = randomBytes(16);
  // Only the high four bits are replaced: 0xAB becomes 0x4B. Below, the top two bits are, so 0xFF
  // becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  // 32 digits, 4 hyphens and the terminating null.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return std::string(text, 36);
}

}  // namespace tavix::crypto
