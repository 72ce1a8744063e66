// Keeping an applicant's answer: the one way an answer given in the questions popup or on the
// application page itself is remembered. A fact about the applicant goes to Context through the
// root browser's answer autosaver, under the account scope it was given in; an answer for these
// applications alone goes into each one's answer file at once. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "answers/auto_apply_question.h"
#include "model/plan.h"

namespace tavix {

class BrowserModel;

// Keeps `accepted`, a value `question.acceptedValue(_:)` gave: a fact about the applicant for
// Context, else as the answer of each job that asked it, which that job's next plan takes (also
// after its popup was left unfinished) and its answer file keeps. Throws the answer store's errors.
void keepAcceptedAnswer(BrowserModel& browser, const AutoApplyQuestion& question, const std::string& accepted);

// What the page shows in one field, as the review reads it: its words, and each value it shows.
struct ShownAnswer {
  std::string text;                 // the values joined ("English; Spanish")
  std::vector<std::string> values;  // each value once, in the page's order
};

// Whether a field holds several choices, one a line of its answer (check boxes, a list of several
// choices, skills, a token box filled with several lines).
[[nodiscard]] bool holdsSeveralChoices(const PlannedField& field);
// The answer a field shows, as its question reads an answer: a field of several choices its values,
// one a line; any other its words. None when a field of several choices shows none.
[[nodiscard]] std::optional<std::string> shownAnswer(const PlannedField& field, const ShownAnswer& shown);

// The answers the user gave on the page itself to the fields the plan left to them (its manual
// fields, and planned fields without an answer): `shown` holds what the page shows in each field,
// by the field's id. Each answer the field's question accepts is kept as above; the number kept.
// Throws the answer store's errors.
int keepPageAnswers(BrowserModel& browser, const FieldPlan& plan, const std::map<std::string, ShownAnswer>& shown,
                    const Job& job);

}  // namespace tavix
