// A user's wait split by what spent it, from the wait ledger (platform/async/wait_ledger.h): the
// pauses the application makes on purpose, the polls that wait on a clock, the page-script calls,
// the HTTP requests and the pool jobs, each summed by the line that awaited it. What is left of
// the wait is the main loop's own work between them (the waits do not overlap: a pause, a request
// and a pool job are never awaited inside a page-script call).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/wait_ledger.h"

namespace tavix::bench {

// The waits of work that runs beside the user's and holds none of it up: the service's pipeline
// watch (`DesktopService::pollPause`, 2 s sleeps) and the Auto Apply queue's progress line, which
// shows the batch's elapsed time every 500 ms (the queue's clock).
inline bool isBesideTheWork(const wait_ledger::Site& site) {
  return site.function.find("pollPause") != std::string::npos || site.file == "auto_apply_clock.cpp";
}

struct WaitSplit {
  double pauses = 0;     // the application's deliberate pauses (the sites `isPause` names)
  double polls = 0;      // every other timed sleep: a wait on a clock
  double pageCalls = 0;  // page-script calls, from the call to its answer
  double requests = 0;   // HTTP requests to the services, from the send to the answer
  double pool = 0;       // pool jobs (reading, hashing, decoding)
  double other = 0;      // GIO-style calls (snapshots and the like)
  double alongside = 0;  // the waits of work that runs beside the measured one (`isAlongside`)
  std::map<wait_ledger::Site, wait_ledger::Sum> sites;

  [[nodiscard]] double waited() const { return pauses + polls + pageCalls + requests + pool + other; }

  // The ledger's sums since `before`.
  static WaitSplit since(const std::map<wait_ledger::Site, wait_ledger::Sum>& before,
                         const std::function<bool(const wait_ledger::Site&)>& isPause,
                         const std::function<bool(const wait_ledger::Site&)>& isAlongside = nullptr) {
    WaitSplit split;
    split.sites = wait_ledger::between(before, wait_ledger::totals());
    for (const auto& [site, sum] : split.sites) {
      if (isAlongside && isAlongside(site)) {
        split.alongside += sum.milliseconds;
        continue;
      }
      switch (site.kind) {
        case wait_ledger::Kind::pause:
          (isPause(site) ? split.pauses : split.polls) += sum.milliseconds;
          break;
        case wait_ledger::Kind::pageCall:
          split.pageCalls += sum.milliseconds;
          break;
        case wait_ledger::Kind::request:
          split.requests += sum.milliseconds;
          break;
        case wait_ledger::Kind::pool:
          split.pool += sum.milliseconds;
          break;
        case wait_ledger::Kind::gio:
          split.other += sum.milliseconds;
          break;
      }
    }
    return split;
  }

  // The page-script calls and pauses of the sites that `matches` names.
  [[nodiscard]] double of(const std::function<bool(const wait_ledger::Site&)>& matches) const {
    double total = 0;
    for (const auto& [site, sum] : sites) {
      if (matches(site)) total += sum.milliseconds;
    }
    return total;
  }

  // Counters `<name>_pause_ms` (as the ledger measured them), `_poll_ms`, `_page_call_ms`, `_request_ms`, `_pool_ms`, `_main_ms`
  // (what no wait covers) beside the whole wait.
  void report(benchmark::State& state, const std::string& name, double whole) const {
    state.counters[name + "_pause_ms"] = pauses;
    state.counters[name + "_poll_ms"] = polls;
    state.counters[name + "_page_call_ms"] = pageCalls;
    state.counters[name + "_request_ms"] = requests;
    state.counters[name + "_pool_ms"] = pool + other;
    state.counters[name + "_main_ms"] = whole - waited();
  }

  // Every site, longest first, on standard error.
  void print(const char* name, double whole) const {
    static constexpr const char* kKinds[] = {"pause", "gio", "pool", "page call", "request"};
    std::vector<std::pair<wait_ledger::Site, wait_ledger::Sum>> ordered(sites.begin(), sites.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.second.milliseconds > b.second.milliseconds; });
    std::fprintf(stderr,
                 "%s: %.0f ms, of which waited %.0f ms (pauses %.0f, polls %.0f, page calls %.0f, requests %.0f, pool "
                 "%.0f); beside it %.0f ms\n",
                 name, whole, waited(), pauses, polls, pageCalls, requests, pool + other, alongside);
    for (const auto& [site, sum] : ordered) {
      std::string_view function = site.function;
      if (const auto open = function.find('('); open != std::string_view::npos) function = function.substr(0, open);
      if (const auto space = function.rfind(' '); space != std::string_view::npos) function.remove_prefix(space + 1);
      std::fprintf(stderr, "  %8.1f ms %4d× %-9s %s:%d %.*s\n", sum.milliseconds, sum.count,
                   kKinds[static_cast<int>(site.kind)], site.file.c_str(), site.line, static_cast<int>(function.size()),
                   function.data());
    }
  }
};

}  // namespace tavix::bench
