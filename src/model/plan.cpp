/*
 * Converts a form-filling plan to and from JSON and derives altered copies of its fields. A
 * response nests a policy and a plan, the plan holds three lists of fields and a summary, and each
 * level reads and writes its own keys while the JSON helpers handle the nested types. The derived
 * copies leave the original field untouched.
 */
#include "model/plan.h"

#include <algorithm>

#include "model/hashing.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

// The question group is dropped together with the old value; the other fields carry over
// unchanged.
PlannedField PlannedField::replacingValue(std::string newValue) const {
  PlannedField copy = *this;
  copy.value = std::move(newValue);
  copy.questionGroup = std::nullopt;
  return copy;
}

bool PlannedField::isGeminiDraft() const {
  // Static, so the pattern is built once, on the first call. The word boundaries accept "Draft
  // answer" but not "drafted", and a field without a source is not a draft.
  static const text::Regex kDraftWord(R"(\bdraft\b)", text::RegexOptions{.caseInsensitive = true});
  return source && kDraftWord.search(*source);
}

// Shrinks a long option list to the one choice the value stands for. Fields without options or a
// value, and lists no longer than the limit, come back unchanged. For a value "us" and an option
// with value "US" and label "us ", the label matches after trimming, and the copy holds the value
// "us" and that single option.
PlannedField PlannedField::compactedContextChoice() const {
  if (!options || options->size() <= kCompactOptionLimit || !value) return *this;
  const std::string_view wanted = text::trimmedView(*value);
  std::vector<std::string> labels;  // distinct trimmed labels of the matching options, in list order
  for (const FormOption& option : *options) {
    const std::string_view label = text::trimmedView(option.label);
    // The option's value must match exactly apart from surrounding blanks, while its label may
    // also differ in case.
    const bool matches = text::trimmedView(option.value) == wanted || text::caseInsensitiveEquals(label, wanted);
    // Repeated labels are kept once, so two options that read the same still count as one choice.
    if (matches && std::find(labels.begin(), labels.end(), label) == labels.end()) labels.emplace_back(label);
  }
  PlannedField compacted = *this;
  compacted.questionGroup = std::nullopt;
  // Exactly one distinct label settles the choice, and the value becomes that label even if it
  // matched through the option's value. With no match or several, the option list is emptied and
  // the value stays as it was, so no option is picked by guesswork.
  if (labels.size() == 1) {
    compacted.value = labels.front();
    compacted.options = std::vector<FormOption>{FormOption{labels.front(), labels.front()}};
  } else {
    compacted.options = std::vector<FormOption>{};
  }
  return compacted;
}

// Only id, label and type are read as required; the rest may be absent. The keys must stay the
// same as in toJson, or a field written by one would not be found by the other.
PlannedField PlannedField::fromJson(const json::Json& object) {
  PlannedField field;
  field.id = json::required<std::string>(object, "id");
  field.label = json::required<std::string>(object, "label");
  field.type = json::required<std::string>(object, "type");
  field.value = json::optional<std::string>(object, "value");
  field.source = json::optional<std::string>(object, "source");
  field.reason = json::optional<std::string>(object, "reason");
  field.required = json::optional<bool>(object, "required");
  field.options = json::optional<std::vector<FormOption>>(object, "options");
  field.historySection = json::optional<std::string>(object, "historySection");
  field.historyIndex = json::optional<std::int64_t>(object, "historyIndex");
  field.historyKey = json::optional<std::string>(object, "historyKey");
  field.referralSources = json::optional<std::vector<std::string>>(object, "referralSources");
  field.questionGroup = json::optional<std::string>(object, "questionGroup");
  return field;
}

json::Json PlannedField::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "id", id);
  json::put(object, "label", label);
  json::put(object, "type", type);
  json::put(object, "value", value);
  json::put(object, "source", source);
  json::put(object, "reason", reason);
  json::put(object, "required", required);
  json::put(object, "options", options);
  json::put(object, "historySection", historySection);
  json::put(object, "historyIndex", historyIndex);
  json::put(object, "historyKey", historyKey);
  json::put(object, "referralSources", referralSources);
  json::put(object, "questionGroup", questionGroup);
  return object;
}

// Covers the same members that the JSON conversion carries. A new member belongs in fromJson,
// toJson and here.
std::size_t PlannedField::hashValue() const {
  return hashing::of(id, label, type, value, source, reason, required, options, historySection, historyIndex,
                     historyKey, referralSources, questionGroup);
}

// Every key is optional, so one type serves both jobs, with title and company, and education, with
// school and degree.
ResumeHistoryEntry ResumeHistoryEntry::fromJson(const json::Json& object) {
  ResumeHistoryEntry entry;
  entry.title = json::optional<std::string>(object, "title");
  entry.company = json::optional<std::string>(object, "company");
  entry.school = json::optional<std::string>(object, "school");
  entry.degree = json::optional<std::string>(object, "degree");
  entry.dates = json::optional<std::string>(object, "dates");
  entry.description = json::optional<std::string>(object, "description");
  return entry;
}

json::Json ResumeHistoryEntry::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "title", title);
  json::put(object, "company", company);
  json::put(object, "school", school);
  json::put(object, "degree", degree);
  json::put(object, "dates", dates);
  json::put(object, "description", description);
  return object;
}

// The three counts are required, while the history counts and the history itself may be absent.
// The summary is taken as sent: nothing here compares its counts with the lengths of the plan's
// lists.
PlanSummary PlanSummary::fromJson(const json::Json& object) {
  PlanSummary summary;
  summary.safe = json::required<std::int64_t>(object, "safe");
  summary.manual = json::required<std::int64_t>(object, "manual");
  summary.ignored = json::required<std::int64_t>(object, "ignored");
  summary.work_history_count = json::optional<std::int64_t>(object, "work_history_count");
  summary.education_history_count = json::optional<std::int64_t>(object, "education_history_count");
  summary.resume_history =
      json::optional<std::map<std::string, std::vector<ResumeHistoryEntry>>>(object, "resume_history");
  return summary;
}

json::Json PlanSummary::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "safe", safe);
  json::put(object, "manual", manual);
  json::put(object, "ignored", ignored);
  json::put(object, "work_history_count", work_history_count);
  json::put(object, "education_history_count", education_history_count);
  json::put(object, "resume_history", resume_history);
  return object;
}

// All four parts are required, so a list with no fields has to be present as an empty one. Each
// element goes through the conversion of its own type.
FieldPlan FieldPlan::fromJson(const json::Json& object) {
  FieldPlan plan;
  plan.planned = json::required<std::vector<PlannedField>>(object, "planned");
  plan.manual = json::required<std::vector<PlannedField>>(object, "manual");
  plan.ignored = json::required<std::vector<PlannedField>>(object, "ignored");
  plan.summary = json::required<PlanSummary>(object, "summary");
  return plan;
}

json::Json FieldPlan::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "planned", planned);
  json::put(object, "manual", manual);
  json::put(object, "ignored", ignored);
  json::put(object, "summary", summary);
  return object;
}

// The policy travels beside the plan, and both are required, so a response holding just one of
// them does not meet this format.
PlanResponse PlanResponse::fromJson(const json::Json& object) {
  PlanResponse response;
  response.policy = json::required<PolicyMode>(object, "policy");
  response.plan = json::required<FieldPlan>(object, "plan");
  return response;
}

json::Json PlanResponse::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "policy", policy);
  json::put(object, "plan", plan);
  return object;
}

}  // namespace tavix
