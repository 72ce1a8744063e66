/*
 * Turns key presses and page points into synthesized events for a web view and sends them only
 * while the view can take them. The senders share the same tests: a realized view in a window, no
 * attached sheet and, for keys, the focus in the view. Characters pass through the key tables to a
 * KeyPress, which is resolved into an event before its key-down. The caller's check can throw to
 * stop the work between these stages. The diagnostics at the end are separate and write only when
 * the bundle's switch is on.
 */
#include "browser/agent/workday_native_input.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform_ui/native_input/native_input.h"

namespace tavix {

namespace WorkdayNativeInput {

namespace {

// No frame information counts as the main frame; only a known child frame is refused.
bool inMainFrame(const std::optional<FrameInfo>& frame) { return !frame || frame->isMainFrame; }

// The window of a view that can take input: a realized toplevel.
GtkWindow* inputWindow(WebKitWebView* webView) {
  // The window is read anew on each call, because a view can be moved or unrealized between two
  // inputs.
  GtkWindow* window = windowOfView(webView);
  return window && gtk_widget_get_realized(GTK_WIDGET(webView)) ? window : nullptr;
}

std::filesystem::path diagnosticsFolder() { return folders::home() / ".corvane" / "diagnostics"; }

// Writes one diagnostics file, creating its folder; every failure is ignored.
void writeDiagnostics(const std::string& name, const json::Json& value) {
  try {
    files::createDirectories(diagnosticsFolder(), files::kPrivateFolderMode);
    // dump() can throw as well, for example on text that is not valid UTF-8, so it belongs inside
    // the try.
    files::writeAtomically(diagnosticsFolder() / name, value.dump(2), files::kPrivateFileMode);
  } catch (...) {
    // Diagnostics never stop the work they describe.
  }
}

// The key table: US ANSI virtual key codes by character.
constexpr std::pair<char32_t, std::uint16_t> kKeyCodes[] = {
    {U'a', 0},  {U's', 1},  {U'd', 2},  {U'f', 3},  {U'h', 4},   {U'g', 5},  {U'z', 6},  {U'x', 7},
    {U'c', 8},  {U'v', 9},  {U'b', 11}, {U'q', 12}, {U'w', 13},  {U'e', 14}, {U'r', 15}, {U'y', 16},
    {U't', 17}, {U'1', 18}, {U'2', 19}, {U'3', 20}, {U'4', 21},  {U'6', 22}, {U'5', 23}, {U'=', 24},
    {U'9', 25}, {U'7', 26}, {U'-', 27}, {U'8', 28}, {U'0', 29},  {U']', 30}, {U'o', 31}, {U'u', 32},
    {U'[', 33}, {U'i', 34}, {U'p', 35}, {U'l', 37}, {U'j', 38},  {U'\'', 39}, {U'k', 40}, {U';', 41},
    {U'\\', 42}, {U',', 43}, {U'/', 44}, {U'n', 45}, {U'm', 46}, {U'.', 47}, {U' ', 49}, {U'`', 50},
};

// The shifted characters and the base character of their key.
constexpr std::pair<char32_t, char32_t> kShifted[] = {
    {U'+', U'='}, {U'_', U'-'}, {U'(', U'9'}, {U')', U'0'}, {U'#', U'3'}, {U'&', U'7'}, {U':', U';'},
    {U'!', U'1'}, {U'@', U'2'}, {U'$', U'4'}, {U'%', U'5'}, {U'^', U'6'}, {U'*', U'8'}, {U'?', U'/'},
    {U'"', U'\''}, {U'|', U'\\'}, {U'<', U','}, {U'>', U'.'}, {U'{', U'['}, {U'}', U']'}, {U'~', U'`'},
};

// g_unichar_to_utf8 writes at most six bytes and no terminator; the length it returns says where
// the terminator goes.
std::string utf8(char32_t character) {
  char buffer[8] = {0};
  buffer[g_unichar_to_utf8(character, buffer)] = '\0';
  return buffer;
}

// Translates the input layer's error into the service error, so that callers of this API meet one
// error type for a key that cannot be made.
MacKeyPress resolved(const KeyPress& key) {
  try {
    return MacKeyPress::resolve(key.characters, key.code, key.modifiers);
  } catch (const NativeInputError&) {
    throw DesktopServiceError::invalidResponse();  // no event can be made of these fields
  }
}

}  // namespace

// The result is optional because 0 is a real code: "a" and "A" both give 0, while "é" gives none.
std::optional<std::uint16_t> keyCode(char32_t character) {
  const char32_t lower = g_unichar_tolower(character);
  for (const auto& [key, code] : kKeyCodes) {
    if (key == lower) return code;
  }
  return std::nullopt;
}

std::optional<char32_t> shiftedBase(char32_t character) {
  for (const auto& [shifted, base] : kShifted) {
    if (shifted == character) return base;
  }
  return std::nullopt;
}

std::optional<KeyPress> typedKey(char32_t character) {
  // Shifted characters come first, since the key table lacks them. The inner dereference holds
  // because every base in kShifted also has a row in kKeyCodes; a new pair needs that row too. "("
  // has the base "9" and becomes code 25 with Shift.
  if (const auto base = shiftedBase(character)) return KeyPress{utf8(character), *keyCode(*base), kMacShiftFlag};
  const auto code = keyCode(character);
  if (!code) return std::nullopt;
  // Only letters change when lower-cased here, so "A" gets Shift while "a", "1" and "-" do not.
  const bool shifted = g_unichar_tolower(character) != character;
  return KeyPress{utf8(character), *code, shifted ? kMacShiftFlag : 0};
}

KeySender::KeySender(WebKitWebView* webView, std::function<void()> check)
    : webView_(webView), window_(inputWindow(webView)), check_(std::move(check)) {
  // The reference keeps the window object valid for the later tests in send(), even if the view
  // leaves it meanwhile.
  if (window_) g_object_ref(window_);
}

KeySender::~KeySender() {
  if (window_) g_object_unref(window_);
}

// The sheet is tested again after each check, because the caller's check may run long enough, or
// do enough, for one to appear. The focus is tested only once, before the event is made.
void KeySender::send(const KeyPress& key) const {
  check_();
  if (!window_ || hasAttachedSheet(window_) || !viewHoldsFocus(window_, webView_)) throw CancellationError();
  const MacKeyPress press = resolved(key);
  check_();
  if (hasAttachedSheet(window_)) throw CancellationError();
  press.sendDown(webView_);
  check_();
  if (hasAttachedSheet(window_)) throw CancellationError();
  press.sendUp(webView_);
}

void sendKey(const KeyPress& key, WebKitWebView* webView, const std::function<void()>& check) {
  check();
  GtkWindow* window = inputWindow(webView);
  if (!window || hasAttachedSheet(window) || !viewHoldsFocus(window, webView)) throw CancellationError();
  check();
  // Resolved before the key-down, so a key that cannot be made sends nothing.
  const MacKeyPress press = resolved(key);
  press.sendDown(webView);
  check();
  press.sendUp(webView);
}

bool structureDiagnosticsEnabled() { return Bundle::main().isTrue("TavixWorkdayStructureDiagnostics"); }

bool hasWindow(WebKitWebView* webView) { return inputWindow(webView) != nullptr; }

bool acceptsClicks(WebKitWebView* webView) {
  GtkWindow* window = inputWindow(webView);
  return window && !hasAttachedSheet(window);
}

bool acceptsKeys(WebKitWebView* webView) {
  GtkWindow* window = inputWindow(webView);
  return window && !hasAttachedSheet(window) && viewHoldsFocus(window, webView);
}

// True only when focusWebView reports success; callers must treat false as no keyboard input.
bool focus(WebKitWebView* webView) {
  GtkWindow* window = inputWindow(webView);
  if (!window || hasAttachedSheet(window)) return false;
  return focusWebView(webView);
}

// Refuses with invalidResponse where sendKey would throw CancellationError. The check runs once at
// the start and not between down and up, so it cannot split the press.
void activateFocusedButton(WebKitWebView* webView, const std::optional<FrameInfo>& frame,
                           const std::function<void()>& check) {
  check();
  if (!inMainFrame(frame)) throw DesktopServiceError::invalidResponse();
  GtkWindow* window = inputWindow(webView);
  if (!window || hasAttachedSheet(window) || !viewHoldsFocus(window, webView)) {
    throw DesktopServiceError::invalidResponse();
  }
  const MacKeyPress press = resolved(Keys::space);
  press.sendDown(webView);
  press.sendUp(webView);
}

void click(WebKitWebView* webView, const std::optional<FrameInfo>& frame, const json::Json& point,
           const std::function<void()>& check) {
  GtkWindow* window = inputWindow(webView);
  if (!window || hasAttachedSheet(window)) throw DesktopServiceError::invalidResponse();
  check();
  if (!inMainFrame(frame) || !point.is_object()) throw DesktopServiceError::invalidResponse();
  const auto x = point.find("x");
  const auto y = point.find("y");
  if (x == point.end() || y == point.end() || !x->is_number() || !y->is_number()) {
    throw DesktopServiceError::invalidResponse();
  }
  // The point stays in CSS pixels for sendClick; the zoomed copy serves only the tests below. At
  // zoom 1.5, x = 300 lies at 450 in the view, which a view 400 wide refuses.
  const PagePoint page{x->get<double>(), y->get<double>()};
  const double zoom = webkit_web_view_get_zoom_level(webView);
  const double viewX = page.x * zoom;
  const double viewY = page.y * zoom;
  // Finiteness is tested first because comparisons with NaN are false and would let it through.
  // The upper bounds are exclusive: a width of 800 takes 0 up to just under 800.
  if (!std::isfinite(viewX) || !std::isfinite(viewY) || viewX < 0 || viewY < 0 ||
      viewX >= gtk_widget_get_allocated_width(GTK_WIDGET(webView)) ||
      viewY >= gtk_widget_get_allocated_height(GTK_WIDGET(webView)) || viewCoveredAt(webView, viewX, viewY)) {
    throw DesktopServiceError::invalidResponse();
  }
  try {
    sendClick(webView, page);
  } catch (const NativeInputError&) {
    throw DesktopServiceError::invalidResponse();
  }
}

// Reads the whole history, trims it and writes it back with the new record last, so the file holds
// at most 31 records.
void recordNavigation(const std::string& phase, const std::map<std::string, bool>& flags) {
  if (!structureDiagnosticsEnabled()) return;
  constexpr std::size_t kKeptRecords = 30;
  json::Json records = json::Json::array();
  try {
    if (auto text = files::readFileIfExists(diagnosticsFolder() / "workday-navigation.json")) {
      json::Json earlier = json::Json::parse(*text);
      // One entry that is not an object discards the whole earlier history.
      if (earlier.is_array() && std::all_of(earlier.begin(), earlier.end(), [](const auto& r) { return r.is_object(); })) {
        // The sizes are unsigned, so the comparison prevents a wrap below zero. With 31 earlier
        // records 1 is skipped; with 12 none.
        const std::size_t skipped = earlier.size() > kKeptRecords ? earlier.size() - kKeptRecords : 0;
        records.insert(records.end(), earlier.begin() + static_cast<std::ptrdiff_t>(skipped), earlier.end());
      }
    }
  } catch (...) {
    records = json::Json::array();  // an unreadable history starts over
  }
  records.push_back(json::Json{{"flags", flags}, {"phase", phase}});
  writeDiagnostics("workday-navigation.json", records);
}

// A missing label that no control carries still gets a record, with an empty `types`; several
// controls with the label add one type each, repeats included.
void recordObservation(const EmbeddedBrowserSnapshot& snapshot) {
  if (!structureDiagnosticsEnabled()) return;
  json::Json records = json::Json::array();
  for (const auto& label : snapshot.missing) {
    json::Json types = json::Json::array();
    for (const auto& control : snapshot.controls) {
      if (control.label == label) types.push_back(control.type);
    }
    records.push_back(json::Json{{"label", label}, {"types", std::move(types)}});
  }
  writeDiagnostics("workday-missing-fields.json", records);
}

}  // namespace WorkdayNativeInput


}  // namespace tavix
