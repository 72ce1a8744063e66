// Page-script texts for the scan and fill benchmarks: the text of a file that an environment
// variable names, and a second text run in turns with a benchmark's own in the same page, so that
// the two share the page, the web process and the moment (two runs of a benchmark differ by up to
// half on a shared host).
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
#include <utility>
#include <vector>

#include "limit_ratio.h"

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
