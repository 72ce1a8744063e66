// The compiled form of the built-in skill table, and the matcher over one text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/regex.h"

namespace tavix {

struct SkillExpression {
  std::string name;
  text::Regex regex;
};

// The rows of primarySkillPatterns() that compile, in table order; built once per process.
[[nodiscard]] const std::vector<SkillExpression>& skillExpressions();

// The names of every expression that matches anywhere in the text, each once, in table order.
[[nodiscard]] std::vector<std::string> matchSkills(std::string_view text);

}  // namespace tavix
