#pragma once
// What the sidebar shows, as plain functions of its inputs: paging ten jobs at a time with its keys
// and the availability window, the texts of its headers and controls, and the debounced rebuild of
// the visible jobs. No widget types here.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/spawn.h"
#include "queue/auto_apply_clock.h"
#include "ui/sidebar/queue_filter_rules.h"

namespace tavix {

// ---- Paging ----
namespace SidebarPaging {
inline constexpr int kBatchSize = 10;
inline constexpr int kLookAhead = 3;

[[nodiscard]] int displayedJobCount(int batchLimit, std::size_t jobCount);
// The sections cut to `displayedCount` jobs; a section stays (possibly empty) while budget remains.
[[nodiscard]] std::vector<JobBucket> displayedBuckets(const std::vector<JobBucket>& buckets, int displayedCount);
// "<status>|<order label>|<search>|<match>|<posted>|<workplace>|<résumé>" (case names).
[[nodiscard]] std::string pagingKey(const QueueFilters& filters);
// "availability|<paging key>|<limit>|<true|false: no jobs>".
[[nodiscard]] std::string availabilityKey(const QueueFilters& filters, int batchLimit, bool jobsEmpty);
// The limit after one more batch, never above the larger of 10 and the number of jobs.
[[nodiscard]] int raisedBatchLimit(int batchLimit, std::size_t jobCount);
// Whether the row of `jobID` coming on screen asks for the next batch: it is one of the last three
// shown jobs while more jobs are held than shown.
[[nodiscard]] bool shouldLoadMore(std::string_view jobID, int batchLimit, const std::vector<JobBucket>& shownBuckets,
                                  std::size_t jobCount);
// The last batch of shown jobs, from the full sections, for the availability check.
[[nodiscard]] std::vector<Job> availabilityWindow(const std::vector<JobBucket>& buckets, int batchLimit);
}  // namespace SidebarPaging

// ---- Texts and states of the controls ----
enum class ListSwitchSegment { jobs, review, applied };
[[nodiscard]] ListSwitchSegment selectedSegment(std::string_view selectedFilter);
[[nodiscard]] const char* segmentTitle(ListSwitchSegment segment);
// The filters after a tap on a segment of the list switch (the page becomes applications): the
// status filter "All" for Jobs and the segment's own title for Review and Applied, with an empty
// search, relevance and every other filter at its first case.
[[nodiscard]] QueueFilters filtersAfterSegmentTap(ListSwitchSegment segment);
// The filters after a new latest-jobs search is started.
[[nodiscard]] QueueFilters filtersForNewSearch();

[[nodiscard]] std::string sectionTitle(std::string_view selectedFilter);
[[nodiscard]] std::string countText(int displayed, std::size_t total);
// Beside that count, when the list holds fewer or other jobs than the whole queue (filters, the
// Review and Applied lists, search matches, jobs the service keeps out of the list): the queue's
// own number, as the inspector's "all jobs" counts it ("· 13 all jobs"); nothing when both agree.
[[nodiscard]] std::optional<std::string> queueTotalText(std::size_t listed, std::size_t queued);

[[nodiscard]] int queueFilterCount(const QueueFilters& filters);
// The more-filters menu is locked while the latest search's matches are listed.
[[nodiscard]] bool filtersLocked(const QueueFilters& filters);
[[nodiscard]] std::string moreFiltersTitle(int count);
[[nodiscard]] std::string moreFiltersAccessibilityLabel(int count);

// The service indicator: "amber", "green" or "coral", and its tooltip.
struct ServiceIndicatorLook {
  const char* colour;
  const char* label;
};
enum class ServiceConnection { starting, connected, failed };
[[nodiscard]] ServiceIndicatorLook serviceIndicatorLook(ServiceConnection state);

// Before any search the hint names the next step: choosing roles, or, once roles are saved
// (`rolesChosen`), starting the search.
[[nodiscard]] std::string searchStatusText(const std::optional<std::string>& error,
                                           const std::optional<std::string>& lastMessage, bool rolesChosen);
[[nodiscard]] std::string autoApplyProgressText(int position, int total);
[[nodiscard]] std::string preparationStatusText(std::string_view queueMessage);
// The ideal height of the queue popover's list: 46 points per job, at most 230.
[[nodiscard]] int queueListHeight(std::size_t queuedCount);

// ---- Job row ----
enum class JobStateColour { amber, signal, muted };
[[nodiscard]] JobStateColour jobStateColour(const std::optional<std::string>& state);
[[nodiscard]] std::string companyMonogram(std::string_view company);
[[nodiscard]] std::string fitScoreText(std::int64_t score);  // 7 -> "7.0"
[[nodiscard]] std::string skillsLine(const std::vector<std::string>& skills);  // first four, " · "
// The toggle is enabled while the queue is editable, for a queued job or an eligible one.
[[nodiscard]] bool autoApplyToggleEnabled(bool queued, bool queueIsEditable, bool eligible);
[[nodiscard]] bool postedAgeIsFresh(const std::optional<double>& hours);  // 24 hours or less

// ---- The debounced rebuild of the visible jobs ----
// Rebuilds once for each new signature: at once when the raw search text is empty, otherwise after
// 120 ms on the clock; a newer signature cancels a pending pause, and a cancelled pause does not
// rebuild. Used on the main context.
class VisibleJobsRebuild {
 public:
  static constexpr std::chrono::milliseconds kSearchPause{120};

  VisibleJobsRebuild(std::shared_ptr<AutoApplyClock> clock, std::function<void()> rebuild);
  ~VisibleJobsRebuild();
  VisibleJobsRebuild(const VisibleJobsRebuild&) = delete;
  VisibleJobsRebuild& operator=(const VisibleJobsRebuild&) = delete;

  void signatureChanged(const JobFilterSignature& signature, std::string_view rawSearch);
  [[nodiscard]] bool pending() const { return pending_.has_value() && !pending_->isDone(); }
  void cancel();

 private:
  std::shared_ptr<AutoApplyClock> clock_;
  std::shared_ptr<std::function<void()>> rebuild_;
  std::optional<JobFilterSignature> last_;
  std::optional<TaskHandle<void>> pending_;
};

}  // namespace tavix
