/*
 * Turns date texts into instants and remembers the ones it could read. A call to parse first asks
 * the cache under a shared lock; on a miss it takes the parser's lock, runs the hand-written
 * date-time reader twice (with a fraction, then without), falls back to one of two ICU formatters,
 * and stores a success. Locks nest in one order, the parser's lock outside the cache's, and new
 * code must keep that order to avoid a deadlock.
 */
#include "model/job_date_parser.h"

#include <cmath>

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/text/text.h"

namespace tavix {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at `position`; advances it.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count) {
  // The length is checked first and the position moves only after the last digit is read, so a
  // failed read leaves the position where it was.
  if (position + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[position + i];
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  position += count;
  return value;
}

bool expect(std::string_view text, std::size_t& position, char wanted) {
  if (position >= text.size() || text[position] != wanted) return false;
  ++position;
  return true;
}

// The fixed locale keeps the user's language settings out of the parsing. The formatter takes
// ownership of the zone passed to adoptTimeZone. A null result is allowed: parseWhole answers it
// with no date.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const char* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                           icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return nullptr;
  formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8("UTC")));
  formatter->setLenient(false);
  return formatter;
}

// Strict, whole-text parse with a fixed-format formatter.
std::optional<Date> parseWhole(const icu::SimpleDateFormat* formatter, std::string_view text) {
  if (!formatter) return std::nullopt;
  const icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  icu::ParsePosition position(0);
  const UDate parsed = formatter->parse(input, position);
  // ICU may stop early and still report success, so trailing text is caught by comparing the end
  // index with the length. Both count UTF-16 units, which is why the converted input is measured
  // and not the UTF-8 text.
  if (position.getErrorIndex() != -1 || position.getIndex() != input.length()) return std::nullopt;
  return Date(milliseconds(static_cast<std::int64_t>(std::llround(parsed))));
}

}  // namespace

std::optional<Date> parseInternetDateTime(std::string_view text, bool fractional) {
  std::size_t p = 0;
  const auto year = digits(text, p, 4);
  if (!year || !expect(text, p, '-')) return std::nullopt;
  const auto month = digits(text, p, 2);
  if (!month || !expect(text, p, '-')) return std::nullopt;
  const auto day = digits(text, p, 2);
  if (!day || !expect(text, p, 'T')) return std::nullopt;
  const auto hour = digits(text, p, 2);
  if (!hour || !expect(text, p, ':')) return std::nullopt;
  const auto minute = digits(text, p, 2);
  if (!minute || !expect(text, p, ':')) return std::nullopt;
  const auto second = digits(text, p, 2);
  if (!second) return std::nullopt;

  // The loop below pads short fractions with zeros: ".25" gives 2, 25, 250 milliseconds, and
  // ".123456" gives 123.
  int millis = 0;
  if (p < text.size() && text[p] == '.') {
    if (!fractional) return std::nullopt;
    ++p;
    const std::size_t start = p;
    while (p < text.size() && isDigit(text[p])) ++p;
    if (p == start) return std::nullopt;
    // Milliseconds: the first three digits, further digits cut off.
    for (std::size_t i = 0; i < 3; ++i) millis = millis * 10 + (start + i < p ? text[start + i] - '0' : 0);
  } else if (fractional) {
    return std::nullopt;
  }

  int offsetMinutes = 0;
  if (p < text.size() && text[p] == 'Z') {
    ++p;
  } else if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    const int sign = text[p] == '-' ? -1 : 1;
    ++p;
    const auto offsetHours = digits(text, p, 2);
    if (!offsetHours || !expect(text, p, ':')) return std::nullopt;
    const auto offsetMins = digits(text, p, 2);
    if (!offsetMins || *offsetHours > 23 || *offsetMins > 59) return std::nullopt;
    offsetMinutes = sign * (*offsetHours * 60 + *offsetMins);
  } else {
    return std::nullopt;  // no zone designator: the instant is unknown
  }
  // Anything left after the zone designator refuses the whole text.
  if (p != text.size()) return std::nullopt;

  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // The digit reader bounds only the number of digits, so the ranges are checked here. date.ok()
  // knows month lengths and leap years: 2024-02-30 is refused, and so is a second of 60.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const auto local = std::chrono::sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) +
                     milliseconds(millis);
  // The offset says how far local time is ahead of UTC, so it is subtracted: 08:30+02:00 has an
  // offset of 120 minutes and becomes 06:30 UTC.
  return Date(local - minutes(offsetMinutes));
}

struct JobDateParser::Formatters {
  std::unique_ptr<icu::SimpleDateFormat> day = makeFormatter("yyyy-MM-dd");
  std::unique_ptr<icu::SimpleDateFormat> sqlite = makeFormatter("yyyy-MM-dd HH:mm:ss");
};

JobDateParser::JobDateParser() : formatters_(std::make_unique<Formatters>()) { cache_.reserve(kCacheLimit); }

// Defined here because the header only declares Formatters, and unique_ptr needs the complete type
// to delete it.
JobDateParser::~JobDateParser() = default;

std::optional<Date> JobDateParser::parse(std::string_view text) {
  if (const auto cached = lookUp(text)) return cached;
  // Two threads may miss the same text together; the second then waits here, parses it again and
  // overwrites the entry with an equal date.
  std::lock_guard guard(lock_);
  const auto parsed = parseUncached(text);
  if (parsed) store(text, *parsed);
  return parsed;
}

std::optional<Date> JobDateParser::lookUp(std::string_view text) const {
  std::shared_lock guard(cacheLock_);
  const auto found = cache_.find(text);
  if (found == cache_.end()) return std::nullopt;
  return found->second;
}

std::optional<Date> JobDateParser::parseUncached(std::string_view text) {
  if (auto date = parseInternetDateTime(text, /*fractional=*/true)) return date;
  if (auto date = parseInternetDateTime(text, /*fractional=*/false)) return date;
  if (text::graphemeCount(text) == 10) return parseWhole(formatters_->day.get(), text);
  return parseWhole(formatters_->sqlite.get(), text);
}

void JobDateParser::store(std::string_view text, Date date) {
  std::unique_lock guard(cacheLock_);
  // An entry already present is updated before the size check, so storing a known text again never
  // pushes another one out.
  if (const auto found = cache_.find(text); found != cache_.end()) {
    found->second = date;
    return;
  }
  if (cache_.size() >= kCacheLimit) cache_.erase(cache_.begin());
  cache_.emplace(std::string(text), date);
}

std::size_t JobDateParser::cacheCount() const {
  std::shared_lock guard(cacheLock_);
  return cache_.size();
}

bool JobDateParser::isCached(std::string_view text) const { return lookUp(text).has_value(); }

}  // namespace tavix
