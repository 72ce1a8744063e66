/*
 * Converts between bytes and padded Base64 text, using one alphabet for both directions. Encoding
 * packs three bytes into a 24-bit group and cuts it into four 6-bit indexes; decoding looks each
 * character up in a table derived from the alphabet and reverses this. The shorter last group is
 * handled apart in both.
 */
#include "platform/crypto/base64.h"

#include <array>

namespace tavix::crypto {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Has an entry for every byte value, so any character can index it unchecked; -1 marks those
// outside the alphabet.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) {
    entry = -1;
  }
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}

constexpr auto kDecodeTable = makeDecodeTable();

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "Man" is 0x4D616E, cut into 19, 22, 5 and 46, which gives "TWFu".
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(kAlphabet[(group >> 6) & 63]);
    text.push_back(kAlphabet[group & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // One byte fills 8 of 12 bits and the rest are zero: "M" gives 19 and 16, so "TQ==".
  if (rest == 1) {
    const std::uint32_t group = bytes[i] << 16;
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.append("==");
  } else if (rest == 2) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8);
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(kAlphabet[(group >> 6) & 63]);
    text.push_back('=');
  }
  return text;
}

std::string base64Encode(std::string_view bytes) { return base64Encode(bytesOf(bytes)); }

std::optional<Bytes> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    // The length check above means a text that is not empty has at least four characters, so the
    // second to last exists.
    padding = text[text.size() - 2] == '=' ? 2 : 1;
  }
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  const std::size_t dataLength = text.size() - padding;
  std::uint32_t group = 0;
  int filled = 0;
  for (std::size_t i = 0; i < dataLength; ++i) {
    const std::int8_t value = kDecodeTable[static_cast<unsigned char>(text[i])];
    if (value < 0) {
      return std::nullopt;  // white space, '=' inside the text, or a character outside the alphabet
    }
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++filled == 4) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      filled = 0;
    }
  }
  // The final quantum holds 2 characters (one byte) or 3 characters (two bytes) before its padding.
  if (filled == 2) {
    // Two characters hold 12 bits, the low 4 being filler: "TQ" is 1232, and 1232 >> 4 is 77, "M".
    bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (filled == 3) {
    // Three characters hold 18 bits, the low 2 being filler: "TWE" is 79236, which gives 77 and
    // 97, "Ma".
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return bytes;
}

}  // namespace tavix::crypto
