/*
 * Turns the service's jobs, the latest search results and the filter settings into the ordered
 * lists and titled buckets of the sidebar. deriveVisibleJobs drops jobs by flags and keys read
 * from the snapshot, sorts the rest for one mode or merges four orders for the mixed one, and
 * passes that order to makeJobBuckets, which groups without sorting. sidebarJobs then chooses
 * between this result, the LinkedIn queue and the saved reviews, and sidebarJobBuckets groups the
 * list chosen for the same filter and page. Rebuilds on one thread share its working lists, which
 * each rebuild clears or overwrites before reading.
 */
#include "ui/sidebar/queue_filter_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "model/job_progress.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

// 480 hours are 20 days. The cap is exclusive and holds for "anytime" too, so outside "Applied" a
// job posted exactly 480 hours ago is already dropped.
constexpr double kPostedAgeCapHours = 480;

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// The state is optional, and an empty one compares unequal to both names, so a job without a state
// counts only through its resume.
bool countsAsTailored(const Job& job) {
  return job.hasResume || job.state == "tailored" || job.state == "ready_to_apply";
}

bool isFocusState(std::string_view state) {
  return isOneOf(state, {"needs_human", "ready_to_apply", "tailored", "scored"});
}

// -1, 0 or 1 for the common tie-break: company, then display title (both localised and case
// insensitive), then the URL as plain text.
int tieBreak(const Job& a, const Job& b) {
  // The exact test comes first to spare the localised comparison for equal names. Names that
  // differ only in case compare as 0 there, so "Acme" and "ACME" fall through to the title.
  if (a.company != b.company) {
    if (const int order = text::localizedCaseInsensitiveCompare(a.company, b.company)) return order;
  }
  const std::string titleA = a.displayTitle(), titleB = b.displayTitle();
  if (titleA != titleB) {
    if (const int order = text::localizedCaseInsensitiveCompare(titleA, titleB)) return order;
  }
  // Zero is left only for jobs with the same URL, and the callers then need a last criterion of
  // their own. They read the sign of the result, not its size.
  return a.url.compare(b.url);
}

// Higher first: negative when `a` precedes `b`.
template <typename T>
int higherFirst(const T& a, const T& b) {
  return a > b ? -1 : (a < b ? 1 : 0);
}

struct BucketTemplate {
  const char* id;
  const char* title;
  const char* detail;
};

// `pick` must return an index from 0 to N-1, as it is used unchecked. Jobs keep their given order
// inside a bucket and empty buckets are left out: picks of 0, 3, 0 over four templates give two
// buckets, the first with two jobs and the second with one.
template <std::size_t N, typename Pick>
std::vector<JobBucket> fillBuckets(const std::array<BucketTemplate, N>& templates, const std::vector<IndexedJob>& jobs,
                                   const std::shared_ptr<const JobSnapshot>& owner, Pick pick) {
  std::array<std::vector<const Job*>, N> members;
  for (const auto& indexed : jobs) members[pick(indexed)].push_back(indexed.job);
  std::vector<JobBucket> buckets;
  for (std::size_t index = 0; index < N; ++index) {
    if (members[index].empty()) continue;
    JobList list;
    // With an owner the list is built from the record pointers together with their snapshot, so
    // the pointers must be to that snapshot's jobs. Without one the records are added one at a
    // time.
    if (owner) {
      list = JobList(owner, std::move(members[index]));
    } else {
      for (const Job* job : members[index]) list.push_back(*job);
    }
    buckets.push_back({templates[index].id, templates[index].title, templates[index].detail, std::move(list)});
  }
  return buckets;
}

// The jobs by sorting date, later first, each date read once; equal dates keep their order, or
// with `thenByURL` go by URL as plain text.
std::vector<Job> laterFirst(std::vector<Job> jobs, bool thenByURL) {
  // Sorting pairs of date and index leaves the jobs in place, so the comparison can still read
  // their URLs by index.
  std::vector<std::pair<Date, std::size_t>> keys;
  keys.reserve(jobs.size());
  for (std::size_t index = 0; index < jobs.size(); ++index) keys.emplace_back(jobs[index].sortingDate(), index);
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return thenByURL && jobs[a.second].url < jobs[b.second].url;
  });
  std::vector<Job> sorted;
  sorted.reserve(jobs.size());
  // The moves start only after the sort has finished, and each index occurs once in the keys, so
  // no job is read after it was moved from.
  for (const auto& [date, index] : keys) sorted.push_back(std::move(jobs[index]));
  return sorted;
}

}  // namespace

const char* icon(JobSortMode mode) {
  switch (mode) {
    case JobSortMode::mixed: return "square.grid.2x2";
    case JobSortMode::skillMatch: return "sparkles";
    case JobSortMode::relevance: return "scope";
    case JobSortMode::newest: return "clock";
    case JobSortMode::latestMatches: return "sparkle.magnifyingglass";
  }
  return "scope";
}

// An empty result means that no score check is made, so unscored jobs pass. With a minimum,
// deriveVisibleJobs reads a missing score as -1, which fails both 8 and 9.
std::optional<std::int64_t> minimumScore(MatchFilter filter) {
  switch (filter) {
    case MatchFilter::any: return std::nullopt;
    case MatchFilter::strong: return 8;
    case MatchFilter::excellent: return 9;
  }
  return std::nullopt;
}

// These limits are inclusive, unlike the cap above: a job posted exactly 24 hours ago still passes
// "today". They match the bucket limits of the newest order, so both must change together.
std::optional<double> maximumHours(PostedFilter filter) {
  switch (filter) {
    case PostedFilter::anytime: return 480;
    case PostedFilter::today: return 24;
    case PostedFilter::threeDays: return 72;
    case PostedFilter::week: return 168;
  }
  return 480;
}

bool includes(WorkModeFilter filter, const Job& job) {
  // Returning early avoids working out the workplace when the filter accepts every job.
  if (filter == WorkModeFilter::any) return true;
  return includes(filter, JobSnapshot::workplaceOf(job));
}

bool includes(WorkModeFilter filter, const JobSnapshot::Workplace& place) {
  switch (filter) {
    case WorkModeFilter::any: return true;
    case WorkModeFilter::remote: return place.remote;
    case WorkModeFilter::hybrid: return place.hybrid;
    // A job that lists no workplace is not taken for onsite; it passes only the "any" filter.
    case WorkModeFilter::onsite: return !place.remote && !place.hybrid && place.listed;
  }
  return true;
}

bool includes(ResumeFilter filter, const Job& job) {
  switch (filter) {
    case ResumeFilter::any: return true;
    case ResumeFilter::tailored: return countsAsTailored(job);
    case ResumeFilter::needsTailoring: return !countsAsTailored(job);
  }
  return true;
}

namespace {

// The status filters by name, in the order of their bits in a job's queue flags; any other name
// reads as "All". "Focus" is the verdict when some job of the list is in a focus state.
constexpr std::array<std::string_view, 6> kStatusSelections{"All", "Applied", "New", "Ready", "Needs you", "Focus"};
// With six names the status bits are 0 to 5 and this flag is bit 6, value 64. The byte has room
// for one more name; with two more this flag would no longer fit and the type must be widened.
constexpr std::uint8_t kTailoredFlag = 1u << kStatusSelections.size();

// The queue filter's verdicts on one job for every status filter, and whether it counts as tailored.
std::uint8_t queueFlags(const Job& job) {
  // "Focus" is asked as if focus jobs existed, because one job can't know the rest of the list;
  // statusFlag settles that later. A job in state "scored" gets at least bit 0 (All), bit 2 (New)
  // and bit 5 (Focus).
  std::uint8_t flags = countsAsTailored(job) ? kTailoredFlag : 0;
  for (std::size_t bit = 0; bit < kStatusSelections.size(); ++bit) {
    if (JobQueueFilter::includes(job.state, kStatusSelections[bit], true)) flags |= static_cast<std::uint8_t>(1u << bit);
  }
  return flags;
}

// The bit of `selection` in a job's queue flags.
std::uint8_t statusFlag(std::string_view selection, bool hasFocusJobs) {
  // Without focus jobs, "Focus" reads as "All", which is bit 0. This must agree with
  // JobQueueFilter::includes, where the same case falls through to its last line.
  if (selection == "Focus" && !hasFocusJobs) return 1;
  const auto found = std::find(kStatusSelections.begin(), kStatusSelections.end(), selection);
  return static_cast<std::uint8_t>(1u << (found == kStatusSelections.end() ? 0 : found - kStatusSelections.begin()));
}

// Reads the verdict stored by queueFlags, so it gives the same answer as the overload that takes
// the job, without looking at the record.
bool includes(ResumeFilter filter, std::uint8_t flags) {
  switch (filter) {
    case ResumeFilter::any: return true;
    case ResumeFilter::tailored: return (flags & kTailoredFlag) != 0;
    case ResumeFilter::needsTailoring: return (flags & kTailoredFlag) == 0;
  }
  return true;
}

}  // namespace

// A job can pass several selections: "scored" is both new and in focus. A missing state counts as
// new.
bool JobQueueFilter::includes(const std::optional<std::string>& state, std::string_view selection, bool hasFocusJobs) {
  if (selection == "Applied") return state == "applied";
  if (selection == "New") return !state || isOneOf(*state, {"discovered", "enriched", "scored", "low_score"});
  if (selection == "Ready") return isReadyState(state);
  if (selection == "Needs you") return isNeedsUserState(state);
  if (selection == "Focus" && hasFocusJobs) return state && isFocusState(*state);
  // Reached by "All", by unknown names and by "Focus" when no job is in a focus state. Jobs
  // without a state stay, and only applied and archived ones are left out.
  return !state || (*state != "applied" && *state != "archived");
}

// Each step mixes the new value with shifted copies of the seed, so the result depends on the
// order of the fields. A value put into this hash must also take part in equality, or equal
// signatures could hash differently.
std::size_t JobFilterSignature::hashValue() const {
  std::size_t seed = 0;
  const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  combine(std::hash<std::int64_t>{}(jobsRevision));
  combine(std::hash<std::string>{}(search));
  combine(std::hash<std::string>{}(selectedFilter));
  combine(static_cast<std::size_t>(sort));
  combine(static_cast<std::size_t>(match));
  combine(static_cast<std::size_t>(posted));
  combine(static_cast<std::size_t>(workMode));
  combine(static_cast<std::size_t>(resume));
  return seed;
}

// The search text is normalised exactly as deriveVisibleJobs does it, so " Rust " and "rust" give
// equal signatures. The current time is not part of the signature, although the posted ages depend
// on it.
JobFilterSignature filterSignature(std::int64_t jobsRevision, const QueueFilters& filters) {
  return {jobsRevision,
          text::lowercased(text::trimWhitespaceAndNewlines(filters.search)),
          filters.selectedFilter,
          filters.sort,
          filters.match,
          filters.posted,
          filters.workMode,
          filters.resume};
}

// The result points at `job`, which must outlive it and stay where it is.
IndexedJob indexJob(const Job& job, Date now) {
  IndexedJob indexed;
  indexed.job = &job;
  const auto posted = job.postedDate();
  if (posted) {
    indexed.sortingDate = *posted;
    // A posting date in the future gives an age of 0 instead of a negative one. The age stays
    // empty when only the discovery date is known: such a job can still be sorted by date but
    // lands in the "unknown" bucket of the newest order.
    indexed.postedAgeHours = std::max(0.0, std::chrono::duration<double>(now - *posted).count() / 3600.0);
  } else if (const auto discovered = job.discoveredDate()) {
    indexed.sortingDate = *discovered;
  }
  indexed.skillCount = job.effectiveSkillMatchCount();
  indexed.fitScore = job.fitScore;
  // The effective score is asked for only when the record carries none, so a stored score takes
  // precedence.
  if (!indexed.fitScore) indexed.fitScore = job.effectiveFitScore();
  return indexed;
}

namespace {

// -1, 0 or 1: the order of two jobs for `Mode`; for the latest matches, by the weights they carry.
template <JobSortMode Mode>
int compareIndexed(const IndexedJob& a, const IndexedJob& b) {
  // A missing score counts as -1, so an unscored job comes after one scored 0. With equal skill
  // counts in the skill order, a score of 7 precedes a missing one whatever their dates.
  const std::int64_t fitA = a.fitScore.value_or(-1), fitB = b.fitScore.value_or(-1);
  int order = 0;
  if constexpr (Mode == JobSortMode::skillMatch) {
    if ((order = higherFirst(a.skillCount, b.skillCount))) return order;
    if ((order = higherFirst(fitA, fitB))) return order;
    if ((order = higherFirst(a.sortingDate, b.sortingDate))) return order;
  } else if constexpr (Mode == JobSortMode::relevance) {
    if ((order = higherFirst(fitA, fitB))) return order;
    if ((order = higherFirst(a.skillCount, b.skillCount))) return order;
    if ((order = higherFirst(a.sortingDate, b.sortingDate))) return order;
  } else if constexpr (Mode == JobSortMode::newest) {
    if ((order = higherFirst(a.sortingDate, b.sortingDate))) return order;
    if ((order = higherFirst(a.skillCount, b.skillCount))) return order;
    if ((order = higherFirst(fitA, fitB))) return order;
  } else if constexpr (Mode == JobSortMode::latestMatches) {
    if ((order = higherFirst(a.matchWeight, b.matchWeight))) return order;
    if ((order = higherFirst(a.sortingDate, b.sortingDate))) return order;
  }
  // The mixed mode has no branch above, so it is ordered by company, title and URL alone.
  return tieBreak(*a.job, *b.job);
}

// Calls `sort` with `mode` as a type (std::integral_constant), so that its comparison is inlined.
template <class Sort>
void withMode(JobSortMode mode, Sort sort) {
  switch (mode) {
    case JobSortMode::skillMatch: return sort(std::integral_constant<JobSortMode, JobSortMode::skillMatch>{});
    case JobSortMode::relevance: return sort(std::integral_constant<JobSortMode, JobSortMode::relevance>{});
    case JobSortMode::newest: return sort(std::integral_constant<JobSortMode, JobSortMode::newest>{});
    case JobSortMode::latestMatches: return sort(std::integral_constant<JobSortMode, JobSortMode::latestMatches>{});
    case JobSortMode::mixed: return sort(std::integral_constant<JobSortMode, JobSortMode::mixed>{});
  }
}

// Orders the jobs for `mode`, keeping the given order of jobs that compare equal.
void sortIndexed(std::vector<IndexedJob>& jobs, JobSortMode mode) {
  // The sort must be stable here because the caller's order is arbitrary and can't be rebuilt from
  // the record addresses.
  withMode(mode, [&jobs](auto sorted) {
    std::stable_sort(jobs.begin(), jobs.end(), [](const IndexedJob& a, const IndexedJob& b) {
      return compareIndexed<decltype(sorted)::value>(a, b) < 0;
    });
  });
}

// The same for jobs of one list given in the list's order: their records' addresses ascend, so
// ending the comparison on the address gives the stable order in place, without the stable
// sort's buffer the size of the list.
void sortInListOrder(std::vector<IndexedJob>& jobs, JobSortMode mode) {
  withMode(mode, [&jobs](auto sorted) {
    std::sort(jobs.begin(), jobs.end(), [](const IndexedJob& a, const IndexedJob& b) {
      if (const int order = compareIndexed<decltype(sorted)::value>(a, b)) return order < 0;
      return a.job < b.job;
    });
  });
}

// A kept job's keys for one order of the mixed list packed into two words, compared highest
// first, and its position among the kept jobs: sorting these compact entries, compared inline,
// costs a fraction of sorting the jobs' full keys. A skill count or score beyond 32 bits does not
// pack; such a list is sorted by the full keys.
struct RankedPosition {
  std::uint64_t high;
  std::uint64_t low;
  std::uint32_t position;
};

// Order-preserving: a signed value as an unsigned one.
constexpr std::uint64_t biased(std::int64_t value) { return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63); }

// Must hold for both values given to `pair`, which keeps only their lower 32 bits.
bool fitsInHalf(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// Two 32-bit values in one word, in their order.
std::uint64_t pair(std::int64_t first, std::int64_t second) {
  // Flipping the sign bit makes unsigned order follow signed order: -1 becomes 0x7fffffff and 5
  // becomes 0x80000005. So pair(5, -1) is 0x800000057fffffff, which is below pair(5, 0) and above
  // pair(4, 10).
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first) ^ 0x80000000u) << 32) |
         (static_cast<std::uint32_t>(second) ^ 0x80000000u);
}

template <JobSortMode Mode>
RankedPosition rankedPosition(const IndexedJob& job, std::uint32_t position) {
  const std::int64_t fit = job.fitScore.value_or(-1);
  const std::uint64_t date = biased(job.sortingDate.time_since_epoch().count());
  // The words follow the key order of compareIndexed for each mode, and a change there must be
  // repeated here. When both words are equal, skill count, score and date are all equal, so only
  // the tie-break is left.
  if constexpr (Mode == JobSortMode::skillMatch) {
    return {pair(job.skillCount, fit), date, position};
  } else if constexpr (Mode == JobSortMode::relevance) {
    return {pair(fit, job.skillCount), date, position};
  } else {
    static_assert(Mode == JobSortMode::newest);
    return {date, pair(job.skillCount, fit), position};
  }
}

// The positions of the kept jobs in the order `Mode` gives them (compareIndexed's order: the same
// keys, then the tie-break of the records, then the list's order).
template <JobSortMode Mode>
void rankPositions(const std::vector<IndexedJob>& kept, std::vector<RankedPosition>& ranked,
                   std::vector<std::uint32_t>& order) {
  order.clear();
  order.reserve(kept.size());
  const bool packs = std::all_of(kept.begin(), kept.end(), [](const IndexedJob& job) {
    return fitsInHalf(job.skillCount) && fitsInHalf(job.fitScore.value_or(-1));
  });
  // One value that doesn't fit sends the whole list this way, since packed and full keys can't be
  // mixed in one sort. Both ways must give the same order.
  if (!packs) {
    for (std::size_t position = 0; position < kept.size(); ++position) order.push_back(static_cast<std::uint32_t>(position));
    std::sort(order.begin(), order.end(), [&kept](std::uint32_t a, std::uint32_t b) {
      if (const int comparison = compareIndexed<Mode>(kept[a], kept[b])) return comparison < 0;
      return a < b;
    });
    return;
  }
  ranked.clear();
  ranked.reserve(kept.size());
  for (std::size_t position = 0; position < kept.size(); ++position) {
    ranked.push_back(rankedPosition<Mode>(kept[position], static_cast<std::uint32_t>(position)));
  }
  std::sort(ranked.begin(), ranked.end(), [&kept](const RankedPosition& a, const RankedPosition& b) {
    if (a.high != b.high) return a.high > b.high;
    if (a.low != b.low) return a.low > b.low;
    if (const int comparison = tieBreak(*kept[a.position].job, *kept[b.position].job)) return comparison < 0;
    // Ending on the position makes the order total, so the unstable std::sort has a single
    // possible result.
    return a.position < b.position;
  });
  for (const RankedPosition& entry : ranked) order.push_back(entry.position);
}

// The working lists of a rebuild, kept for the next one on the same thread: a rebuild over
// 50,000 jobs writes some 15 MB of them, and fresh memory costs a page fault per 4 kB written.
struct RebuildLists {
  std::vector<IndexedJob> retained;
  std::vector<std::uint32_t> identities;  // of the kept jobs, by position
  std::vector<RankedPosition> ranked;
  // The four slots are fixed: skill match, relevance, newest, and last the weighted matches of the
  // latest search.
  std::vector<std::vector<std::uint32_t>> mixedOrders = std::vector<std::vector<std::uint32_t>>(4);
  std::vector<std::optional<double>> weightOfIdentity;
  std::vector<IndexedJob> merged;
};

// The identities a mixed merge gave, when every identity is a position in the list.
class EmittedPositions {
 public:
  using value_type = std::size_t;
  explicit EmittedPositions(std::size_t count) : emitted_(count, false) {}
  std::pair<std::size_t, bool> insert(std::size_t position) {
    // The second part of the result is true only on the first insert of a position, as with a
    // standard set. Positions must be below the count given to the constructor; there is no check.
    const bool added = !emitted_[position];
    emitted_[position] = true;
    return {position, added};
  }

 private:
  std::vector<bool> emitted_;
};

}  // namespace

std::vector<IndexedJob> sortedJobs(std::vector<IndexedJob> jobs, JobSortMode mode,
                                   const std::map<std::string, double>& matchWeights) {
  if (mode == JobSortMode::latestMatches) {
    // Each job's weight is looked up once, not in every comparison.
    for (auto& job : jobs) {
      const auto found = matchWeights.find(job.job->url);
      // Jobs without a weight get -1 and so come after any job with a weight of 0 or more.
      job.matchWeight = found == matchWeights.end() ? -1.0 : found->second;
    }
  }
  sortIndexed(jobs, mode);
  return jobs;
}

// The jobs must already be sorted for `mode`: bucketing keeps their order, and only the order of
// the templates decides which bucket comes first.
std::vector<JobBucket> makeJobBuckets(const std::vector<IndexedJob>& jobs, JobSortMode mode,
                                      const std::shared_ptr<const JobSnapshot>& owner) {
  switch (mode) {
    case JobSortMode::mixed: {
      static constexpr std::array<BucketTemplate, 1> templates{
          {{"all-mixed", "ALL MIXED", "Skills · relevance · newest · search matches"}}};
      return fillBuckets(templates, jobs, owner, [](const IndexedJob&) { return 0; });
    }
    case JobSortMode::skillMatch: {
      static constexpr std::array<BucketTemplate, 4> templates{{{"top-skills", "TOP SKILL MATCHES", "5+ skills matched"},
                                                                {"strong-skills", "STRONG MATCHES", "3–4 skills matched"},
                                                                {"matching-skills", "MATCHING ROLES", "1–2 skills matched"},
                                                                {"other-roles", "OTHER ROLES", "General software roles"}}};
      return fillBuckets(templates, jobs, owner, [](const IndexedJob& job) {
        // The first limit that fits wins: 5 skills give the top bucket, 4 the strong one, 2 the
        // matching one and 0 the last.
        return job.skillCount >= 5 ? 0 : job.skillCount >= 3 ? 1 : job.skillCount >= 1 ? 2 : 3;
      });
    }
    case JobSortMode::relevance: {
      static constexpr std::array<BucketTemplate, 4> templates{{{"top", "TOP MATCHES", "9–10 relevance"},
                                                                {"strong", "STRONG MATCHES", "8 relevance"},
                                                                {"possible", "POSSIBLE FITS", "Below 8"},
                                                                {"unscored", "AWAITING SCORE", "Newly discovered"}}};
      return fillBuckets(templates, jobs, owner, [](const IndexedJob& job) {
        // A missing score has its own bucket here, while a score of 0 is a possible fit. The
        // latest matches below read a missing score as 0 instead.
        if (!job.fitScore) return 3;
        return *job.fitScore >= 9 ? 0 : *job.fitScore == 8 ? 1 : 2;
      });
    }
    case JobSortMode::newest: {
      static constexpr std::array<BucketTemplate, 5> templates{{{"today", "POSTED TODAY", "Last 24 hours"},
                                                                {"three-days", "LAST 3 DAYS", "24–72 hours"},
                                                                {"week", "THIS WEEK", "3–7 days"},
                                                                {"older", "EARLIER", "More than 7 days"},
                                                                {"unknown", "DATE UNAVAILABLE", "Sorted by discovery time"}}};
      return fillBuckets(templates, jobs, owner, [](const IndexedJob& job) {
        if (!job.postedAgeHours) return 4;
        const double hours = *job.postedAgeHours;
        // The upper limits are inclusive: 24 hours is still today, 24.5 hours falls into the last
        // 3 days, and anything above 168 hours is older.
        return hours <= 24 ? 0 : hours <= 72 ? 1 : hours <= 168 ? 2 : 3;
      });
    }
    case JobSortMode::latestMatches: {
      static constexpr std::array<BucketTemplate, 2> templates{
          {{"live-top", "TOP MATCHES", "Matched to your resume"}, {"live-other", "OTHER RESULTS", "Lower match"}}};
      return fillBuckets(templates, jobs, owner, [](const IndexedJob& job) { return job.fitScore.value_or(0) >= 8 ? 0 : 1; });
    }
  }
  return {};
}

VisibleJobs deriveVisibleJobs(const VisibleJobSource& source, const QueueFilters& filters, Date now) {
  static const std::map<std::string, double> kNoWeights;
  static const auto kNoJobs = JobSnapshot::make(std::vector<Job>{});
  // A missing snapshot or weight map is replaced by an empty one that lives as long as the
  // program, so the steps below need no null checks.
  const auto& jobsSnapshot = source.jobs.snapshot() ? source.jobs.snapshot() : kNoJobs;
  const auto& weights = source.matchWeights ? *source.matchWeights : kNoWeights;
  const std::string query = text::lowercased(text::trimWhitespaceAndNewlines(filters.search));
  const bool underApplied = filters.selectedFilter == "Applied";

  // Each job's verdicts, worked out once per snapshot: a rebuild reads them, not the records.
  const auto& jobFlags = jobsSnapshot->flags(queueFlags);
  // This takes the bit of the last status name, so "Focus" must stay last in kStatusSelections.
  constexpr std::uint8_t kFocusFlag = 1u << (kStatusSelections.size() - 1);
  // Asked of the whole job list before any other filter. "Focus" therefore doesn't fall back to
  // "All" when the search text or another filter removes the last focus job.
  const bool hasFocusJobs =
      std::any_of(jobFlags.begin(), jobFlags.end(), [](std::uint8_t flags) { return (flags & kFocusFlag) != 0; });

  // The latest matches show the search's own results, except under "Applied", which needs the
  // service's jobs and orders them by the weights instead.
  const bool searchMatchesView = filters.sort == JobSortMode::latestMatches && !underApplied;
  const auto& listSnapshot =
      searchMatchesView ? (source.latestSearchResults.snapshot() ? source.latestSearchResults.snapshot() : kNoJobs)
                        : jobsSnapshot;
  const JobSnapshot& list = *listSnapshot;
  const auto minimum = minimumScore(filters.match);
  const double maximum = maximumHours(filters.posted).value_or(kPostedAgeCapHours);

  const std::uint8_t status = statusFlag(filters.selectedFilter, hasFocusJobs);
  // Between rebuilds the entries may still point into an earlier snapshot, so each list must be
  // cleared or refilled before it is read.
  thread_local RebuildLists lists;
  std::vector<IndexedJob>& retained = lists.retained;
  retained.clear();
  retained.reserve(list.size());
  for (std::size_t index = 0; index < list.size(); ++index) {
    const Job& job = list.jobs()[index];
    // The service's applied URLs, from the snapshot of its list (worked out once per snapshot).
    if (!underApplied && (&list == jobsSnapshot.get() ? list.sharesAppliedAddress(index)
                                                      : jobsSnapshot->sharesAppliedAddress(job))) {
      continue;
    }
    // The flags are indexed by position in the service's job list, so they may be read only when
    // that is the list being walked. Search results skip them and the text query.
    if (!searchMatchesView) {
      if ((jobFlags[index] & status) == 0) continue;
      if (!query.empty() && list.searchText(index).find(query) == std::string::npos) continue;
    }
    const auto& keys = list.keys(index);
    IndexedJob indexed{&job, keys.sortingDate, std::nullopt, keys.skillCount, keys.fitScore};
    if (keys.posted) {
      indexed.postedAgeHours = std::max(0.0, std::chrono::duration<double>(now - *keys.posted).count() / 3600.0);
    }
    // Search results also skip the date, workplace, resume and score filters; of the checks in
    // this loop only the applied one affects them.
    if (searchMatchesView) {
      retained.push_back(indexed);
      continue;
    }
    // Outside "Applied" a job without a posting date is dropped even for "anytime". With "three
    // days", 72 hours passes and 72.5 doesn't.
    if (!underApplied && (!indexed.postedAgeHours || *indexed.postedAgeHours >= kPostedAgeCapHours ||
                          *indexed.postedAgeHours > maximum)) {
      continue;
    }
    if (filters.workMode != WorkModeFilter::any && !includes(filters.workMode, list.workplace(index))) continue;
    if (!includes(filters.resume, jobFlags[index])) continue;
    if (minimum && indexed.fitScore.value_or(-1) < *minimum) continue;
    retained.push_back(indexed);
  }

  // Jobs with the same URL share one identity number: no URL is hashed per rebuild.
  const auto identity = [&list](const IndexedJob& job) { return list.urlIdentity(list.indexOf(*job.job)); };
  // Points at `retained`, whose sorts work in place, unless the mixed merge fills `merged` and
  // redirects it.
  const std::vector<IndexedJob>* ordered = &retained;
  std::vector<IndexedJob>& merged = lists.merged;
  merged.clear();
  if (searchMatchesView) {
    // in the results' order
  } else if (filters.sort == JobSortMode::mixed || filters.sort == JobSortMode::latestMatches) {
    // The latest search's weights, one lookup per weighted URL instead of one per job.
    auto& weightOfIdentity = lists.weightOfIdentity;
    // Sized by the list because identities serve as indexes into it, and assigned anew so that no
    // weight of an earlier rebuild remains. Weighted URLs that are not in the list are skipped.
    weightOfIdentity.assign(list.size(), std::nullopt);
    for (const auto& [url, weight] : weights) {
      if (const auto found = list.urlIdentity(url)) weightOfIdentity[*found] = weight;
    }
    auto& identities = lists.identities;
    auto& orders = lists.mixedOrders;
    identities.clear();
    // Only the fourth order is cleared here, since it is filled in the loop below; rankPositions
    // clears the other three.
    orders[3].clear();
    for (std::size_t position = 0; position < retained.size(); ++position) {
      IndexedJob& job = retained[position];
      identities.push_back(static_cast<std::uint32_t>(identity(job)));
      const auto& weight = weightOfIdentity[identities.back()];
      job.matchWeight = weight.value_or(-1.0);
      // Only weighted jobs enter the fourth order. A job without a weight can reach the merge only
      // through the other three orders.
      if (weight) orders[3].push_back(static_cast<std::uint32_t>(position));
    }
    if (filters.sort == JobSortMode::latestMatches) {
      sortInListOrder(retained, filters.sort);
    } else {
      // The four orders as positions among the kept jobs, merged by the positions' identities.
      rankPositions<JobSortMode::skillMatch>(retained, lists.ranked, orders[0]);
      rankPositions<JobSortMode::relevance>(retained, lists.ranked, orders[1]);
      rankPositions<JobSortMode::newest>(retained, lists.ranked, orders[2]);
      std::sort(orders[3].begin(), orders[3].end(), [&retained](std::uint32_t a, std::uint32_t b) {
        if (const int order = compareIndexed<JobSortMode::latestMatches>(retained[a], retained[b])) return order < 0;
        return a < b;
      });
      // The orders hold positions among the kept jobs, while duplicates are recognised by URL
      // identity, which ranges over the whole list. That is why the emitted set is sized by `list`
      // and not by `retained`.
      const auto positions = MixedJobOrder::merge<std::uint32_t>(
          orders, [&identities](std::uint32_t position) { return identities[position]; },
          EmittedPositions(list.size()));
      merged.reserve(positions.size());
      for (const std::uint32_t position : positions) merged.push_back(retained[position]);
      ordered = &merged;
    }
  } else {
    sortInListOrder(retained, filters.sort);
  }

  // The result is built from record pointers and their snapshot and refers to none of the thread's
  // working lists, so the next rebuild may overwrite those.
  VisibleJobs result;
  std::vector<const Job*> members;
  members.reserve(ordered->size());
  for (const auto& job : *ordered) members.push_back(job.job);
  result.jobs = JobList(listSnapshot, std::move(members));
  result.buckets = makeJobBuckets(*ordered, filters.sort, listSnapshot);
  return result;
}

std::vector<Job> linkedInJobs(const std::vector<Job>& serviceJobs) {
  std::vector<Job> result;
  for (const auto& job : serviceJobs) {
    if (!job.usesLinkedInApplicationFlow()) continue;
    // A job without a state stays in the queue; only these four states remove it.
    if (job.state && isOneOf(*job.state, {"applied", "rejected", "archived", "skipped"})) continue;
    result.push_back(job);
  }
  return laterFirst(std::move(result), true);
}

JobList sidebarJobs(std::string_view selectedFilter, WorkspacePage page, const std::vector<Job>& serviceJobs,
                    const std::vector<BrowserReviewRun>& reviews, const JobList& visibleJobs) {
  // Tested before the page, so "Review" shows the saved reviews on the LinkedIn page as well. They
  // keep the order in which they were given.
  if (selectedFilter == "Review") {
    // A review keeps the job as it was when the review was saved; the card shows the state the
    // service's job list holds for that posting now.
    std::unordered_set<std::string_view> appliedURLs;
    std::unordered_map<std::string_view, const Job*> listedByURL;
    for (const auto& job : serviceJobs) {
      if (job.state == "applied") appliedURLs.insert(job.url);
      // With duplicate URLs the first record supplies the progress, but an applied state on any of
      // them counts. If the second of two records is applied, the review is left out.
      listedByURL.try_emplace(job.url, &job);
    }
    std::vector<Job> result;
    for (const auto& review : reviews) {
      if (review.job.state == "applied" || appliedURLs.contains(review.job.url)) continue;
      const auto listed = listedByURL.find(review.job.url);
      // A posting that is no longer listed is shown as the review saved it.
      result.push_back(listed == listedByURL.end() ? review.job : review.job.withProgressOf(*listed->second));
    }
    return result;
  }
  // Must come before the general LinkedIn case, because linkedInJobs removes applied jobs. Equal
  // dates keep the service's order here, whereas that queue orders them by URL.
  if (page == WorkspacePage::linkedIn && selectedFilter == "Applied") {
    std::vector<Job> result;
    for (const auto& job : serviceJobs) {
      if (job.usesLinkedInApplicationFlow() && job.state == "applied") result.push_back(job);
    }
    return laterFirst(std::move(result), false);
  }
  if (page == WorkspacePage::linkedIn) return linkedInJobs(serviceJobs);
  return visibleJobs;
}

std::vector<JobBucket> sidebarJobBuckets(std::string_view selectedFilter, WorkspacePage page,
                                         const JobList& listedJobs, const std::vector<BrowserReviewRun>& reviews,
                                         const std::vector<JobBucket>& visibleBuckets) {
  if (selectedFilter == "Review") {
    std::unordered_set<std::string_view> readyURLs;
    for (const auto& review : reviews) {
      // A review that is still running is not ready yet, whatever its flag says. With several
      // reviews of one URL, a single ready one puts the job into the ready bucket.
      if (review.ready && !review.isRunning()) readyURLs.insert(review.job.url);
    }
    JobBucket ready{"review-ready", "READY FOR YOUR REVIEW", "Submit after checking the saved form", {}};
    JobBucket needsYou{"review-needs-you", "NEEDS YOUR ATTENTION", "Saved progress and missing answers", {}};
    for (std::size_t index = 0; index < listedJobs.size(); ++index) {
      (readyURLs.contains(listedJobs[index].url) ? ready : needsYou).jobs.push_back(listedJobs, index);
    }
    std::vector<JobBucket> buckets;
    if (!ready.jobs.empty()) buckets.push_back(std::move(ready));
    if (!needsYou.jobs.empty()) buckets.push_back(std::move(needsYou));
    return buckets;
  }
  if (page == WorkspacePage::linkedIn) {
    // An empty queue gives no bucket at all instead of a title with nothing below it.
    if (listedJobs.empty()) return {};
    return {JobBucket{"linkedin-easy-apply", selectedFilter == "Applied" ? "APPLIED APPLICATIONS" : "LINKEDIN EASY APPLY",
                      "Dedicated queue", listedJobs}};
  }
  return visibleBuckets;
}

}  // namespace tavix
