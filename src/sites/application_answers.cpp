#include "sites/application_answers.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/text/text.h"

namespace tavix {

namespace {

std::string trimmed(std::string_view text) {
  const char* spaces = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(spaces);
  return std::string(text.substr(first, last - first + 1));
}

std::string currentAnswer(const PlannedField& field, const std::map<std::string, std::string>& drafts) {
  if (auto draft = drafts.find(field.id); draft != drafts.end()) return draft->second;
  return field.value.value_or("");
}

}  // namespace

namespace ApplicationSystemDate {

namespace {
constexpr const char* kDatePrefix = "workday-current-date-";
constexpr const char* kSystemSource = "system current date";
}  // namespace

Day today() {
  GDateTime* now = g_date_time_new_now_local();
  const Day date{g_date_time_get_year(now), g_date_time_get_month(now), g_date_time_get_day_of_month(now)};
  g_date_time_unref(now);
  return date;
}

FieldPlan applying(const FieldPlan& plan, const std::vector<FormField>& fields, Day date) {
  std::vector<PlannedField> fresh;
  std::set<std::string> ids;
  const std::string_view prefix = kDatePrefix;
  for (const auto& field : fields) {
    if (field.type.rfind(prefix, 0) != 0) continue;
    const std::string_view part = std::string_view(field.type).substr(prefix.size());
    char digits[16];
    if (part == "year") {
      std::snprintf(digits, sizeof digits, "%d", date.year);
    } else if (part == "month") {
      std::snprintf(digits, sizeof digits, "%02d", date.month);
    } else if (part == "day") {
      std::snprintf(digits, sizeof digits, "%02d", date.day);
    } else {
      continue;
    }
    const std::string value = digits;
    PlannedField answer;
    answer.id = field.id;
    answer.label = field.label;
    answer.type = field.type;
    answer.value = value;
    answer.source = kSystemSource;
    answer.reason = "Current date from this computer's time zone; refreshed on each scan";
    answer.required = field.required;
    fresh.push_back(std::move(answer));
    ids.insert(field.id);
  }
  FieldPlan dated = plan;
  auto withoutDates = [&](std::vector<PlannedField>& list) {
    std::erase_if(list, [&](const PlannedField& field) { return ids.contains(field.id); });
  };
  withoutDates(dated.planned);
  withoutDates(dated.manual);
  withoutDates(dated.ignored);
  dated.planned.insert(dated.planned.end(), fresh.begin(), fresh.end());
  dated.summary.safe = static_cast<std::int64_t>(dated.planned.size());
  dated.summary.manual = static_cast<std::int64_t>(dated.manual.size());
  dated.summary.ignored = static_cast<std::int64_t>(dated.ignored.size());
  return dated;
}

bool isSystemField(const PlannedField& field) {
  return field.type.rfind(kDatePrefix, 0) == 0 && field.source == kSystemSource;
}

}  // namespace ApplicationSystemDate

namespace ApplicationHistoryDates {

namespace {

// "start" or "end" and "month" or "year" of a history date part; none for any other field.
std::optional<std::pair<std::string, std::string>> datePart(const PlannedField& field) {
  if (!field.historySection || !field.historyIndex || !field.historyKey) return std::nullopt;
  const std::string& key = *field.historyKey;
  for (const char* end : {"start", "end"}) {
    for (const char* part : {"month", "year"}) {
      if (key == std::string(end) + "_" + part) return std::pair<std::string, std::string>(end, part);
    }
  }
  return std::nullopt;
}

bool answered(const PlannedField& field) {
  return field.value && field.value->find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

FieldPlan requiringPartlyAnsweredDates(FieldPlan plan) {
  for (PlannedField& field : plan.manual) {
    const auto part = datePart(field);
    if (!part || field.required.value_or(false)) continue;
    // A school's year alone is a whole date (the year it ended, the year it began): its month is
    // asked only where the page asks for it.
    if (field.historySection == "education" && part->second == "month") continue;
    const bool partnerAnswered = std::ranges::any_of(plan.planned, [&](const PlannedField& other) {
      const auto otherPart = datePart(other);
      return otherPart && otherPart->first == part->first && otherPart->second != part->second &&
             other.historySection == field.historySection && other.historyIndex == field.historyIndex &&
             answered(other);
    });
    if (partnerAnswered) field.required = true;
  }
  return plan;
}

}  // namespace ApplicationHistoryDates

namespace ApplicationQuestionRecovery {

std::vector<PlannedField> effectiveFields(const std::vector<PlannedField>& planned,
                                          const std::vector<PlannedField>& manual,
                                          const std::map<std::string, std::string>& drafts,
                                          const std::set<std::string>& reviewed) {
  std::set<std::string> plannedIDs;
  for (const auto& field : planned) plannedIDs.insert(field.id);
  std::vector<PlannedField> result;
  auto consider = [&](const PlannedField& field) {
    const std::string answer = trimmed(currentAnswer(field, drafts));
    if (answer.empty()) return;
    if (reviewed.contains(field.id)) {
      PlannedField edited = field.replacingValue(answer);
      edited.source = "human edit";
      edited.reason.reset();
      edited.questionGroup.reset();
      result.push_back(std::move(edited));
      return;
    }
    if (plannedIDs.contains(field.id) && !field.isGeminiDraft() && answer == trimmed(field.value.value_or(""))) {
      result.push_back(field);
    }
  };
  for (const auto& field : planned) consider(field);
  for (const auto& field : manual) consider(field);
  return result;
}

std::optional<PlannedField> approvedTarget(const std::string& fieldID, const std::string& value,
                                           const std::vector<PlannedField>& fields,
                                           const std::map<std::string, std::string>& drafts) {
  std::optional<PlannedField> found;
  int count = 0;
  for (const auto& field : fields) {
    if (field.id != fieldID || field.isGeminiDraft() || field.value != value) continue;
    if (trimmed(currentAnswer(field, drafts)) != trimmed(value)) continue;
    found = field;
    ++count;
  }
  if (count != 1) return std::nullopt;
  return found;
}

}  // namespace ApplicationQuestionRecovery

}  // namespace tavix
