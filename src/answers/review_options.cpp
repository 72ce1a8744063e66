#include "answers/review_options.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/text/text.h"

namespace tavix {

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
    if (label.empty()) continue;
    const std::string value = text::trimWhitespaceAndNewlines(option.value);
    std::string taken = value.empty() || ambiguous(text::lowercased(value)) ? label : value;
    if (!seen.emplace(text::lowercased(label), text::lowercased(taken)).second) continue;
    kept.push_back(FormOption{std::move(label), std::move(taken)});
  }
  return kept;
}

}  // namespace tavix
