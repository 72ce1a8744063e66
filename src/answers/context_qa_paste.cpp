#include "answers/context_qa_paste.h"

#include <array>
#include <optional>
#include <vector>

#include "platform/text/text.h"

namespace tavix {
namespace {

enum class Section { none, question, answer };

constexpr std::array<std::string_view, 2> questionLabels{"question", "q"};
constexpr std::array<std::string_view, 2> answerLabels{"answer", "a"};

// Only line feeds and carriage returns (alone or paired) end a line; every piece is trimmed.
std::vector<std::string> trimmedLines(std::string_view pasted) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    const char c = pasted[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < pasted.size() && pasted[i + 1] == '\n') ++i;
      lines.push_back(text::trimWhitespaceAndNewlines(current));
      current.clear();
    } else {
      current += c;
    }
  }
  lines.push_back(text::trimWhitespaceAndNewlines(current));
  return lines;
}

// The text after "<label>:" at the very start of the line (label in any case), trimmed of spaces
// and tabs, in the letter case it was pasted in; absent when no label starts the line.
std::optional<std::string> labeledValue(const std::string& line, const std::array<std::string_view, 2>& labels) {
  const std::string lowered = text::lowercased(line);
  for (const std::string_view label : labels) {
    const std::string prefix = std::string(label) + ":";
    if (!lowered.starts_with(prefix)) continue;
    // The label is ASCII, so as many characters as it has are dropped from the line itself.
    const std::string dropped = text::graphemePrefix(line, prefix.size());
    return text::trimWhitespace(std::string_view(line).substr(dropped.size()));
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) result += separator;
    result += lines[i];
  }
  return result;
}

// Marks and hints a form shows around a question, copied along with it.
bool isFormNoise(const std::string& line) {
  const std::string lowered = text::lowercased(line);
  return lowered == "required" || lowered.find("this field is required") != std::string::npos ||
         lowered.starts_with("please select");
}

ParsedContextQA unlabelled(const std::vector<std::string>& lines) {
  std::vector<std::string> candidates;
  for (const auto& line : lines) {
    if (!line.empty() && !isFormNoise(line)) candidates.push_back(line);
  }
  if (candidates.empty()) return {};
  std::size_t questionIndex = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string bare = text::trimWhitespace(candidates[i]);
    if (bare.find('?') != std::string::npos || bare.ends_with('*')) {
      questionIndex = i;
      break;
    }
  }
  const std::vector<std::string> question(candidates.begin(), candidates.begin() + questionIndex + 1);
  const std::vector<std::string> answer(candidates.begin() + questionIndex + 1, candidates.end());
  return {joined(question, " "), joined(answer, "\n")};
}

// The question and answer lines of each labelled pair, in order; none for unlabelled lines.
struct PairLines {
  std::vector<std::string> question;
  std::vector<std::string> answer;
};

std::vector<PairLines> labelledPairLines(const std::vector<std::string>& lines) {
  std::vector<PairLines> pairs;
  bool answered = false;  // the current pair has had its answer label
  Section section = Section::none;
  for (const auto& line : lines) {
    if (auto value = labeledValue(line, questionLabels)) {
      if (pairs.empty() || answered) pairs.emplace_back();
      answered = false;
      section = Section::question;
      if (!value->empty()) pairs.back().question.push_back(std::move(*value));
    } else if (auto answerValue = labeledValue(line, answerLabels)) {
      if (pairs.empty()) pairs.emplace_back();
      answered = true;
      section = Section::answer;
      if (!answerValue->empty()) pairs.back().answer.push_back(std::move(*answerValue));
    } else if (!line.empty()) {
      if (section == Section::question) pairs.back().question.push_back(line);
      if (section == Section::answer) pairs.back().answer.push_back(line);
    }
  }
  return pairs;
}

}  // namespace

ParsedContextQA parseContextQAPaste(std::string_view pasted) {
  const std::vector<std::string> lines = trimmedLines(pasted);
  const std::vector<PairLines> pairs = labelledPairLines(lines);
  if (pairs.empty()) return unlabelled(lines);
  std::vector<std::string> questionLines;
  std::vector<std::string> answerLines;
  for (const auto& pair : pairs) {
    questionLines.insert(questionLines.end(), pair.question.begin(), pair.question.end());
    answerLines.insert(answerLines.end(), pair.answer.begin(), pair.answer.end());
  }
  return {joined(questionLines, " "), joined(answerLines, "\n")};
}

std::vector<ParsedContextQA> labelledContextQAPairs(std::string_view pasted) {
  std::vector<ParsedContextQA> parsed;
  for (const auto& pair : labelledPairLines(trimmedLines(pasted))) {
    parsed.push_back({joined(pair.question, " "), joined(pair.answer, "\n")});
  }
  return parsed;
}

}  // namespace tavix
