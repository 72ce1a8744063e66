#include "browser/widgets/application_city_keyboard.h"

#include "browser/agent/workday_native_input.h"
#include "scripts/native_widgets.h"
#include <utility>

namespace tavix::ApplicationCityKeyboard {

using widgets::flag;
using widgets::hasPoint;

std::uint16_t keyCode(const std::string& character) {
  return widgets::keyCodeIn(character, "abcdefghijklmnopqrstuvwxyz -.'");
}

Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check) {
  if (!widgets::servesFrame(frame) || !widgets::inWindow(frames.view())) co_return false;
  if (!widgets::typableValue(value, 150)) co_return false;
  widgets::WidgetPage page(frames, frame, scripts::applicationCityKeyboardScript(),
                           {{"fieldID", fieldID}, {"value", value}}, check, "city-",
                           {"valid", "focused", "committed", "target", "keyWindow", "appActive"});
  check();
  if (!WorkdayNativeInput::focus(page.view())) co_return false;

  const json::Json prepared = co_await page.state("prepare");
  if (!flag(prepared, "valid")) co_return false;
  if (flag(prepared, "committed")) co_return true;
  if (!co_await page.clickInAndClear(prepared, "inputPoint")) co_return false;

  const auto query = prepared.find("query");
  if (query == prepared.end() || !query->is_string()) co_return false;
  const std::string typed = query->get<std::string>();
  if (!widgets::typableValue(typed, 150)) co_return false;
  const WorkdayNativeInput::KeySender keys(page.view(), check);
  for (const std::string& character : widgets::characters(typed)) {
    keys.send(character, keyCode(character), widgets::isLowerCase(character) ? 0 : kMacShiftFlag);
  }

  // The suggestions of a geocoder arrive after the typing, an answer at a time, and each answer
  // draws the list again: the row is clicked once two looks in a row find it where it was, so that
  // the click does not land where an earlier answer's row used to be. A look counts only once the box
  // shows all that was typed: the browser hands a busy page its keys one at a time while a look is
  // answered at once, and a row offered for the first letters is clicked before the last ones land.
  auto deadline = widgets::Clock::now() + std::chrono::seconds(10);
  json::Json last = json::Json::object();
  json::Json before = json::Json::object();
  while (true) {
    co_await sleepFor(std::chrono::milliseconds(150));
    before = std::exchange(last, co_await page.state("target"));
    const bool settled = flag(last, "typed") && flag(before, "typed") && hasPoint(last) && hasPoint(before) &&
                         last.at("point") == before.at("point") &&
                         last.value("matches", -1) == before.value("matches", -1);
    if (settled || !flag(last, "valid") || widgets::Clock::now() >= deadline) break;
  }
  if (!hasPoint(last)) co_return false;
  WorkdayNativeInput::click(page.view(), frame, last.at("point"), check);

  deadline = widgets::Clock::now() + std::chrono::seconds(3);
  while (true) {
    co_await sleepFor(std::chrono::milliseconds(100));
    if (flag(co_await page.state("verify"), "committed")) co_return true;
    if (widgets::Clock::now() >= deadline) co_return false;
  }
}

}  // namespace tavix::ApplicationCityKeyboard
