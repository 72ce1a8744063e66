// The field-of-study catalog search of the preparation agent (workday_widget_drivers.h) over its
// page script, workday_catalog.js, which keeps the advertisement, the spent queries and the lease.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "browser/agent/workday_native_input.h"
#include "browser/agent/workday_widget_drivers.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/crypto/random.h"
#include "scripts/workday_widgets.h"
#include "sites/application_answers.h"
#include "sites/workday_widget_rules.h"

namespace tavix::WorkdayCatalogRecovery {

namespace {

using std::chrono::milliseconds;

// One message covers every failed test of `authorized` in search(); the caller learns only that
// the field must be observed again.
constexpr const char* kNotAuthorized = "This catalog search is no longer authorized. Observe the field again.";
// How long the page may take to show each change of a search; every wait ends as soon as it does.
constexpr milliseconds kOpenWait{2000};
constexpr milliseconds kClearWait{2000};
constexpr milliseconds kEchoWait{750};
// The limits one search asks for add up to at most 2000 + 2000 + 750 + 2300 = 7050 ms; the clear
// wait is skipped when the input is already empty.
constexpr milliseconds kResponseWait{2300};

// Only a JSON boolean true counts. A missing key, the number 1 or the text "true" reads as false.
bool isTrue(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  return found != state.end() && found->is_boolean() && found->get<bool>();
}

// A missing or non-integer count reads as 0, so a 0 in the Result of search() can also mean that
// the page gave no count.
std::int64_t countOf(const json::Json& state, const char* key) {
  const auto found = state.find(key);
  return found != state.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// The page's value of the search input; none when missing or not a text.
std::optional<std::string> valueOf(const json::Json& state) {
  const auto found = state.find("value");
  if (found == state.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// One shape serves every operation: a caller fills what its operation uses, and state() sends the
// other members with their defaults.
struct Arguments {
  std::string operation;
  std::string snapshotID;
  std::string attemptID;
  std::string target;
  std::string domID;
  std::string value;
  std::string query;
  std::string searchID;
  json::Json items = json::Json::array();
  // The change the page script waits for before it answers (none: it answers at once), up to waitLimit.
  std::string until;
  milliseconds waitLimit{0};
};

Task<json::Json> state(const WidgetPage& page, const Arguments& arguments) {
  return page.state(scripts::workdayCatalogScript(), WidgetPage::arguments({{"operation", arguments.operation},
                                                                            {"snapshotID", arguments.snapshotID},
                                                                            {"attemptID", arguments.attemptID},
                                                                            {"target", arguments.target},
                                                                            {"domID", arguments.domID},
                                                                            {"value", arguments.value},
                                                                            {"query", arguments.query},
                                                                            {"searchID", arguments.searchID},
                                                                            {"items", arguments.items},
                                                                            {"until", arguments.until},
                                                                            {"waitLimit", arguments.waitLimit.count()}}));
}

// One row of the `configure` items. Its `target` is the control id, by which addingCapabilities
// matches the rows that come back.
json::Json catalogItem(const std::string& target, const std::string& fieldID, const std::string& value,
                       const std::vector<std::string>& queries) {
  return WidgetPage::arguments({{"target", target}, {"fieldID", fieldID}, {"value", value}, {"queries", queries}});
}

// Callers compare the count with 1, because no match and several matches must both refuse.
template <typename T, typename Test>
std::size_t countWhere(const std::vector<T>& list, Test test) {
  return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), test));
}

// An absent list contains nothing, so a snapshot without capabilities or a control without
// catalogQueries refuses every query.
bool contains(const std::optional<std::vector<std::string>>& list, const std::string& text) {
  return list && std::find(list->begin(), list->end(), text) != list->end();
}

}  // namespace

// Works in two passes: it collects the controls that qualify and sends them with `configure`, then
// gives catalogQueries to the controls the page script answers for. search() later demands both
// marks, the control's list and the snapshot's capability.
Task<EmbeddedBrowserSnapshot> addingCapabilities(EmbeddedBrowserSnapshot snapshot, WidgetPage page,
                                                 std::vector<PlannedField> fields,
                                                 std::map<std::string, std::string> drafts, std::string attemptID) {
  // Both marks are removed first, so that the early return below, or an answer without rows,
  // leaves none from the incoming snapshot.
  if (snapshot.capabilities) std::erase(*snapshot.capabilities, std::string(kCapability));
  for (auto& control : snapshot.controls) control.catalogQueries.reset();
  if (!supported(snapshot, page.inMainFrame()) || attemptID.empty()) co_return snapshot;

  json::Json items = json::Json::array();
  for (const auto& control : snapshot.controls) {
    if (control.final || control.forbidden.value_or(false) || !control.fieldID) continue;
    const std::string& fieldID = *control.fieldID;
    // The answer is matched by control id alone, so an id that occurs twice could not be told
    // apart.
    if (countWhere(snapshot.controls, [&](const auto& other) { return other.id == control.id; }) != 1) continue;
    // Exactly one approved entry must exist, or it would be unclear which value the search is for.
    // It also means the find_if below cannot come back empty.
    if (countWhere(snapshot.approved, [&](const auto& approved) { return approved.fieldID == fieldID; }) != 1) continue;
    const auto approved = std::find_if(snapshot.approved.begin(), snapshot.approved.end(),
                                       [&](const auto& entry) { return entry.fieldID == fieldID; });
    const auto planned = ApplicationQuestionRecovery::approvedTarget(fieldID, approved->value, fields, drafts);
    // Only the education section's field of study, planned as a combobox, qualifies; other
    // approved fields pass through unmarked.
    if (!planned || planned->historySection != "education" || planned->historyKey != "field_of_study" ||
        planned->type != "combobox") {
      continue;
    }
    const std::vector<std::string> queries = allowedQueries(approved->value);
    if (queries.empty()) continue;
    items.push_back(catalogItem(control.id, fieldID, approved->value, queries));
  }
  Arguments arguments{.operation = "configure", .snapshotID = snapshot.id, .attemptID = attemptID};
  arguments.items = std::move(items);
  // Sent even when no control qualified; `items` is then an empty array.
  const json::Json answer = co_await state(page, arguments);
  const auto rows = answer.find("controls");
  bool advertised = false;
  for (auto& control : snapshot.controls) {
    if (rows == answer.end() || !rows->is_array()) break;
    for (const auto& row : *rows) {
      // The first row with this control's id decides, because the loop breaks after it; a second
      // row for the same id is not read.
      if (!row.is_object() || !row.contains("target") || row["target"] != control.id) continue;
      std::vector<std::string> queries;
      if (row.contains("queries") && row["queries"].is_array()) {
        for (const auto& query : row["queries"]) {
          if (query.is_string()) queries.push_back(query.get<std::string>());
        }
      }
      // A row whose list is missing, empty or without texts leaves the control unmarked and does
      // not count as advertised.
      if (!queries.empty()) {
        control.catalogQueries = std::move(queries);
        advertised = true;
      }
      break;
    }
  }
  if (advertised) {
    auto& capabilities = snapshot.capabilities ? *snapshot.capabilities : snapshot.capabilities.emplace();
    capabilities.push_back(kCapability);
    // Sorting puts equal names side by side, which std::unique needs to drop duplicates.
    std::sort(capabilities.begin(), capabilities.end());
    capabilities.erase(std::unique(capabilities.begin(), capabilities.end()), capabilities.end());
  }
  co_return snapshot;
}

// Runs one query from `begin` to `finish`. Authorization is tested before the page is touched;
// once `begin` has been tried, every way out sends `finish`, so the page script is told that the
// search is over.
Task<Result> search(WidgetPage page, EmbeddedBrowserSnapshot snapshot, EmbeddedBrowserAction action,
                    std::string attemptID, std::function<void()> check) {
  check();
  const bool shaped = action.kind == "query_catalog" && action.target && action.value && action.query;
  const auto control =
      shaped ? std::find_if(snapshot.controls.begin(), snapshot.controls.end(),
                            [&](const auto& candidate) { return candidate.id == *action.target; })
             : snapshot.controls.end();
  // The order of these tests matters. An action of another kind, or one lacking a target, value or
  // query, leaves `control` at end(), so the chain stops before it dereferences the control or
  // *action.query. The query must be both advertised on the control and derivable from the
  // approved value.
  const bool authorized =
      supported(snapshot, page.inMainFrame()) && contains(snapshot.capabilities, kCapability) &&
      control != snapshot.controls.end() && !control->final && !control->forbidden.value_or(false) &&
      contains(control->catalogQueries, *action.query) && contains(allowedQueries(*action.value), *action.query) &&
      control->fieldID &&
      countWhere(snapshot.controls, [&](const auto& other) { return other.id == *action.target; }) == 1 &&
      countWhere(snapshot.approved, [&](const auto& entry) { return entry.fieldID == control->fieldID; }) == 1 &&
      std::any_of(snapshot.approved.begin(), snapshot.approved.end(), [&](const auto& entry) {
        // The value must equal the approved one exactly, so an approval changed since the action
        // was planned refuses the search.
        return entry.fieldID == control->fieldID && entry.value == *action.value;
      });
  if (!authorized) throw DesktopServiceError::server(kNotAuthorized);

  // Every step copies this base, so all of them carry the same searchID, made fresh for each
  // search.
  const Arguments base{.snapshotID = snapshot.id,
                       .attemptID = attemptID,
                       .target = *action.target,
                       .value = *action.value,
                       .query = *action.query,
                       .searchID = crypto::randomUuid()};
  // One step; given `until`, the page script answers once the page shows that change, up to `limit`.
  auto step = [&](const char* operation, const char* until = "", milliseconds limit = milliseconds(0)) -> Task<json::Json> {
    // The stop check runs before each request to the page, so a stop takes effect between two
    // steps.
    check();
    Arguments arguments = base;
    arguments.operation = operation;
    arguments.until = until;
    arguments.waitLimit = limit;
    co_return co_await state(page, arguments);
  };
  WebKitWebView* view = page.view();
  // Kept outside the try because a catch handler may not contain co_await, and the closing
  // `finish` has to be awaited.
  std::exception_ptr failure;
  try {
    (void)co_await step("begin");
    // A view without a usable window, or with an attached sheet, cannot take the keys that follow,
    // so this ends as a cancellation.
    if (!WorkdayNativeInput::focus(view)) throw CancellationError();
    const json::Json prepared = co_await step("prepare", "opened", kOpenWait);
    // Focus alone is not enough: the options must also show, either in a popup or in inline roots
    // the control owns.
    if (!(isTrue(prepared, "focused") && (isTrue(prepared, "popupOpen") || isTrue(prepared, "inlineOwnedRoots")))) {
      throw DesktopServiceError::server("The owned catalog search did not open.");
    }
    const json::Json cleared = co_await step("clear");
    json::Json emptied = cleared;
    // A missing value differs from an empty text here, so it also leads to Backspace and the
    // second look. If the value is still missing or not empty after that, the search stops before
    // typing.
    if (valueOf(cleared) != std::string()) {
      WorkdayNativeInput::sendKey(WorkdayNativeInput::Keys::deleteBackward, view, check);
      emptied = co_await step("inspect", "emptied", kClearWait);
    }
    if (valueOf(emptied) != std::string()) {
      throw DesktopServiceError::server("The catalog did not clear its previous search query.");
    }
    (void)co_await step("arm");
    // Every key is known before the first is sent: a query is typed whole or not at all.
    std::vector<std::uint16_t> codes;
    for (const char character : base.query) {
      // The cast keeps a byte of 0x80 or more from being sign-extended when it widens to char32_t.
      const auto code = WorkdayCatalogRecovery::queryCharacterHasKey(character)
                            ? WorkdayNativeInput::keyCode(static_cast<unsigned char>(character))
                            : std::nullopt;
      if (!code) throw DesktopServiceError::invalidResponse();
      codes.push_back(*code);
    }
    // `codes` has one entry per byte of the query, so both share the index. "B" and "b" both use
    // code 11, and only "B" adds Shift.
    for (std::size_t i = 0; i < base.query.size(); ++i) {
      const char character = base.query[i];
      const bool upper = character >= 'A' && character <= 'Z';
      WorkdayNativeInput::sendKey({std::string(1, character), codes[i], upper ? kMacShiftFlag : 0}, view, check);
    }
    (void)co_await step("inspect", "echoed", kEchoWait);
    const json::Json typed = co_await step("typed");
    // Enter goes out only when the page script explicitly allows it; without the flag the typed
    // text alone has to bring the options.
    if (isTrue(typed, "enterSafe")) {
      WorkdayNativeInput::sendKey(WorkdayNativeInput::Keys::returnKey, view, check);
    }
    const json::Json current = co_await step("inspect", "settled", kResponseWait);
    // The content must be reported as changed, while a missing `busy` or `queryMismatch` counts as
    // false. The wait may also end at its limit, so the reply is judged here in either case.
    const bool settled = isTrue(current, "contentChanged") && !isTrue(current, "busy") && !isTrue(current, "queryMismatch");
    if (!settled) {
      throw DesktopServiceError::server(
          "No usable change in this catalog's option content was observed. Its full catalog is still unknown.");
    }
    // The counts are taken before `finish` and the Result is built from this reply; the answer to
    // `finish` is dropped.
    const json::Json complete = co_await step("complete");
    Arguments finish = base;
    finish.operation = "finish";
    check();
    (void)co_await state(page, finish);
    co_return Result{countOf(complete, "optionCount"), countOf(complete, "matchingCount"),
                     isTrue(complete, "contentChanged")};
  } catch (...) {
    failure = std::current_exception();
  }
  // No stop check here, unlike in the steps: after a cancellation it would throw again and
  // `finish` would not be sent.
  Arguments finish = base;
  finish.operation = "finish";
  try {
    (void)co_await state(page, finish);
  } catch (...) {
    // The first error is the one that counts.
  }
  std::rethrow_exception(failure);
}

// Asks the page script which query it prefers for an approved value. The answer counts only if
// allowedQueries gives the same text; anything else yields none.
Task<std::optional<std::string>> preferredQuery(WidgetPage page, std::string domID, std::string approvedValue,
                                                std::string attemptID) {
  const std::vector<std::string> allowed = allowedQueries(approvedValue);
  // With nothing allowed no answer could be accepted, so the page is not asked.
  if (allowed.empty()) co_return std::nullopt;
  const Arguments arguments{.operation = "preferred", .attemptID = attemptID, .domID = domID, .value = approvedValue};
  const json::Json answer = co_await state(page, arguments);
  const auto query = answer.find("query");
  if (query == answer.end() || !query->is_string()) co_return std::nullopt;
  const std::string text = query->get<std::string>();
  if (std::find(allowed.begin(), allowed.end(), text) == allowed.end()) co_return std::nullopt;
  co_return text;
}

}  // namespace tavix::WorkdayCatalogRecovery
