// The levels of a Workday prompt read for the questions popup: the page script
// (workday_prompt_levels.js) answers what the prompt shows; this side opens the prompt, each
// category and the way back with native clicks, as a person would, and waits for each level.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "answers/option_harvest.h"
#include "browser/agent/workday_native_input.h"
#include "browser/agent/workday_widget_drivers.h"
#include "platform/async/awaiters.h"
#include "scripts/workday_widgets.h"

namespace tavix::WorkdayPromptLevels {

namespace {

constexpr std::chrono::milliseconds kLevelWait{2'000};
constexpr const char* kPathSeparator = OptionHarvest::kLevelSeparator;

struct Row {
  std::string label;
  bool category = false;
  json::Json point;
};

struct Level {
  bool open = false;
  json::Json control;
  json::Json back;
  std::vector<Row> rows;

  [[nodiscard]] bool hasCategory() const {
    for (const auto& row : rows) {
      if (row.category) return true;
    }
    return false;
  }
  [[nodiscard]] std::vector<std::string> labels() const {
    std::vector<std::string> all;
    for (const auto& row : rows) all.push_back(row.label);
    return all;
  }
};

Level levelOf(const json::Json& reply) {
  Level level;
  const auto open = reply.find("open");
  level.open = open != reply.end() && open->is_boolean() && open->get<bool>();
  if (const auto control = reply.find("control"); control != reply.end()) level.control = *control;
  if (const auto back = reply.find("back"); back != reply.end()) level.back = *back;
  const auto rows = reply.find("rows");
  if (rows == reply.end() || !rows->is_array()) return level;
  for (const auto& row : *rows) {
    if (!row.is_object()) continue;
    const auto label = row.find("label");
    if (label == row.end() || !label->is_string()) continue;
    const auto category = row.find("category");
    const auto point = row.find("point");
    level.rows.push_back({label->get<std::string>(), category != row.end() && category->is_boolean() && category->get<bool>(),
                          point != row.end() ? *point : json::Json()});
  }
  return level;
}

const std::vector<std::string> kNoLabels;

json::Json scriptArguments(const std::string& fieldID, const std::string& reveal, bool focus, const char* until,
                           const std::vector<std::string>& labels) {
  return WidgetPage::arguments({{"fieldID", fieldID},
                                {"reveal", reveal},
                                {"focus", focus},
                                {"until", until},
                                {"waitLimit", *until ? kLevelWait.count() : 0},
                                {"levelLabels", labels}});
}

Task<Level> read(const WidgetPage& page, const std::string& fieldID, const std::function<void()>& check,
                 std::string reveal = {}, bool focus = false) {
  check();
  co_return levelOf(co_await page.state(scripts::workdayPromptLevelsScript(), scriptArguments(fieldID, reveal, focus, "", kNoLabels)));
}

// The level the prompt shows once the page shows the change `until` of the page script (beside
// `labels`, the first level's rows), waited for in the page within the level wait; none without it.
Task<std::optional<Level>> waitFor(const WidgetPage& page, const std::string& fieldID,
                                   const std::function<void()>& check, const char* until,
                                   const std::vector<std::string>& labels) {
  check();
  const json::Json arguments = scriptArguments(fieldID, "", false, until, labels);
  const json::Json reply = co_await page.state(scripts::workdayPromptLevelsScript(), arguments);
  const auto waitedOut = reply.find("waitedOut");
  if (waitedOut != reply.end() && waitedOut->is_boolean() && waitedOut->get<bool>()) co_return std::nullopt;
  co_return levelOf(reply);
}

bool isPoint(const json::Json& point) { return point.is_object(); }

}  // namespace

Task<std::vector<FormOption>> choices(WidgetPage page, std::string fieldID, std::function<void()> check) {
  WebKitWebView* view = page.view();
  // Its levels open only to clicks: none while a sheet is up (the questions popup itself, asked
  // again), and then the question keeps the choices its scan read.
  if (!page.inMainFrame() || !WorkdayNativeInput::acceptsClicks(view)) co_return std::vector<FormOption>{};
  Level first = co_await read(page, fieldID, check);
  if (!first.open) {
    if (!isPoint(first.control)) co_return std::vector<FormOption>{};
    WorkdayNativeInput::click(view, page.frame, first.control, check);
    auto shown = co_await waitFor(page, fieldID, check, "opened", kNoLabels);
    if (!shown) co_return std::vector<FormOption>{};
    first = std::move(*shown);
  }
  std::vector<FormOption> found;
  if (first.hasCategory()) {
    const std::vector<std::string> firstLabels = first.labels();
    for (const Row& row : first.rows) {
      if (!row.category) {
        found.push_back({row.label, row.label});
        continue;
      }
      // The category's point as the first level shows it now, scrolled into view.
      const Level here = co_await read(page, fieldID, check, row.label);
      const auto shownRow = std::find_if(here.rows.begin(), here.rows.end(),
                                         [&](const Row& each) { return each.label == row.label; });
      if (shownRow == here.rows.end() || !isPoint(shownRow->point)) {
        found.clear();
        break;
      }
      WorkdayNativeInput::click(view, page.frame, shownRow->point, check);
      auto opened = co_await waitFor(page, fieldID, check, "otherLevel", firstLabels);
      if (!opened) {
        found.clear();
        break;
      }
      for (const Row& leaf : opened->rows) found.push_back({row.label + kPathSeparator + leaf.label, row.label + kPathSeparator + leaf.label});
      if (!isPoint(opened->back)) {
        found.clear();
        break;
      }
      WorkdayNativeInput::click(view, page.frame, opened->back, check);
      auto returned = co_await waitFor(page, fieldID, check, "firstLevel", firstLabels);
      if (!returned) {
        found.clear();
        break;
      }
    }
  }
  // The prompt is left closed: Escape in its control, which takes the focus first.
  (void)co_await read(page, fieldID, check, {}, /*focus=*/true);
  if (WorkdayNativeInput::acceptsKeys(view)) WorkdayNativeInput::sendKey(WorkdayNativeInput::Keys::escape, view, check);
  co_return found;
}

}  // namespace tavix::WorkdayPromptLevels
