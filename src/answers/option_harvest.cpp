#include "answers/option_harvest.h"

#include <algorithm>

#include "answers/review_options.h"

namespace tavix::OptionHarvest {

bool isCandidate(const PlannedField& field) {
  // Options that are only the list's own loading or empty-result rows are none.
  return field.type == "combobox" && normalizedReviewOptions(field.options.value_or(std::vector<FormOption>{})).empty();
}

std::vector<PlannedField> withHarvestedChoices(const std::vector<PlannedField>& fields, const Table& table) {
  std::vector<PlannedField> result;
  result.reserve(fields.size());
  for (const auto& field : fields) {
    PlannedField copy;
    copy.id = field.id;
    copy.label = field.label;
    copy.type = field.type;
    copy.value = field.value;
    copy.source = field.source;
    copy.reason = field.reason;
    copy.required = field.required;
    copy.historySection = field.historySection;
    copy.historyIndex = field.historyIndex;
    copy.historyKey = field.historyKey;
    copy.options = field.options;
    // An empty reading (a failed search, a script that found nothing) says nothing about the
    // field's choices: its own options stay, as for a reading that timed out.
    if (const auto read = table.find(field.id); read != table.end() && !read->second.empty()) copy.options = read->second;
    result.push_back(std::move(copy));
  }
  return result;
}

bool offersLevelsOf(const std::vector<FormOption>& firstLevel, const std::vector<FormOption>& offered) {
  const std::string separator = kLevelSeparator;
  bool leveled = false;
  for (const FormOption& choice : firstLevel) {
    const std::string prefix = choice.label + separator;
    const bool asItself = std::ranges::any_of(offered, [&](const FormOption& option) { return option.label == choice.label; });
    const bool asCategory = std::ranges::any_of(offered, [&](const FormOption& option) {
      return option.label.size() > prefix.size() && option.label.starts_with(prefix);
    });
    if (!asItself && !asCategory) return false;
    leveled = leveled || asCategory;
  }
  return leveled;
}

json::Json eventRecord(std::size_t fieldCount, std::size_t candidateCount, const Table& table,
                       std::int64_t elapsedMilliseconds) {
  const auto answered = static_cast<std::int64_t>(
      std::count_if(table.begin(), table.end(), [](const auto& entry) { return !entry.second.empty(); }));
  json::Json record = json::Json::object();
  record["succeeded"] = table.size() == candidateCount && answered == static_cast<std::int64_t>(table.size());
  record["field_count"] = static_cast<std::int64_t>(fieldCount);
  record["answer_count"] = answered;
  record["elapsed_ms"] = elapsedMilliseconds;
  return record;
}

}  // namespace tavix::OptionHarvest
