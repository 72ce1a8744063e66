#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/crypto/crypto_error.h"

namespace tavix::crypto {

inline constexpr std::size_t kAesGcmKeySize = 32;    // AES-256
inline constexpr std::size_t kAesGcmNonceSize = 12;  // 96-bit nonce
inline constexpr std::size_t kAesGcmTagSize = 16;    // 128-bit tag

// The result of an AES-256-GCM seal. `combined()` is nonce ‖ ciphertext ‖ tag, the form kept on disk.
struct SealedBox {
  Bytes nonce;
  Bytes ciphertext;
  Bytes tag;

  [[nodiscard]] Bytes combined() const;
  // Splits a combined form; throws CryptoError when it is shorter than nonce plus tag.
  [[nodiscard]] static SealedBox fromCombined(std::span<const std::uint8_t> combined);

  friend bool operator==(const SealedBox&, const SealedBox&) = default;
};

// Encrypts and authenticates `plaintext` (and authenticates `aad`, which is not encrypted). A fresh
// random nonce is drawn unless one is given; a given nonce must be 12 bytes. The key must be 32 bytes.
[[nodiscard]] SealedBox aesGcmSeal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext,
                                   std::span<const std::uint8_t> aad = {},
                                   std::optional<std::span<const std::uint8_t>> nonce = std::nullopt);

// Decrypts and verifies. Throws CryptoError when the key, nonce or tag has the wrong size, or when
// the tag does not verify (wrong key, altered data or different AAD); no plaintext is returned then.
[[nodiscard]] Bytes aesGcmOpen(std::span<const std::uint8_t> key, const SealedBox& box,
                               std::span<const std::uint8_t> aad = {});

// Overwrites secret bytes (a key, a decrypted record) before their memory is given back, so that a
// later dump of the process's memory does not find them.
void cleanse(Bytes& secret);
void cleanse(std::string& secret);

}  // namespace tavix::crypto
