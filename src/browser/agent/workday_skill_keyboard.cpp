// The skill keyboard: Workday's Skills and Field of Study prompts, value by value, with real keys
// and clicks. The skill prompt script (workday_skill_prompt.js) is its only view of the page.
#include <algorithm>
#include <chrono>

#include "browser/agent/workday_native_input.h"
#include "browser/agent/workday_widget_drivers.h"
#include "browser/page_replies.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/crypto/random.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/workday_widgets.h"
#include "sites/workday_widget_rules.h"

namespace tavix {

namespace WorkdaySkillKeyboard {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kPickerNotClosed =
    "Workday did not close its résumé picker. Preparation paused before repeating fields or uploading another "
    "résumé.";

bool isTrue(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  return found != state.end() && found->is_boolean() && found->get<bool>();
}

bool isFalse(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  return found != state.end() && found->is_boolean() && !found->get<bool>();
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

// A change of the page that a probe waits for in the page before it answers (the prompt script's
// `until`), up to `limit`; none answers at once.
struct PageWait {
  std::string until;
  milliseconds limit{0};
  std::int64_t keyUps = 0;
  std::int64_t mouseUps = 0;
  std::string row;
  std::string source;
};

// How long the page may take to show each change; every wait ends as soon as the page shows it.
constexpr milliseconds kKeysWait{3000};
constexpr milliseconds kPopupWait{2000};
constexpr milliseconds kMatchesWait{2200};
constexpr milliseconds kClickWait{3000};
constexpr milliseconds kDoneWait{1500};
constexpr std::chrono::seconds kCloseWait{5};

// The wait left before `deadline`, at most `most`.
milliseconds leftBefore(Clock::time_point deadline, milliseconds most) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  return std::clamp(left, milliseconds(0), most);
}

// One fill call: its lease, its preferred queries and its diagnostics records.
class SkillFill {
 public:
  SkillFill(WidgetPage page, std::string domID, std::string fieldLabel, std::string attemptID,
            std::optional<std::string> fieldID, std::function<void()> check)
      : page_(std::move(page)),
        domID_(std::move(domID)),
        fieldLabel_(std::move(fieldLabel)),
        attemptID_(std::move(attemptID)),
        fieldID_(std::move(fieldID)),
        check_(std::move(check)),
        keys_(page_.view(), check_),
        lease_(crypto::randomUuid()) {}

  std::string query(const std::string& value) const {
    const auto preferred = preferredQueries_.find(value);
    return preferred != preferredQueries_.end() ? preferred->second : aliasQuery(value);
  }

  Task<json::Json> state(const std::string& operation, const std::string& value) {
    static const PageWait none;
    return state(operation, value, none);
  }

  // Callers name their wait in a local before awaiting: GCC 12 may destroy a PageWait temporary of
  // an awaited expression twice.
  Task<json::Json> state(const std::string& operation, const std::string& value, const PageWait& wait,
                         const std::string& owner = "", const std::string& url = "") {
    check_();
    return page_.state(scripts::workdaySkillPromptScript(),
                       WidgetPage::arguments({{"domID", domID_},
                                              {"operation", operation},
                                              {"value", value},
                                              {"fieldLabel", fieldLabel_},
                                              {"pickerLease", lease_},
                                              {"attemptID", attemptID_},
                                              {"fieldID", fieldID_.value_or("")},
                                              {"actualQuery", query(value)},
                                              {"expectedSourceIdentity", wait.source},
                                              {"expectedOwnerIdentity", owner},
                                              {"expectedURL", url},
                                              {"until", wait.until},
                                              {"waitLimit", wait.limit.count()},
                                              {"keyUpsAtLeast", wait.keyUps},
                                              {"mouseUpsAtLeast", wait.mouseUps},
                                              {"expectedRowIdentity", wait.row}}));
  }

  // "finish" on an early exit: its failure changes nothing of the outcome.
  Task<void> finishQuietly(const std::string& value) {
    try {
      (void)co_await state("finish", value);
    } catch (...) {
      // The value is counted either way; a stop request ends the fill at its next check.
    }
  }

  Task<void> cleanUpLease() {
    try {
      (void)co_await page_.call(scripts::workdaySkillLeaseCleanupScript(), leaseArguments());
    } catch (...) {
      // The error that stopped the turn is the one reported.
    }
  }

  json::Json leaseArguments() const { return WidgetPage::arguments({{"pickerLease", lease_}}); }

  void diagnose(const std::string& value, const std::string& stage, const json::Json& state) {
    if (!WorkdayNativeInput::structureDiagnosticsEnabled()) return;
    records_.push_back(WidgetPage::arguments({{"skill", value}, {"stage", stage}, {"state", state}}));
    const auto folder = folders::home() / ".corvane" / "diagnostics";
    const char* name = fieldLabel_ == "Field of Study" ? "workday-field-of-study.json" : "workday-skills.json";
    try {
      files::createDirectories(folder);
      files::writeAtomically(folder / name, records_.dump(2));
    } catch (...) {
      // Diagnostics never stop the fill.
    }
  }

  Task<void> closePrompt(const std::string& value) {
    const json::Json confirm = co_await state("confirm", value);
    diagnose(value, "confirm", confirm);
    if (!isTrue(confirm, "popupOpen")) co_return;
    // Done pressed with Space when it holds the focus, else clicked, at most three times, each
    // press followed by a wait for the popup to go, all within 5 s.
    const auto deadline = Clock::now() + kCloseWait;
    PageWait closed{.until = "closed"};
    json::Json current = confirm;
    if (isTrue(confirm, "doneFocused")) {
      keys_.send(WorkdayNativeInput::Keys::space);
      closed.limit = leftBefore(deadline, kDoneWait);
      current = co_await state("inspect", value, closed);
    }
    for (int clicks = 0; clicks < 3 && isTrue(current, "popupOpen") && Clock::now() < deadline; ++clicks) {
      const json::Json target = co_await state("done-target", value);
      diagnose(value, "done-target", target);
      if (hasPoint(target, "donePoint")) WorkdayNativeInput::click(page_.view(), page_.frame, target["donePoint"], check_);
      closed.limit = leftBefore(deadline, kDoneWait);
      current = co_await state("inspect", value, closed);
    }
    if (isTrue(current, "popupOpen") && Clock::now() < deadline) {
      closed.limit = leftBefore(deadline, kCloseWait);
      current = co_await state("inspect", value, closed);
    }
    diagnose(value, "closed", current);
    if (isTrue(current, "valid") && isFalse(current, "popupOpen")) co_return;
    throw DesktopServiceError::server(kPickerNotClosed);
  }

  // The page takes a key after the sender returns, and a probe may overtake it: waits in the page
  // until it counted `pressed` more key presses than in `before` (a probe's state), for up to 3 s,
  // so that no typed key lands after the driver moved on, in the next value's search or another
  // field. Returns the state the wait ended on.
  Task<json::Json> keysTaken(const std::string& value, const json::Json& before, std::int64_t pressed) {
    const auto start = integerOf(before, "keyUps");
    if (!start) co_return co_await state("inspect", value);
    const PageWait keys{.until = "keys", .limit = kKeysWait, .keyUps = *start + pressed};
    co_return co_await state("inspect", value, keys);
  }

  void typeQuery(const std::string& text) {
    for (const char character : text) {
      const auto key = WorkdayNativeInput::typedKey(static_cast<unsigned char>(character));
      if (!key) throw DesktopServiceError::invalidResponse();
      keys_.send(*key);
    }
    keys_.send(WorkdayNativeInput::Keys::returnKey);
  }

  // One value's turn once the page was guarded: true when it ends committed.
  // Whether the page shows a clicked row as taken: its token, or the row's check.
  static bool taken(const json::Json& inspected) {
    return isTrue(inspected, "optionChecked") || isTrue(inspected, "committed");
  }

  // Clicks the one matching row at `target`'s point (a "target" probe's state) and answers the
  // page's state once it took the click, or once the click reached the page and the row is drawn
  // anew (the click missed it), up to 3 s.
  Task<json::Json> clickRow(const std::string& value, const json::Json& target) {
    if (hasPoint(target, "point")) WorkdayNativeInput::click(page_.view(), page_.frame, target["point"], check_);
    const PageWait took{.until = "taken",
                        .limit = kClickWait,
                        .mouseUps = integerOf(target, "mouseUps").value_or(0) + 1,
                        .row = textOf(target, "rowIdentity").value_or("")};
    co_return co_await state("inspect", value, took);
  }

  Task<bool> enter(const std::string& value) {
    json::Json prepared = co_await state("prepare", value);
    if (!isTrue(prepared, "valid")) {
      co_await finishQuietly(value);
      co_return false;
    }
    if (isTrue(prepared, "committed")) {
      co_await finishQuietly(value);
      co_return true;
    }
    if (isTrue(prepared, "exhausted")) {
      co_await finishQuietly(value);
      co_return false;
    }
    if (fieldLabel_ == "Field of Study" && !isTrue(prepared, "popupOpen")) {
      // The prompt opens in the page's own time: its popup, up to 2 s, for this same source.
      const auto source = textOf(prepared, "sourceIdentity");
      const PageWait opened{.until = "popup", .limit = kPopupWait, .source = source.value_or("")};
      const json::Json again = co_await state("prepare", value, opened);
      if (!isTrue(again, "valid") || textOf(again, "sourceIdentity") != source) {
        co_await finishQuietly(value);
        co_return false;
      }
      prepared = again;
    }
    diagnose(value, "prepare", prepared);
    if (!isTrue(prepared, "focused")) {
      co_await finishQuietly(value);
      co_return false;
    }
    (void)co_await state("guard", value);
    const json::Json cleared = co_await state("clear", value);
    json::Json emptied = cleared;
    if (const auto text = textOf(cleared, "value"); text && !text->empty()) {
      keys_.send(WorkdayNativeInput::Keys::deleteBackward);
      emptied = co_await keysTaken(value, cleared, 1);
    }
    if (textOf(emptied, "value") != std::string()) {
      throw DesktopServiceError::server("Workday did not clear the previous skill query.");
    }
    const std::string typed = query(value);
    const json::Json refocused = co_await state("prepare", value);
    if (!isTrue(refocused, "focused")) {
      throw DesktopServiceError::server("The Skills search could not regain focus.");
    }
    typeQuery(typed);
    (void)co_await keysTaken(value, refocused, static_cast<std::int64_t>(typed.size()) + 1);
    const PageWait listed{.until = "matches", .limit = kMatchesWait};
    const json::Json search = co_await state("choose", value, listed);
    diagnose(value, "search", search);
    const auto matches = integerOf(search, "matches");
    const bool timedOut = fieldLabel_ == "Skills" && isTrue(search, "waitedOut") && isTrue(search, "valid") &&
                          matches == 0 && textOf(search, "value") == typed &&
                          textOf(search, "sourceIdentity") == textOf(prepared, "sourceIdentity") &&
                          textOf(search, "ownerIdentity") == textOf(prepared, "ownerIdentity") &&
                          textOf(search, "pageURL") == textOf(prepared, "pageURL");
    bool committed = false;
    if (matches == 1) {
      // The page takes the click in its own time: its token or the row's check.
      json::Json clicked = search;
      if (!isTrue(search, "optionChecked")) {
        const json::Json target = co_await state("target", value);
        clicked = co_await clickRow(value, target);
      }
      // A click the page never saw (the row was drawn anew under it): the row, still the one match,
      // is clicked once more.
      if (!taken(clicked) && integerOf(clicked, "matches") == 1) {
        const json::Json again = co_await state("target", value);
        if (hasPoint(again, "point")) clicked = co_await clickRow(value, again);
      }
      diagnose(value, "clicked", clicked);
      if (taken(clicked)) {
        co_await closePrompt(value);
        const json::Json saved = co_await state("inspect", value);
        diagnose(value, "saved", saved);
        committed = isTrue(saved, "committed");
      } else {
        diagnose(value, "saved", clicked);
      }
    } else {
      committed = isTrue(search, "committed");
    }
    const json::Json leftover = co_await state("inspect", value);
    json::Json before = leftover;
    std::int64_t pressed = 1;
    if (const auto text = textOf(leftover, "value"); text && !text->empty()) {
      before = co_await state("clear", value);
      keys_.send(WorkdayNativeInput::Keys::deleteBackward);
      ++pressed;
    }
    keys_.send(WorkdayNativeInput::Keys::escape);
    (void)co_await keysTaken(value, before, pressed);
    co_await closePrompt(value);
    if (timedOut) {
      const PageWait identity{.source = textOf(prepared, "sourceIdentity").value_or("")};
      const std::string owner = textOf(prepared, "ownerIdentity").value_or("");
      const std::string url = textOf(prepared, "pageURL").value_or("");
      (void)co_await state("remember-timeout", value, identity, owner, url);
    }
    (void)co_await state("finish", value);
    co_return committed;
  }

  // One value's whole turn, from the guard to "finish"; an error after the guard first removes
  // this call's page marks.
  Task<bool> turn(const std::string& value) {
    if (fieldLabel_ == "Field of Study") {
      const std::optional<std::string> preferred =
          co_await WorkdayCatalogRecovery::preferredQuery(page_, domID_, value, attemptID_);
      if (preferred) preferredQueries_[value] = *preferred;
    }
    std::exception_ptr failure;
    try {
      const json::Json guarded = co_await state("guard-source", value);
      if (!isTrue(guarded, "valid")) {
        co_await finishQuietly(value);
        co_return false;
      }
      if (!WorkdayNativeInput::focus(page_.view())) throw CancellationError();
      const bool committed = co_await enter(value);
      co_return committed;
    } catch (...) {
      failure = std::current_exception();
    }
    co_await cleanUpLease();
    std::rethrow_exception(failure);
  }

 private:
  WidgetPage page_;
  std::string domID_;
  std::string fieldLabel_;
  std::string attemptID_;
  std::optional<std::string> fieldID_;
  std::function<void()> check_;
  WorkdayNativeInput::KeySender keys_;
  std::string lease_;
  std::map<std::string, std::string> preferredQueries_;
  json::Json records_ = json::Json::array();
};

}  // namespace

Task<Result> fill(WidgetPage page, std::string domID, std::vector<std::string> skills, std::string fieldLabel,
                  std::string attemptID, std::optional<std::string> fieldID, std::function<void()> check,
                  std::function<void(int, int)> progress) {
  const int total = static_cast<int>(skills.size());
  if (!WorkdayNativeInput::hasWindow(page.view())) co_return Result{0, total};
  SkillFill run(page, domID, fieldLabel, attemptID, std::move(fieldID), check);
  Result result;
  const std::size_t count = std::min(skills.size(), kMaxValues);
  for (std::size_t index = 0; index < count; ++index) {
    const std::string& value = skills[index];
    check();
    progress(static_cast<int>(index), total);
    if (!typeable(value)) {
      ++result.unavailable;
      continue;
    }
    const bool committed = co_await run.turn(value);
    if (committed) {
      ++result.selected;
    } else {
      ++result.unavailable;
    }
  }
  progress(total, total);
  co_return result;
}

}  // namespace WorkdaySkillKeyboard

}  // namespace tavix
