// The rules a preparation applies to questions and approved answers, beside the effective fields and
// the approved target (application_answers.h): which questions an approved answer already supplies,
// which referral-source answers may be chosen natively, and the memory of one run's saved-context
// searches.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/form_field.h"
#include "model/plan.h"
#include "platform/json/json.h"
// The work-example reason and the run's saved-context searches (`ContextSearch`).
#include "answers/saved_context_search.h"

namespace tavix::ApplicationQuestionRecovery {

struct Partition {
  std::vector<PlannedField> supplied;    // an approved, non-draft, non-blank answer has their id
  std::vector<PlannedField> unanswered;  // every other question
};
[[nodiscard]] Partition partition(const std::vector<PlannedField>& questions, const std::vector<PlannedField>& approved);

// The referral-source answer names the employer's careers page or website.
[[nodiscard]] bool approvedCareersPreference(const PlannedField& field);
// The referral-source answer is exactly one option that is neither a careers option nor a placeholder.
[[nodiscard]] bool allowsExactReferralOption(const PlannedField& field);
// The careers rule, else the exact-option rule.
[[nodiscard]] bool approvedReferralPreference(const PlannedField& field);

// The identifiers the page's missing-answers check reported: its answer must be a list of texts;
// any other answer (a record, a number, nothing) is no report at all and gives none.
[[nodiscard]] std::optional<std::set<std::string>> reportedMissingIDs(const json::Json& answer);

}  // namespace tavix::ApplicationQuestionRecovery
