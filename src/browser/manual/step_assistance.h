// StepAssistance: what a multi-step preparation asks of learning mode and of the visual model
// between the steps of an application: a learning-state record at four points of each step, and
// one visual-model turn when the step page shows no single safe continuation control.
//
// Owner: the workspace hands one in with the browser's dependencies (optional); a tab passes its
// own on. Without one, no learning record is written and the visual model makes no click, so a step
// without a safe continuation control fails with the step script's reason. Main thread only.
#pragma once

#include <string>

#include "model/job.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

class StepAssistance {
 public:
  virtual ~StepAssistance() = default;

  // Appends a learning event of phase "state" for the job's step; never throws.
  virtual void recordLearningState(BrowserModel& model, const Job& job, int step, const std::string& state,
                                   const std::string& action, const std::string& rationale) = 0;
  // One visual-model turn on the tab's current step: true only when it clicked a verified
  // continuation control; false when it made no click. Throws with its own message when the
  // screenshot or the proposal fails.
  virtual Task<bool> advanceStepWithVisualModel(BrowserModel& model, const Job& job, int step) = 0;
};

}  // namespace tavix
