#include "model/form_field.h"

#include "model/hashing.h"

namespace tavix {

FormOption FormOption::fromJson(const json::Json& object) {
  FormOption option;
  option.label = json::required<std::string>(object, "label");
  option.value = json::required<std::string>(object, "value");
  return option;
}

json::Json FormOption::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "label", label);
  json::put(object, "value", value);
  return object;
}

std::size_t FormOption::hashValue() const { return hashing::of(label, value); }

FormField FormField::fromJson(const json::Json& object) {
  FormField field;
  field.id = json::required<std::string>(object, "id");
  field.label = json::required<std::string>(object, "label");
  field.name = json::required<std::string>(object, "name");
  field.tag = json::required<std::string>(object, "tag");
  field.type = json::required<std::string>(object, "type");
  field.required = json::required<bool>(object, "required");
  field.options = json::required<std::vector<FormOption>>(object, "options");
  field.historySection = json::optional<std::string>(object, "historySection");
  field.historyIndex = json::optional<std::int64_t>(object, "historyIndex");
  field.historyKey = json::optional<std::string>(object, "historyKey");
  return field;
}

json::Json FormField::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "id", id);
  json::put(object, "label", label);
  json::put(object, "name", name);
  json::put(object, "tag", tag);
  json::put(object, "type", type);
  json::put(object, "required", required);
  json::put(object, "options", options);
  json::put(object, "historySection", historySection);
  json::put(object, "historyIndex", historyIndex);
  json::put(object, "historyKey", historyKey);
  return object;
}

bool FormField::labelMarksRequired(std::string_view label) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t end = label.find_last_not_of(kSpace);
  if (end == std::string_view::npos) return false;
  const std::string_view trimmed = label.substr(0, end + 1);
  return trimmed.ends_with('*') || trimmed.ends_with("\u2731");
}

std::size_t FormField::hashValue() const {
  return hashing::of(id, label, name, tag, type, required, options, historySection, historyIndex, historyKey);
}

}  // namespace tavix
