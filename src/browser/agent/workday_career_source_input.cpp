// The career-source prompt: the page script (workday_career_source.js) decides what to do next on
// every run; the driver owns the loop, the budgets, the native input and the diagnostics.
#include <chrono>
#include <string>
#include <utility>

#include "browser/agent/workday_native_input.h"
#include "browser/agent/workday_widget_drivers.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/workday_widgets.h"

namespace tavix::WorkdayCareerSourceInput {

namespace {

// Budgets against a page that never answers: page answers (each run of the script is one) and
// native clicks (a prompt of several levels may take a few to look into its categories).
constexpr int kAttempts = 64;
constexpr int kNativeClicks = 10;
// How long the page may take to answer an action with a different decision: a native click or key
// (its events may reach the page after the script's next run began, late on a busy machine), and a
// click the page made itself or no action at all (a prompt still loading).
constexpr std::chrono::milliseconds kNativeAnswerWait{2000};
constexpr std::chrono::milliseconds kPageAnswerWait{100};

bool isTrue(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  return found != state.end() && found->is_boolean() && found->get<bool>();
}

// The option labels of an unmatched catalog, kept for a look at what the employer offers.
void recordCatalog(const json::Json& state) {
  if (!WorkdayNativeInput::structureDiagnosticsEnabled()) return;
  const auto catalog = state.find("catalog");
  if (catalog == state.end() || !catalog->is_array()) return;
  for (const auto& label : *catalog) {
    if (!label.is_string()) return;
  }
  const auto folder = folders::home() / ".corvane" / "diagnostics";
  try {
    files::createDirectories(folder);
    files::writeAtomically(folder / "workday-referral-options.json", catalog->dump(2));
  } catch (...) {
    // Diagnostics never stop the fill.
  }
}

// The script's arguments but the operation (braced lists stay out of the coroutine below).
json::Json scriptArguments(const std::string& fieldID, const std::optional<std::string>& approvedChoiceLabel,
                           const std::optional<std::string>& employerName, bool allowExactApprovedSource) {
  return WidgetPage::arguments({{"fieldID", fieldID},
                                {"approvedChoiceLabel", approvedChoiceLabel.value_or("")},
                                {"employerName", employerName.value_or("")},
                                {"allowExactApprovedSource", allowExactApprovedSource},
                                {"awaiting", ""},
                                {"settle", 0}});
}

std::string signatureOf(const json::Json& state) {
  const auto found = state.find("signature");
  return found != state.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void recordStep(const std::string& kind, const json::Json& state, bool hasPoint) {
  WorkdayNativeInput::recordNavigation(
      "career-picker-" + kind,
      {{"committed", isTrue(state, "committed")}, {"unavailable", isTrue(state, "unavailable")}, {"target", hasPoint}});
}

}  // namespace

Task<bool> fill(WidgetPage page, std::string fieldID, std::optional<std::string> approvedChoiceLabel,
                std::optional<std::string> employerName, bool allowExactApprovedSource, std::function<void()> check) {
  WebKitWebView* view = page.view();
  if (!page.inMainFrame() || !WorkdayNativeInput::hasWindow(view)) co_return false;
  const json::Json base = scriptArguments(fieldID, approvedChoiceLabel, employerName, allowExactApprovedSource);
  // The page's answer to the last action: the script's next decision once it differs from the one
  // that led to the action (its signature), or the page as it is when `settle` ms passed.
  std::string awaiting;
  std::chrono::milliseconds settle{0};
  auto run = [&](const char* operation) -> Task<json::Json> {
    json::Json arguments = base;
    arguments["operation"] = operation;
    arguments["awaiting"] = std::exchange(awaiting, std::string());
    arguments["settle"] = std::exchange(settle, std::chrono::milliseconds{0}).count();
    co_return co_await page.state(scripts::workdayCareerSourceScript(), std::move(arguments));
  };
  auto awaitAnswer = [&](const json::Json& state, std::chrono::milliseconds wait) {
    awaiting = signatureOf(state);
    settle = wait;
  };
  int clicks = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    check();
    const json::Json state = co_await run(attempt == 0 ? "prepare" : "observe");
    recordCatalog(state);
    const auto kind = state.find("kind");
    const std::string kindText = kind != state.end() && kind->is_string() ? kind->get<std::string>() : "waiting";
    const auto point = state.find("point");
    const bool hasPoint = point != state.end() && point->is_object();
    recordStep(kindText, state, hasPoint);
    if (isTrue(state, "committed")) {
      // A prompt that stays open for more picks is closed with Escape in its box, which has the focus.
      const auto close = state.find("close");
      if (close != state.end() && *close == "escape" && WorkdayNativeInput::acceptsKeys(view)) {
        WorkdayNativeInput::sendKey(WorkdayNativeInput::Keys::escape, view, check);
      }
      co_return true;
    }
    if (isTrue(state, "unavailable")) co_return false;
    // The page answered the last action after a wait; the run may have been stopped meanwhile, so
    // it is checked and the page looked at again before anything acts on it.
    if (kindText == "answered") continue;
    if (kindText == "keyboard-open") {
      if (!WorkdayNativeInput::focus(view)) co_return false;
      if (!WorkdayNativeInput::hasWindow(view)) co_return false;
      check();
      const json::Json ready = co_await run("keyboard-ready");
      if (!isTrue(ready, "keyboardReady")) continue;
      const auto key = state.find("key");
      if (key != state.end() && *key == "Space") {
        WorkdayNativeInput::activateFocusedButton(view, page.frame, check);
      } else {
        check();
        if (!WorkdayNativeInput::acceptsKeys(view)) co_return false;
        WorkdayNativeInput::sendKey(WorkdayNativeInput::Keys::downArrow, view, check);
      }
      awaitAnswer(state, kNativeAnswerWait);
      continue;
    }
    if (!hasPoint) {
      // A page that lost the question's state names no decision to await: it is looked at again soon.
      if (signatureOf(state).empty()) {
        co_await sleepFor(kPageAnswerWait);
      } else {
        awaitAnswer(state, kPageAnswerWait);
      }
      continue;
    }
    if (clicks >= kNativeClicks) co_return false;
    WorkdayNativeInput::click(view, page.frame, *point, check);
    ++clicks;
    awaitAnswer(state, kNativeAnswerWait);
  }
  co_return false;
}

}  // namespace tavix::WorkdayCareerSourceInput
