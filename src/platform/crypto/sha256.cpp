/*
 * Computes SHA-256 digests, writes bytes as hexadecimal text and recognises file names built from
 * such a digest.
 */
#include "platform/crypto/sha256.h"

#include <openssl/evp.h>

namespace tavix::crypto {

Bytes sha256(std::span<const std::uint8_t> bytes) {
  Bytes digest(32);
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw CryptoError("SHA-256 digest failed");
  }
  return digest;
}

std::string lowercaseHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The high half goes first, so 0xA7 becomes "a7".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) { return lowercaseHex(sha256(bytes)); }

std::string sha256Hex(std::string_view text) { return sha256Hex(bytesOf(text)); }

// The exact length is tested first, so the digits and the extension cannot overlap: with ".json" a
// name has 69 characters. Upper-case digits are refused, as lowercaseHex() never writes them.
bool isSha256HexName(std::string_view name, std::string_view extension) {
  constexpr std::size_t kDigits = 64;
  return name.size() == kDigits + extension.size() && name.ends_with(extension) &&
         name.substr(0, kDigits).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace tavix::crypto
