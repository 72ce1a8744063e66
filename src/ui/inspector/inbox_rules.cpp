/*
 * Turns inbox, Gmail connection and message data into the texts, colours and visibility choices of
 * an inbox view. The functions are stateless and work on the values passed in; missing optional
 * data reads as off, zero or "none yet" rather than as an error.
 */
#include "ui/inspector/inbox_rules.h"

#include "platform/text/text.h"

namespace tavix::inbox_rules {

bool isScanning(const std::optional<PipelineRun>& run) {
  // Comparing against an optional makes a run without an action simply unequal, with no
  // dereference.
  return run && run->isRunning() && run->action == std::optional<std::string>("track");
}

std::vector<Counter> counters(const GmailInboxSummary& summary) {
  const auto count = [&](const char* key) {
    // A classification absent from the map counts as 0, so the three counters are present even for
    // an empty inbox.
    const auto found = summary.classifications.find(key);
    return found == summary.classifications.end() ? 0 : static_cast<int>(found->second);
  };
  return {{static_cast<int>(summary.total), "messages"}, {count("interview"), "interviews"}, {count("offer"), "offers"}};
}

bool verificationOn(const GmailConnection& connection) { return connection.verificationAvailable.value_or(false); }

bool showsVerification(const GmailConnection& connection) {
  // Verification that is on keeps the control visible even when Gmail is not configured, so it can
  // still be turned off.
  return connection.configured || verificationOn(connection);
}

std::string verificationToggleTitle(const GmailConnection& connection) {
  return verificationOn(connection) ? "Turn off employer email verification" : "Enable employer email verification";
}

// Compares the state asked for with the state the service reports back. Equal values fill the
// first field, a success notice; a mismatch fills the second, the explanation, worded by which
// direction failed.
VerificationOutcome verificationOutcome(bool requested, bool replied) {
  if (requested == replied) {
    return {requested ? "Employer email verification enabled" : "Employer email verification turned off", std::nullopt};
  }
  if (requested) {
    return {std::nullopt,
            "Employer email verification is not available. Check that Gmail is connected and that your Gmail address "
            "matches the application email in Context."};
  }
  return {std::nullopt, "Employer email verification is still on; the local service did not turn it off."};
}

ConnectionTexts connectionTexts(const GmailConnection& connection, const std::optional<std::string>& lastScan) {
  // A blank value is treated like a missing one, so the label never ends in nothing.
  const auto scanned = text::nilIfBlank(lastScan);
  return {connection.configured ? "Gmail connected" : "Gmail setup required",
          scanned ? "Last message scanned: " + *scanned : "No messages scanned yet",
          connection.readonly ? "READ ONLY" : "NOT READY", connection.configured ? "checkmark" : "exclamationmark"};
}

Pill classificationPill(const std::string& classification) {
  std::string shown = classification;
  for (auto& c : shown) {
    if (c == '_') c = ' ';
  }
  ThemeColor color = AppTheme::canvas;
  // Colours match on the raw classification, while the label uses the copy with spaces:
  // "follow_up" turns amber and reads "FOLLOW UP". An unknown classification keeps the canvas
  // colour.
  if (classification == "offer") color = AppTheme::signal;
  if (classification == "interview") color = ThemeColor{0.61, 0.88, 0.95, 1};
  if (classification == "follow_up") color = AppTheme::amber;
  if (classification == "rejection") color = AppTheme::coral.withOpacity(0.78);
  return {text::uppercased(shown), color, classification == "offer" ? AppTheme::signalForeground : AppTheme::ink};
}

bool showsFullText(const GmailMessage& message, bool expanded) {
  // Expanding has an effect only if the body adds something to the preview already shown.
  return expanded && !text::isBlank(message.body) && message.body != message.preview();
}

}  // namespace tavix::inbox_rules
