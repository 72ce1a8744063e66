// What the scan-and-attach stage and the approved-fill stage keep on the run: the counters that
// carry from pass to pass, and the values one pass hands from the first stage to the second.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/plan.h"

namespace tavix {

struct StepProgress {
  // ---- Carried from pass to pass; what a run learned of the steps (the walk's start and the three
  // "Seen" marks) also to a run that continues it, through PreparationState::learnedSteps ----
  // The run (with the earlier runs it continues) began at the application's start: a fresh run, or
  // one that carries the steps an earlier run learned from there.
  bool fromFirstStep = true;
  int returnsToResumeStep = 0;     // Back clicks towards the résumé step, at most six a run
  bool formStepSeen = false;       // a form step was met
  bool firstStepSeen = false;      // the first form step a fresh run met: where the application starts
  bool resumeUploadSeen = false;   // a step with a résumé upload control
  std::int64_t failedScans = 0;    // form scans failed in a row
  // The latest plan of the run: the résumé's history counts for a step that shows no fields until
  // an entry is added.
  std::optional<FieldPlan> countedPlan;
  // What each saved history entry left out because its editor has no field for it, for the user
  // to check in Review: the run's last message names them.
  std::vector<std::string> entryNotes;
  // The history sections met that show fewer entries than the résumé has, with room for them (an
  // Add control the run could not use), by kind: the run does not end ready while one is left, and
  // names each. A later look at the section that finds the entries there takes it off.
  std::map<std::string, std::string> historyShort;

  // ---- One pass ----
  bool familyHistory = false;      // the family's own history driver takes the page's history
  bool scanReady = true;           // the step's form was read (or the page has none)
  bool openEditor = false;         // a SmartRecruiters history editor is open and marked
  bool openTimelineForm = false;   // a timeline's form the expansion opened waits for the fill and Save
  // When approved filling started in this pass; none when it did not run.
  std::optional<std::chrono::system_clock::time_point> approvedFillStart;
  std::set<std::string> openEntryPendingFields;
  std::vector<PlannedField> missingQuestions;

  // An application this run walked from its first step without meeting a résumé upload has no
  // résumé step.
  [[nodiscard]] bool withoutResumeStep() const { return firstStepSeen && !resumeUploadSeen; }

  // Forgets what the last pass handed on.
  void beginPass() {
    scanReady = true;
    openEditor = false;
    openTimelineForm = false;
    familyHistory = false;
    approvedFillStart.reset();
    openEntryPendingFields.clear();
    missingQuestions.clear();
  }
};

}  // namespace tavix
