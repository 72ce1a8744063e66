// The date texts of a job: the parser with its cache, and the internet date-time reader under it.
#include <chrono>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "model/job.h"
#include "model/job_date_parser.h"

namespace {

// The instant as an internet date-time in UTC with milliseconds, or "" outside the years 0 to 9999.
std::string internetText(tavix::Date date) {
  using namespace std::chrono;
  // The sqlite form reads years of any length ("70240-5-01 08:30:00"), beyond the range of a
  // calendar year here as well as of the internet form.
  if (date < sys_days(year(0) / January / 1) || date >= sys_days(year(10000) / January / 1)) return {};
  const auto day = floor<days>(date);
  const year_month_day ymd(day);
  const hh_mm_ss<milliseconds> time(date - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), long(time.hours().count()), long(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  std::string whole = text;
  std::snprintf(text, sizeof text, ".%03lld", static_cast<long long>(time.subseconds().count()));
  return whole.insert(whole.size() - 1, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  using fuzz::require;
  static JobDateParser parser;
  const std::string_view text = fuzz::textOf(data, size);
  const auto first = parser.parse(text);
  require(parser.parse(text) == first, "a second parse of the same text (from the cache) differs");
  require(Job::parseAPIDate(std::string(text)) == first, "the job's date reader disagrees with a parser of its own");
  // The internet date-time forms come first, fractional seconds before whole ones.
  const auto fractional = parseInternetDateTime(text, true);
  const auto whole = parseInternetDateTime(text, false);
  if (fractional) require(first == fractional, "the parser disagrees with its fractional form");
  if (whole) require(first == whole, "the parser disagrees with its whole-second form");
  // Any instant read, written back in UTC with milliseconds, reads as the same instant.
  if (first) {
    if (const std::string again = internetText(*first); !again.empty()) {
      require(parseInternetDateTime(again, true) == first, "an instant written back in UTC reads differently");
    }
  }
  return 0;
}
