#pragma once

#include <cstddef>
#include <string>

#include "platform/crypto/crypto_error.h"

namespace tavix::crypto {

// `count` bytes from the operating system's secure generator (RAND_bytes). Throws CryptoError
// when the generator cannot deliver; never falls back to a weaker source.
[[nodiscard]] Bytes randomBytes(std::size_t count);

// A random (version 4) UUID in canonical upper-case text: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
[[nodiscard]] std::string randomUuid();

}  // namespace tavix::crypto
