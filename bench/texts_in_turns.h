// Page-script texts for the scan and fill benchmarks: the text of a file that an environment
// variable names; one measured run of a script with its waits taken out; the pointer press that
// both limits make; and a second text run in turns with a benchmark's own in the same page, so
// that the two share the page, the web process and the moment (two runs of a benchmark differ by up
// to half on a shared host).
//
// Counters of TextsInTurns: `against_ms` (the other text's median) and `against_ratio` (the median
// over the iterations of the own text's figure over the other's; below 1 the own text is faster).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "limit_ratio.h"
#include "support/browser/microtask_waits.h"

namespace tavix::bench {

// The text of the file that the environment variable names; nothing when it is unset or empty.
inline std::optional<std::string> fileTextNamedBy(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::ifstream file(path);
  if (!file) throw std::runtime_error(std::string("cannot read ") + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A call body that runs `prelude`, then awaits `script` into `result` with its waits taken out
// (their requested delays in `waits`) and times it into `elapsed` (ms); `report` then returns what
// the benchmark reads from those three.
inline std::string measuredRun(std::string_view prelude, const std::string& script, std::string_view report) {
  return std::string(prelude) +
         tavix::testing::awaitWithoutWaits(script, "const start = performance.now();",
                                           "const elapsed = performance.now() - start;") +
         std::string(report);
}

// `press(target, inset)`: a press as a pointer makes it, the whole sequence at `inset` pixels into
// the target's box.
inline constexpr std::string_view kPressScript = R"JS(
    const press = (target, inset) => {
      const box = target.getBoundingClientRect();
      const common = { bubbles: true, cancelable: true, composed: true, clientX: box.left + inset, clientY: box.top + inset, button: 0 };
      const pointer = { ...common, pointerId: 1, pointerType: "mouse", isPrimary: true };
      target.dispatchEvent(new PointerEvent("pointerdown", { ...pointer, buttons: 1 }));
      target.dispatchEvent(new MouseEvent("mousedown", { ...common, buttons: 1 }));
      target.dispatchEvent(new PointerEvent("pointerup", { ...pointer, buttons: 0 }));
      target.dispatchEvent(new MouseEvent("mouseup", { ...common, buttons: 0 }));
      target.dispatchEvent(new MouseEvent("click", { ...common, buttons: 0 }));
    };
)JS";

// A benchmark's other text, when one is given: it runs before the own text in every other
// iteration (the second, the fourth, …), else after the iteration's limit, which so always follows
// the own text.
class TextsInTurns {
 public:
  explicit TextsInTurns(std::optional<std::string> other) : other_(std::move(other)) {}

  explicit operator bool() const { return other_.has_value(); }
  const std::string& other() const { return *other_; }
  bool otherFirst(std::size_t iteration) const { return other_ && iteration % 2 == 1; }

  // One iteration's figures. A figure under the clock's step reads 0 ms: such a pair gives no ratio.
  void add(double own, double other) {
    others_.push_back(other);
    if (own > 0 && other > 0) ratios_.push_back(own / other);
  }

  // Sets the counters; nothing without another text, no ratio without a pair.
  void report(benchmark::State& state) const {
    if (!other_) return;
    state.counters["against_ms"] = median(others_);
    if (!ratios_.empty()) state.counters["against_ratio"] = median(ratios_);
  }

 private:
  std::optional<std::string> other_;
  std::vector<double> others_;
  std::vector<double> ratios_;
};

}  // namespace tavix::bench
