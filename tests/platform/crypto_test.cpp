#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <set>
#include <string>

#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/random.h"
#include "platform/crypto/sha256.h"

namespace tavix::crypto {
namespace {

// Tests that SHA-256 matches the FIPS 180-2 vectors, as lowercase hex, for text and for bytes.
TEST(CryptoSha256, MatchesKnownDigests) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(sha256Hex(c.input), c.digest);
    EXPECT_EQ(sha256Hex(bytesOf(c.input)), c.digest);
    EXPECT_EQ(lowercaseHex(sha256(bytesOf(c.input))), c.digest);
  }
}

// Tests that text is hashed as its exact UTF-8 bytes, not normalised or re-encoded.
TEST(CryptoSha256, HashesExactUtf8Bytes) {
  const std::string composed = "caf\xC3\xA9";     // é as one code point
  const std::string decomposed = "cafe\xCC\x81";  // e + combining acute
  EXPECT_NE(sha256Hex(composed), sha256Hex(decomposed));
  EXPECT_EQ(sha256Hex(composed).size(), 64u);
}

// Tests AES-256-GCM against the published GCM test vectors (all-zero key and nonce).
TEST(CryptoAesGcm, MatchesPublishedVectors) {
  const Bytes key(32, 0);
  const Bytes nonce(12, 0);
  struct Case {
    Bytes plaintext;
    std::string ciphertext;
    std::string tag;
  };
  const Case cases[] = {
      {{}, "", "530f8afbc74536b9a963b4f1c4cb738b"},
      {Bytes(16, 0), "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const SealedBox box = aesGcmSeal(key, c.plaintext, {}, std::span<const std::uint8_t>(nonce));
    EXPECT_EQ(box.nonce, nonce);
    EXPECT_EQ(lowercaseHex(box.ciphertext), c.ciphertext);
    EXPECT_EQ(lowercaseHex(box.tag), c.tag);
    EXPECT_EQ(aesGcmOpen(key, box), c.plaintext);
  }
}

class CryptoAesGcmRoundTrip : public ::testing::Test {
 protected:
  const Bytes key_ = randomBytes(32);
  const std::string aad_ = "scope|https://jobs.example.com";
  const std::string plaintext_ = R"({"email":"a@example.com","password":"p"})";
};

// Tests that a sealed box opens with the same key and AAD, in both the split and the combined form.
TEST_F(CryptoAesGcmRoundTrip, OpensWhatItSealed) {
  const SealedBox box = aesGcmSeal(key_, bytesOf(plaintext_), bytesOf(aad_));
  EXPECT_EQ(box.nonce.size(), kAesGcmNonceSize);
  EXPECT_EQ(box.tag.size(), kAesGcmTagSize);
  EXPECT_EQ(box.ciphertext.size(), plaintext_.size());
  EXPECT_NE(box.ciphertext, Bytes(plaintext_.begin(), plaintext_.end()));

  const Bytes combined = box.combined();
  ASSERT_EQ(combined.size(), 12 + plaintext_.size() + 16);
  EXPECT_TRUE(std::equal(box.nonce.begin(), box.nonce.end(), combined.begin()));
  EXPECT_TRUE(std::equal(box.tag.begin(), box.tag.end(), combined.end() - 16));
  const SealedBox reread = SealedBox::fromCombined(combined);
  EXPECT_EQ(reread, box);
  const Bytes opened = aesGcmOpen(key_, reread, bytesOf(aad_));
  EXPECT_EQ(std::string(opened.begin(), opened.end()), plaintext_);
}

// Tests that two seals of the same text draw different nonces.
TEST_F(CryptoAesGcmRoundTrip, DrawsAFreshNonceEachTime) {
  const SealedBox first = aesGcmSeal(key_, bytesOf(plaintext_));
  const SealedBox second = aesGcmSeal(key_, bytesOf(plaintext_));
  EXPECT_NE(first.nonce, second.nonce);
  EXPECT_NE(first.ciphertext, second.ciphertext);
}

// Tests that any change of key, AAD, nonce, ciphertext or tag makes opening fail.
TEST_F(CryptoAesGcmRoundTrip, RefusesAlteredInput) {
  const SealedBox box = aesGcmSeal(key_, bytesOf(plaintext_), bytesOf(aad_));
  struct Case {
    const char* label;
    std::function<void(Bytes& key, SealedBox& box, std::string& aad)> alter;
  };
  const Case cases[] = {
      {"other key", [](Bytes& key, SealedBox&, std::string&) { key[0] ^= 1; }},
      {"other AAD", [](Bytes&, SealedBox&, std::string& aad) { aad += "x"; }},
      {"no AAD", [](Bytes&, SealedBox&, std::string& aad) { aad.clear(); }},
      {"nonce bit", [](Bytes&, SealedBox& b, std::string&) { b.nonce[11] ^= 0x80; }},
      {"ciphertext bit", [](Bytes&, SealedBox& b, std::string&) { b.ciphertext[3] ^= 1; }},
      {"tag bit", [](Bytes&, SealedBox& b, std::string&) { b.tag[15] ^= 1; }},
      {"truncated ciphertext", [](Bytes&, SealedBox& b, std::string&) { b.ciphertext.pop_back(); }},
      {"short tag", [](Bytes&, SealedBox& b, std::string&) { b.tag.resize(12); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes key = key_;
    SealedBox altered = box;
    std::string aad = aad_;
    c.alter(key, altered, aad);
    EXPECT_THROW((void)aesGcmOpen(key, altered, bytesOf(aad)), CryptoError);
  }
}

// Tests that wrong key and nonce sizes and a combined form shorter than nonce plus tag are refused.
TEST(CryptoAesGcm, RefusesWrongSizes) {
  const Bytes shortKey(16, 1);
  const Bytes badNonce(8, 1);
  EXPECT_THROW((void)aesGcmSeal(shortKey, bytesOf("x")), CryptoError);
  EXPECT_THROW((void)aesGcmSeal(Bytes(32, 1), bytesOf("x"), {}, std::span<const std::uint8_t>(badNonce)),
               CryptoError);
  EXPECT_THROW((void)SealedBox::fromCombined(Bytes(27, 0)), CryptoError);
  const SealedBox empty = SealedBox::fromCombined(Bytes(28, 0));
  EXPECT_TRUE(empty.ciphertext.empty());
}

// Tests that random bytes have the asked length and differ between calls.
TEST(CryptoRandom, GivesFreshBytesOfTheAskedLength) {
  EXPECT_TRUE(randomBytes(0).empty());
  const Bytes first = randomBytes(32);
  const Bytes second = randomBytes(32);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, second);
}

// Whether `text` has the form XXXXXXXX-XXXX-4XXX-[89AB]XXX-XXXXXXXXXXXX in upper-case hex.
bool isCanonicalVersion4(const std::string& text) {
  if (text.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

// Tests that UUIDs are canonical upper-case version-4 texts and do not repeat.
TEST(CryptoRandom, UuidsAreCanonicalUpperCaseVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string uuid = randomUuid();
    EXPECT_TRUE(isCanonicalVersion4(uuid)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 64u);
}

// Tests Base64 against the RFC 4648 vectors, both ways.
TEST(CryptoBase64, EncodesAndDecodesTheRfcVectors) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(base64Encode(c.plain), c.encoded);
    const auto decoded = base64Decode(c.encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.plain);
  }
}

// Tests that every byte value survives a round trip, including the '+' and '/' digits.
TEST(CryptoBase64, RoundTripsAllByteValues) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<std::uint8_t>(i);
  }
  const std::string encoded = base64Encode(all);
  EXPECT_NE(encoded.find('+'), std::string::npos);
  EXPECT_NE(encoded.find('/'), std::string::npos);
  EXPECT_EQ(base64Decode(encoded), all);
}

// Tests that the strict decoder refuses white space, bad padding and foreign characters.
TEST(CryptoBase64, StrictDecodeRefusesMalformedText) {
  const char* cases[] = {
      "Zg",          // missing padding
      "Zg=",         // short padding
      "Zm9",         // length not a multiple of four
      "Zm9v\n",      // trailing newline
      " Zm9v",       // leading space
      "Zm9v Yg==",   // inner space
      "Zm9v\r\nYg==",  // line break
      "Zm9vYg==\n",  // newline after padding
      "Zg=a",        // character after padding
      "Z===",        // three padding characters
      "====",        // padding only
      "Zm=v",        // padding inside
      "Zm9v====",    // a whole group of padding
      "Zm-_",        // URL-safe alphabet
      "Zm\xC3\xA9",  // non-ASCII
      "Zm9v!A==",    // punctuation
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64Decode(text).has_value());
  }
}

}  // namespace
}  // namespace tavix::crypto
