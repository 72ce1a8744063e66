// The parser of the date texts a job holds, with a cache by exact text.
//
// Formats, tried in this order: RFC 3339 date-time with fractional seconds, the same without them
// (a zone designator, "Z" or ±hh:mm, is required by both), then — for a text of exactly 10
// characters — "yyyy-MM-dd" as midnight UTC, otherwise "yyyy-MM-dd HH:mm:ss" as UTC (both strict,
// en_US_POSIX, the whole text). Texts no format accepts give no date and are not cached.
//
// Thread-safe: cache look-ups take only the cache's shared lock; every use of the formatters and
// every store into the cache happens under the parser's lock. The cache holds at most 10,000 texts;
// when full, an arbitrary entry is dropped for each new one.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/date.h"

namespace tavix {

class JobDateParser {
 public:
  static constexpr std::size_t kCacheLimit = 10000;

  JobDateParser();
  ~JobDateParser();
  JobDateParser(const JobDateParser&) = delete;
  JobDateParser& operator=(const JobDateParser&) = delete;

  [[nodiscard]] std::optional<Date> parse(std::string_view text);

  [[nodiscard]] std::size_t cacheCount() const;
  [[nodiscard]] bool isCached(std::string_view text) const;

 private:
  struct Formatters;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };

  [[nodiscard]] std::optional<Date> lookUp(std::string_view text) const;
  [[nodiscard]] std::optional<Date> parseUncached(std::string_view text);
  void store(std::string_view text, Date date);

  std::mutex lock_;  // guards the formatters and every store into the cache
  mutable std::shared_mutex cacheLock_;
  std::unordered_map<std::string, Date, TextHash, std::equal_to<>> cache_;
  std::unique_ptr<Formatters> formatters_;
};

// RFC 3339 internet date-time: "2024-05-01T08:30:00Z", "…00.250+02:00". `fractional` says whether
// the seconds must carry a fraction (true) or must not (false). Exposed for tests.
[[nodiscard]] std::optional<Date> parseInternetDateTime(std::string_view text, bool fractional);

}  // namespace tavix
