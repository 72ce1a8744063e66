// The page side of one native widget fill: the driver's script run step by step in the field's
// frame, each step after the caller's stop check, and the short waits for the page to acknowledge a
// native step. Shared by the drivers of this folder; main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <string_view>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"

namespace tavix::widgets {

using Check = std::function<void()>;
using Clock = std::chrono::steady_clock;

// A reply's Boolean: true only when the key holds the Boolean true.
[[nodiscard]] bool flag(const json::Json& reply, const char* key);
// Whether the reply's key holds a point object (handed unchanged to the native click).
[[nodiscard]] bool hasPoint(const json::Json& reply, const char* key = "point");
// Whether a driver serves this frame: none (the main frame) or the main frame itself.
[[nodiscard]] bool servesFrame(const std::optional<FrameInfo>& frame);
// Whether the view sits in a window (native input needs one).
[[nodiscard]] bool inWindow(WebKitWebView* view);
// Whether a value may be typed: valid UTF-8, not empty, at most `limit` user-perceived characters,
// and free of control and format characters (line breaks and tabs among them).
[[nodiscard]] bool typableValue(std::string_view value, std::size_t limit);
// The key code a driver types a character with: the native key table's code of its lower-case
// form when that is one of `keys` (a driver's own smaller table), else 0 (the character's text).
[[nodiscard]] std::uint16_t keyCodeIn(const std::string& character, std::string_view keys);
// Whether the character is its own lower case (else it is typed with Shift).
[[nodiscard]] bool isLowerCase(const std::string& character);
// The UTF-8 characters of a valid UTF-8 text, one string each.
[[nodiscard]] std::vector<std::string> characters(std::string_view text);

class WidgetPage {
 public:
  // `arguments` are the script's fixed arguments; each step adds "operation". `phase` prefixes the
  // navigation diagnostic of each step, which records each of `flags` as true only for the Boolean
  // true and each of `unlessFalse` as false only for the Boolean false; besides, "target" and
  // "hasTarget" record whether the reply has a point object, "point" whether it has a point at
  // all, "oneChoice" whether "choiceMatches" is 1, and "keyWindow" and "appActive" whether the
  // view's window is the active one.
  WidgetPage(WebFrames& frames, std::optional<FrameInfo> frame, const std::string& script, json::Json arguments,
             Check check, std::string phase, std::vector<const char*> flags,
             std::vector<const char*> unlessFalse = {});

  [[nodiscard]] WebKitWebView* view() const { return frames_.view(); }
  [[nodiscard]] const std::optional<FrameInfo>& frame() const { return frame_; }
  [[nodiscard]] const Check& check() const { return check_; }

  // One step: the stop check, then the script with `operation` (a literal); a reply that is not an object is {}.
  // The stop check's failure and the script's pass through.
  Task<json::Json> state(const char* operation);
  // Waits for the page to report `key` true: reads "inspect" 40 ms after the start and every 40 ms
  // for 2 s; false at once when the field is not valid or not focused, and at the deadline.
  Task<bool> acknowledged(const char* key);
  // Waits for the page to report `key` true for `operation`: reads it 40 ms after the start and every
  // 40 ms until it holds or `limit` passed (a page on a loaded machine takes a click or a key late).
  Task<bool> holds(const char* operation, const char* key, std::chrono::milliseconds limit);
  // The replacement of a text input's content by real input, as the city keyboard and the Phenom
  // input make it: a native click at the reply's `pointKey`, the page's word that a trusted
  // mouse-up arrived, its text selected by the page ("replace") and a native Delete it confirms
  // left the input empty. False at the first step the page does not confirm.
  Task<bool> clickInAndClear(const json::Json& prepared, const char* pointKey);

 private:
  WebFrames& frames_;
  std::optional<FrameInfo> frame_;
  const std::string& script_;
  json::Json arguments_;
  Check check_;
  std::string phase_;
  std::vector<const char*> flags_;
  std::vector<const char*> unlessFalse_;
};

}  // namespace tavix::widgets
