#pragma once

// Answers about earlier employment at the employer of the application ("Have you ever worked for
// this company?"): such an answer holds for one employer only, so it is kept in Context under a
// label that names the employer.

#include <optional>
#include <string>

#include "model/plan.h"

namespace tavix {

// The label asks about earlier employment at this employer: the field is no history-section row,
// names no agreement or restriction, and speaks of having worked for "this company", "our
// organisation", "us" and the like.
[[nodiscard]] bool isEmployerRelativeHistory(const PlannedField& field);

// The Context answer for such a question at `employer`: the label with each reference to the
// employer replaced by the name (taken literally), the given value, source "human popup", and the
// field's id, type, required flag and options; nothing for a blank employer, a field under choice
// review (`reason` equal to `choiceReviewReason`) or a question that is not employer-relative.
[[nodiscard]] std::optional<PlannedField> employerScopedAnswer(const PlannedField& field, const std::string& employer,
                                                               const std::string& value);

// The reason of a required choice that the user must confirm for one application.
inline constexpr const char* kChoiceReviewReason =
    "The website did not confirm a selection. Choose an option for this application.";

}  // namespace tavix
