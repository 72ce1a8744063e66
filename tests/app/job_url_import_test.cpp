#include <gtest/gtest.h>

#include "app/job_url_import.h"
#include "cloud/desktop_service_error.h"

namespace tavix {
namespace {

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::string> links;
  std::string error;  // empty: parses
};

class LinkParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LinkParser, SplitsChecksAndDropsRepeats) {
  const auto& c = GetParam();
  if (c.error.empty()) {
    EXPECT_EQ(JobURLImport::parse(c.text), c.links);
    return;
  }
  try {
    (void)JobURLImport::parse(c.text);
    ADD_FAILURE() << "parsed";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(std::string(error.what()), c.error);
  }
}

std::string linkLines(int count) {
  std::string text;
  for (int index = 0; index < count; ++index) text += "https://jobs.example.com/" + std::to_string(index) + "\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LinkParser,
    ::testing::Values(
        ParseCase{"One", "https://jobs.example.com/1", {"https://jobs.example.com/1"}, ""},
        ParseCase{"TrimsAndSkipsBlankLines",
                  "  https://a.example.com/jobs/1 \n\n\t\r\nhttp://b.example.com/x\n",
                  {"https://a.example.com/jobs/1", "http://b.example.com/x"},
                  ""},
        ParseCase{"RepeatsDropped",
                  "https://a.example.com/1\nhttps://a.example.com/1",
                  {"https://a.example.com/1"},
                  ""},
        ParseCase{"Blank", " \n\n", {}, "Paste up to 50 job URLs, one per line."},
        ParseCase{"FiftyOne", linkLines(51), {}, "Paste up to 50 job URLs, one per line."},
        // Line numbers count the non-blank lines.
        ParseCase{"SecondLineNotALink", "https://a.example.com/1\n\nnot a link", {},
                  "Line 2 needs a valid http(s) job URL."},
        ParseCase{"OtherScheme", "ftp://a.example.com/1", {}, "Line 1 needs a valid http(s) job URL."},
        ParseCase{"NoHost", "https:///jobs/1", {}, "Line 1 needs a valid http(s) job URL."},
        ParseCase{"UserInfo", "https://user:secret@a.example.com/1", {}, "Line 1 needs a valid http(s) job URL."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkParserLimits, AcceptsExactlyFifty) { EXPECT_EQ(JobURLImport::parse(linkLines(50)).size(), 50u); }

struct OutcomeCase {
  const char* name;
  std::size_t parsed;
  JobImportOutcome outcome;
  bool closes;
  std::optional<std::string> toast, errorLine;
  std::string remaining;
};

class ImportOutcomeTexts : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ImportOutcomeTexts, MatchWhatTheSheetShows) {
  const auto& c = GetParam();
  const auto result = importResult(c.parsed, c.outcome);
  EXPECT_EQ(result.closeSheet, c.closes);
  EXPECT_EQ(result.toast, c.toast);
  EXPECT_EQ(result.errorLine, c.errorLine);
  EXPECT_EQ(result.remainingText, c.remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ImportOutcomeTexts,
    ::testing::Values(
        OutcomeCase{"OneAdded", 1, {1, {}, {}, false, std::nullopt}, true, "Job added to your workspace", std::nullopt, ""},
        OutcomeCase{"TwoAdded", 2, {2, {}, {}, false, std::nullopt}, true,
                    "Added 2 jobs. Choose Auto Apply to prepare your queue.", std::nullopt, ""},
        OutcomeCase{"AddedButRefreshFailed", 1, {1, {}, {}, false, "Local service timed out."}, true,
                    "Job added to your workspace Jobs are saved; workspace refresh failed: Local service timed out.",
                    std::nullopt, ""},
        OutcomeCase{"SecondOfThreeFailed", 3, {2, {{"https://b.example.com/2", "That page is not a job posting."}}, {}, false,
                    std::nullopt}, false, std::nullopt,
                    "Added 2 · Failed 1 · Not attempted 0. That page is not a job posting.", "https://b.example.com/2"},
        OutcomeCase{"StoppedAfterFirst", 5,
                    {1, {}, {"https://e.example.com/2", "https://e.example.com/3", "https://e.example.com/4",
                             "https://e.example.com/5"}, true, std::nullopt},
                    false, std::nullopt,
                    "Added 1 · Failed 0 · Not attempted 4. Stopped after the current link. Added jobs stay saved.",
                    "https://e.example.com/2\nhttps://e.example.com/3\nhttps://e.example.com/4\nhttps://e.example.com/5"},
        OutcomeCase{"FailuresFirstThenUntriedAndRefreshError", 3,
                    {0, {{"https://a.example.com/1", "First failed."}, {"https://a.example.com/2", "Second failed."}},
                     {"https://a.example.com/3"}, true, "Offline."},
                    false, std::nullopt,
                    "Added 0 · Failed 2 · Not attempted 1. Stopped after the current link. Added jobs stay saved. "
                    "Second failed. Jobs are saved; workspace refresh failed: Offline.",
                    "https://a.example.com/1\nhttps://a.example.com/2\nhttps://a.example.com/3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportTexts, ProgressButtonAndCancellation) {
  JobImportProgress progress;
  progress.total = 5;
  progress.attempted = 2;
  progress.added = 1;
  progress.failed = 0;
  EXPECT_EQ(importProgressHeadline(progress), "Adding 2 of 5…");
  EXPECT_EQ(importProgressCounts(progress), "Attempted 2/5 · Added 1 · Failed 0");
  progress.isStopping = true;
  EXPECT_EQ(importProgressHeadline(progress), "Stopping after the current link…");
  progress.phase = JobImportProgress::Phase::refreshing;
  EXPECT_EQ(importProgressHeadline(progress), "Refreshing workspace…");

  EXPECT_EQ(addJobsButtonTitle("https://a.example.com/1", false), "Add to workspace");
  // The title looks only at line breaks in the raw text.
  EXPECT_EQ(addJobsButtonTitle("https://a.example.com/1\n", false), "Add to Auto Apply queue");
  EXPECT_EQ(addJobsButtonTitle("https://a.example.com/1\nhttps://a.example.com/2", true), "Adding…");
  EXPECT_EQ(importCanceledMessage(2),
            "Import canceled. 2 confirmed jobs stay saved. A canceled request may already have been saved; refresh "
            "the workspace before retrying its link.");
}

}  // namespace
}  // namespace tavix
