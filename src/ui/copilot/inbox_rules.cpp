#include "ui/copilot/inbox_rules.h"

#include <glib.h>

#include <regex>

#include "platform/text/text.h"

namespace tavix::inbox_rules {

bool isScanning(const std::optional<PipelineRun>& run) {
  return run && run->isRunning() && run->action == std::optional<std::string>("track");
}

std::vector<Counter> counters(const GmailInboxSummary& summary) {
  const auto count = [&](const char* key) {
    const auto found = summary.classifications.find(key);
    return found == summary.classifications.end() ? 0 : static_cast<int>(found->second);
  };
  return {{static_cast<int>(summary.total), "messages"}, {count("interview"), "interviews"}, {count("offer"), "offers"}};
}

bool verificationOn(const GmailConnection& connection) { return connection.verificationAvailable.value_or(false); }

bool showsVerification(const GmailConnection& connection) {
  return connection.configured || verificationOn(connection);
}

std::string verificationToggleTitle(const GmailConnection& connection) {
  return verificationOn(connection) ? "Turn off employer email verification" : "Enable employer email verification";
}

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

std::string shownTime(const std::string& sent, const std::string& zone) {
  static const std::regex dateOnly(R"(^(\d{4})-(\d{2})-(\d{2})$)");
  const std::string trimmed = text::trimWhitespaceAndNewlines(sent);
  GTimeZone* timeZone = zone.empty() ? g_time_zone_new_local() : g_time_zone_new_identifier(zone.c_str());
  if (timeZone == nullptr) return sent;
  GDateTime* shown = nullptr;
  const char* format = "%b %-d, %Y, %H:%M";
  std::smatch parts;
  if (std::regex_match(trimmed, parts, dateOnly)) {
    shown = g_date_time_new(timeZone, std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3]), 0, 0, 0);
    format = "%b %-d, %Y";
  } else if (GDateTime* parsed = g_date_time_new_from_iso8601(trimmed.c_str(), timeZone)) {
    shown = g_date_time_to_timezone(parsed, timeZone);
    g_date_time_unref(parsed);
  }
  g_time_zone_unref(timeZone);
  if (shown == nullptr) return sent;
  gchar* formatted = g_date_time_format(shown, format);
  g_date_time_unref(shown);
  std::string result = formatted != nullptr ? formatted : sent;
  g_free(formatted);
  return result;
}

std::string receivedTime(Date receivedAt, const std::string& zone) {
  GTimeZone* timeZone = zone.empty() ? g_time_zone_new_local() : g_time_zone_new_identifier(zone.c_str());
  if (timeZone == nullptr) timeZone = g_time_zone_new_utc();
  const auto milliseconds = receivedAt.time_since_epoch().count();
  GDateTime* utc = g_date_time_new_from_unix_utc(milliseconds / 1000);
  GDateTime* shown = utc ? g_date_time_to_timezone(utc, timeZone) : nullptr;
  g_time_zone_unref(timeZone);
  if (utc) g_date_time_unref(utc);
  if (shown == nullptr) return "";
  gchar* formatted = g_date_time_format(shown, "%b %-d, %X");
  g_date_time_unref(shown);
  std::string result = formatted != nullptr ? formatted : "";
  g_free(formatted);
  return result;
}

ConnectionTexts connectionTexts(const GmailConnection& connection, const std::optional<std::string>& lastScan) {
  const auto scanned = text::nilIfBlank(lastScan);
  return {connection.configured ? "Gmail connected" : "Gmail setup required",
          scanned ? "Last message scanned: " + shownTime(*scanned) : "No messages scanned yet",
          connection.readonly ? "READ ONLY" : "NOT READY", connection.configured ? "checkmark" : "exclamationmark"};
}

Pill classificationPill(const std::string& classification) {
  std::string shown = classification;
  for (auto& c : shown) {
    if (c == '_') c = ' ';
  }
  ThemeColor color = AppTheme::canvas;
  if (classification == "offer") color = AppTheme::signal;
  if (classification == "interview") color = ThemeColor{0.61, 0.88, 0.95, 1};
  if (classification == "follow_up") color = AppTheme::amber;
  if (classification == "rejection") color = AppTheme::coral.withOpacity(0.78);
  return {text::uppercased(shown), color, classification == "offer" ? AppTheme::signalForeground : AppTheme::ink};
}

bool showsFullText(const GmailMessage& message, bool expanded) {
  return expanded && !text::isBlank(message.body) && message.body != message.preview();
}

}  // namespace tavix::inbox_rules
