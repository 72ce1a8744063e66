/*
 * Drives a results-list picker by alternating looks through a page script with native clicks and
 * keys. For each call, `fill` builds one page helper whose arguments name the field, the value and
 * a fresh opening token. Each reply then decides the next action: type the query, click to open,
 * click the row, or stop. After the row click it only watches for the commit. `reconcile` puts the
 * same script's "verify" question to a list of fields and sends no input at all.
 */
#include "browser/widgets/oracle_country_picker.h"

#include <cstdint>
#include <string>

#include "browser/agent/workday_native_input.h"
#include "platform/text/regex.h"
#include "scripts/native_widgets.h"
#include "browser/page_calls.h"
#include "browser/page_replies.h"

namespace tavix::OracleCountryPicker {

using widgets::flag;
using widgets::hasPoint;

namespace {

// The arguments both callers share, so that filling and checking look for the same field. `fill`
// adds "openingToken" to them and `reconcile` adds "operation".
json::Json scriptArguments(const std::string& fieldID, const std::string& value, const std::string& domID,
                           const std::string& qualifiedCity) {
  return {{"fieldID", fieldID}, {"value", value}, {"domID", domID}, {"qualifiedCity", qualifiedCity}};
}

// A token of its own for each fill call, under which the page counts the call's opening click.
std::string nextOpeningToken() {
  // Counts for the life of the process: the first fill gets "opening-1", the next "opening-2", so
  // a page that outlives one call can tell its click from a later one's.
  static std::uint64_t calls = 0;
  return "opening-" + std::to_string(++calls);
}

}  // namespace

bool supports(std::optional<std::string_view> host) {
  if (!host) return false;
  // Anchored at the end only, and the leading "." wants at least one character before ".fa".
  // "x.fa.oraclecloud.com" matches; ".fa.oraclecloud.com" does not, nor does
  // "x.fa.a.b.oraclecloud.com", which has two labels where one is allowed.
  static const text::Regex pattern(R"(.\.fa(?:\.[a-z0-9-]+)?\.oraclecloud\.com$)");
  return pattern.search(*host);
}

Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                std::string domID, std::string qualifiedCity, bool searchOnly, widgets::Check check) {
  if (!widgets::servesFrame(frame) || !widgets::inWindow(frames.view())) co_return false;
  check();
  if (!WorkdayNativeInput::focus(frames.view())) co_return false;
  // One deadline for the whole call, shared by both modes. It is tested only between steps, so a
  // step under way is not cut short and the call can end a little after 8 s.
  const auto deadline = widgets::Clock::now() + std::chrono::seconds(8);
  json::Json arguments = scriptArguments(fieldID, value, domID, qualifiedCity);
  arguments["openingToken"] = nextOpeningToken();
  widgets::WidgetPage page(frames, frame, scripts::oracleCountryPickerScript(), std::move(arguments), check, "oracle-",
                           {"valid", "point", "pointBlocked", "committed", "focused", "searched", "needsSearch"},
                           {"uniqueField", "matchedLabel", "targetConnected", "targetVisible", "inViewport"});
  auto step = [&page](const char* operation) { return page.state(operation); };
  // Select all, delete, then the whole query as one key press.
  auto typeQuery = [&]() -> Task<bool> {
    // The script supplies the text to type, which need not equal `value`. Nothing is sent until it
    // reports the focus, because select-all and delete act on whatever holds it.
    const json::Json reply = co_await step("query");
    const auto query = textOf(reply, "query");
    if (!flag(reply, "focused") || !query || !widgets::typableValue(*query, 150)) co_return false;
    const WorkdayNativeInput::KeySender keys(page.view(), check);
    keys.send(WorkdayNativeInput::Keys::selectAll);
    keys.send(WorkdayNativeInput::Keys::deleteBackward);
    keys.send(WorkdayNativeInput::textPress(*query));
    co_return true;
  };

  if (searchOnly) {
    const json::Json target = co_await step("target");
    if (!flag(target, "valid")) co_return false;
    // A list that offers no opening click goes straight to typing.
    if (textOf(target, "kind") == "open" && hasPoint(target)) {
      WorkdayNativeInput::click(page.view(), frame, target.at("point"), check);
      co_await sleepFor(std::chrono::milliseconds(150));
    }
    if (!co_await typeQuery()) co_return false;
    while (true) {
      co_await sleepFor(std::chrono::milliseconds(150));
      if (flag(co_await step("searched"), "searched")) co_return true;
      if (widgets::Clock::now() >= deadline) co_return false;
    }
  }

  bool opened = false;
  bool typed = false;
  bool selected = false;
  // A usual run: "target" answers "open" and is clicked, a later look asks for the search and the
  // query is typed, the next answers "select" and the row is clicked, then "verify" reports the
  // commit. `typed` and `selected` are never reset, so the query and the row click happen at most
  // once.
  while (true) {
    const json::Json reply = co_await step(selected ? "verify" : "target");
    if (flag(reply, "committed")) co_return true;
    if (!flag(reply, "valid") || flag(reply, "unavailable")) co_return false;
    if (!selected && !typed && flag(reply, "needsSearch")) {
      if (!co_await typeQuery()) co_return false;
      typed = true;
    }
    if (!selected && hasPoint(reply)) {
      const auto kind = textOf(reply, "kind");
      // At most one opening click per call: a list that closes again is not chased. The click
      // reaches the page on its own queue, so a list still closed before the page has seen it is
      // waited for (up to the deadline), however busy the machine.
      if (kind == "open" && opened) {
        if (flag(reply, "openingClickArrived")) co_return false;
      } else {
        WorkdayNativeInput::click(page.view(), frame, reply.at("point"), check);
        (kind == "select" ? selected : opened) = true;
      }
    }
    co_await sleepFor(std::chrono::milliseconds(150));
    if (widgets::Clock::now() >= deadline) co_return false;
  }
}

Task<std::vector<std::string>> reconcile(WebFrames& frames, std::optional<FrameInfo> frame,
                                         std::vector<json::Json> requests, std::string qualifiedCity) {
  std::vector<std::string> uncommitted;
  for (const auto& request : requests) {
    if (!request.is_object()) continue;
    const auto id = textOf(request, "id");
    const auto value = textOf(request, "value");
    if (!id || !value) continue;
    json::Json arguments = scriptArguments(*id, *value, textOf(request, "domID").value_or(""), qualifiedCity);
    arguments["operation"] = "verify";
    const json::Json reply =
        co_await site_pages::call(frames, frame, scripts::oracleCountryPickerScript(), std::move(arguments));
    // A reply that is not an object counts as uncommitted, so a field the script cannot vouch for
    // is reported. An id requested twice can be listed twice.
    if (!reply.is_object() || !flag(reply, "committed")) uncommitted.push_back(*id);
  }
  co_return uncommitted;
}

}  // namespace tavix::OracleCountryPicker
