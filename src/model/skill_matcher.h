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
  // Lower-case literals of which every match contains at least one (compared with the case-folded
  // text); a text with none of them cannot match, so the expression is not run on it.
  std::vector<std::string_view> requiredLiterals;
};

// The rows of primarySkillPatterns() that compile, in table order; built once per process.
[[nodiscard]] const std::vector<SkillExpression>& skillExpressions();

// The names of every expression that matches anywhere in the text, each once, in table order.
// `usePrefilter` false runs every expression (for checking the prefilter against the expressions).
[[nodiscard]] std::vector<std::string> matchSkills(std::string_view text, bool usePrefilter = true);

}  // namespace tavix
