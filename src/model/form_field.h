// One control of an open application form as the page scan reports it, and one choice it offers.
// JSON keys are the member names letter for letter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct FormOption {
  std::string label;  // the text the page shows
  std::string value;  // the control's value for the choice

  static FormOption fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  bool operator==(const FormOption&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
};

struct FormField {
  std::string id;  // the scan's identifier; a planned answer names its field by it
  std::string label;
  std::string name;  // empty when the control has none
  std::string tag;   // lower-case element tag
  std::string type;  // lower-case kind: an input type, or "radio-group", "checkbox-group", "combobox", …
  bool required = false;
  std::vector<FormOption> options;             // empty for a free-text control
  std::optional<std::string> historySection;   // "work" or "education" inside a résumé-history row
  std::optional<std::int64_t> historyIndex;    // zero-based row within the section
  std::optional<std::string> historyKey;       // "title", "company", "start_month", …

  // The label ends with a required field's mark ("*" or "\u2731", white space around it ignored):
  // a page that marks a question so requires it, whether or not its control says so.
  [[nodiscard]] static bool labelMarksRequired(std::string_view label);

  // Required: id, label, name, tag, type, required, options (no defaults); history keys optional.
  static FormField fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  bool operator==(const FormField&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
};

}  // namespace tavix

template <>
struct std::hash<tavix::FormOption> {
  std::size_t operator()(const tavix::FormOption& option) const { return option.hashValue(); }
};

template <>
struct std::hash<tavix::FormField> {
  std::size_t operator()(const tavix::FormField& field) const { return field.hashValue(); }
};
