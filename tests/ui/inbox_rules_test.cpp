// Tests of the Gmail inbox panel's rules: the scan state, the counters, the connection card's
// texts, the classification pill, the full-text rule and the verification switch's outcome.
#include <gtest/gtest.h>

#include "ui/copilot/inbox_rules.h"

namespace tavix {
namespace {

PipelineRun runOf(std::string state, std::optional<std::string> action) {
  PipelineRun run;
  run.state = std::move(state);
  run.action = std::move(action);
  return run;
}

TEST(InboxRulesTest, ScanningAndCounters) {
  EXPECT_FALSE(inbox_rules::isScanning(std::nullopt));
  EXPECT_TRUE(inbox_rules::isScanning(runOf("running", "track")));
  EXPECT_FALSE(inbox_rules::isScanning(runOf("running", "discover")));
  EXPECT_FALSE(inbox_rules::isScanning(runOf("running", std::nullopt)));
  EXPECT_FALSE(inbox_rules::isScanning(runOf("finished", "track")));

  GmailInboxSummary summary;
  summary.total = 12;
  summary.classifications = {{"interview", 3}, {"Offer", 2}};
  EXPECT_EQ(inbox_rules::counters(summary),
            (std::vector<inbox_rules::Counter>{{12, "messages"}, {3, "interviews"}, {0, "offers"}}));
}

// Tests the times the inbox shows: ISO 8601 date-times as a short date and time in the zone (a
// missing offset read in it), bare dates as the date alone, any other text as sent.
TEST(InboxRules, ShownTimes) {
  struct Case {
    const char* sent;
    const char* zone;
    const char* shown;
  };
  const Case cases[] = {
      {"2026-12-14T09:12:00Z", "UTC", "Dec 14, 2026, 09:12"},
      {"2026-12-14T09:12:00Z", "+02:00", "Dec 14, 2026, 11:12"},
      {"2026-12-31T23:30:00.250Z", "+01:00", "Jan 1, 2027, 00:30"},
      {"2026-12-14T09:12:00+01:00", "UTC", "Dec 14, 2026, 08:12"},
      {"2026-12-14 09:12:00", "+02:00", "Dec 14, 2026, 09:12"},
      {"2026-12-18", "UTC", "Dec 18, 2026"},
      {" 2026-12-18\n", "-05:00", "Dec 18, 2026"},
      {"2026-13-40", "UTC", "2026-13-40"},
      {"next Tuesday", "UTC", "next Tuesday"},
      {" after lunch ", "UTC", " after lunch "},
      {"", "UTC", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(inbox_rules::shownTime(c.sent, c.zone), c.shown) << c.sent << " in " << c.zone;
}

// Tests when a verification e-mail was received as its choice shows it: month, day and the time
// with seconds in the zone, without the year.
TEST(InboxRules, ReceivedTimes) {
  const Date received{std::chrono::milliseconds(1'765'703'520'900)};
  EXPECT_EQ(inbox_rules::receivedTime(received, "UTC"), "Dec 14, 09:12:00");
  EXPECT_EQ(inbox_rules::receivedTime(received, "-10:00"), "Dec 13, 23:12:00");
}

struct ConnectionCase {
  const char* name;
  bool configured;
  bool readonly;
  std::optional<std::string> lastScan;
  inbox_rules::ConnectionTexts texts;
};

void PrintTo(const ConnectionCase& c, std::ostream* out) { *out << c.name; }

class ConnectionTextsTest : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionTextsTest, TitleScanAndBadge) {
  GmailConnection connection;
  connection.configured = GetParam().configured;
  connection.readonly = GetParam().readonly;
  EXPECT_EQ(inbox_rules::connectionTexts(connection, GetParam().lastScan), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Inbox, ConnectionTextsTest,
    ::testing::Values(
        ConnectionCase{"ready_read_only", true, true, std::string("2026-12-15"),
                       {"Gmail connected", "Last message scanned: Dec 15, 2026", "READ ONLY", "checkmark"}},
        ConnectionCase{"configured_not_read_only", true, false, std::nullopt,
                       {"Gmail connected", "No messages scanned yet", "NOT READY", "checkmark"}},
        ConnectionCase{"read_only_not_configured", false, true, std::string("   "),
                       {"Gmail setup required", "No messages scanned yet", "READ ONLY", "exclamationmark"}},
        ConnectionCase{"neither", false, false, std::string(""),
                       {"Gmail setup required", "No messages scanned yet", "NOT READY", "exclamationmark"}}),
    [](const ::testing::TestParamInfo<ConnectionCase>& info) { return std::string(info.param.name); });

TEST(InboxRulesTest, ClassificationPill) {
  const auto expectPill = [](const std::string& classification, const std::string& text, const ThemeColor& color,
                             const ThemeColor& foreground) {
    const auto pill = inbox_rules::classificationPill(classification);
    EXPECT_EQ(pill.text, text) << classification;
    EXPECT_EQ(pill.color.css(), color.css()) << classification;
    EXPECT_EQ(pill.foreground.css(), foreground.css()) << classification;
  };
  expectPill("offer", "OFFER", AppTheme::signal, AppTheme::signalForeground);
  expectPill("Offer", "OFFER", AppTheme::canvas, AppTheme::ink);
  expectPill("interview", "INTERVIEW", ThemeColor{0.61, 0.88, 0.95, 1}, AppTheme::ink);
  expectPill("follow_up", "FOLLOW UP", AppTheme::amber, AppTheme::ink);
  expectPill("rejection", "REJECTION", AppTheme::coral.withOpacity(0.78), AppTheme::ink);
  expectPill("", "", AppTheme::canvas, AppTheme::ink);
}

TEST(InboxRulesTest, VerificationSwitch) {
  GmailConnection connection;
  EXPECT_FALSE(inbox_rules::showsVerification(connection));
  EXPECT_EQ(inbox_rules::verificationToggleTitle(connection), "Enable employer email verification");
  connection.configured = true;
  EXPECT_TRUE(inbox_rules::showsVerification(connection)) << "configured with no verification state";
  connection.configured = false;
  connection.verificationAvailable = true;
  EXPECT_TRUE(inbox_rules::showsVerification(connection));
  EXPECT_EQ(inbox_rules::verificationToggleTitle(connection), "Turn off employer email verification");

  EXPECT_EQ(inbox_rules::verificationOutcome(true, true).toast,
            std::optional<std::string>("Employer email verification enabled"));
  EXPECT_EQ(inbox_rules::verificationOutcome(false, false).toast,
            std::optional<std::string>("Employer email verification turned off"));
  for (const bool requested : {true, false}) {
    const auto refused = inbox_rules::verificationOutcome(requested, !requested);
    EXPECT_EQ(refused.toast, std::nullopt) << "no success toast when the service kept the other state";
    EXPECT_TRUE(refused.message.has_value());
  }
}

TEST(InboxRulesTest, FullTextOnlyWhenItAddsSomething) {
  GmailMessage message;
  message.summary = "Short";
  message.body = "The whole message";
  EXPECT_FALSE(inbox_rules::showsFullText(message, false));
  EXPECT_TRUE(inbox_rules::showsFullText(message, true));
  message.summary = "";
  EXPECT_FALSE(inbox_rules::showsFullText(message, true)) << "the body is already the preview";
  message.body = "  ";
  EXPECT_FALSE(inbox_rules::showsFullText(message, true));
}

}  // namespace
}  // namespace tavix
