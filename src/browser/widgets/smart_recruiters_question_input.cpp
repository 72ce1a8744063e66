/*
 * Answers a combobox question by alternating page-script steps with native input. A fill first
 * looks for an answer that already shows, and only without one opens the list by key, clicks the
 * point the page names and polls for the commit. Opening is also a call of its own and builds its
 * own page object, so the two share only the view and what the page itself remembers.
 */
#include "browser/widgets/smart_recruiters_question_input.h"

#include "browser/agent/workday_native_input.h"
#include "platform/text/text.h"
#include "platform_ui/native_input/native_input.h"
#include "scripts/native_widgets.h"

namespace tavix::SmartRecruitersQuestionInput {

using widgets::flag;

namespace {

widgets::WidgetPage questionPage(WebFrames& frames, const std::optional<FrameInfo>& frame, const std::string& fieldID,
                                 const std::string& value, const widgets::Check& check) {
  return widgets::WidgetPage(frames, frame, scripts::smartRecruitersQuestionScript(),
                             {{"fieldID", fieldID}, {"value", value}}, check, "smart-question-",
                             {"valid", "focused", "open", "committed", "target"});
}

}  // namespace

Task<bool> open(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, widgets::Check check) {
  check();
  WebKitWebView* view = frames.view();
  if (!widgets::servesFrame(frame) || !widgets::inWindow(view)) co_return false;
  GtkWindow* window = windowOfView(view);
  if (hasAttachedSheet(window) || !WorkdayNativeInput::focus(view)) co_return false;
  widgets::WidgetPage page = questionPage(frames, frame, fieldID, "", check);
  const json::Json focused = co_await page.state("focus");
  if (!flag(focused, "valid") || !flag(focused, "focused")) co_return false;
  // An open list ends the call before any key is sent, since a Down Arrow would now act inside the
  // list.
  if (flag(focused, "open")) co_return true;
  if (!viewHoldsFocus(window, view)) co_return false;
  // The list opens on a real Down Arrow only; the field must still hold the page's focus for it.
  check();
  // The script steps suspend this coroutine, and a sheet may appear or the focus may move
  // meanwhile, so all three conditions are read again just before the key.
  const json::Json before = co_await page.state("read");
  if (!flag(before, "valid") || !flag(before, "focused") || hasAttachedSheet(window)) co_return false;
  const WorkdayNativeInput::KeySender keys(view, check);
  keys.send(WorkdayNativeInput::Keys::downArrow);
  co_return co_await page.holds("read", "open", std::chrono::seconds(5));
}

Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check) {
  check();
  if (text::isBlank(value)) co_return false;
  widgets::WidgetPage page = questionPage(frames, frame, fieldID, value, check);
  if (!flag(co_await page.state("focus"), "valid")) co_return false;
  // The blur step and the pause come before the verify step, so the answer is read after the page
  // has had 150 ms to react.
  if (!flag(co_await page.state("blur"), "valid")) co_return false;
  co_await sleepFor(std::chrono::milliseconds(150));
  // A question that already shows the answer is only marked.
  if (flag(co_await page.state("verify"), "committed")) co_return true;
  if (!co_await open(frames, frame, fieldID, check)) co_return false;
  // Asked for only once the list is open, because the point in the reply is clicked at once; a
  // reply without a point object ends the fill with no click.
  const json::Json choice = co_await page.state("choice");
  if (!widgets::hasPoint(choice)) co_return false;
  WorkdayNativeInput::click(page.view(), frame, choice.at("point"), check);
  co_return co_await page.holds("verify", "committed", std::chrono::seconds(5));
}

}  // namespace tavix::SmartRecruitersQuestionInput
