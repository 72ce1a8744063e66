#include "answers/auto_apply_question.h"

#include <algorithm>
#include <map>
#include <set>

#include "answers/review_options.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr const char* kSeparator = "\x1F";
constexpr const char* kPopupSource = "human popup";

const text::RegexOptions kIgnoreCase{.caseInsensitive = true};

bool isSingleChoiceType(const std::string& type) {
  return type == "combobox" || type == "select" || type == "select-one" || type == "radio-group";
}
bool isChoiceType(const std::string& type) { return isSingleChoiceType(type) || type == "checkbox-group"; }

bool matchesIgnoringCase(const FormOption& option, std::string_view text) {
  return text::caseInsensitiveEquals(option.value, text) || text::caseInsensitiveEquals(option.label, text);
}

// Whether `caption` is the words of `label`, or its last words ("Month" of "From Month"), as a list
// names itself in its empty first option.
bool namesItsField(const std::string& caption, const std::string& label) {
  const std::string words = AutoApplyQuestion::normalized(caption);
  const std::string own = AutoApplyQuestion::normalized(label);
  return !words.empty() && (own == words || own.ends_with(" " + words));
}

// The field's own options without placeholders ("Select…", "Choose an option", "Select One",
// "— Make a Selection —", "(Please Select)", "[Select]", "No Selection", "Nothing selected", "--",
// a list's own name such as "Month" in "From Month"), cleaned.
std::vector<FormOption> fieldOptions(const PlannedField& field) {
  static const text::Regex placeholder(
      "^[-\\x{2013}\\x{2014}\\s(\\[<]*(?:(?:please\\s+)?(?:select|choose)"
      "(?:\\s+(?:one|an?\\s+option|an?\\s+answer|an?\\s+value))?|(?:please\\s+)?make\\s+a\\s+selection|"
      "no\\s+selection|(?:nothing|none)\\s+selected)?[.\\x{2026}\\s\\-\\x{2013}\\x{2014})\\]>]*$",
      kIgnoreCase);
  std::vector<FormOption> kept;
  for (const auto& option : field.options.value_or(std::vector<FormOption>{})) {
    if (option.value.empty() && (placeholder.search(option.label) || namesItsField(option.label, field.label))) continue;
    kept.push_back(option);
  }
  return normalizedReviewOptions(kept);
}

bool reusableFact(const PlannedField& field) {
  static const text::Regex motivation(
      "\\b(why|cover letter|personal statement|statement of interest|motivat(?:e|ion)|what (?:interests|excites)|"
      "(?:this|our) (?:company|employer|team))\\b",
      kIgnoreCase);
  if (!AutoApplyQuestion::answerable(field) || field.historySection) return false;
  if (field.type.rfind("workday-current-date-", 0) == 0) return false;
  if (AutoApplyQuestion::employerRelativeHistory(field)) return false;
  if (AutoApplyQuestion::catalogRelativeCitizenship(field)) return false;
  return !motivation.search(field.label);
}

const text::Regex& employerReference() {
  static const text::Regex pattern("\\b(?:(?:this|our)\\s+(?:company|organi[sz]ation|employer)|us)\\b", kIgnoreCase);
  return pattern;
}

PlannedField popupAnswer(const PlannedField& field, std::string label, std::string type, const std::string& value,
                         std::optional<std::vector<FormOption>> options) {
  PlannedField answer;
  answer.id = field.id;
  answer.label = std::move(label);
  answer.type = std::move(type);
  answer.value = value;
  answer.source = kPopupSource;
  answer.required = field.required;
  answer.options = std::move(options);
  return answer;
}

}  // namespace

std::string AutoApplyQuestion::normalized(std::string_view text) {
  static const text::Regex runs("[\\s*]+");
  return text::trimWhitespaceAndNewlines(runs.replacingMatches(text::lowercased(text), " "));
}

std::string AutoApplyQuestion::overrideKey(const PlannedField& field) {
  if (field.historySection && field.historyIndex) {
    return "history:" + *field.historySection + ":" + std::to_string(*field.historyIndex) + ":" +
           field.historyKey.value_or(normalized(field.label));
  }
  return normalized(field.label);
}

std::string AutoApplyQuestion::shownText(const PlannedField& field) {
  if (!field.historySection || !field.historyIndex || *field.historyIndex < 0) return field.label;
  const char* entry = *field.historySection == "work"        ? "Work experience"
                      : *field.historySection == "education" ? "Education"
                                                             : nullptr;
  if (entry == nullptr) return field.label;
  static const std::map<std::string, std::string> kParts = {
      {"title", "job title"},         {"company", "company"},       {"school", "school"},
      {"degree", "degree"},           {"field_of_study", "field of study"}, {"location", "location"},
      {"description", "description"}, {"start_date", "start date"}, {"end_date", "end date"},
      {"start_month", "start month"}, {"end_month", "end month"},   {"start_year", "start year"},
      {"end_year", "end year"},       {"current", "current"},       {"gpa", "grade"},
      {"completed", "degree completed"}};
  const auto part = field.historyKey ? kParts.find(*field.historyKey) : kParts.end();
  std::string what = part != kParts.end() ? part->second : text::trimWhitespaceAndNewlines(field.label);
  return std::string(entry) + " " + std::to_string(*field.historyIndex + 1) + ": " + what;
}

std::string AutoApplyQuestion::key(const PlannedField& field, const std::string& jobURL) {
  const std::vector<FormOption> options = fieldOptions(field);
  std::string result = overrideKey(field) + kSeparator;
  result += !options.empty() && field.type != "checkbox-group" ? std::string("choice") : field.type;
  std::vector<std::string> labels;
  for (const auto& option : options) labels.push_back(normalized(option.label));
  std::sort(labels.begin(), labels.end());
  for (const auto& label : labels) result += kSeparator + label;
  result += kSeparator;
  if (!reusable(field) || asksAboutJobJurisdiction(field.label)) result += jobURL;
  return result;
}

std::string AutoApplyQuestion::groupedKey(const PlannedField& field, const std::string& jobURL) {
  static const text::Regex referralSource(
      "\\b(?:how|where)\\b.{0,60}\\b(?:hear|learn|find|discover)\\b|\\b(?:application|referral|recruiting) source\\b",
      kIgnoreCase);
  if (reusable(field) && field.questionGroup) return std::string("context") + kSeparator + *field.questionGroup;
  std::string result = key(field, jobURL);
  if (referralSource.search(field.label)) result += kSeparator + jobURL;
  return result;
}

bool AutoApplyQuestion::asksAboutJobJurisdiction(std::string_view label) {
  static const text::Regex pattern(
      "\\b(?:authori[sz]ed|eligible|right) to work(?:[\\s?.*\\x{2731}]*$| in (?:this|the) (?:country|jurisdiction)\\b)",
      kIgnoreCase);
  return pattern.search(label);
}

bool AutoApplyQuestion::answerable(const PlannedField& field) {
  static const text::Regex placeholderLabel(
      "^(?:(?:select|choose)(?: one| an option)?(?:[.\\s\\x{2026}]*required)?[.\\s\\x{2026}]*|required|unlabelled field)$");
  static const text::Regex consentOrSecret(
      "\\b(password|captcha|verification code|security code|one.time code|if you are (an? )?(ai|human|large language "
      "model)|i agree|i accept|consent|gdpr|privacy (notice|policy)|acknowledge|certify|attest|terms of|authorize)\\b",
      kIgnoreCase);
  std::string readable = field.label;
  std::replace(readable.begin(), readable.end(), '_', ' ');
  const std::string label = normalized(readable);
  if (label.empty() || placeholderLabel.search(label)) return false;
  const std::string type = text::lowercased(field.type);
  if (type == "password" || type == "file" || type == "hidden" || type == "manual-writing") return false;
  return !consentOrSecret.search(readable);
}

bool AutoApplyQuestion::asksConsent(const PlannedField& field) {
  static const text::Regex consent(
      "\\b(i agree|i accept|agree|consent|acknowledge|certify|attest|authori[sz]e|terms (?:of|and))\\b", kIgnoreCase);
  const std::string type = text::lowercased(field.type);
  return field.required.value_or(false) && !field.historySection && (type == "checkbox" || type == "checkbox-group") &&
         consent.search(field.label) && !text::nilIfBlank(field.value);
}

bool AutoApplyQuestion::leftToTheApplicant(const PlannedField& field) {
  static const text::Regex asking(
      "(?:\\?\\s*\\*?\\s*$)|^\\s*(?:why|what|how|when|which|where|who|are|do|does|did|have|has|will|would|can|could|is)\\b|"
      "\\b(?:salary|compensation|pay|wage|rate)\\b",
      kIgnoreCase);
  static const std::string sensitive = "This question asks for sensitive personal information. Answer it on the site.";
  if (asksConsent(field)) return true;
  if (field.required.value_or(false) || field.historySection || text::nilIfBlank(field.value)) return false;
  if (field.reason == sensitive || !answerable(field)) return false;
  return asking.search(field.label);
}

bool AutoApplyQuestion::reusable(const PlannedField& field) {
  return field.reason != std::string(requiredChoiceReview) && reusableFact(field);
}

bool AutoApplyQuestion::employerRelativeHistory(const PlannedField& field) {
  static const text::Regex agreement(
      "\\b(agreement|contract|covenant|restrict(?:ion|ions|ed)?|non[ -]?(?:compet|solicit)|obligation)\\b", kIgnoreCase);
  static const text::Regex earlier("(?:ever|previously|in the past|former).*(?:work|employ)|(?:work|employ).*in the past",
                                   kIgnoreCase);
  return !field.historySection && !agreement.search(field.label) && earlier.search(field.label) &&
         employerReference().search(field.label);
}

bool AutoApplyQuestion::catalogRelativeCitizenship(const PlannedField& field) {
  static const text::Regex citizenship("citizenship|permanent\\s+residen", kIgnoreCase);
  static const text::Regex countryList(
      "(?:following|listed|these)\\s+(?:countries|country|administrative|regions)|countries\\s+(?:listed|below)",
      kIgnoreCase);
  return citizenship.search(field.label) && countryList.search(field.label);
}

std::optional<PlannedField> AutoApplyQuestion::reviewingUnconfirmedChoice(const PlannedField& field) {
  if (!field.required.value_or(false) || field.historySection || !answerable(field) || !isChoiceType(field.type)) {
    return std::nullopt;
  }
  PlannedField review;
  review.id = field.id;
  review.label = field.label;
  review.type = field.type;
  review.reason = std::string(requiredChoiceReview);
  review.required = field.required;
  review.options = field.options;
  return review;
}

bool AutoApplyQuestion::needsReviewedChoiceCatalog(const FormField& field, const std::set<std::string>& questions) {
  return field.type == "combobox" && !field.historySection && field.options.empty() &&
         questions.contains(normalized(field.label));
}

void AutoApplyQuestion::add(const PlannedField& copy, const Job& job) {
  if (std::none_of(jobs.begin(), jobs.end(), [&](const Job& listed) { return listed.url == job.url; })) {
    jobs.push_back(job);
  }
  relatedFields[job.url].push_back(copy);
}

std::vector<FormOption> AutoApplyQuestion::options() const {
  std::vector<FormOption> result = fieldOptions(field);
  if (result.empty() && field.type == "checkbox") result = {{"Yes", "Yes"}, {"No", "No"}};
  return result;
}

bool AutoApplyQuestion::needsChoiceOptions() const { return isChoiceType(field.type) && options().empty(); }

bool AutoApplyQuestion::canDraft() const { return field.reason != std::string(requiredChoiceReview); }

bool AutoApplyQuestion::savesReviewedChoice() const {
  const std::size_t count = options().size();
  return field.reason == std::string(requiredChoiceReview) && reusableFact(field) && isSingleChoiceType(field.type) &&
         count >= 2 && count <= 250;
}

std::optional<std::string> AutoApplyQuestion::acceptedValue(std::string_view raw) const {
  const std::string trimmed = text::trimWhitespaceAndNewlines(raw);
  if (trimmed.empty() || text::graphemeCount(trimmed) > kAnswerLimit) return std::nullopt;
  const std::vector<FormOption> choices = options();
  if (choices.empty()) {
    // Without choices (a text question, or a list the site left empty) the answer is typed; the
    // list's own placeholder or loading row is no answer.
    const auto& own = field.options.value_or(std::vector<FormOption>{});
    const bool ownCaption = std::ranges::any_of(own, [&](const FormOption& option) {
      return text::caseInsensitiveEquals(text::trimWhitespaceAndNewlines(option.label), trimmed);
    });
    if (ownCaption || isListNotice(trimmed)) return std::nullopt;
    return trimmed;
  }
  // An answer of several choices, one a line (a list of several choices, check boxes): each line
  // one of the choices, in the form the fill takes it.
  if ((field.type == "select-multiple" || field.type == "checkbox-group") && trimmed.find('\n') != std::string::npos) {
    std::string lines;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
      const std::size_t end = std::min(trimmed.find('\n', start), trimmed.size());
      const std::string line = text::trimWhitespaceAndNewlines(std::string_view(trimmed).substr(start, end - start));
      start = end + 1;
      if (line.empty()) continue;
      const auto match = std::find_if(choices.begin(), choices.end(),
                                      [&](const FormOption& option) { return matchesIgnoringCase(option, line); });
      if (match == choices.end()) return std::nullopt;
      lines += (lines.empty() ? "" : "\n") + (field.type == "checkbox-group" ? match->label : match->value);
    }
    if (lines.empty()) return std::nullopt;
    return lines;
  }
  if (field.type == "checkbox-group") {
    std::vector<const FormOption*> whole;
    for (const auto& option : choices) {
      if (matchesIgnoringCase(option, trimmed)) whole.push_back(&option);
    }
    if (whole.size() == 1) return whole.front()->label;
    std::string joined;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
      const std::size_t comma = std::min(trimmed.find(',', start), trimmed.size());
      const std::string piece = text::trimWhitespaceAndNewlines(std::string_view(trimmed).substr(start, comma - start));
      start = comma + 1;
      if (piece.empty()) continue;
      const auto match = std::find_if(choices.begin(), choices.end(),
                                      [&](const FormOption& option) { return matchesIgnoringCase(option, piece); });
      if (match == choices.end()) return std::nullopt;
      joined += (joined.empty() ? "" : ", ") + match->label;
    }
    if (joined.empty()) return std::nullopt;
    return joined;
  }
  const auto match = std::find_if(choices.begin(), choices.end(),
                                  [&](const FormOption& option) { return matchesIgnoringCase(option, trimmed); });
  if (match == choices.end()) return std::nullopt;
  return match->value;
}

std::string AutoApplyQuestion::portableValue(const std::string& value) const {
  const std::vector<FormOption> choices = options();
  if (choices.empty() || field.type == "checkbox-group") return value;
  for (const auto& option : choices) {
    if (option.value == value || option.label == value) return option.label;
  }
  return value;
}

std::optional<PlannedField> AutoApplyQuestion::contextAnswer(const std::string& value) const {
  if (savesReviewedChoice()) {
    return popupAnswer(field, field.label, std::string(reviewedChoicePrefix) + field.type, value, options());
  }
  if (reusable(field)) return field.replacingValue(value);
  return employerScopedAnswer(value);
}

std::optional<PlannedField> AutoApplyQuestion::employerScopedAnswer(const std::string& value) const {
  // An employer-relative question is kept for this employer alone, named in the label.
  if (jobs.empty() || jobs.front().company.empty()) return std::nullopt;
  if (field.reason == std::string(requiredChoiceReview) || !employerRelativeHistory(field)) return std::nullopt;
  static const text::Regex templateMeta("[\\\\$]");
  const std::string literal = templateMeta.replacingMatches(jobs.front().company, "\\\\$0");
  return popupAnswer(field, employerReference().replacingMatches(field.label, literal), field.type, value,
                     field.options);
}

bool AutoApplyQuestion::needsApplicantAnswer([[maybe_unused]] const std::optional<std::string>& approvedValue) const {
  // A choice under review holds the approved value the site did not take, and one without choices
  // is typed: neither answers the question, so every required one is asked.
  return field.required.value_or(false);
}

std::vector<PlannedField> AutoApplyQuestion::fields(const Job& job) const {
  if (auto found = relatedFields.find(job.url); found != relatedFields.end()) return found->second;
  return {field};
}

std::vector<AutoApplyQuestion> AutoApplyQuestionRequest::unanswered(
    const std::map<std::string, std::string>& answers) const {
  std::vector<AutoApplyQuestion> result;
  for (const auto& question : questions) {
    const auto answer = answers.find(question.id);
    if (!question.acceptedValue(answer == answers.end() ? "" : answer->second)) result.push_back(question);
  }
  return result;
}

}  // namespace tavix
