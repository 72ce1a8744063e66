// Key presses described the way macOS describes them (virtual key code, characters, modifier
// flags), which is how the site drivers record them, turned into GDK key presses.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavix {

// macOS modifier flag bits the drivers use.
inline constexpr std::uint64_t kMacShiftFlag = 0x20000;    // bit 17
inline constexpr std::uint64_t kMacCommandFlag = 0x100000;  // bit 20

// The GDK key symbol of a macOS virtual key code for the keys that carry no text of their own:
// 36 Return, 48 Tab, 49 space, 51 ("Delete", deletes backward) BackSpace, 53 Escape,
// 117 (forward delete) Delete, 125 Down. Other codes: none.
[[nodiscard]] std::optional<unsigned> keyvalForMacKeyCode(std::uint16_t code);

// Modifier bits (KeyModifier) for macOS flags: Shift stays Shift, Command becomes Control
// (Command-A selects all on macOS, Control-A here).
[[nodiscard]] unsigned modifiersForMacFlags(std::uint64_t flags);

// One macOS-style key press resolved to what is sent, so that callers can send its two halves
// apart (checking their own conditions in between). Made by `resolve`, which throws
// NativeInputError for text that is not UTF-8 or empty characters with an unknown code.
class MacKeyPress {
 public:
  [[nodiscard]] static MacKeyPress resolve(const std::string& characters, std::uint16_t code, std::uint64_t flags);
  // The modifier keys and then the key go down (for a text press: the key that carries the text).
  void sendDown(WebKitWebView* view) const;
  // The key and then the modifier keys come up.
  void sendUp(WebKitWebView* view) const;

 private:
  unsigned keyval_ = 0;
  unsigned modifiers_ = 0;
  std::string text_;  // a text press's whole text; empty for a key
};

// Sends one macOS-style key press to the view:
// - a code of the table above presses that key;
// - otherwise one character presses the key of that character (code 0 included: a character
//   without a key of its own is still typed);
// - otherwise a longer text is one text press: the whole text inserted by one edit.
// Throws NativeInputError for empty characters with an unknown code.
void sendMacKeyPress(WebKitWebView* view, const std::string& characters, std::uint16_t code,
                     std::uint64_t flags = 0);

}  // namespace tavix
