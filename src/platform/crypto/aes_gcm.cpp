/*
 * Seals and opens byte strings with AES-256-GCM through OpenSSL's EVP interface. Both directions
 * check the sizes, get a context from gcmContext() that already holds key, nonce and additional
 * data, run the text through it and finish with the tag. Sealing reads the tag out after the final
 * step, while opening sets the expected tag before it. Every failure is thrown as CryptoError, and
 * the context is freed on each way out by its smart pointer.
 */
#include "platform/crypto/aes_gcm.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <string>

#include "platform/crypto/random.h"

namespace tavix::crypto {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

CipherContext newContext() {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) {
    throw CryptoError("Could not create a cipher context");
  }
  return context;
}

// OpenSSL gets the key and nonce as bare pointers without a length, so a short buffer would be
// read past its end. A 16-byte key gives "AES-GCM key must be 32 bytes, not 16".
void requireSize(std::span<const std::uint8_t> bytes, std::size_t size, const char* what) {
  if (bytes.size() != size) {
    throw CryptoError(std::string("AES-GCM ") + what + " must be " + std::to_string(size) + " bytes, not " +
                      std::to_string(bytes.size()));
  }
}

// EVP takes lengths as int; a larger size would not survive the cast.
int checkedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw CryptoError("AES-GCM input is too large");
  }
  return static_cast<int>(size);
}

// A context for AES-256-GCM under `key` and `nonce`, set up to encrypt or to decrypt, that has
// taken in the additional data `aad`.
CipherContext gcmContext(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                         std::span<const std::uint8_t> aad) {
  CipherContext context = newContext();
  const int direction = encrypt ? 1 : 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce loaded, since the nonce is read at the length set. The null cipher in the last call
  // keeps the one already chosen.
  if (EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, direction) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kAesGcmNonceSize), nullptr) != 1 ||
      EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), direction) != 1) {
    throw CryptoError("AES-GCM initialisation failed");
  }
  int length = 0;
  // A null output pointer marks the input as additional data, which must go in before any text.
  if (!aad.empty() &&
      EVP_CipherUpdate(context.get(), nullptr, &length, aad.data(), checkedLength(aad.size())) != 1) {
    throw CryptoError("AES-GCM failed on the additional data");
  }
  return context;
}

}  // namespace

Bytes SealedBox::combined() const {
  Bytes bytes;
  // No lengths are stored; fromCombined() can split the result only because nonce and tag have
  // fixed sizes.
  bytes.reserve(nonce.size() + ciphertext.size() + tag.size());
  bytes.insert(bytes.end(), nonce.begin(), nonce.end());
  bytes.insert(bytes.end(), ciphertext.begin(), ciphertext.end());
  bytes.insert(bytes.end(), tag.begin(), tag.end());
  return bytes;
}

SealedBox SealedBox::fromCombined(std::span<const std::uint8_t> combined) {
  // Exactly 28 bytes is valid and means an empty ciphertext; 33 bytes split into 12, 5 and 16.
  if (combined.size() < kAesGcmNonceSize + kAesGcmTagSize) {
    throw CryptoError("Sealed data is too short");
  }
  SealedBox box;
  box.nonce.assign(combined.begin(), combined.begin() + kAesGcmNonceSize);
  box.ciphertext.assign(combined.begin() + kAesGcmNonceSize, combined.end() - kAesGcmTagSize);
  box.tag.assign(combined.end() - kAesGcmTagSize, combined.end());
  return box;
}

SealedBox aesGcmSeal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext,
                     std::span<const std::uint8_t> aad, std::optional<std::span<const std::uint8_t>> nonce) {
  requireSize(key, kAesGcmKeySize, "key");
  SealedBox box;
  if (nonce) {
    requireSize(*nonce, kAesGcmNonceSize, "nonce");
    box.nonce.assign(nonce->begin(), nonce->end());
  } else {
    // GCM loses its protection when a nonce repeats under one key, so a caller who passes a nonce
    // must keep it unique.
    box.nonce = randomBytes(kAesGcmNonceSize);
  }
  CipherContext context = gcmContext(/*encrypt=*/true, key, box.nonce, aad);
  int length = 0;
  box.ciphertext.resize(plaintext.size());
  int written = 0;
  // An empty vector or span may have a null data pointer, so the update is skipped; the tag is
  // still made and covers the additional data.
  if (!plaintext.empty()) {
    if (EVP_EncryptUpdate(context.get(), box.ciphertext.data(), &length, plaintext.data(),
                          checkedLength(plaintext.size())) != 1) {
      throw CryptoError("AES-GCM encryption failed");
    }
    written = length;
  }
  std::uint8_t trailer[16];
  if (EVP_EncryptFinal_ex(context.get(), trailer, &length) != 1) {
    throw CryptoError("AES-GCM encryption failed");
  }
  box.ciphertext.resize(static_cast<std::size_t>(written + length));  // GCM is a stream mode: length is 0
  box.tag.resize(kAesGcmTagSize);
  // The tag exists only once the final step has run.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize), box.tag.data()) !=
      1) {
    throw CryptoError("AES-GCM could not produce the tag");
  }
  return box;
}

Bytes aesGcmOpen(std::span<const std::uint8_t> key, const SealedBox& box, std::span<const std::uint8_t> aad) {
  // A box can be filled in by hand, so its parts are checked here too; a shortened tag is refused,
  // not compared in part.
  requireSize(key, kAesGcmKeySize, "key");
  requireSize(box.nonce, kAesGcmNonceSize, "nonce");
  requireSize(box.tag, kAesGcmTagSize, "tag");
  CipherContext context = gcmContext(/*encrypt=*/false, key, box.nonce, aad);
  int length = 0;
  Bytes plaintext(box.ciphertext.size());
  int written = 0;
  if (!box.ciphertext.empty()) {
    if (EVP_DecryptUpdate(context.get(), plaintext.data(), &length, box.ciphertext.data(),
                          checkedLength(box.ciphertext.size())) != 1) {
      throw CryptoError("AES-GCM decryption failed");
    }
    written = length;
  }
  // OpenSSL's ctrl takes a non-const pointer for the expected tag; it only reads it.
  Bytes tag = box.tag;
  // Must come before the final step, which compares this tag with the computed one. Until then the
  // plaintext is unverified.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagSize), tag.data()) != 1) {
    throw CryptoError("AES-GCM could not set the tag");
  }
  std::uint8_t trailer[16];
  if (EVP_DecryptFinal_ex(context.get(), trailer, &length) != 1) {
    // Wiped before the throw, as the vector's destructor would leave the unverified bytes in freed
    // memory.
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    throw CryptoError("AES-GCM authentication failed");
  }
  plaintext.resize(static_cast<std::size_t>(written + length));
  return plaintext;
}

// Unlike a plain memset, this call is not optimised away when the buffer is about to die. The size
// is unchanged.
void cleanse(Bytes& secret) { OPENSSL_cleanse(secret.data(), secret.size()); }

void cleanse(std::string& secret) { OPENSSL_cleanse(secret.data(), secret.size()); }

}  // namespace tavix::crypto
