#pragma once

// The rules the Gmail inbox panel and its cards show, as plain functions over the service's
// records: whether a scan runs, the counters, the connection card's texts, the message card's
// pill and texts, and the outcome of a change of the employer e-mail verification setting.

#include <optional>
#include <string>
#include <vector>

#include "model/date.h"
#include "model/wire_gmail.h"
#include "model/wire_pipeline.h"
#include "ui/theme/app_theme.h"

namespace tavix::inbox_rules {

// A "track" run of the pipeline is running.
[[nodiscard]] bool isScanning(const std::optional<PipelineRun>& run);

struct Counter {
  int value = 0;
  std::string label;
  bool operator==(const Counter&) const = default;
};
// "messages" (the summary's total), "interviews" and "offers" (their classification counts, 0 when
// missing).
[[nodiscard]] std::vector<Counter> counters(const GmailInboxSummary& summary);

// Verification counts as on only when the service says it is available.
[[nodiscard]] bool verificationOn(const GmailConnection& connection);
// The verification block shows for a configured connection or one whose verification is on.
[[nodiscard]] bool showsVerification(const GmailConnection& connection);
[[nodiscard]] std::string verificationToggleTitle(const GmailConnection& connection);

// What a change of the verification setting ends with: the toast when the service's reply
// reports the requested state, else the panel's message saying the setting did not change.
struct VerificationOutcome {
  std::optional<std::string> toast;
  std::optional<std::string> message;
  bool operator==(const VerificationOutcome&) const = default;
};
[[nodiscard]] VerificationOutcome verificationOutcome(bool requested, bool replied);

// A time the local service sent, as the inbox shows it: an ISO 8601 date and time (a missing
// offset read in `zone`) as a short date and time in `zone` ("Dec 14, 2026, 10:12"), a bare
// date as the date alone ("Dec 18, 2026"); any other text unchanged. `zone` is an identifier
// such as "UTC" or "+02:00"; empty for the local time zone.
[[nodiscard]] std::string shownTime(const std::string& sent, const std::string& zone = "");

// When a verification e-mail was received, in `zone` (empty: local) and the user's locale:
// abbreviated month, day and the time with seconds, without the year ("Dec 14, 09:12:00").
[[nodiscard]] std::string receivedTime(Date receivedAt, const std::string& zone = "");

struct ConnectionTexts {
  std::string title;
  std::string lastScan;
  std::string badge;
  std::string symbol;
  bool operator==(const ConnectionTexts&) const = default;
};
// The last scan's time as shownTime() shows it.
[[nodiscard]] ConnectionTexts connectionTexts(const GmailConnection& connection,
                                              const std::optional<std::string>& lastScan);

// The classification pill: its text (underscores as spaces), its colour and its text colour.
struct Pill {
  std::string text;
  ThemeColor color;
  ThemeColor foreground;
};
[[nodiscard]] Pill classificationPill(const std::string& classification);

// The full text shows only for an expanded card whose body is not blank and differs from the
// preview.
[[nodiscard]] bool showsFullText(const GmailMessage& message, bool expanded);

}  // namespace tavix::inbox_rules
