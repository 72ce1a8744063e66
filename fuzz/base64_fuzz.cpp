// Base64: the strict decoder on any text, and encoding followed by decoding on any bytes.
#include "fuzz_support.h"
#include "platform/crypto/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  using fuzz::require;
  const std::string_view text = fuzz::textOf(data, size);
  if (const auto decoded = crypto::base64Decode(text)) {
    require(text.size() % 4 == 0, "accepted a text whose length is not a multiple of four");
    require(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                std::string_view::npos,
            "accepted a character outside the standard alphabet");
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    require(text.find('=') >= text.size() - padding, "accepted '=' before the final padding");
    require(decoded->size() == text.size() / 4 * 3 - padding, "decoded to the wrong number of bytes");
    // Encoding the bytes again gives the text back, up to the unused low bits of the last
    // character before the padding, which the decoder does not look at.
    const std::string again = crypto::base64Encode(*decoded);
    const std::size_t last = padding ? text.size() - padding - 1 : text.size();
    require(again.size() == text.size() && again.compare(0, last, text.substr(0, last)) == 0 &&
                again.compare(text.size() - padding, padding, text.substr(text.size() - padding)) == 0,
            "the decoded bytes encode to another text");
  }
  const auto back = crypto::base64Decode(crypto::base64Encode(text));
  require(back && std::string_view(reinterpret_cast<const char*>(back->data()), back->size()) == text,
          "decoding an encoding does not give the bytes back");
  return 0;
}
