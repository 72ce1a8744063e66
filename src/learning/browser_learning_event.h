// BrowserLearningEvent: one record of learning mode: a visual-model proposal on an application step
// (with the user's verdict once given) or a progress note of that flow; its stored JSON form and
// its review label. BrowserLearningFeedback: the verdict handed to a waiting click turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/date.h"
#include "platform/json/json.h"

namespace tavix {

struct BrowserLearningEvent {
  std::string id;  // upper-case hyphenated UUID
  Date timestamp;
  std::string jobID;
  std::string jobTitle;
  std::string company;
  std::int64_t step = 0;
  std::string phase;  // "visual-proposal" or "state"
  std::string state;
  std::string action;
  std::string rationale;
  std::string context;
  std::optional<std::string> model;
  std::optional<std::string> thinkingLevel;
  std::optional<std::string> modelOutput;
  std::optional<std::string> modelThought;
  std::optional<std::string> screenshotPath;
  std::optional<std::int64_t> proposedX;
  std::optional<std::int64_t> proposedY;
  // Changed by the verdicts only.
  std::optional<std::int64_t> reward;
  std::optional<std::string> correction;
  std::optional<std::int64_t> correctedX;
  std::optional<std::int64_t> correctedY;

  static constexpr std::string_view kProposalPhase = "visual-proposal";

  // "STATE" (any other phase, upper-cased), "CORRECT +1", "REJECTED -1", "CORRECTED -1", "BLOCKED",
  // "TIMED OUT" or "UNRATED"; the reward decides before the state.
  [[nodiscard]] std::string feedbackLabel() const;

  // Reads the whole record or throws DecodingError: the eleven texts and "step" are required, "id"
  // must be a UUID (either case) and "timestamp" an internet date-time in UTC ("Z") in whole seconds.
  static BrowserLearningEvent fromJson(const json::Json& object);
  // The keys in field order; absent values write no key; the time is cut to the whole second.
  [[nodiscard]] json::OrderedJson toJson() const;

  bool operator==(const BrowserLearningEvent&) const = default;
};

struct BrowserLearningFeedback {
  std::int64_t reward = 0;
  bool correctedByUser = false;
  bool operator==(const BrowserLearningFeedback&) const = default;
};

namespace learning {

// The UUID in upper case when `text` is one (8-4-4-4-12 hexadecimal digits, either case).
[[nodiscard]] std::optional<std::string> canonicalUuid(std::string_view text);
// "2026-03-04T15:20:07Z": the date in UTC, cut to the whole second.
[[nodiscard]] std::string internetDateTime(Date date);
// The date of such a text; none for another form (a fraction, an offset instead of "Z").
[[nodiscard]] std::optional<Date> parseInternetDateTimeUTC(std::string_view text);
// The text as valid UTF-8, each invalid byte sequence replaced by U+FFFD, so that what a page or a
// model handed in can always be written and read back.
[[nodiscard]] std::string validText(std::string text);
[[nodiscard]] std::optional<std::string> validText(std::optional<std::string> text);

}  // namespace learning

}  // namespace tavix
