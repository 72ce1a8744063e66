#pragma once
// WaitLedger: how long the main context's tasks waited, summed by the kind of wait and the source
// line that awaited it (a pause, a GIO-style call, a pool job, a page-script call, an HTTP request). Off unless
// switched on: the benchmarks switch it on to tell what a user's wait is spent on. Main thread only.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tavix::wait_ledger {

enum class Kind { pause, gio, pool, pageCall, request };

// The source line that awaits, taken where the awaiting call is written: as a default argument,
// `Where::here()` names its caller's caller's line. The compilers' own builtins, which GCC and
// clang both have, where std::source_location needs a newer clang than the fuzzing build's.
struct Where {
  const char* file = "";
  unsigned line = 0;
  const char* function = "";
  [[nodiscard]] static constexpr Where here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept {
    return Where{file, line, function};
  }
};

struct Site {
  Kind kind = Kind::pause;
  std::string file;  // the source file's name without its folders
  int line = 0;
  std::string function;
  auto operator<=>(const Site&) const = default;
};

struct Sum {
  double milliseconds = 0;
  int count = 0;
};

void setEnabled(bool enabled);
[[nodiscard]] bool enabled();
void record(Kind kind, const Where& where, std::chrono::steady_clock::duration waited);
// Everything recorded since the ledger was switched on.
[[nodiscard]] std::map<Site, Sum> totals();
// `after` less `before`, site by site; sites with nothing between them are left out.
[[nodiscard]] std::map<Site, Sum> between(const std::map<Site, Sum>& before, const std::map<Site, Sum>& after);

// One recorded wait: its site, and when it began and ended on the steady clock.
struct Spell {
  Site site;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point end;
};
// The number of waits recorded since the ledger was switched on.
[[nodiscard]] std::size_t spellCount();
// The waits recorded from the `first`th on, in the order they ended.
[[nodiscard]] std::vector<Spell> spellsFrom(std::size_t first);

// A stretch of time in milliseconds on some one clock, from `start` to `end`.
struct Stretch {
  double start = 0;
  double end = 0;
};
// How much of the calls' time the pauses cover: the length of the pauses' union clipped to the
// calls' union, so that overlapping or nested pauses count once, a pause counts only while a call
// waits on it, and the result is never more than the calls' own time. Stretches that end before
// they start count as empty.
[[nodiscard]] double coveredMilliseconds(std::vector<Stretch> calls, std::vector<Stretch> pauses);

// Records the time from its making to its end when the ledger was on at its making.
class Span {
 public:
  Span(Kind kind, const Where& where)
      : kind_(kind), where_(where), start_(enabled() ? std::chrono::steady_clock::now() : Clock::time_point{}) {}
  ~Span() {
    if (start_ != Clock::time_point{}) record(kind_, where_, Clock::now() - start_);
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  Kind kind_;
  Where where_;
  Clock::time_point start_;
};

}  // namespace tavix::wait_ledger
