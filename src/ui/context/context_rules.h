#pragma once

// The rules the applicant Context panel and its editors show, as plain functions over the loaded
// context: the answer-memory search, the profile e-mail, the counters, the status note's look and
// the editors' placeholders and line ranges. Tested without a display.

#include <string>
#include <vector>

#include "model/wire_context.h"
#include "ui/theme/app_theme.h"

namespace tavix::context_rules {

// The answers whose question, one space and answer, lower-cased, contain the trimmed lower-cased
// search; every answer for a blank search. The context's order is kept.
[[nodiscard]] std::vector<ContextAnswer> filteredAnswers(const ApplicantContext& context, const std::string& search);

// What an empty answer list says, by the search text as typed.
[[nodiscard]] std::string emptyAnswersText(const std::string& search);

// The value of the first "personal.email" profile field, as stored; "" when there is none.
[[nodiscard]] std::string profileEmail(const ApplicantContext* context);

struct Counter {
  int value = 0;
  std::string label;
  bool operator==(const Counter&) const = default;
};
// "profile", "answers" (the counts reported with the context) and "résumé" (1 when it is ready).
[[nodiscard]] std::vector<Counter> counters(const ApplicantContext& context);

struct NoteLook {
  std::string icon;
  ThemeColor color;
};
// A message under a loaded context: green with a check mark when it begins with "Saved", amber
// otherwise; without a loaded context always the coral warning.
[[nodiscard]] NoteLook noteLook(const std::string& message, bool contextLoaded);

// True when a save ended well, so that edit mode ends.
[[nodiscard]] bool isSavedMessage(const std::optional<std::string>& message);

// The profile field's text placeholder by kind.
[[nodiscard]] std::string profilePlaceholder(const std::string& kind);

struct LineRange {
  int minimum = 1;
  int maximum = 3;
  bool operator==(const LineRange&) const = default;
};
// 2 to 5 lines for a "list" or a saved value over 70 characters, else 1 to 3.
[[nodiscard]] LineRange profileLineRange(const ContextProfileField& field);
// 3 to 7 lines for a saved answer over 90 characters, else 1 to 3.
[[nodiscard]] LineRange answerLineRange(const ContextAnswer& answer);

// The answer's tag: "MATCHING CHOICES" for a reviewed choice, else its source in capitals.
[[nodiscard]] std::string answerTag(const ContextAnswer& answer);
// The choices a reviewed-choice answer offers: each saved option's label as label and value.
[[nodiscard]] std::vector<FormOption> matchingChoices(const ContextAnswer& answer);

}  // namespace tavix::context_rules
