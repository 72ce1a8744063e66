// The rules a preparation applies to questions and approved answers, beside the effective fields and
// the approved target (application_answers.h): which questions an approved answer already supplies,
// which referral-source answers may be chosen natively, and the memory of one run's saved-context
// searches.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/form_field.h"
#include "model/plan.h"

namespace tavix::ApplicationQuestionRecovery {

// The `reason` of a manual question that needs an example from the applicant's work history.
inline constexpr std::string_view missingWorkExample =
    "Review this question and add a matching example from your work history.";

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

// The saved-context searches of one preparation run; changed by the question subsystem only.
struct ContextSearch {
  // One scanned question on one page, compared character for character; options sorted.
  struct Key {
    std::string page;
    std::string label;
    std::string name;
    std::string type;
    std::vector<FormOption> options;
    Key(std::string page, const FormField& field);
    bool operator==(const Key&) const = default;
    bool operator<(const Key& other) const;
  };
  std::set<Key> searched;               // looked up at most once per run
  std::map<Key, PlannedField> matched;  // a saved answer was found, carried by this field
  std::set<Key> unavailable;            // the lookup failed during this run
};

}  // namespace tavix::ApplicationQuestionRecovery
