// The local service's plan for a scanned form: planned fields with their answers, the three lists
// of a plan with its summary, the résumé history that comes with it, and the whole plan reply.
// JSON keys are the member names letter for letter (so PlanSummary's are snake_case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/form_field.h"
#include "model/policy_mode.h"
#include "platform/json/json.h"

namespace tavix {

// One field of a plan with its answer; also the record of answers the user typed, confirmed or
// gave in a question popup, answers restored from memory and questions collected after a batch.
struct PlannedField {
  std::string id;  // the id of the FormField it answers
  std::string label;
  std::string type;
  std::optional<std::string> value;   // for a choice control: the option's value or label
  std::optional<std::string> source;  // where the answer comes from ("answer memory", …)
  std::optional<std::string> reason;  // why the field stands where it stands
  std::optional<bool> required;
  std::optional<std::vector<FormOption>> options;
  std::optional<std::string> historySection;
  std::optional<std::int64_t> historyIndex;
  std::optional<std::string> historyKey;
  std::optional<std::vector<std::string>> referralSources;
  std::optional<std::string> questionGroup;

  // Lists with more options than this are cut down to the chosen one before they are stored.
  static constexpr std::size_t kCompactOptionLimit = 250;

  // A copy with the given value (present, also when empty) and no question group.
  [[nodiscard]] PlannedField replacingValue(std::string newValue) const;
  // True when `source` holds the word "draft" as a whole word, in any letter case.
  [[nodiscard]] bool isGeminiDraft() const;
  // For more than 250 options and a value: the one option the value names (by trimmed value, or by
  // trimmed label ignoring case) as both label and value, or no options when it names none or
  // several; the question group is dropped. Otherwise the field unchanged.
  [[nodiscard]] PlannedField compactedContextChoice() const;

  // Required: id, label, type; all others optional.
  static PlannedField fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  bool operator==(const PlannedField&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
};

// One work or education entry of the applicant's résumé history.
struct ResumeHistoryEntry {
  std::optional<std::string> title;
  std::optional<std::string> company;
  std::optional<std::string> school;
  std::optional<std::string> degree;
  std::optional<std::string> dates;
  std::optional<std::string> description;

  static ResumeHistoryEntry fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct PlanSummary {
  std::int64_t safe = 0;     // fields in `planned`
  std::int64_t manual = 0;   // fields in `manual`
  std::int64_t ignored = 0;  // fields in `ignored`
  std::optional<std::int64_t> work_history_count;
  std::optional<std::int64_t> education_history_count;
  // By section; the sections read are "work" and "education".
  std::optional<std::map<std::string, std::vector<ResumeHistoryEntry>>> resume_history;

  static PlanSummary fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct FieldPlan {
  std::vector<PlannedField> planned;  // answers to fill in, in the plan's order
  std::vector<PlannedField> manual;   // fields the user has to answer
  std::vector<PlannedField> ignored;  // fields the plan leaves alone
  PlanSummary summary;

  static FieldPlan fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

// The reply of the plan request.
struct PlanResponse {
  PolicyMode policy;
  FieldPlan plan;

  static PlanResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix

template <>
struct std::hash<tavix::PlannedField> {
  std::size_t operator()(const tavix::PlannedField& field) const { return field.hashValue(); }
};
