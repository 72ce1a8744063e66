#include "ui/context/context_rules.h"

#include "platform/text/text.h"

namespace tavix::context_rules {

namespace {
// The platform's standard green, as the service dots draw it.
constexpr ThemeColor kGreen{0.2, 0.78, 0.35, 1};
}  // namespace

std::vector<ContextAnswer> filteredAnswers(const ApplicantContext& context, const std::string& search) {
  const std::string query = text::lowercased(text::trimWhitespaceAndNewlines(search));
  if (query.empty()) return context.answers;
  std::vector<ContextAnswer> kept;
  for (const auto& answer : context.answers) {
    if (text::lowercased(answer.question + " " + answer.answer).find(query) != std::string::npos) {
      kept.push_back(answer);
    }
  }
  return kept;
}

std::string emptyAnswersText(const std::string& search) {
  return search.empty() ? "No reusable answers saved yet." : "No matching questions.";
}

std::string profileEmail(const ApplicantContext* context) {
  if (!context) return "";
  for (const auto& field : context->profileFields) {
    if (field.key == "personal.email") return field.value;
  }
  return "";
}

std::vector<Counter> counters(const ApplicantContext& context) {
  return {{static_cast<int>(context.summary.profileFields), "profile"},
          {static_cast<int>(context.summary.savedAnswers), "answers"},
          {context.resumeReady ? 1 : 0, "résumé"}};
}

NoteLook noteLook(const std::string& message, bool contextLoaded) {
  if (!contextLoaded) return {"exclamationmark.triangle.fill", AppTheme::coral};
  if (message.starts_with("Saved")) return {"checkmark.circle.fill", kGreen};
  return {"info.circle.fill", AppTheme::amber};
}

bool isSavedMessage(const std::optional<std::string>& message) { return message && message->starts_with("Saved"); }

std::string profilePlaceholder(const std::string& kind) {
  if (kind == "number") return "Number";
  if (kind == "list") return "Comma-separated values";
  return "Value";
}

LineRange profileLineRange(const ContextProfileField& field) {
  if (field.kind == "list" || text::graphemeCount(field.value) > 70) return {2, 5};
  return {1, 3};
}

LineRange answerLineRange(const ContextAnswer& answer) {
  if (text::graphemeCount(answer.answer) > 90) return {3, 7};
  return {1, 3};
}

std::string answerTag(const ContextAnswer& answer) {
  return answer.isReviewedChoice() ? "MATCHING CHOICES" : text::uppercased(answer.source);
}

std::vector<FormOption> matchingChoices(const ContextAnswer& answer) {
  std::vector<FormOption> choices;
  if (!answer.isReviewedChoice() || !answer.options) return choices;
  for (const auto& option : *answer.options) choices.push_back({option.label, option.label});
  return choices;
}

}  // namespace tavix::context_rules
