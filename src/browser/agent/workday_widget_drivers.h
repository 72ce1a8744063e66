// The drivers of Workday's form widgets that ignore what page scripts write: the date spin-buttons,
// the history textareas, the Skills and Field of Study prompts, and the prompt asking how the
// applicant heard of the job. Each keeps its knowledge of the page in one page script that it runs
// as a probe before and after every native step (src/scripts/workday_widgets.h), and sends real
// keys and clicks through WorkdayNativeInput. Every operation takes `check`, the caller's stop
// test, and calls it before every page call and every native event; its error passes through.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/plan.h"
#include "model/wire_agent.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"

namespace tavix {

// The page a driver works in: the view's frames and the frame of the form (none: the main frame).
struct WidgetPage {
  WebFrames* frames = nullptr;
  std::optional<FrameInfo> frame;

  [[nodiscard]] WebKitWebView* view() const { return frames ? frames->view() : nullptr; }
  [[nodiscard]] bool inMainFrame() const { return !frame || frame->isMainFrame; }
  // Runs `body` as an async function in the frame with `arguments` as named parameters and answers
  // its value. A script error is a PageScriptError with the script's message.
  Task<json::Json> call(std::string body, json::Json arguments) const;
  // Named arguments for a call (built apart from the coroutine that awaits the call).
  static json::Json arguments(std::initializer_list<std::pair<const char*, json::Json>> members);
  // The same call, with an answer that is not an object read as {}.
  Task<json::Json> state(std::string body, json::Json arguments) const;
};

namespace WorkdayDateKeyboard {
// Types one date part (1 to 4 digits) into the spin-button `domID` with real digit keys, leaving
// it with Tab; true when the page then holds that number. False without a window, for a value of
// another form, when the element is not a usable Workday date part or loses the focus.
Task<bool> fill(WidgetPage page, std::string domID, std::string value, std::function<void()> check);
// The ids of the date requests ({id, domID, value, ...}) whose part is gone, shows another number
// or is marked invalid; every id off a Workday host or when the page answers nonsense.
Task<std::vector<std::string>> mismatches(WidgetPage page, json::Json requests);
}  // namespace WorkdayDateKeyboard

namespace WorkdayHistoryTextInput {
// Replaces the text of the textarea tagged `fieldID` (a work description, or the sponsorship
// details) by a native click, select-all and delete, one key event carrying the whole text and Tab;
// true when the page then holds exactly that text, not marked invalid.
Task<bool> fill(WidgetPage page, std::string fieldID, std::string value, bool sponsorshipDetails,
                std::function<void()> check);
}  // namespace WorkdayHistoryTextInput

namespace WorkdayCareerSourceInput {
// Answers "How did you hear about us?" with the employer's careers site, or the approved leaf when
// the plan allows it (a category's row named "Category > Row"), driving the page script's targets
// with native keys and clicks only, each followed by a wait for the page's answer; true when the
// page shows the source committed.
Task<bool> fill(WidgetPage page, std::string fieldID, std::optional<std::string> approvedChoiceLabel,
                std::optional<std::string> employerName, bool allowExactApprovedSource, std::function<void()> check);
}  // namespace WorkdayCareerSourceInput

namespace WorkdayPromptLevels {
// The choices of the prompt of the field tagged `fieldID` when its first level holds categories
// (a row that opens a second list): each category opened with a native click and its rows read,
// then left with a native click on the prompt's back control; a category's rows are offered as
// "Category > Row", the first level's other rows as they read. Empty when the prompt has no
// category, is not on a Workday tenant, or a level did not show within its wait.
Task<std::vector<FormOption>> choices(WidgetPage page, std::string fieldID, std::function<void()> check);
}  // namespace WorkdayPromptLevels

namespace WorkdaySkillKeyboard {
struct Result {
  int selected = 0;     // values the prompt shows as committed
  int unavailable = 0;  // values skipped or not committed
  bool operator==(const Result&) const = default;
};
// Enters `skills` (at most the first 100) into the Skills or Field of Study prompt whose input is
// `domID`: per value it clears the search, types the query, presses Return, clicks the one matching
// option natively and closes the prompt. `progress(done, total)` runs before each value and once
// after the last.
Task<Result> fill(WidgetPage page, std::string domID, std::vector<std::string> skills, std::string fieldLabel,
                  std::string attemptID, std::optional<std::string> fieldID, std::function<void()> check,
                  std::function<void(int, int)> progress);
}  // namespace WorkdaySkillKeyboard

// The field-of-study catalog search of the preparation agent: which Workday field-of-study
// controls it may search with a few alternative queries (their `catalogQueries` and the snapshot's
// capability), the search itself typed natively, and the query that found the approved subject.
namespace WorkdayCatalogRecovery {
struct Result {
  std::int64_t optionCount = 0;
  std::int64_t matchingCount = 0;
  bool contentChanged = false;
  bool responseObserved = false;  // the option list is watched, never the network
  bool partialCatalog = true;     // the rows shown are a filtered part of the catalog
  bool operator==(const Result&) const = default;
};
// The snapshot with the capability and each eligible control's allowed queries as the page still
// allows them; on a page that does not qualify, or without an attempt, both withdrawn.
Task<EmbeddedBrowserSnapshot> addingCapabilities(EmbeddedBrowserSnapshot snapshot, WidgetPage page,
                                                 std::vector<PlannedField> fields,
                                                 std::map<std::string, std::string> drafts, std::string attemptID);
// Types the action's query into the prompt of its target and counts the options that answer it,
// after checking that the snapshot advertised exactly this search.
Task<Result> search(WidgetPage page, EmbeddedBrowserSnapshot snapshot, EmbeddedBrowserAction action,
                    std::string attemptID, std::function<void()> check);
// The query after which the agent's search found exactly one option naming the approved value, when
// the page still remembers it for this input, value and attempt.
Task<std::optional<std::string>> preferredQuery(WidgetPage page, std::string domID, std::string approvedValue,
                                                std::string attemptID);
}  // namespace WorkdayCatalogRecovery

}  // namespace tavix
