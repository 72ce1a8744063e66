// The rules by which the fill run hands an item of a native list to another site's widget driver:
// which sent field the item stands for, the text a choice widget is given, and which labels the city
// keyboard takes.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/plan.h"
#include "platform/json/json.h"

namespace tavix::WidgetHandOffs {

// An item of a native list: its "id" and "value" when both are strings.
struct Item {
  std::string id;
  std::string value;
};
[[nodiscard]] std::optional<Item> item(const json::Json& record);

// The first sent field with the item's id whose value is present and equal to the item's value,
// whose type is one of `types` (any type when none is given) and, with `outsideHistory`, that
// belongs to no history section;
// null when there is none. Comparisons are exact.
[[nodiscard]] const PlannedField* sentField(const std::vector<PlannedField>& sent, const Item& item,
                                            std::initializer_list<std::string_view> types,
                                            bool outsideHistory = false);

// The text a choice widget is given for `value`: the label of the one option whose value equals it
// exactly or whose label equals it ignoring letter case; with none or several, `value` unchanged.
[[nodiscard]] std::string handOverText(const PlannedField& field, const std::string& value);

// Whether the history input drives a sent field: one of a "work" or "education" entry whose answer
// came from the résumé (its source holds "résumé").
[[nodiscard]] bool resumeHistoryEntry(const PlannedField& field);

// Whether the city keyboard takes a field of this label: "city" or "location" with spaces and
// asterisks around it (any letter case), or a short state or province prompt ("State/Province",
// "What is your current state?", "select state ✱").
[[nodiscard]] bool cityKeyboardLabel(const std::string& label);

// The order in which location pickers are driven, by the field's label cleaned as a residence
// answer: 0 for a label beginning with "country", 1 "state", 2 exactly "city", 3 beginning with
// "county", 4 anything else (postal codes, "Province", "Home State").
[[nodiscard]] int pickerRank(const std::string& label);

}  // namespace tavix::WidgetHandOffs
