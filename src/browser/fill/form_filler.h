// FormFiller: the fill run, its outcome and counts, safe-field filling and its native phases.
// A component of the tab (browser_component.h). Its files:
//   fill_run.cpp      the fill run: selection, payload, the fill script, the native phases
//   fill_outcome.cpp  the fill's finish: counts, summary, learned answers (fill_outcome.h)
//   safe_fill.cpp     safe-field filling, the reveal loop and its steps (reveal_steps.h)
//   workday_phases.cpp  the native phases that hand Workday's widgets to their drivers
//   site_widget_phases.cpp  the native phases of the SmartRecruiters, Phenom and city widgets
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/browser_component.h"
#include "model/plan.h"
#include "platform/async/task.h"
#include "platform/observation/published.h"

namespace tavix {

class FormFiller : public BrowserComponent {
 public:
  struct FillCounts {
    int attempted = 0;
    int filled = 0;
    int failed = 0;
    bool operator==(const FillCounts&) const = default;
  };

  FormFiller(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // Writes the approved answers of the plan into the application frame and reports the outcome in
  // `assistState`, `fieldFillCounts` and `fieldRetryLimitCount`; never throws.
  Task<void> fillCurrentPlan(bool automatically, std::optional<std::set<std::string>> onlyFieldIDs);
  // Fills the approved answers after the edited ones reached Context: automatically one fill run;
  // by the user also the page check, the résumé (read, hashed, attached) and the reveal loop of
  // scan, fill and settle, one run at a time (`isFillingSafeFields`; a second start while one runs
  // does nothing). Never throws; the outcome is in `assistState`.
  Task<void> fillSafeFields(bool automatically = false);

  // The last fill run's outcome: its counts (the agent's bound-input completion checks them) and
  // the fields the fill script gave up on after its retries.
  FillCounts fieldFillCounts;
  int fieldRetryLimitCount = 0;
  // The user's safe-field filling (`fillSafeFields` not automatic) runs; the inspector and the
  // review pass's gate read it.
  Published<bool> isFillingSafeFields{tabChanges(), false};
  // Safe-field filling's limits: the reveal loop, one scan, and the pause after each fill. The
  // review pass's refill cycle uses them too.
  std::chrono::milliseconds revealTimeout{45'000};
  std::chrono::milliseconds scanTimeout{45'000};
  std::chrono::milliseconds settlePause{900};

 private:
  // One fill run, from the fields selected to the outcome of its native phases.
  struct FillRun {
    bool automatically = false;
    std::string revision;               // pageRevision when the run began
    std::vector<PlannedField> selected;  // the fields asked for, in plan order
    std::vector<PlannedField> sent;      // the same fields with the values written
    json::Json result = json::Json::object();
    bool resultIsRecord = false;  // the script answered with its result record
    int filled = 0;
    int handedOff = 0;  // native items naming a sent field
    std::vector<std::string> failedLabels;
  };
  void runNativePhase(FillRun& run, const char* list, int labelKind, const std::function<void()>& pageCheck);
  // The Workday phases (workday_phases.cpp): a list of the Workday widgets handed to its driver;
  // false, touching nothing, for any other list.
  Task<bool> runWorkdayPhase(FillRun& run, const std::string& list, const std::function<void()>& pageCheck);
  Task<void> runWorkdayTextareas(FillRun& run, const std::function<void()>& pageCheck);
  Task<void> runWorkdayCareerSources(FillRun& run, const std::function<void()>& pageCheck);
  // Throws when a date is still lost after its one retry.
  Task<void> runWorkdayDates(FillRun& run, const std::function<void()>& pageCheck);
  Task<void> runWorkdaySkills(FillRun& run, const std::function<void()>& pageCheck);
  // The phases of the Oracle, SmartRecruiters, Phenom and city widget drivers (site_widget_phases.cpp);
  // false, doing nothing, for a list they do not drive.
  Task<bool> runSiteWidgetPhase(FillRun& run, std::string list, std::function<void()> pageCheck);
  Task<void> runLocationPickers(FillRun& run, std::function<void()> pageCheck);
  Task<void> finishFill(FillRun run);
};

}  // namespace tavix
