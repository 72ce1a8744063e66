// A benchmark's figure beside its limit, taken in the same run: the limit is the least work the
// same result needs (a bare parse, a bare walk, bare writes, an empty call), timed once beside
// each timed iteration and outside its timing, so that both see the same machine at the same
// moment. The ratio of their medians carries between machines where the figures do not.
//
// Counters: `figure_ms` (median of the iterations), `limit_ms` (median of the limit's runs) and
// `limit_ratio` (figure_ms / limit_ms); with reportFirst, `first_ms` and `first_ratio` (the first
// iteration alone).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tavix::bench {

class LimitBeside {
 public:
  using Clock = std::chrono::steady_clock;

  // Times `work` as one iteration's figure (call it inside the timed part of the loop).
  template <class Work>
  decltype(auto) figure(Work&& work) {
    const auto start = Clock::now();
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      figures_.push_back(Clock::now() - start);
    } else {
      decltype(auto) result = work();
      figures_.push_back(Clock::now() - start);
      return result;
    }
  }

  // Records an iteration's figure that the caller timed itself (a page clock, an event's time).
  void addFigure(Clock::duration figure) { figures_.push_back(figure); }
  void addLimit(Clock::duration limit) { limits_.push_back(limit); }

  // Runs `limit` once with the benchmark's timing paused.
  template <class Limit>
  void limit(benchmark::State& state, Limit&& limit) {
    state.PauseTiming();
    const auto start = Clock::now();
    limit();
    limits_.push_back(Clock::now() - start);
    state.ResumeTiming();
  }

  // Sets the three counters; nothing when either side has no run.
  void report(benchmark::State& state) {
    if (figures_.empty() || limits_.empty()) return;
    const double figure = medianMs(figures_);
    const double limit = medianMs(limits_);
    state.counters["figure_ms"] = figure;
    state.counters["limit_ms"] = limit;
    state.counters["limit_ratio"] = limit > 0 ? figure / limit : 0;
  }

  // Sets `first_ms` and `first_ratio`: the first iteration's figure, and its ratio to the first
  // limit (a document's first call, say, which makes what the later calls reuse); nothing when
  // either side has no run.
  void reportFirst(benchmark::State& state) const {
    if (figures_.empty() || limits_.empty()) return;
    const double figure = std::chrono::duration<double, std::milli>(figures_.front()).count();
    const double limit = std::chrono::duration<double, std::milli>(limits_.front()).count();
    state.counters["first_ms"] = figure;
    state.counters["first_ratio"] = limit > 0 ? figure / limit : 0;
  }

 private:
  static double medianMs(std::vector<Clock::duration> runs) {
    const auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
    std::nth_element(runs.begin(), middle, runs.end());
    return std::chrono::duration<double, std::milli>(*middle).count();
  }

  std::vector<Clock::duration> figures_;
  std::vector<Clock::duration> limits_;
};

// The median of `values` (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// For a figure that is not a time (memory, say): sets figure_<unit> and limit_<unit> to the medians
// of `figures` and `limits`, and limit_ratio to their ratio; nothing when either side has no run.
inline void reportLimitRatio(benchmark::State& state, std::vector<double> figures, std::vector<double> limits,
                             const std::string& unit) {
  if (figures.empty() || limits.empty()) return;
  const auto median = [](std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  };
  const double figure = median(figures);
  const double limit = median(limits);
  state.counters["figure_" + unit] = figure;
  state.counters["limit_" + unit] = limit;
  state.counters["limit_ratio"] = limit > 0 ? figure / limit : 0;
}

}  // namespace tavix::bench
