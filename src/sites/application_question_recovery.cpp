#include "sites/application_question_recovery.h"

#include <algorithm>

#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix::ApplicationQuestionRecovery {

namespace {

bool isReferralQuestion(const PlannedField& field) {
  return field.source && text::lowercased(*field.source) == "referral source preference";
}

// The options whose value is `value` exactly or whose label is `value` ignoring case.
std::vector<FormOption> optionsAnswering(const PlannedField& field, const std::string& value) {
  std::vector<FormOption> found;
  const std::string lowered = text::lowercased(value);
  for (const auto& option : field.options.value_or(std::vector<FormOption>{})) {
    if (option.value == value || text::lowercased(option.label) == lowered) found.push_back(option);
  }
  return found;
}

}  // namespace

Partition partition(const std::vector<PlannedField>& questions, const std::vector<PlannedField>& approved) {
  std::set<std::string> known;
  for (const auto& field : approved) {
    if (field.isGeminiDraft() || text::trimWhitespaceAndNewlines(field.value.value_or("")).empty()) continue;
    if (!field.id.empty()) known.insert(field.id);
  }
  Partition result;
  for (const auto& question : questions) {
    (!question.id.empty() && known.contains(question.id) ? result.supplied : result.unanswered).push_back(question);
  }
  return result;
}

bool approvedCareersPreference(const PlannedField& field) {
  if (!field.value || field.value->empty()) return false;
  static const text::Regex careersPage(R"(^(?:(?:company|corporate|employer|our)\s+)?careers?\s*(?:page|website|site)$)",
                                       {.caseInsensitive = true});
  if (careersPage.search(*field.value)) return true;
  if (!isReferralQuestion(field)) return false;
  const auto options = optionsAnswering(field, *field.value);
  const std::string judged = options.size() == 1 ? options.front().label : *field.value;
  static const text::Regex careersWord(R"(\bcareers?\b)", {.caseInsensitive = true});
  static const text::Regex website(R"(^(?:(?:company|corporate|employer|our)(?:'s)?\s+)?website$)",
                                   {.caseInsensitive = true});
  return careersWord.search(judged) || website.search(judged);
}

bool allowsExactReferralOption(const PlannedField& field) {
  if (!isReferralQuestion(field) || !field.value || field.value->empty()) return false;
  const auto options = optionsAnswering(field, *field.value);
  if (options.size() != 1) return false;
  const std::string label = text::trimWhitespaceAndNewlines(options.front().label);
  static const text::Regex notExact("\\bcareers?\\b|^(?:select|choose)(?:\\s+(?:one|an?\\s+option))?[\\s.*\u2026]*$",
                                    {.caseInsensitive = true});
  return !label.empty() && !notExact.search(label);
}

bool approvedReferralPreference(const PlannedField& field) {
  return approvedCareersPreference(field) || allowsExactReferralOption(field);
}

std::optional<std::set<std::string>> reportedMissingIDs(const json::Json& answer) {
  if (!answer.is_array()) return std::nullopt;
  std::set<std::string> ids;
  for (const auto& id : answer) {
    if (!id.is_string()) return std::nullopt;
    ids.insert(id.get<std::string>());
  }
  return ids;
}

}  // namespace tavix::ApplicationQuestionRecovery
