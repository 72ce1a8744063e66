#include "answers/review_options.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

bool isListNotice(std::string_view caption) {
  // The page scripts know the same rows (dom.listNotice in src/scripts/dom/control_shows.js).
  static const text::Regex notice(
      "^\\s*(?:(?:loading|searching|please\\s+wait)\\b(?:\\s+(?:results|options|choices|data|more))?|"
      "no\\s+(?:items|results|matches|options|choices|records|data|entries|suggestions)"
      "(?:\\s+(?:found|available|to\\s+show|match(?:ed|es|ing)?(?:\\s+your\\s+search)?))?|"
      "nothing\\s+found|no\\s+match(?:ing\\s+(?:results|options))?(?:\\s+found)?)[.!\\s\\x{2026}]*$",
      {.caseInsensitive = true});
  return notice.search(caption);
}

std::vector<FormOption> normalizedReviewOptions(const std::vector<FormOption>& options) {
  // A value is ambiguous when several options carry it (compared lower-cased, as given).
  std::map<std::string, int> valueCounts;
  for (const auto& option : options) ++valueCounts[text::lowercased(option.value)];
  const auto ambiguous = [&](const std::string& lowered) {
    const auto found = valueCounts.find(lowered);
    return !lowered.empty() && found != valueCounts.end() && found->second > 1;
  };
  std::vector<FormOption> kept;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& option : options) {
    std::string label = text::trimWhitespaceAndNewlines(option.label);
    if (label.empty() || isListNotice(label)) continue;
    const std::string value = text::trimWhitespaceAndNewlines(option.value);
    std::string taken = value.empty() || ambiguous(text::lowercased(value)) ? label : value;
    if (!seen.emplace(text::lowercased(label), text::lowercased(taken)).second) continue;
    kept.push_back(FormOption{std::move(label), std::move(taken)});
  }
  return kept;
}

}  // namespace tavix
