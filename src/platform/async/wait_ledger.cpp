#include "platform/async/wait_ledger.h"

#include <string_view>

namespace tavix::wait_ledger {

namespace {

bool on = false;

std::map<Site, Sum>& ledger() {
  static std::map<Site, Sum> sums;
  return sums;
}

}  // namespace

void setEnabled(bool enabled) { on = enabled; }

bool enabled() { return on; }

void record(Kind kind, const Where& where, std::chrono::steady_clock::duration waited) {
  if (!on) return;
  std::string_view file = where.file;
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  Sum& sum = ledger()[Site{kind, std::string(file), static_cast<int>(where.line), where.function}];
  sum.milliseconds += std::chrono::duration<double, std::milli>(waited).count();
  ++sum.count;
}

std::map<Site, Sum> totals() { return ledger(); }

std::map<Site, Sum> between(const std::map<Site, Sum>& before, const std::map<Site, Sum>& after) {
  std::map<Site, Sum> difference;
  for (const auto& [site, sum] : after) {
    Sum earlier;
    if (const auto found = before.find(site); found != before.end()) earlier = found->second;
    if (sum.count == earlier.count) continue;
    difference[site] = Sum{sum.milliseconds - earlier.milliseconds, sum.count - earlier.count};
  }
  return difference;
}

}  // namespace tavix::wait_ledger
