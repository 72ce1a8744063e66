// The work a preparation step does on the application tab after the approved answers were first
// written: the fill's record, the rescans of Oracle forms with their refills, the recheck of an
// open SmartRecruiters résumé entry and the read of questions the page revealed. Each function
// takes what it needs as arguments and keeps nothing; the stage (approved_fill_stage.cpp) strings
// them together. `check` is the run's guard; it and every page call's error pass through.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/plan.h"
#include "model/wire_agent.h"
#include "platform/async/task.h"
#include "platform/json/json.h"

namespace tavix {

class BrowserModel;

namespace ApprovedFillWork {

inline constexpr const char* kRecheckingOpenEntryMessage = "Rechecking the open résumé entry…";
inline constexpr const char* kOpenEntryNotRechecked =
    "The open résumé entry could not be checked again. Review its fields before continuing.";
inline constexpr const char* kOpenEntryChanged = "The open résumé entry changed. Review it before continuing.";
inline constexpr int kMostOracleRescans = 4;
inline constexpr int kMostRevealedReads = 3;

// Throws DesktopServiceError::server with the tab's message when its assist state failed.
void throwWhenFillFailed(const BrowserModel& tab);

// The "fill-approved-fields" result of the tab's last fill run, timed from `start` (wall clock).
[[nodiscard]] json::Json fillRecord(const BrowserModel& tab, std::chrono::system_clock::time_point start);

// The stale field identifiers of an observation, as a set.
[[nodiscard]] std::set<std::string> staleFields(const EmbeddedBrowserSnapshot& step);

// On an Oracle Cloud application page: up to four times, pause 700 ms, rescan, and refill the
// fields the rescan shows as new, changed or stale (a picker read while it waited on another
// choice is stale once that choice made it ready); stops at a failed rescan and at a form shape
// already seen with no such picker. Nothing off those hosts.
Task<void> refillAfterOracleRescans(BrowserModel& tab, EmbeddedBrowserSnapshot step,
                                    std::function<void()> check);

// What the recheck of an open résumé entry decided.
struct OpenEntryOutcome {
  enum class Kind { finish, saved, handOver };
  Kind kind = Kind::handOver;
  std::string message;                // finish: the run's message; saved: what the entry left out
  std::set<std::string> pendingFields;  // handOver: the entry's fields still pending
};
// A history answer's "pendingFields" when it is a non-empty list of texts.
[[nodiscard]] std::optional<std::vector<std::string>> pendingFields(const json::Json& answer);
// The two answers name the same entry: equal "kind" and "index" (absent equals absent only).
[[nodiscard]] bool sameOpenEntry(const json::Json& first, const json::Json& second);
// Takes the save request's first answer; with autofill, rescans (20 s) and refills the entry's
// pending fields and asks for a plain save. Decides on the last answer: "blocked" finishes the
// run, "saved" ends the step, anything else hands the pending fields on.
Task<OpenEntryOutcome> recheckOpenEntry(BrowserModel& tab, json::Json firstAnswer, bool autofill,
                                        std::function<void()> check);

// Reads questions the page revealed after filling: while the form is readable and the step's
// observation shows a new list of questions the scan has not read (at most three lists), rescans,
// refills what changed (with autofill), and observes the page again. Updates `step` and
// `formReadable`; answers the plan's questions the page still leaves unanswered (none when the
// form is not readable).
Task<std::vector<PlannedField>> readRevealedQuestions(BrowserModel& tab, EmbeddedBrowserSnapshot& step,
                                                      bool& formReadable, bool autofill,
                                                      std::function<void()> check);

}  // namespace ApprovedFillWork
}  // namespace tavix
