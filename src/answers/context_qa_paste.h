#pragma once

// Splits a pasted or recognised question-and-answer text into one question and one answer. Two
// shapes are read: labelled text ("Q:"/"Question:" and "A:"/"Answer:" at the start of a line, any
// letter case) and text copied straight from a form, whose question is the first line holding a "?"
// or ending with the required-field "*". Never fails: nothing found gives two empty texts.

#include <string>
#include <string_view>

namespace tavix {

struct ParsedContextQA {
  std::string question;
  // Several lines are joined with line feeds.
  std::string answer;

  bool operator==(const ParsedContextQA&) const = default;
};

[[nodiscard]] ParsedContextQA parseContextQAPaste(std::string_view pasted);

}  // namespace tavix
