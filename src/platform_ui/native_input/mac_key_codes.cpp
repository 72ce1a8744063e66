#include "platform_ui/native_input/mac_key_codes.h"

#include <gdk/gdkkeysyms.h>

#include "platform_ui/native_input/native_input.h"

namespace tavix {

std::optional<unsigned> keyvalForMacKeyCode(std::uint16_t code) {
  switch (code) {
    case 36: return GDK_KEY_Return;
    case 48: return GDK_KEY_Tab;
    case 49: return GDK_KEY_space;
    case 51: return GDK_KEY_BackSpace;  // macOS calls it "Delete": it deletes backward
    case 53: return GDK_KEY_Escape;
    case 117: return GDK_KEY_Delete;    // forward delete
    case 125: return GDK_KEY_Down;
    default: return std::nullopt;
  }
}

unsigned modifiersForMacFlags(std::uint64_t flags) {
  unsigned modifiers = kNoModifier;
  if (flags & kMacShiftFlag) modifiers |= kShiftModifier;
  if (flags & kMacCommandFlag) modifiers |= kControlModifier;
  return modifiers;
}

MacKeyPress MacKeyPress::resolve(const std::string& characters, std::uint16_t code, std::uint64_t flags) {
  MacKeyPress press;
  press.modifiers_ = modifiersForMacFlags(flags);
  if (auto keyval = keyvalForMacKeyCode(code)) {
    press.keyval_ = *keyval;
    return press;
  }
  if (!g_utf8_validate(characters.data(), static_cast<gssize>(characters.size()), nullptr)) {
    throw NativeInputError("the key press carries text that is not UTF-8");
  }
  const glong length = g_utf8_strlen(characters.data(), static_cast<gssize>(characters.size()));
  if (length == 0) throw NativeInputError("the key press carries no character and no known key code");
  const unsigned keyval = gdk_unicode_to_keyval(g_utf8_get_char(characters.c_str()));
  if (length > 1) {
    press.text_ = characters;
    press.keyval_ = keyval;
    press.modifiers_ = kNoModifier;
    return press;
  }
  // With Control held the key is a shortcut: send the unshifted letter, as the keyboard would.
  press.keyval_ = (press.modifiers_ & kControlModifier) ? gdk_keyval_to_lower(keyval) : keyval;
  return press;
}

void MacKeyPress::sendDown(WebKitWebView* view) const {
  if (!text_.empty()) return sendTextPressDown(view, text_);
  sendModifierKeys(view, modifiers_, /*press=*/true);
  sendKeyEvent(view, keyval_, modifiers_, /*press=*/true);
}

void MacKeyPress::sendUp(WebKitWebView* view) const {
  if (!text_.empty()) return sendKeyEvent(view, keyval_, kNoModifier, /*press=*/false);
  sendKeyEvent(view, keyval_, modifiers_, /*press=*/false);
  sendModifierKeys(view, modifiers_, /*press=*/false);
}

void sendMacKeyPress(WebKitWebView* view, const std::string& characters, std::uint16_t code,
                     std::uint64_t flags) {
  const MacKeyPress press = MacKeyPress::resolve(characters, code, flags);
  press.sendDown(view);
  press.sendUp(view);
}

}  // namespace tavix
