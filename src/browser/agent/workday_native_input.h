// Native input and structure diagnostics for job-site pages (named for Workday, whose widgets first
// needed it, it serves every site): the click, the focus, the key press with its key table, and the
// Space on a focused control, over the platform's synthesized GDK events. The widget drivers build
// on these calls (workday_widget_drivers.h).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "model/plan.h"
#include "model/wire_agent.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform_ui/native_input/mac_key_codes.h"
#include "platform_ui/web/frame_info.h"

namespace tavix {

// Real input for pages whose widgets ignore what page scripts simulate. Everything runs on the main
// thread and returns once the events were handed to the view; the page reacts later, so callers
// wait for the reaction themselves. See src/browser/README.md ("Native input") for the whole API.
namespace WorkdayNativeInput {

// A key press as the site drivers describe it: the characters the press carries (one character,
// or a whole text for a text press), the macOS virtual key code, and macOS modifier flags
// (kMacShiftFlag, kMacCommandFlag; Command is sent as Control).
struct KeyPress {
  std::string characters;
  std::uint16_t code = 0;
  std::uint64_t modifiers = 0;
  bool operator==(const KeyPress&) const = default;
};

// The fixed keys the drivers press.
namespace Keys {
inline const KeyPress deleteBackward{"\x7f", 51};          // BackSpace
inline const KeyPress forwardDelete{"\xef\x9c\xa8", 117};  // U+F728, Delete
inline const KeyPress tab{"\t", 48};
inline const KeyPress returnKey{"\r", 36};
inline const KeyPress escape{"\x1b", 53};
inline const KeyPress space{" ", 49};
inline const KeyPress downArrow{"\xef\x9c\x81", 125};  // U+F701
inline const KeyPress selectAll{"a", 0, kMacCommandFlag};  // Control-A here
}  // namespace Keys

// One key stroke whose input is the whole text, inserted as one edit (key code 0).
[[nodiscard]] inline KeyPress textPress(std::string text) { return KeyPress{std::move(text), 0}; }

// The US ANSI key code of a character, looked up lower-cased in the 48-key table (letters, digits,
// space and = - ] [ ' ; \\ , / . `); none for any other character.
[[nodiscard]] std::optional<std::uint16_t> keyCode(char32_t character);
// The base character whose key gives this one with Shift ("(" is Shift-9): the 21 shifted
// characters of the table's keys; none for any other character.
[[nodiscard]] std::optional<char32_t> shiftedBase(char32_t character);
// The press that types one character with the whole table: a shifted character on its base key
// with Shift, else the character's key, with Shift when the character is not its own lower case
// ("A" is code 0 with Shift). None for a character outside the table (line breaks, "é", ...).
[[nodiscard]] std::optional<KeyPress> typedKey(char32_t character);

// The drivers' key press: bound to the view's window as it is when made, to the view and to the
// caller's stop check. send() calls `check`, then requires that no sheet is attached to the window
// and that the window's focus is the view or inside it (else CancellationError, nothing sent);
// then for the key-down and then the key-up it makes the event (DesktopServiceError::invalidResponse
// when it cannot be made), calls `check`, requires again that no sheet is attached, and delivers it.
class KeySender {
 public:
  KeySender(WebKitWebView* webView, std::function<void()> check);
  KeySender(const KeySender&) = delete;
  KeySender& operator=(const KeySender&) = delete;
  ~KeySender();

  void send(const KeyPress& key) const;
  void send(const std::string& characters, std::uint16_t code, std::uint64_t modifiers = 0) const {
    send(KeyPress{characters, code, modifiers});
  }

 private:
  WebKitWebView* webView_;
  GtkWindow* window_;  // held: the window the view had when the sender was made, or none
  std::function<void()> check_;
};

// The catalog search's key press: reads the view's window on every call (none: CancellationError),
// checks the sheet and the focus once, then calls `check` before making each of the two events.
void sendKey(const KeyPress& key, WebKitWebView* webView, const std::function<void()>& check);

// Whether the view sits in a window that can take input.
bool hasWindow(WebKitWebView* webView);
// Whether a click would be taken now: the view has a window and no sheet is attached to it.
bool acceptsClicks(WebKitWebView* webView);
// Whether keys would reach the view now: it has a window, no sheet is attached to it and the
// window's focus is the view or inside it.
bool acceptsKeys(WebKitWebView* webView);

// Makes the view the focus of its window. False, touching nothing, when the view has no window or
// a sheet is attached to it; else whether the focus moved. The window is not raised.
bool focus(WebKitWebView* webView);

// Space (key code 49) on the element that already holds the page's focus, so that the site's own key
// handlers run. Calls `check` first (its error passes through); then DesktopServiceError::
// invalidResponse for a child frame, no window, an attached sheet or a focus outside the view.
void activateFocusedButton(WebKitWebView* webView, const std::optional<FrameInfo>& frame,
                           const std::function<void()>& check);

// A left click at a page point {x, y}: CSS pixels of the main frame's viewport, as a page script
// measures them (the centre of a getBoundingClientRect()). Refusals, all DesktopServiceError::
// invalidResponse and sending nothing: no window, an attached sheet, a child frame, a missing or
// non-number coordinate, a point not finite, negative or at or beyond the view's width or height,
// a point covered by another widget. `check` runs after the window tests; its error passes through.
void click(WebKitWebView* webView, const std::optional<FrameInfo>& frame, const json::Json& point,
           const std::function<void()>& check);

// Structure diagnostics, written only when the Info key TavixWorkdayStructureDiagnostics is true,
// into ~/.corvane/diagnostics (folder 0700, files 0600, atomically, pretty with sorted keys); every
// failure is ignored. recordNavigation appends {flags, phase} to workday-navigation.json, keeping
// the 30 records before it; recordObservation rewrites workday-missing-fields.json with one
// {label, types} per missing label: the types of the controls carrying exactly that label.
void recordNavigation(const std::string& phase, const std::map<std::string, bool>& flags);
void recordObservation(const EmbeddedBrowserSnapshot& snapshot);
// Whether the structure diagnostics are on.
bool structureDiagnosticsEnabled();

}  // namespace WorkdayNativeInput


}  // namespace tavix
