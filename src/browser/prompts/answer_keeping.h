// Keeping an applicant's answer: the one way an answer given in the questions popup or on the
// application page itself is remembered. A fact about the applicant goes to Context through the
// root browser's answer autosaver, under the account scope it was given in; an answer for these
// applications alone goes into each one's answer file at once. Main thread only.
#pragma once

#include <map>
#include <string>

#include "answers/auto_apply_question.h"
#include "model/plan.h"

namespace tavix {

class BrowserModel;

// Keeps `accepted`, a value `question.acceptedValue(_:)` gave. Throws the answer store's errors.
void keepAcceptedAnswer(BrowserModel& browser, const AutoApplyQuestion& question, const std::string& accepted);

// The answers the user gave on the page itself to the fields the plan left to them (its manual
// fields, and planned fields without an answer): `shown` holds what the page shows in each field,
// by the field's id. Each answer the field's question accepts is kept as above; the number kept.
// Throws the answer store's errors.
int keepPageAnswers(BrowserModel& browser, const FieldPlan& plan, const std::map<std::string, std::string>& shown,
                    const Job& job);

}  // namespace tavix
