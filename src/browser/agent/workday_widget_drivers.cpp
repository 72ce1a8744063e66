// The widget page's calls, and the two smaller drivers: the date keyboard and the history text
// input. The skill keyboard and the career-source prompt have files of their own.
#include "browser/agent/workday_widget_drivers.h"

#include <chrono>

#include "browser/agent/workday_native_input.h"
#include "browser/page_replies.h"
#include "browser/page_script_error.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "scripts/workday_widgets.h"
#include "sites/workday_widget_rules.h"

namespace tavix {

namespace {

// Page functions are bounded by the drivers' own waits; this is a backstop for a page that never
// settles.
constexpr std::chrono::milliseconds kPageCallBackstop{120'000};

bool isTrue(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  return found != state.end() && found->is_boolean() && found->get<bool>();
}

std::optional<std::int64_t> integerOf(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  if (found == state.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

bool hasPoint(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  return found != state.end() && found->is_object();
}

// A page value equal to the wanted number: 1 to 4 digits read in base 10.
bool holdsNumber(const std::string& shown, int wanted) {
  const auto number = WorkdayDateKeyboard::typeableValue(shown);
  return number && *number == wanted;
}

}  // namespace

json::Json WidgetPage::arguments(std::initializer_list<std::pair<const char*, json::Json>> members) {
  json::Json object = json::Json::object();
  for (const auto& [name, value] : members) object[name] = value;
  return object;
}

Task<json::Json> WidgetPage::call(std::string body, json::Json arguments) const {
  if (!frames) throw CancellationError();
  FrameInfo target;
  if (frame) {
    target = *frame;
  } else {
    target = frames->mainFrame().value_or(FrameInfo{});
    target.isMainFrame = true;
    target.documentGeneration = 0;
  }
  try {
    co_return co_await frames->call(target, std::move(body), std::move(arguments), kPageCallBackstop);
  } catch (const FrameCallError& error) {
    if (error.kind() == FrameCallError::Kind::kScript) throw PageScriptError(error.what());
    throw;
  }
}

Task<json::Json> WidgetPage::state(std::string body, json::Json arguments) const {
  json::Json answer = co_await call(std::move(body), std::move(arguments));
  co_return answer.is_object() ? answer : json::Json::object();
}

namespace WorkdayDateKeyboard {

Task<bool> fill(WidgetPage page, std::string domID, std::string value, std::function<void()> check) {
  using WorkdayNativeInput::KeyPress;
  const auto wanted = typeableValue(value);
  if (!wanted) co_return false;
  WebKitWebView* view = page.view();
  if (!WorkdayNativeInput::hasWindow(view)) co_return false;
  check();
  const WorkdayNativeInput::KeySender keys(view, check);
  // A probe; given `until`, the page script answers once the page shows it, up to 2 s.
  auto probe = [&](bool focus, const char* until = "", std::int64_t keyUps = 0) {
    check();
    return page.state(scripts::workdayDatePartScript(), WidgetPage::arguments({{"domID", domID},
                                                                               {"focus", focus},
                                                                               {"until", until},
                                                                               {"waitLimit", *until ? 2000 : 0},
                                                                               {"keyUpsAtLeast", keyUps}}));
  };
  if (!WorkdayNativeInput::focus(view)) co_return false;
  json::Json state = co_await probe(true);
  if (!isTrue(state, "valid") || !isTrue(state, "focused")) co_return false;
  const std::string shown = textOf(state, "value").value_or("");
  if (holdsNumber(shown, *wanted) && !isTrue(state, "invalid")) co_return true;
  if (!shown.empty()) {
    keys.send(WorkdayNativeInput::Keys::selectAll);
    keys.send(WorkdayNativeInput::Keys::deleteBackward);
    (void)co_await probe(false, "emptied");
  }
  for (const char digit : value) {
    state = co_await probe(true);
    if (!isTrue(state, "valid") || !isTrue(state, "focused")) co_return false;
    const auto code = digitKeyCode(digit);
    if (!code) co_return false;
    // The next digit goes in once the page took this one.
    const std::int64_t taken = integerOf(state, "keyUps").value_or(0) + 1;
    keys.send(KeyPress{std::string(1, digit), *code});
    (void)co_await probe(false, "keys", taken);
  }
  state = co_await probe(false);
  if (isTrue(state, "focused")) {
    keys.send(WorkdayNativeInput::Keys::tab);
    // Read once the Tab took the focus out of the part and the page committed its number.
    state = co_await probe(false, "blurred");
  }
  co_return holdsNumber(textOf(state, "value").value_or(""), *wanted);
}

namespace {
// The string ids of the requests, in order.
std::vector<std::string> requestIDs(const json::Json& requests) {
  std::vector<std::string> ids;
  if (!requests.is_array()) return ids;
  for (const auto& request : requests) {
    if (request.is_object() && request.contains("id") && request["id"].is_string()) {
      ids.push_back(request["id"].get<std::string>());
    }
  }
  return ids;
}

Task<json::Json> mismatchCall(const WidgetPage& page, const json::Json& requests) {
  return page.call(scripts::workdayDateMismatchesScript(), WidgetPage::arguments({{"requests", requests}}));
}
}  // namespace

Task<std::vector<std::string>> mismatches(WidgetPage page, json::Json requests) {
  const json::Json answer = co_await mismatchCall(page, requests);
  std::vector<std::string> ids;
  const bool listOfTexts =
      answer.is_array() && std::all_of(answer.begin(), answer.end(), [](const auto& id) { return id.is_string(); });
  if (listOfTexts) {
    for (const auto& id : answer) ids.push_back(id.get<std::string>());
    co_return ids;
  }
  co_return requestIDs(requests);
}

}  // namespace WorkdayDateKeyboard

namespace WorkdayHistoryTextInput {

Task<bool> fill(WidgetPage page, std::string fieldID, std::string value, bool sponsorshipDetails,
                std::function<void()> check) {
  const std::string typed = sponsorshipDetails ? value : employerText(value);
  WebKitWebView* view = page.view();
  if (!page.inMainFrame() || !WorkdayNativeInput::hasWindow(view)) co_return false;
  if (!typeable(typed)) co_return false;
  check();
  if (!WorkdayNativeInput::focus(view)) co_return false;
  const WorkdayNativeInput::KeySender keys(view, check);
  // A probe; given `until`, the page script answers once the page shows it, up to 2 s.
  auto state = [&](const char* operation, const char* until = "") {
    check();
    return page.state(scripts::workdayHistoryTextScript(),
                      WidgetPage::arguments({{"operation", operation},
                                             {"fieldID", fieldID},
                                             {"value", typed},
                                             {"sponsorshipDetails", sponsorshipDetails},
                                             {"until", until},
                                             {"waitLimit", *until ? 2000 : 0}}));
  };
  // Waits in the page until it confirms a step: false once the textarea loses the focus or 2 s passed.
  auto acknowledged = [&](const char* key) -> Task<bool> {
    const json::Json current = co_await state("inspect", key);
    co_return isTrue(current, "valid") && isTrue(current, "focused") && isTrue(current, key);
  };
  const json::Json prepared = co_await state("prepare");
  if (!hasPoint(prepared, "point")) co_return false;
  WorkdayNativeInput::click(view, page.frame, prepared["point"], check);
  const bool pointed = co_await acknowledged("pointerReady");
  if (!pointed) co_return false;
  const json::Json replacing = co_await state("replace");
  if (!isTrue(replacing, "focused")) co_return false;
  keys.send(WorkdayNativeInput::Keys::deleteBackward);
  const bool emptied = co_await acknowledged("empty");
  if (!emptied) co_return false;
  keys.send(WorkdayNativeInput::textPress(typed));
  const bool typedIn = co_await acknowledged("typed");
  if (!typedIn) co_return false;
  keys.send(WorkdayNativeInput::Keys::tab);
  // Read once the Tab took the focus out of the textarea.
  const json::Json verified = co_await state("verify", "blurred");
  co_return isTrue(verified, "matches");
}

}  // namespace WorkdayHistoryTextInput

}  // namespace tavix
