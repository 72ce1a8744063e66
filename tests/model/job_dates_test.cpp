// Tests of the job date parser, its cache, and the blank-text helper.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/job.h"
#include "model/job_date_parser.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using namespace std::chrono;

// The instant at a UTC wall-clock time.
Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0, int millis = 0) {
  return Date(sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second) +
              milliseconds(millis));
}

struct DateCase {
  const char* label;
  const char* text;
  std::optional<Date> expected;
};

class JobDateTest : public ::testing::TestWithParam<DateCase> {};

// Tests each accepted form and the texts that give no date.
TEST_P(JobDateTest, Parses) {
  const DateCase& c = GetParam();
  EXPECT_EQ(Job::parseAPIDate(std::string(c.text)), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JobDateTest,
    ::testing::Values(
        DateCase{"fractional UTC", "2024-05-01T08:30:00.250Z", utc(2024, 5, 1, 8, 30, 0, 250)},
        DateCase{"microseconds cut to milliseconds", "2024-05-01T08:30:00.123456+00:00", utc(2024, 5, 1, 8, 30, 0, 123)},
        DateCase{"whole seconds UTC", "2024-05-01T08:30:00Z", utc(2024, 5, 1, 8, 30)},
        DateCase{"positive offset", "2024-05-01T08:30:00+02:00", utc(2024, 5, 1, 6, 30)},
        DateCase{"negative offset over midnight", "2024-05-01T22:30:00-05:00", utc(2024, 5, 2, 3, 30)},
        DateCase{"no zone designator", "2024-05-01T08:30:00", std::nullopt},
        DateCase{"fraction without zone", "2024-05-01T08:30:00.5", std::nullopt},
        DateCase{"day form", "2024-05-01", utc(2024, 5, 1)},
        DateCase{"leap day", "2024-02-29", utc(2024, 2, 29)},
        DateCase{"invalid day", "2023-02-29", std::nullopt},
        DateCase{"month 13", "2024-13-01", std::nullopt},
        DateCase{"SQL form as UTC", "2024-05-01 08:30:00", utc(2024, 5, 1, 8, 30)},
        DateCase{"SQL form with trailing text", "2024-05-01 08:30:00 UTC", std::nullopt},
        DateCase{"day form with trailing text", "2024-05-01x", std::nullopt},
        DateCase{"hour 24", "2024-05-01T24:00:00Z", std::nullopt},
        DateCase{"blank", "   ", std::nullopt},
        DateCase{"empty", "", std::nullopt},
        DateCase{"words", "yesterday", std::nullopt}),
    testing::caseName<DateCase>);

// Tests that absent and blank texts never reach the parser and are not cached.
TEST(JobDateParserTest, BlankTextsLeaveTheCacheUntouched) {
  EXPECT_EQ(Job::parseAPIDate(std::nullopt), std::nullopt);
  const std::size_t before = Job::dateParser().cacheCount();
  EXPECT_EQ(Job::parseAPIDate(std::string(" \t\n")), std::nullopt);
  EXPECT_EQ(Job::dateParser().cacheCount(), before);
}

// Tests that parsed texts are cached by their exact text, and failed texts are not.
TEST(JobDateParserTest, CachesExactTextsThatParse) {
  JobDateParser parser;
  EXPECT_EQ(parser.parse("2030-01-02T03:04:05Z"), utc(2030, 1, 2, 3, 4, 5));
  EXPECT_TRUE(parser.isCached("2030-01-02T03:04:05Z"));
  EXPECT_FALSE(parser.isCached("2030-01-02T03:04:05.000Z"));
  EXPECT_EQ(parser.parse("2030-01-02T03:04:05"), std::nullopt);
  EXPECT_FALSE(parser.isCached("2030-01-02T03:04:05"));
  EXPECT_EQ(parser.cacheCount(), 1u);
  EXPECT_EQ(parser.parse("2030-01-02T03:04:05Z"), utc(2030, 1, 2, 3, 4, 5));  // from the cache
}

// Tests that the cache never holds more than its limit.
TEST(JobDateParserTest, CacheIsBounded) {
  JobDateParser parser;
  const Date start = utc(2000, 1, 1);
  for (std::size_t i = 0; i < JobDateParser::kCacheLimit + 50; ++i) {
    const auto time = floor<seconds>(start + seconds(static_cast<std::int64_t>(i)));
    const auto dayPart = floor<days>(time);
    const year_month_day date(dayPart);
    const hh_mm_ss clock(time - dayPart);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()));
    ASSERT_EQ(parser.parse(text), Date(time)) << text;
  }
  EXPECT_EQ(parser.cacheCount(), JobDateParser::kCacheLimit);
}

// Tests that many threads parsing the same and different texts all get the right dates.
TEST(JobDateParserTest, ConcurrentUse) {
  JobDateParser parser;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&parser, &wrong, t] {
      for (int i = 0; i < 300; ++i) {
        const int day = 1 + (i + t) % 28;
        const std::string text = "2024-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        if (parser.parse(text) != utc(2024, 3, static_cast<unsigned>(day))) ++wrong;
        if (parser.parse("2024-03-01 10:00:00") != utc(2024, 3, 1, 10)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Tests the blank-text helper: untrimmed text back, or absent.
TEST(NilIfBlank, KeepsTextUntrimmedOrGivesNone) {
  EXPECT_EQ(nilIfBlank(" a "), std::optional<std::string>(" a "));
  EXPECT_EQ(nilIfBlank(" \t\n "), std::nullopt);
  EXPECT_EQ(nilIfBlank(""), std::nullopt);
  EXPECT_EQ(nilIfBlank(std::optional<std::string>()), std::nullopt);
}

}  // namespace
}  // namespace tavix
