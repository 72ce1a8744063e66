/*
 * Runs a widget driver's script one operation at a time and turns the loose JSON replies into
 * strict yes or no answers. Each step goes through state, which makes the stop check, calls the
 * page and, with diagnostics on, records the reply's flags. The two waits poll through state as
 * well, so a stop request also ends a wait. The free functions decide beforehand whether a frame,
 * a view or a text suits native input.
 */
#include "browser/widgets/widget_page.h"

#include <map>

#include "browser/agent/workday_native_input.h"
#include "platform/text/text.h"
#include "platform_ui/native_input/native_input.h"
#include "browser/page_calls.h"

namespace tavix::widgets {

bool flag(const json::Json& reply, const char* key) {
  // A missing key and a value such as 1 or "true" both count as false, so a malformed reply stops
  // a driver instead of letting it go on.
  const auto found = reply.find(key);
  return found != reply.end() && found->is_boolean() && found->get<bool>();
}

bool hasPoint(const json::Json& reply, const char* key) {
  const auto found = reply.find(key);
  return found != reply.end() && found->is_object();
}

bool servesFrame(const std::optional<FrameInfo>& frame) { return !frame || frame->isMainFrame; }

bool inWindow(WebKitWebView* view) { return view && windowOfView(view); }

bool typableValue(std::string_view value, std::size_t limit) {
  // Validation has to come first, because the loop below steps by lead bytes and relies on
  // well-formed text.
  if (value.empty() || !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return false;
  // The limit counts what a reader sees as one character: an e followed by a combining accent is
  // three bytes but uses up one.
  if (text::graphemeCount(value) > limit) return false;
  for (const char* at = value.data(); at < value.data() + value.size(); at = g_utf8_next_char(at)) {
    const GUnicodeType type = g_unichar_type(g_utf8_get_char(at));
    // The zero-width joiner is a format character, so an emoji sequence built with it is refused
    // as well.
    if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT) return false;
  }
  return true;
}

std::uint16_t keyCodeIn(const std::string& character, std::string_view keys) {
  gchar* lower = g_utf8_strdown(character.c_str(), static_cast<gssize>(character.size()));
  const std::string lowered = lower ? lower : "";
  g_free(lower);
  // "A" becomes "a" and gets the same code as "a", so the caller must carry the case separately.
  // "é" stays two bytes long after lowering and gives 0.
  if (lowered.size() != 1 || keys.find(lowered[0]) == std::string_view::npos) return 0;
  return WorkdayNativeInput::keyCode(static_cast<unsigned char>(lowered[0])).value_or(0);
}

bool isLowerCase(const std::string& character) {
  gchar* lower = g_utf8_strdown(character.c_str(), static_cast<gssize>(character.size()));
  // Digits and punctuation have no other lower-case form, so "7" gives true and only a character
  // such as "A" gives false.
  const bool same = lower && character == lower;
  g_free(lower);
  return same;
}

std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> result;
  for (const char* at = text.data(); at < text.data() + text.size();) {
    // The step length comes from the lead byte, so "é7" yields one string of two bytes and one of
    // a single byte.
    const char* next = g_utf8_next_char(at);
    result.emplace_back(at, next);
    at = next;
  }
  return result;
}

// The frames and the script are kept as references and the flag names as bare pointers, so all of
// them must outlive this object; the other arguments are owned.
WidgetPage::WidgetPage(WebFrames& frames, std::optional<FrameInfo> frame, const std::string& script,
                       json::Json arguments, Check check, std::string phase, std::vector<const char*> flags,
                       std::vector<const char*> unlessFalse)
    : frames_(frames),
      frame_(std::move(frame)),
      script_(script),
      arguments_(std::move(arguments)),
      check_(std::move(check)),
      phase_(std::move(phase)),
      flags_(std::move(flags)),
      unlessFalse_(std::move(unlessFalse)) {}

Task<json::Json> WidgetPage::state(const char* operation) {
  check_();
  // A copy is handed over because the call consumes its arguments, while arguments_ must stay
  // whole for the next step.
  json::Json arguments = arguments_;
  arguments["operation"] = operation;
  json::Json reply = co_await site_pages::call(frames_, frame_, script_, std::move(arguments));
  if (!reply.is_object()) reply = json::Json::object();
  if (WorkdayNativeInput::structureDiagnosticsEnabled()) {
    std::map<std::string, bool> recorded;
    for (const char* key : flags_) {
      const std::string name = key;
      // The window's state, not the reply's: whether it is the active window of the application.
      if (name == "keyWindow" || name == "appActive") {
        GtkWindow* window = view() ? windowOfView(view()) : nullptr;
        recorded[name] = window && gtk_window_is_active(window);
      } else if (name == "point") {
        recorded[name] = reply.contains("point");
      } else if (name == "target" || name == "hasTarget") {
        recorded[name] = hasPoint(reply);
      } else if (name == "oneChoice") {
        const auto choices = reply.find("choiceMatches");
        recorded[name] = choices != reply.end() && choices->is_number() && choices->get<double>() == 1;
      } else {
        recorded[name] = flag(reply, key);
      }
    }
    for (const char* key : unlessFalse_) {
      const auto found = reply.find(key);
      recorded[key] = found == reply.end() || !found->is_boolean() || found->get<bool>();
    }
    WorkdayNativeInput::recordNavigation(phase_ + operation, recorded);
  }
  co_return reply;
}

Task<bool> WidgetPage::acknowledged(const char* key) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (true) {
    co_await sleepFor(std::chrono::milliseconds(40));
    const json::Json reply = co_await state("inspect");
    // Checked before the key, so a field that lost the focus ends the wait even if the same reply
    // reports the key as true.
    if (!flag(reply, "valid") || !flag(reply, "focused")) co_return false;
    if (flag(reply, key)) co_return true;
    if (Clock::now() >= deadline) co_return false;
  }
}

// Unlike acknowledged, this ignores validity and focus, so a reply without the key only means
// another round. The deadline is tested after the read, so even a limit of zero gets one read.
Task<bool> WidgetPage::holds(const char* operation, const char* key, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    co_await sleepFor(std::chrono::milliseconds(40));
    if (flag(co_await state(operation), key)) co_return true;
    if (Clock::now() >= deadline) co_return false;
  }
}

Task<bool> WidgetPage::clickInAndClear(const json::Json& prepared, const char* pointKey) {
  if (!hasPoint(prepared, pointKey)) co_return false;
  WorkdayNativeInput::click(view(), frame_, prepared.at(pointKey), check_);
  // The page must confirm the click before its text is selected, and confirm the focus before
  // Delete is sent, because a key goes to whatever holds the focus. With the whole text selected,
  // one key press is enough.
  if (!co_await acknowledged("pointerReady")) co_return false;
  if (!flag(co_await state("replace"), "focused")) co_return false;
  const WorkdayNativeInput::KeySender keys(view(), check_);
  keys.send(WorkdayNativeInput::Keys::deleteBackward);
  co_return co_await acknowledged("empty");
}

}  // namespace tavix::widgets
