/*
 * Fills one month, checkbox or text field by asking a page script about it, acting with native
 * clicks and keys, and asking again. `fill` checks its arguments and hands over to a
 * `HistoryFill`, whose `run` picks the path from the kind the page reports. The paths finish in
 * `verify`, except that a location without a usable suggestion may switch to manual entry and
 * start a new `fill`. `verify` can itself start a `fill` for the country that belongs to a
 * location.
 */
#include "browser/widgets/smart_recruiters_history_input.h"

#include "browser/agent/workday_native_input.h"
#include "browser/page_replies.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform/text/text.h"
#include "scripts/native_widgets.h"

namespace tavix::SmartRecruitersHistoryNativeInput {

using widgets::flag;
using widgets::hasPoint;
namespace Keys = WorkdayNativeInput::Keys;

namespace {

constexpr std::chrono::milliseconds kSettlePoll{75};

// The home folder is looked up inside the try block as well, so a failure there is swallowed like
// a failed write.
void writeDiagnostics(const char* name, const json::Json& value) {
  try {
    const auto folder = folders::home() / ".corvane" / "diagnostics";
    files::createDirectories(folder, 0755);
    files::writeAtomically(folder / name, value.dump(2), 0644);
  } catch (...) {
    // Diagnostics never fail a fill.
  }
}

// One fill: the page steps of one field, with the diagnostics files of each read.
class HistoryFill {
 public:
  HistoryFill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
              widgets::Check check)
      : frames_(frames),
        frame_(frame),
        fieldID_(fieldID),
        value_(value),
        check_(check),
        diagnostics_(WorkdayNativeInput::structureDiagnosticsEnabled()),
        page_(frames, frame, scripts::smartRecruitersHistoryInputScript(),
              {{"fieldID", fieldID}, {"value", value}, {"diagnosticsEnabled", diagnostics_}}, check, "smart-history-",
              {"valid", "countryRequired", "countryKnown", "countryFound", "countryPending", "countryCommitted",
               "focused", "committed", "inputMatches", "inputModelMatches", "hasTarget", "oneChoice",
               "choiceRequired", "hasAutocomplete", "hasMenu", "hasOptions", "zeroChoices", "severalChoices",
               "lightLabelMatch", "titledLabelMatch"}) {}

  Task<bool> run();

 private:
  // The fill's page steps go through here rather than straight to `page_`, so that the debug parts
  // of each reply are written out when diagnostics are on.
  Task<json::Json> state(const char* operation) {
    json::Json reply = co_await page_.state(operation);
    if (diagnostics_) {
      if (auto debug = reply.find("titleChoiceDebug"); debug != reply.end() && debug->is_object()) {
        writeDiagnostics("smart-title-options.json", *debug);
      }
      if (auto debug = reply.find("locationChoiceDebug"); debug != reply.end() && debug->is_object()) {
        writeDiagnostics("smart-location-options.json", *debug);
      }
      // An empty timeline is not written, which leaves the last one with rows in place.
      if (auto rows = reply.find("titleTimeline"); rows != reply.end() && rows->is_array() && !rows->empty()) {
        writeDiagnostics("smart-title-timeline.json", *rows);
      }
    }
    co_return reply;
  }
  // `at` throws when the point is missing, so callers test `hasPoint` on the same reply and key
  // first.
  void click(const json::Json& reply, const char* key = "point") {
    WorkdayNativeInput::click(page_.view(), frame_, reply.at(key), check_);
  }
  void send(const WorkdayNativeInput::KeyPress& key) const {
    const WorkdayNativeInput::KeySender keys(page_.view(), check_);
    keys.send(key);
  }
  // Polls `operation` every `interval` until `done` holds of a reply, for `limit` at most.
  template <typename Done>
  Task<std::optional<json::Json>> pollUntil(const char* operation, std::chrono::milliseconds interval,
                                            std::chrono::milliseconds limit, Done done) {
    // Sleeps before each look and tests the reply before the clock. At least one look is therefore
    // made, and one begun at 1.9 s of a 2 s limit still counts if its answer comes at 2.1 s.
    const auto deadline = widgets::Clock::now() + limit;
    while (true) {
      co_await sleepFor(interval);
      json::Json reply = co_await state(operation);
      if (done(reply)) co_return reply;
      if (widgets::Clock::now() >= deadline) co_return std::nullopt;
    }
  }

  Task<bool> month(const json::Json& prepared);
  Task<bool> checkbox();
  Task<bool> text(const json::Json& prepared);
  Task<bool> chooseSuggestion(const json::Json& prepared);
  Task<bool> manualLocation();
  Task<bool> verify();

  WebFrames& frames_;
  std::optional<FrameInfo> frame_;
  std::string fieldID_;
  std::string value_;
  widgets::Check check_;
  // Must stay declared before `page_`: members are initialised in declaration order, and the
  // arguments of `page_` read this one.
  bool diagnostics_;
  widgets::WidgetPage page_;
};

Task<bool> HistoryFill::run() {
  check_();
  if (!WorkdayNativeInput::focus(page_.view())) co_return false;
  const json::Json prepared = co_await state("prepare");
  if (!flag(prepared, "valid")) co_return false;
  const std::string kind = textOf(prepared, "kind").value_or("");
  // A month or box that already holds the value is not touched; a text is typed again, because the
  // site's suggestion model may not have taken it.
  if (flag(prepared, "committed") && kind != "text") co_return flag(co_await state("verify"), "committed");
  // `month` and `text` click this reply's point without testing it again.
  if (!hasPoint(prepared)) co_return false;
  if (kind == "month") co_return co_await month(prepared);
  if (kind == "checkbox") co_return co_await checkbox();
  co_return co_await text(prepared);
}

Task<bool> HistoryFill::month(const json::Json& prepared) {
  if (!flag(prepared, "yearVisible")) {
    // The script tries to open the calendar first; the native click is used only if the year is
    // still not visible.
    if (!flag(co_await state("open-month"), "yearVisible")) click(prepared);
  }
  co_await sleepFor(std::chrono::milliseconds(100));
  const json::Json year = co_await state("year");
  if (!hasPoint(year)) co_return false;
  click(year);
  if (!flag(co_await state("year-focus"), "focused")) co_return false;
  // Eight deletions each way clear a year wherever the caret stands in it.
  for (int press = 0; press < 8; ++press) send(Keys::deleteBackward);
  for (int press = 0; press < 8; ++press) send(Keys::forwardDelete);
  // A reply without a year is not equal to "" either, so an unreadable year stops the fill just as
  // a leftover digit does.
  if (textOf(co_await state("year-check"), "year") != "") co_return false;
  // Only the first four characters are typed: "2021-03" gives "2021". The month is left to the
  // page script, which commits it or points at the cell to click.
  const std::string digits = value_.substr(0, 4);
  for (const std::string& digit : widgets::characters(digits)) send({digit, keyCode(digit)});
  // Keys reach the page on their own queue, behind the page-script calls: the year must show its
  // digits before Tab takes the focus from it.
  const auto typed = [&digits](const json::Json& reply) { return textOf(reply, "year") == digits; };
  if (!co_await pollUntil("year-check", kSettlePoll, std::chrono::seconds(2), typed)) co_return false;
  send(Keys::tab);
  co_await sleepFor(std::chrono::milliseconds(150));
  if (!flag(co_await state("commit-month"), "committed")) {
    const json::Json cell = co_await state("month");
    if (!hasPoint(cell)) co_return false;
    click(cell);
  }
  co_return co_await verify();
}

Task<bool> HistoryFill::checkbox() {
  // The box and the end month are separate fields: neither is changed because of the other.
  if (!flag(co_await state("commit-current"), "committed")) {
    // The point is read afresh after the script's attempt instead of reusing the one `run` got.
    const json::Json again = co_await state("prepare");
    if (!hasPoint(again)) co_return false;
    click(again);
  }
  co_return co_await verify();
}

Task<bool> HistoryFill::text(const json::Json& prepared) {
  click(prepared);
  const json::Json focused = co_await state("focus");
  const auto expected = textOf(focused, "expected");
  // Without confirmed focus the select-all and delete below would empty some other field. The text
  // typed is the page's "expected", not `value_`.
  if (!flag(focused, "focused") || !expected) co_return false;
  send(Keys::selectAll);
  send(Keys::deleteBackward);
  if (!flag(focused, "choiceRequired")) {
    // Without a suggestion menu the whole text goes in one key press.
    send(WorkdayNativeInput::textPress(*expected));
    send(Keys::tab);
    co_return co_await verify();
  }
  // A lookup must see the text arrive as typing.
  for (const std::string& character : widgets::characters(*expected)) {
    // A capital goes out with the key code of its small letter plus Shift: "A" uses the code of
    // "a".
    send({character, keyCode(character), widgets::isLowerCase(character) ? 0 : kMacShiftFlag});
    co_await sleepFor(std::chrono::milliseconds(5));
  }
  co_return co_await chooseSuggestion(prepared);
}

Task<bool> HistoryFill::chooseSuggestion(const json::Json& prepared) {
  (void)co_await state("sync");
  (void)co_await state("open-menu");
  const json::Json first = co_await state("choice");
  // Down arrow is pressed only when the menu is neither open nor offering a row.
  if (!flag(first, "choiceOpen") && !hasPoint(first)) send(Keys::downArrow);
  const auto hasChoicePoint = [](const json::Json& reply) { return hasPoint(reply); };
  auto found = co_await pollUntil("choice", std::chrono::milliseconds(100), std::chrono::seconds(5), hasChoicePoint);
  // An open menu with no matching row is not clicked again, as another click would not add one;
  // only a closed menu gets the second try.
  if (!found && !flag(co_await state("choice"), "choiceOpen")) {
    // The menu closed: one more click into the field, one shorter wait.
    const json::Json again = co_await state("prepare");
    if (hasPoint(again)) {
      click(again);
      found = co_await pollUntil("choice", std::chrono::milliseconds(100), std::chrono::seconds(2), hasChoicePoint);
    }
  }
  if (!found) {
    // Only a location has a manual form to fall back on; other lookups fail here.
    if (textOf(prepared, "historyKey") == "location") co_return co_await manualLocation();
    co_return false;
  }
  (void)co_await state("select-choice");
  const json::Json selected = co_await state("selected");
  // A commit with the menu still open is not enough: the choice is then clicked natively.
  if (!flag(selected, "committed") || flag(selected, "choiceOpen")) {
    const json::Json choice = co_await state("choice");
    if (!hasPoint(choice)) co_return false;
    click(choice);
  }
  const auto settled = [](const json::Json& reply) { return flag(reply, "committed") && !flag(reply, "choiceOpen"); };
  // Tab waits for both the commit and the closed menu, so that it leaves the field and does not
  // act on an open list.
  if (!co_await pollUntil("selected", kSettlePoll, std::chrono::seconds(2), settled)) co_return false;
  send(Keys::tab);
  co_return co_await verify();
}

Task<bool> HistoryFill::manualLocation() {
  const json::Json manual = co_await state("manual-location");
  if (hasPoint(manual, "manualLocationPoint")) {
    click(manual, "manualLocationPoint");
  } else if (!flag(manual, "manualLocationOpened")) {
    co_return false;
  }
  // Fifteen looks 75 ms apart give the plain input a little over a second to appear, plus the time
  // the looks take.
  for (int attempt = 0; attempt < 15; ++attempt) {
    co_await sleepFor(kSettlePoll);
    const json::Json taken = co_await state("prepare");
    // The plain city input has taken over the field's identifier.
    if (flag(taken, "valid") && !flag(taken, "choiceRequired")) {
      // Starts over with the same identifier, so the new input gets its own focus, clearing and
      // verification.
      co_return co_await fill(frames_, frame_, fieldID_, value_, check_);
    }
  }
  co_return false;
}

Task<bool> HistoryFill::verify() {
  const auto committed = [](const json::Json& reply) { return flag(reply, "committed"); };
  if (!co_await pollUntil("verify", kSettlePoll, std::chrono::seconds(2), committed)) co_return false;
  json::Json country = co_await state("country");
  const auto deadline = widgets::Clock::now() + std::chrono::seconds(2);
  // Running out of time here is not a failure in itself; the last reply is judged as it stands.
  while (flag(country, "countryPending") && widgets::Clock::now() < deadline) {
    co_await sleepFor(kSettlePoll);
    country = co_await state("country");
  }
  if (!flag(country, "countryRequired")) co_return true;
  // A plain location input of the location component needs its country as well.
  const auto countryID = textOf(country, "countryFieldID");
  const auto countryValue = textOf(country, "countryValue");
  if (!countryID || !countryValue) co_return false;
  // The country is a field of its own and goes through a complete nested fill, including its own
  // `verify`.
  if (!flag(country, "countryCommitted") && !co_await fill(frames_, frame_, *countryID, *countryValue, check_)) {
    co_return false;
  }
  // Both are read again, because setting the country may have changed the location that was
  // committed before it.
  const bool countryCommitted = flag(co_await state("country"), "countryCommitted");
  co_return countryCommitted && flag(co_await state("verify"), "committed");
}

}  // namespace

// Looks in a table of 42 characters: letters, digits, space and five marks. For a character
// outside it, such as "é", the code is 0, but `text` still sends the character itself.
std::uint16_t keyCode(const std::string& character) {
  return widgets::keyCodeIn(character, "abcdefghijklmnopqrstuvwxyz0123456789 -.',/");
}

Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check) {
  if (!widgets::servesFrame(frame) || !widgets::inWindow(frames.view())) co_return false;
  // Validity is checked before graphemes are counted. The limit is in graphemes, not bytes, and
  // line breaks are accepted. An empty value is refused, so this call cannot be used to clear a
  // field.
  if (value.empty() || !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) ||
      text::graphemeCount(value) > 16'000) {
    co_return false;
  }
  // Lives in this coroutine's frame until `run` finishes, which keeps `this` valid across its
  // suspensions.
  HistoryFill steps(frames, frame, std::move(fieldID), std::move(value), std::move(check));
  co_return co_await steps.run();
}

}  // namespace tavix::SmartRecruitersHistoryNativeInput
