/*
 * Converts the records of a résumé tailoring between JSON and typed values: the changes made, the
 * keyword analysis and the generation attempts with their prompts. Larger records nest smaller
 * ones, and decoding, encoding and hashing follow the same nesting. Each record names its fields
 * separately in fromJson, toJson and hashValue, so a new field has to be added in all three
 * places. Two values are derived here instead of read: the id of an experience change and the
 * total number of changes.
 */
#include "model/wire_tailoring.h"

#include <limits>

#include "model/hashing.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;
using StringList = std::vector<std::string>;

std::string ResumeExperienceChange::id() const {
  // For role "r1", bullet 2, no change type and original "Led team" this gives "r1-2-updated-Led
  // team". A missing type and an explicit "updated" therefore share an id, and so do two changes
  // that differ only in the tailored text.
  return roleID + "-" + std::to_string(bulletNumber) + "-" + changeType.value_or("updated") + "-" + original;
}

ResumeExperienceChange ResumeExperienceChange::fromJson(const Json& object) {
  ResumeExperienceChange change;
  change.role = required<std::string>(object, "role");
  change.company = required<std::string>(object, "company");
  change.original = required<std::string>(object, "original");
  change.tailored = required<std::string>(object, "tailored");
  // Left empty when absent; the fallback "updated" is applied in id() only, so toJson does not
  // write a type that was never received.
  change.changeType = optional<std::string>(object, "change_type");
  change.roleID = required<std::string>(object, "role_id");
  change.bulletNumber = required<std::int64_t>(object, "bullet_number");
  return change;
}

Json ResumeExperienceChange::toJson() const {
  Json object = Json::object();
  put(object, "role", role);
  put(object, "company", company);
  put(object, "original", original);
  put(object, "tailored", tailored);
  put(object, "change_type", changeType);
  put(object, "role_id", roleID);
  put(object, "bullet_number", bulletNumber);
  return object;
}

std::size_t ResumeExperienceChange::hashValue() const {
  // Equal values must hash equally, so a field that equality ignores must not be added here. The
  // argument order need not follow the JSON keys.
  return hashing::of(changeType, roleID, role, company, bulletNumber, original, tailored);
}

ResumeSkillChange ResumeSkillChange::fromJson(const Json& object) {
  ResumeSkillChange change;
  change.category = required<std::string>(object, "category");
  change.added = required<StringList>(object, "added");
  change.removed = required<StringList>(object, "removed");
  // Both orders are kept next to the added and removed lists because a category can be merely
  // reordered, with nothing added or removed.
  change.originalOrder = required<StringList>(object, "original_order");
  change.tailoredOrder = required<StringList>(object, "tailored_order");
  return change;
}

Json ResumeSkillChange::toJson() const {
  Json object = Json::object();
  put(object, "category", category);
  put(object, "added", added);
  put(object, "removed", removed);
  put(object, "original_order", originalOrder);
  put(object, "tailored_order", tailoredOrder);
  return object;
}

std::size_t ResumeSkillChange::hashValue() const {
  return hashing::of(category, originalOrder, tailoredOrder, added, removed);
}

std::int64_t TailoringChanges::totalCount() const {
  std::int64_t total = 0;
  // An int64 sum overflows only when both operands have the same sign, so the sign of the first is
  // enough to pick the limit. The largest value plus 1 stays at the largest, and the smallest plus
  // -1 stays at the smallest. On overflow the builtin leaves a wrapped number in total, which is
  // not returned.
  if (__builtin_add_overflow(experienceChangeCount, skillCategoryChangeCount, &total)) {
    return experienceChangeCount > 0 ? std::numeric_limits<std::int64_t>::max()
                                     : std::numeric_limits<std::int64_t>::min();
  }
  return total;
}

TailoringChanges TailoringChanges::fromJson(const Json& object) {
  TailoringChanges changes;
  // The two counts are read from the reply and not compared with the lengths of the lists below,
  // so totalCount() can differ from the number of decoded entries.
  changes.experienceChangeCount = required<std::int64_t>(object, "experience_change_count");
  changes.skillCategoryChangeCount = required<std::int64_t>(object, "skill_category_change_count");
  changes.experienceChanges = required<std::vector<ResumeExperienceChange>>(object, "experience_changes");
  changes.technicalSkillChanges = required<std::vector<ResumeSkillChange>>(object, "technical_skill_changes");
  return changes;
}

Json TailoringChanges::toJson() const {
  Json object = Json::object();
  put(object, "experience_change_count", experienceChangeCount);
  put(object, "skill_category_change_count", skillCategoryChangeCount);
  put(object, "experience_changes", experienceChanges);
  put(object, "technical_skill_changes", technicalSkillChanges);
  return object;
}

std::size_t TailoringChanges::hashValue() const {
  return hashing::of(experienceChangeCount, skillCategoryChangeCount, experienceChanges, technicalSkillChanges);
}

TailoringATSAnalysis TailoringATSAnalysis::fromJson(const Json& object) {
  TailoringATSAnalysis analysis;
  analysis.target = required<std::int64_t>(object, "target");
  analysis.score = required<std::int64_t>(object, "score");
  // Taken from the reply and not computed from score and target, so code that changes either
  // number must not expect this flag to follow.
  analysis.passed = required<bool>(object, "passed");
  analysis.keywords = required<StringList>(object, "keywords");
  analysis.basis = required<std::string>(object, "basis");
  analysis.matchedKeywords = required<StringList>(object, "matched_keywords");
  analysis.missingKeywords = required<StringList>(object, "missing_keywords");
  // These three lists are optional: an empty optional means the list was not sent, while an empty
  // list means it was sent with no entries.
  analysis.verifiedSkillAdditionsRequired = optional<StringList>(object, "verified_skill_additions_required");
  analysis.verifiedSkillAdditionsMissing = optional<StringList>(object, "verified_skill_additions_missing");
  analysis.unverifiedJobSkillGaps = optional<StringList>(object, "unverified_job_skill_gaps");
  analysis.externalATSGuarantee = required<bool>(object, "external_ats_guarantee");
  return analysis;
}

Json TailoringATSAnalysis::toJson() const {
  Json object = Json::object();
  put(object, "target", target);
  put(object, "score", score);
  put(object, "passed", passed);
  put(object, "keywords", keywords);
  put(object, "basis", basis);
  put(object, "matched_keywords", matchedKeywords);
  put(object, "missing_keywords", missingKeywords);
  put(object, "verified_skill_additions_required", verifiedSkillAdditionsRequired);
  put(object, "verified_skill_additions_missing", verifiedSkillAdditionsMissing);
  put(object, "unverified_job_skill_gaps", unverifiedJobSkillGaps);
  put(object, "external_ats_guarantee", externalATSGuarantee);
  return object;
}

std::size_t TailoringATSAnalysis::hashValue() const {
  // An absent optional list and an empty one are different values, so the optionals are passed
  // whole and not replaced by an empty list.
  return hashing::of(target, score, passed, keywords, matchedKeywords, missingKeywords,
                     verifiedSkillAdditionsRequired, verifiedSkillAdditionsMissing, unverifiedJobSkillGaps, basis,
                     externalATSGuarantee);
}

TailoringPromptMessage TailoringPromptMessage::fromJson(const Json& object) {
  // Both members are strings filled by position; swapped, they would compile and exchange role and
  // content.
  return {required<std::string>(object, "role"), required<std::string>(object, "content")};
}

Json TailoringPromptMessage::toJson() const {
  Json object = Json::object();
  put(object, "role", role);
  put(object, "content", content);
  return object;
}

std::size_t TailoringPromptMessage::hashValue() const { return hashing::of(role, content); }

TailoringGenerationAttempt TailoringGenerationAttempt::fromJson(const Json& object) {
  TailoringGenerationAttempt attempt;
  attempt.attempt = required<std::int64_t>(object, "attempt");
  attempt.model = required<std::string>(object, "model");
  // The messages keep their order from the reply, and it counts: the same messages in another
  // sequence are a different input.
  attempt.input = required<std::vector<TailoringPromptMessage>>(object, "input");
  attempt.output = required<std::string>(object, "output");
  attempt.validationErrors = required<StringList>(object, "validation_errors");
  // An attempt without a score leaves this empty, which must not be read as a score of 0.
  attempt.atsKeywordScore = optional<std::int64_t>(object, "ats_keyword_score");
  return attempt;
}

Json TailoringGenerationAttempt::toJson() const {
  Json object = Json::object();
  put(object, "attempt", attempt);
  put(object, "model", model);
  put(object, "input", input);
  put(object, "output", output);
  put(object, "validation_errors", validationErrors);
  put(object, "ats_keyword_score", atsKeywordScore);
  return object;
}

std::size_t TailoringGenerationAttempt::hashValue() const {
  return hashing::of(attempt, model, input, output, validationErrors, atsKeywordScore);
}

}  // namespace tavix
