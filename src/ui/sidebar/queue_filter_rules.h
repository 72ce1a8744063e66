#pragma once
// The job queue's vocabulary and the derivation of the list the sidebar shows: the status filters,
// the sort modes and the four attribute filters with their labels; which jobs pass them; their
// order; the titled sections; and which list the sidebar receives for the page and status filter.
// Plain values and functions without widgets; everything here runs on the caller's thread.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "model/date.h"
#include "model/job.h"
#include "model/wire_review.h"
#include "ui/sidebar/job_list.h"
#include "ui/sidebar/workspace_page.h"

namespace tavix {

enum class JobSortMode { mixed, skillMatch, relevance, newest, latestMatches };
enum class MatchFilter { any, strong, excellent };
enum class PostedFilter { anytime, today, threeDays, week };
enum class WorkModeFilter { any, remote, hybrid, onsite };
enum class ResumeFilter { any, tailored, needsTailoring };

// One case of a filter type: its value, its label (also its raw value) and its case name.
template <typename E>
struct FilterCase {
  E value;
  const char* label;
  const char* name;
};

// The cases of each type, in declaration order.
template <typename E>
struct FilterCases;
template <>
struct FilterCases<JobSortMode> {
  static constexpr std::array<FilterCase<JobSortMode>, 5> all{{{JobSortMode::mixed, "All mixed", "mixed"},
                                                               {JobSortMode::skillMatch, "Skill match", "skillMatch"},
                                                               {JobSortMode::relevance, "Relevance", "relevance"},
                                                               {JobSortMode::newest, "Newest", "newest"},
                                                               {JobSortMode::latestMatches, "Search matches", "latestMatches"}}};
};
template <>
struct FilterCases<MatchFilter> {
  static constexpr std::array<FilterCase<MatchFilter>, 3> all{{{MatchFilter::any, "Any match", "any"},
                                                               {MatchFilter::strong, "8+ match", "strong"},
                                                               {MatchFilter::excellent, "9+ match", "excellent"}}};
};
template <>
struct FilterCases<PostedFilter> {
  static constexpr std::array<FilterCase<PostedFilter>, 4> all{{{PostedFilter::anytime, "Under 20 days", "anytime"},
                                                                {PostedFilter::today, "24 hours", "today"},
                                                                {PostedFilter::threeDays, "3 days", "threeDays"},
                                                                {PostedFilter::week, "7 days", "week"}}};
};
template <>
struct FilterCases<WorkModeFilter> {
  static constexpr std::array<FilterCase<WorkModeFilter>, 4> all{{{WorkModeFilter::any, "Any workplace", "any"},
                                                                  {WorkModeFilter::remote, "Remote", "remote"},
                                                                  {WorkModeFilter::hybrid, "Hybrid", "hybrid"},
                                                                  {WorkModeFilter::onsite, "On-site", "onsite"}}};
};
template <>
struct FilterCases<ResumeFilter> {
  static constexpr std::array<FilterCase<ResumeFilter>, 3> all{{{ResumeFilter::any, "Any résumé", "any"},
                                                                {ResumeFilter::tailored, "Tailored", "tailored"},
                                                                {ResumeFilter::needsTailoring, "Needs tailoring",
                                                                 "needsTailoring"}}};
};

template <typename E>
[[nodiscard]] constexpr const FilterCase<E>& filterCase(E value) {
  for (const auto& entry : FilterCases<E>::all) {
    if (entry.value == value) return entry;
  }
  return FilterCases<E>::all.front();
}
template <typename E>
[[nodiscard]] constexpr const char* label(E value) {
  return filterCase(value).label;
}
template <typename E>
[[nodiscard]] constexpr const char* caseName(E value) {
  return filterCase(value).name;
}
// The case whose label is exactly `text` (letter case included); nothing for any other text.
template <typename E>
[[nodiscard]] std::optional<E> fromLabel(std::string_view text) {
  for (const auto& entry : FilterCases<E>::all) {
    if (text == entry.label) return entry.value;
  }
  return std::nullopt;
}

[[nodiscard]] const char* icon(JobSortMode mode);  // the system symbol name
[[nodiscard]] std::optional<std::int64_t> minimumScore(MatchFilter filter);
[[nodiscard]] std::optional<double> maximumHours(PostedFilter filter);
[[nodiscard]] bool includes(WorkModeFilter filter, const Job& job);
[[nodiscard]] bool includes(WorkModeFilter filter, const JobSnapshot::Workplace& place);
[[nodiscard]] bool includes(ResumeFilter filter, const Job& job);

// The eight status-filter names, in menu order.
inline constexpr std::array<const char*, 8> kStatusFilters{"All",    "Focus",   "New",     "Ready",
                                                           "Needs you", "Review", "Applied", "Active"};

namespace JobQueueFilter {
// Whether a job in `state` is shown under the status filter named `selection` (exact text; a name
// outside the list behaves like "All").
[[nodiscard]] bool includes(const std::optional<std::string>& state, std::string_view selection, bool hasFocusJobs);
}  // namespace JobQueueFilter

// The filter fields the workspace holds, with their starting values.
struct QueueFilters {
  std::string search;
  std::string selectedFilter = "All";
  JobSortMode sort = JobSortMode::relevance;
  MatchFilter match = MatchFilter::any;
  PostedFilter posted = PostedFilter::anytime;
  WorkModeFilter workMode = WorkModeFilter::any;
  ResumeFilter resume = ResumeFilter::any;
  bool operator==(const QueueFilters&) const = default;
};

// The key of one set of derivation inputs.
struct JobFilterSignature {
  std::int64_t jobsRevision = 0;
  std::string search;  // trimmed and lower-cased
  std::string selectedFilter;
  JobSortMode sort = JobSortMode::relevance;
  MatchFilter match = MatchFilter::any;
  PostedFilter posted = PostedFilter::anytime;
  WorkModeFilter workMode = WorkModeFilter::any;
  ResumeFilter resume = ResumeFilter::any;
  bool operator==(const JobFilterSignature&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
};
[[nodiscard]] JobFilterSignature filterSignature(std::int64_t jobsRevision, const QueueFilters& filters);

// One job that passed the filters, with its sort keys worked out once. `job` points into the list
// the derivation was given and is valid while that list is.
struct IndexedJob {
  const Job* job = nullptr;
  Date sortingDate = kDistantPast;
  std::optional<double> postedAgeHours;
  std::int64_t skillCount = 0;
  std::optional<std::int64_t> fitScore;
  double matchWeight = -1.0;  // the latest search's weight of the job's URL; set by sortedJobs for its order
};
// Works out the keys of one job at `now`.
[[nodiscard]] IndexedJob indexJob(const Job& job, Date now);

// One titled section of the sidebar list.
struct JobBucket {
  std::string id;
  std::string title;
  std::string detail;
  JobList jobs;
  bool operator==(const JobBucket&) const = default;
};

// ---- Ordering ----
[[nodiscard]] std::vector<IndexedJob> sortedJobs(std::vector<IndexedJob> jobs, JobSortMode mode,
                                                 const std::map<std::string, double>& matchWeights);

namespace MixedJobOrder {
// Interleaves the lists: pass after pass, each list gives its next element whose identity was not
// given before; stops after a pass that gave nothing.
// `emitted` remembers the identities given: `emitted.insert(identity).second` is true for a new one.
template <typename T, typename Id, typename Emitted>
[[nodiscard]] std::vector<T> merge(const std::vector<std::vector<T>>& lists, Id id, Emitted emitted) {
  using Identity = typename Emitted::value_type;
  std::vector<std::size_t> positions(lists.size(), 0);
  std::vector<T> result;
  std::size_t longest = 0;
  for (const auto& list : lists) longest = std::max(longest, list.size());
  result.reserve(longest);
  for (bool emittedInPass = true; emittedInPass;) {
    emittedInPass = false;
    for (std::size_t list = 0; list < lists.size(); ++list) {
      auto& position = positions[list];
      while (position < lists[list].size()) {
        const T& element = lists[list][position++];
        if (emitted.insert(Identity(id(element))).second) {
          result.push_back(element);
          emittedInPass = true;
          break;
        }
      }
    }
  }
  return result;
}

// The same, the identity being text (kept as a view when `id` returns a reference to a text of the
// element) or any other hashable value `id` returns.
template <typename T, typename Id>
[[nodiscard]] std::vector<T> merge(const std::vector<std::vector<T>>& lists, Id id) {
  using Result = std::invoke_result_t<Id&, const T&>;
  using Identity = std::conditional_t<std::is_same_v<Result, const std::string&> || std::is_same_v<Result, std::string&>,
                                      std::string_view, std::conditional_t<std::is_convertible_v<Result, std::string_view>,
                                                                           std::string, std::decay_t<Result>>>;
  return merge(lists, id, std::unordered_set<Identity>());
}
}  // namespace MixedJobOrder

// ---- Sections ----
// The sections of the ordered jobs. When the jobs belong to `owner`, the sections share its records;
// otherwise they hold copies.
[[nodiscard]] std::vector<JobBucket> makeJobBuckets(const std::vector<IndexedJob>& jobs, JobSortMode mode,
                                                    const std::shared_ptr<const JobSnapshot>& owner = nullptr);

// ---- The derivation ----
// A job list the derivation reads: a snapshot, shared as it is, or a plain list, copied into a
// snapshot of its own; absent when null.
class JobSource {
 public:
  JobSource() = default;
  JobSource(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  JobSource(std::shared_ptr<const JobSnapshot> snapshot) : snapshot_(std::move(snapshot)) {}  // NOLINT
  JobSource(const std::vector<Job>* jobs) : snapshot_(jobs ? JobSnapshot::make(*jobs) : nullptr) {}  // NOLINT
  [[nodiscard]] const std::shared_ptr<const JobSnapshot>& snapshot() const noexcept { return snapshot_; }

 private:
  std::shared_ptr<const JobSnapshot> snapshot_;
};

struct VisibleJobSource {
  JobSource jobs;  // the service's job list, in its order
  // The jobs of the latest search's results, in result order; absent when there was no search.
  JobSource latestSearchResults;
  const std::map<std::string, double>* matchWeights = nullptr;  // job URL -> weight
};
// The derived lists refer into the source's snapshots and keep them alive.
struct VisibleJobs {
  JobList jobs;
  std::vector<JobBucket> buckets;
};
// Filters, orders and sections the jobs for `filters`, measuring ages against `now`.
[[nodiscard]] VisibleJobs deriveVisibleJobs(const VisibleJobSource& source, const QueueFilters& filters, Date now);

// ---- What the sidebar lists ----
[[nodiscard]] std::vector<Job> linkedInJobs(const std::vector<Job>& serviceJobs);
[[nodiscard]] JobList sidebarJobs(std::string_view selectedFilter, WorkspacePage page,
                                  const std::vector<Job>& serviceJobs, const std::vector<BrowserReviewRun>& reviews,
                                  const JobList& visibleJobs);
[[nodiscard]] std::vector<JobBucket> sidebarJobBuckets(std::string_view selectedFilter, WorkspacePage page,
                                                       const JobList& listedJobs,
                                                       const std::vector<BrowserReviewRun>& reviews,
                                                       const std::vector<JobBucket>& visibleBuckets);

}  // namespace tavix

template <>
struct std::hash<tavix::JobFilterSignature> {
  std::size_t operator()(const tavix::JobFilterSignature& signature) const { return signature.hashValue(); }
};
