// AnswerOverrides: the answers laid over a plan by the layers above the browser: the stored and
// popup answers of the selected job and the choices read in the page (questions), and the saved
// place of residence (site flows).
//
// Owner: the workspace makes one and hands it to the root browser, which hands it on to every tab
// it makes; a tab keeps it for its lifetime. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/plan.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

class AnswerOverrides {
 public:
  virtual ~AnswerOverrides() = default;

  // Keeps a history-row answer of the selected job as that job's popup answer; never sent to Context.
  virtual void recordHistoryAnswer(BrowserModel& model, const PlannedField& field, const std::string& text) = 0;
  // The choices read in the page for the questions, as the questions with their options; a question
  // left out keeps its options. Calls `check` between its steps (it throws when the scan is over).
  virtual Task<std::vector<PlannedField>> readQuestionChoices(BrowserModel& model, std::vector<PlannedField> questions,
                                                              std::function<void()> check) = 0;
  // Lays the stored and popup answers of the selected job over the model's plan.
  virtual void applyPopupAnswerOverrides(BrowserModel& model) = 0;
  // The plan with the saved place of residence laid over it.
  virtual FieldPlan applySavedResidence(BrowserModel& model, const FieldPlan& plan) = 0;
};

}  // namespace tavix
