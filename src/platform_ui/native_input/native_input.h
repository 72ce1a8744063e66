// Real input for a web view: synthesized GDK pointer and key events handed to the view, which the
// page sees as trusted events. Works for views in visible windows and in Gtk::OffscreenWindow
// (no window focus is needed; never send a focus-change event to an offscreen window).
// Main thread only; every function returns once the events were handed to the view (the page
// reacts to them later).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavix {

class NativeInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Modifier keys held during a key press or click (bit set).
enum KeyModifier : unsigned {
  kNoModifier = 0,
  kShiftModifier = 1u << 0,
  kControlModifier = 1u << 1,
  kAltModifier = 1u << 2,
};

// A point of the page: CSS pixels from the top-left corner of the main frame's viewport, as a
// page script measures it (getBoundingClientRect). The view's zoom level is applied here.
struct PagePoint {
  double x = 0;
  double y = 0;
};

// Makes the view the focus widget of its window. Returns whether it now is.
bool focusWebView(WebKitWebView* view);

// The window the view lies in (its toplevel, also an offscreen one); none when it lies in none.
[[nodiscard]] GtkWindow* windowOfView(WebKitWebView* view);

// Whether a sheet is attached to the window: a shown modal window transient for it (dialogs, file
// choosers, alerts). Input meant for the page must not go on behind one.
[[nodiscard]] bool hasAttachedSheet(GtkWindow* window);

// Whether the window's focus widget is the view or a widget inside it.
[[nodiscard]] bool viewHoldsFocus(GtkWindow* window, WebKitWebView* view);

// Whether another widget lies over the view at a point of the view's own coordinates (pixels from
// its top-left corner): a shown layer of a GtkOverlay above the view that takes input there.
[[nodiscard]] bool viewCoveredAt(WebKitWebView* view, double x, double y);

// Left click: a move to the point, then button press and release there.
void sendClick(WebKitWebView* view, PagePoint point, unsigned modifiers = kNoModifier);

// One key press and release of `keyval` (a GDK key symbol) with the given modifiers held; the
// modifier keys themselves are pressed around it. The hardware key code comes from the keymap
// (0 when the keymap has no key for the symbol: WebKit still takes its character).
void sendKey(WebKitWebView* view, unsigned keyval, unsigned modifiers = kNoModifier);

// Half of a key press, for callers that need the two apart.
void sendKeyEvent(WebKitWebView* view, unsigned keyval, unsigned modifiers, bool press);

// The modifier keys of `modifiers` going down (press) or coming up, as sendKey sends them.
void sendModifierKeys(WebKitWebView* view, unsigned modifiers, bool press);

// Types `text` (UTF-8) key by key: each character with its own key symbol, Shift added when the
// keymap puts the character on a shifted level. "\n" presses Return, "\t" Tab, "\b" BackSpace.
// Characters the keymap lacks (é, €, ...) are still typed. Throws NativeInputError for text that
// is not UTF-8 or a character with no key symbol.
void typeText(WebKitWebView* view, std::string_view text);

// The text press: one key press and release whose input is the whole `text`, inserted at the
// caret as one edit, the way an input method commits a composed text. It stays in order with
// keys sent before it.
void insertText(WebKitWebView* view, const std::string& text);
// The text press's key-down alone (it carries the text); the key-up is sendKeyEvent of the text's
// first character's key symbol, released.
void sendTextPressDown(WebKitWebView* view, const std::string& text);

}  // namespace tavix
