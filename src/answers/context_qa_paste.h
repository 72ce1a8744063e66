#pragma once

// Splits a pasted or recognised question-and-answer text into one question and one answer. Two
// shapes are read: labelled text ("Q:"/"Question:" and "A:"/"Answer:" at the start of a line, any
// letter case) and text copied straight from a form, whose question is the first line holding a "?"
// or ending with the required-field "*". Never fails: nothing found gives two empty texts.

#include <string>
#include <string_view>
#include <vector>

namespace tavix {

struct ParsedContextQA {
  std::string question;
  // Several lines are joined with line feeds.
  std::string answer;

  bool operator==(const ParsedContextQA&) const = default;
};

[[nodiscard]] ParsedContextQA parseContextQAPaste(std::string_view pasted);

// The labelled pairs of the text, each split as above: a question label after an answer label
// starts the next pair. Empty for unlabelled text. `parseContextQAPaste` joins them all into one,
// so a caller that keeps one pair per import reads this first.
[[nodiscard]] std::vector<ParsedContextQA> labelledContextQAPairs(std::string_view pasted);

}  // namespace tavix
