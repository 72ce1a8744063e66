/*
 * Replaces the text of one input: the page script prepares the field, native input clears it and
 * enters the value, and the script is asked whether it was kept. Each stage waits for the page's
 * word on the one before, since keys go to whatever has the focus.
 */
#include "browser/widgets/phenom_text_input.h"

#include "browser/agent/workday_native_input.h"
#include "scripts/native_widgets.h"

namespace tavix::PhenomTextInput {

using widgets::flag;

Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check) {
  if (!widgets::servesFrame(frame) || !widgets::inWindow(frames.view())) co_return false;
  if (!widgets::typableValue(value, 500)) co_return false;
  widgets::WidgetPage page(frames, frame, scripts::phenomTextInputScript(),
                           {{"fieldID", fieldID}, {"value", value}, {"careersHost", scripts::phenomCareersHost()}},
                           check, "phenom-",
                           {"valid", "focused", "committed", "target", "allowedLabel", "countryContact"});
  check();
  if (!WorkdayNativeInput::focus(page.view())) co_return false;

  const json::Json prepared = co_await page.state("prepare");
  if (!flag(prepared, "valid")) co_return false;
  if (flag(prepared, "committed")) co_return true;
  if (!co_await page.clickInAndClear(prepared, "point")) co_return false;
  const WorkdayNativeInput::KeySender keys(page.view(), check);
  keys.send(WorkdayNativeInput::textPress(value));
  // Keys and script calls reach the page separately, so Tab is held back until the page reports
  // the value.
  if (!co_await page.acknowledged("matches")) co_return false;
  keys.send(WorkdayNativeInput::Keys::tab);

  co_await sleepFor(std::chrono::milliseconds(150));
  // One look after the short pause settles the quick case; otherwise the 3 s wait begins.
  co_return flag(co_await page.state("verify"), "committed") ||
            co_await page.holds("verify", "committed", std::chrono::seconds(3));
}

}  // namespace tavix::PhenomTextInput
