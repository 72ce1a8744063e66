// The point in time used by the records: milliseconds since 1970 on the system clock, in UTC.
// Milliseconds are the precision of the date texts that the local service sends (fractional ISO
// 8601 seconds are read to the millisecond); the range covers the year 1 that sorts undated jobs.
#pragma once

#include <chrono>

namespace tavix {

using Date = std::chrono::sys_time<std::chrono::milliseconds>;

// 1 January of the year 1, 00:00 UTC: the date that sorts before every real date.
inline constexpr Date kDistantPast{std::chrono::milliseconds(-62135596800000LL)};

[[nodiscard]] inline Date currentDate() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

}  // namespace tavix
