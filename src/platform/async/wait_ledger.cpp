/*
 * Adds up waiting time per call site and also keeps each wait as a time span, in the order
 * recorded. While recording is on, record() feeds both stores; a caller notes totals() or
 * spellCount() at one moment and later gets what was added since from between() or spellsFrom().
 * The interval arithmetic works only on the lists passed in.
 */
#include "platform/async/wait_ledger.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tavix::wait_ledger {

namespace {

bool on = false;

std::map<Site, Sum>& ledger() {
  static std::map<Site, Sum> sums;
  return sums;
}

std::vector<Spell>& spells() {
  static std::vector<Spell> recorded;
  return recorded;
}

// The stretches sorted and merged where they overlap or touch; empty ones left out.
std::vector<Stretch> merged(std::vector<Stretch> stretches) {
  std::erase_if(stretches, [](const Stretch& stretch) { return !(stretch.end > stretch.start); });
  std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
  std::vector<Stretch> result;
  for (const Stretch& stretch : stretches) {
    // Sorting by start means only the last result can meet the next stretch: 0-5, 5-8 and 6-7
    // become 0-8, where max keeps the inner 6-7 from shortening it.
    if (!result.empty() && stretch.start <= result.back().end) {
      result.back().end = std::max(result.back().end, stretch.end);
    } else {
      result.push_back(stretch);
    }
  }
  return result;
}

}  // namespace

// Switching off only stops new records; sums and spells already stored remain.
void setEnabled(bool enabled) { on = enabled; }

bool enabled() { return on; }

void record(Kind kind, const Where& where, std::chrono::steady_clock::duration waited) {
  if (!on) return;
  std::string_view file = where.file;
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  Site site{kind, std::string(file), static_cast<int>(where.line), where.function};
  Sum& sum = ledger()[site];
  sum.milliseconds += std::chrono::duration<double, std::milli>(waited).count();
  ++sum.count;
  const auto end = std::chrono::steady_clock::now();
  // The start is computed back from now, so record() has to be called right as the wait ends. The
  // site is moved only here, after the ledger has used it as a key.
  spells().push_back(Spell{std::move(site), end - waited, end});
}

std::size_t spellCount() { return spells().size(); }

std::vector<Spell> spellsFrom(std::size_t first) {
  const auto& all = spells();
  if (first >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
}

double coveredMilliseconds(std::vector<Stretch> calls, std::vector<Stretch> pauses) {
  const auto within = merged(std::move(calls));
  const auto covering = merged(std::move(pauses));
  double covered = 0;
  // Both lists are sorted and disjoint: one pass over the pairs that can meet.
  std::size_t pause = 0;
  for (const Stretch& call : within) {
    while (pause < covering.size() && covering[pause].end <= call.start) ++pause;
    // The inner index leaves `pause` in place, since one pause can reach into the next call: calls
    // 0-4 and 6-10 with a pause 3-7 give 1 + 1 = 2.
    for (std::size_t at = pause; at < covering.size() && covering[at].start < call.end; ++at) {
      covered += std::min(call.end, covering[at].end) - std::max(call.start, covering[at].start);
    }
  }
  return covered;
}

std::map<Site, Sum> totals() { return ledger(); }

std::map<Site, Sum> between(const std::map<Site, Sum>& before, const std::map<Site, Sum>& after) {
  std::map<Site, Sum> difference;
  for (const auto& [site, sum] : after) {
    Sum earlier;
    if (const auto found = before.find(site); found != before.end()) earlier = found->second;
    // An unchanged count means no new wait at this site, so it is left out.
    if (sum.count == earlier.count) continue;
    difference[site] = Sum{sum.milliseconds - earlier.milliseconds, sum.count - earlier.count};
  }
  return difference;
}

}  // namespace tavix::wait_ledger
