// AnswerMemory: what the tab takes from the applicant's answer memory: whether saved answers are
// settled, the consent-checkbox policy with its switch, and the questions of Context's reviewed
// catalog choices.
//
// Owner: the workspace makes one and hands it to the root browser, which hands it on to every tab
// it makes; a tab and its answer autosaver keep it for their lifetime. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "model/plan.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

class AnswerMemory {
 public:
  virtual ~AnswerMemory() = default;

  // Asked after a flush of the answer autosaver left nothing waiting: whether answer memory agrees
  // that the answers are saved.
  virtual Task<bool> flushHandler() = 0;
  // Whether consent checkboxes may be ticked without asking.
  virtual bool automaticCheckboxesEnabled() = 0;
  // The questions whose choices come from Context's reviewed catalog.
  virtual std::vector<std::string> reviewedChoiceQuestions(BrowserModel& model) = 0;
  // The plan with the consent-checkbox policy applied; `enabled` is `automaticCheckboxesEnabled()`
  // of the root browser.
  virtual FieldPlan applyCheckboxPolicy(const FieldPlan& plan, bool enabled) = 0;
};

}  // namespace tavix
