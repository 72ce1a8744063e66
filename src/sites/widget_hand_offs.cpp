#include "sites/widget_hand_offs.h"

#include <algorithm>

#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "sites/location_choice.h"

namespace tavix::WidgetHandOffs {

std::optional<Item> item(const json::Json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto id = record.find("id");
  const auto value = record.find("value");
  if (id == record.end() || !id->is_string() || value == record.end() || !value->is_string()) return std::nullopt;
  return Item{id->get<std::string>(), value->get<std::string>()};
}

const PlannedField* sentField(const std::vector<PlannedField>& sent, const Item& item,
                              std::initializer_list<std::string_view> types, bool outsideHistory) {
  for (const auto& field : sent) {
    if (field.id != item.id || field.value != item.value) continue;
    if (types.size() > 0 && std::find(types.begin(), types.end(), field.type) == types.end()) continue;
    if (outsideHistory && field.historySection) continue;
    return &field;
  }
  return nullptr;
}

std::string handOverText(const PlannedField& field, const std::string& value) {
  if (!field.options) return value;
  const FormOption* chosen = nullptr;
  int matches = 0;
  for (const auto& option : *field.options) {
    if (option.value == value || text::caseInsensitiveEquals(option.label, value)) {
      chosen = &option;
      ++matches;
    }
  }
  return matches == 1 ? chosen->label : value;
}

bool resumeHistoryEntry(const PlannedField& field) {
  const std::string section = field.historySection.value_or("");
  const bool entry = section == "work" || section == "education";
  return entry && field.source.value_or("").find("résumé") != std::string::npos;
}

bool cityKeyboardLabel(const std::string& label) {
  const auto first = label.find_first_not_of(" *");
  const std::string stripped =
      first == std::string::npos ? "" : label.substr(first, label.find_last_not_of(" *") - first + 1);
  const std::string lowered = text::lowercased(stripped);
  if (lowered == "city" || lowered == "location") return true;
  static const text::Regex statePrompt(
      R"(^(?:(?:what is|enter|select|choose|provide)\s+)?(?:your\s+)?(?:(?:current|home|residential|mailing)\s+)?)"
      R"((?:state|province)(?:\s*(?:/|or)\s*(?:state|province))?[\s?*:✱]*$)",
      {.caseInsensitive = true});
  return statePrompt.matchesWhole(label);
}

int pickerRank(const std::string& label) {
  const std::string cleaned = ApplicationLocationChoice::clean(label);
  if (cleaned.starts_with("country")) return 0;
  if (cleaned.starts_with("state")) return 1;
  if (cleaned == "city") return 2;
  if (cleaned.starts_with("county")) return 3;
  return 4;
}

}  // namespace tavix::WidgetHandOffs
