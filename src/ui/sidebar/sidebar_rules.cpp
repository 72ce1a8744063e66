#include "ui/sidebar/sidebar_rules.h"

#include <algorithm>

#include "platform/text/text.h"

namespace tavix {

namespace SidebarPaging {

int displayedJobCount(int batchLimit, std::size_t jobCount) {
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(batchLimit, 0)), jobCount));
}

std::vector<JobBucket> displayedBuckets(const std::vector<JobBucket>& buckets, int displayedCount) {
  std::vector<JobBucket> shown;
  int budget = displayedCount;
  for (const auto& bucket : buckets) {
    if (budget <= 0) break;
    const auto taken = std::min<std::size_t>(bucket.jobs.size(), static_cast<std::size_t>(budget));
    shown.push_back({bucket.id, bucket.title, bucket.detail, bucket.jobs.prefix(taken)});
    budget -= static_cast<int>(taken);
  }
  return shown;
}

std::string pagingKey(const QueueFilters& filters) {
  return filters.selectedFilter + "|" + label(filters.sort) + "|" + filters.search + "|" + caseName(filters.match) +
         "|" + caseName(filters.posted) + "|" + caseName(filters.workMode) + "|" + caseName(filters.resume);
}

std::string availabilityKey(const QueueFilters& filters, int batchLimit, bool jobsEmpty) {
  return "availability|" + pagingKey(filters) + "|" + std::to_string(batchLimit) + "|" + (jobsEmpty ? "true" : "false");
}

int raisedBatchLimit(int batchLimit, std::size_t jobCount) {
  const auto ceiling = std::max<std::size_t>(kBatchSize, jobCount);
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(batchLimit + kBatchSize), ceiling));
}

bool shouldLoadMore(std::string_view jobID, int batchLimit, const std::vector<JobBucket>& shownBuckets,
                    std::size_t jobCount) {
  if (static_cast<std::size_t>(std::max(batchLimit, 0)) >= jobCount) return false;
  std::vector<const Job*> shown;
  for (const auto& bucket : shownBuckets) {
    for (const auto& job : bucket.jobs) shown.push_back(&job);
  }
  const std::size_t first = shown.size() > kLookAhead ? shown.size() - kLookAhead : 0;
  for (std::size_t index = first; index < shown.size(); ++index) {
    if (shown[index]->id == jobID) return true;
  }
  return false;
}

std::vector<Job> availabilityWindow(const std::vector<JobBucket>& buckets, int batchLimit) {
  std::vector<const Job*> listed;
  for (const auto& bucket : buckets) {
    for (const auto& job : bucket.jobs) listed.push_back(&job);
  }
  const std::size_t start = static_cast<std::size_t>(std::max(batchLimit - kBatchSize, 0));
  const std::size_t end = std::min(static_cast<std::size_t>(std::max(batchLimit, 0)), listed.size());
  std::vector<Job> window;
  for (std::size_t index = start; index < end; ++index) window.push_back(*listed[index]);
  return window;
}

}  // namespace SidebarPaging

ListSwitchSegment selectedSegment(std::string_view selectedFilter) {
  if (selectedFilter == "Review") return ListSwitchSegment::review;
  if (selectedFilter == "Applied") return ListSwitchSegment::applied;
  return ListSwitchSegment::jobs;
}

const char* segmentTitle(ListSwitchSegment segment) {
  switch (segment) {
    case ListSwitchSegment::jobs: return "Jobs";
    case ListSwitchSegment::review: return "Review";
    case ListSwitchSegment::applied: return "Applied";
  }
  return "Jobs";
}

QueueFilters filtersAfterSegmentTap(ListSwitchSegment segment) {
  QueueFilters filters;  // empty search, relevance and the four first cases
  filters.selectedFilter = segment == ListSwitchSegment::jobs ? "All" : segmentTitle(segment);
  return filters;
}

QueueFilters filtersForNewSearch() {
  QueueFilters filters;
  filters.sort = JobSortMode::latestMatches;
  return filters;
}

std::string sectionTitle(std::string_view selectedFilter) {
  if (selectedFilter == "Applied") return "APPLIED APPLICATIONS";
  if (selectedFilter == "Review") return "REVIEW JOBS";
  return "APPLICATION QUEUE";
}

std::string countText(int displayed, std::size_t total) {
  return std::to_string(displayed) + " of " + std::to_string(total);
}

std::optional<std::string> queueTotalText(std::size_t listed, std::size_t queued) {
  if (listed == queued) return std::nullopt;
  return "· " + std::to_string(queued) + " all jobs";
}

int queueFilterCount(const QueueFilters& filters) {
  return (filters.match != MatchFilter::any) + (filters.posted != PostedFilter::anytime) +
         (filters.workMode != WorkModeFilter::any) + (filters.resume != ResumeFilter::any);
}

bool filtersLocked(const QueueFilters& filters) {
  return filters.sort == JobSortMode::latestMatches && filters.selectedFilter != "Applied";
}

std::string moreFiltersTitle(int count) { return count == 0 ? "Filters" : "Filters " + std::to_string(count); }

std::string moreFiltersAccessibilityLabel(int count) {
  return count == 0 ? "More job filters" : "More job filters, " + std::to_string(count) + " active";
}

ServiceIndicatorLook serviceIndicatorLook(ServiceConnection state) {
  switch (state) {
    case ServiceConnection::starting: return {"amber", "Starting local service"};
    case ServiceConnection::connected: return {"green", "Local service connected"};
    case ServiceConnection::failed: return {"coral", "Local service unavailable"};
  }
  return {"amber", "Starting local service"};
}

std::string searchStatusText(const std::optional<std::string>& error, const std::optional<std::string>& lastMessage,
                             bool rolesChosen) {
  if (error) return *error;
  if (lastMessage) return *lastMessage;
  return rolesChosen ? "Start search to find recent jobs" : "Choose roles to find recent jobs";
}

std::string autoApplyProgressText(int position, int total) {
  return "Auto Apply · " + std::to_string(position) + "/" + std::to_string(total);
}

std::string preparationStatusText(std::string_view queueMessage) {
  if (queueMessage.empty()) return "Use + beside a job to queue it, then review the prepared form.";
  return std::string(queueMessage);
}

int queueListHeight(std::size_t queuedCount) {
  return static_cast<int>(std::min<std::size_t>(queuedCount * 46, 230));
}

JobStateColour jobStateColour(const std::optional<std::string>& state) {
  if (state == "needs_human") return JobStateColour::amber;
  if (state == "ready_to_apply" || state == "tailored" || state == "applied") return JobStateColour::signal;
  return JobStateColour::muted;
}

std::string companyMonogram(std::string_view company) {
  const std::string trimmed = text::trimWhitespace(company);
  if (trimmed.empty()) return {};
  return text::uppercased(text::graphemePrefix(trimmed, 1));
}

std::string fitScoreText(std::int64_t score) { return std::to_string(score) + ".0"; }

std::string skillsLine(const std::vector<std::string>& skills) {
  std::string line;
  for (std::size_t index = 0; index < skills.size() && index < 4; ++index) {
    if (index) line += " · ";
    line += skills[index];
  }
  return line;
}

bool autoApplyToggleEnabled(bool queued, bool queueIsEditable, bool eligible) {
  if (!queueIsEditable) return false;
  return queued || eligible;
}

bool postedAgeIsFresh(const std::optional<double>& hours) { return hours && *hours <= 24; }

// ---- VisibleJobsRebuild ----

VisibleJobsRebuild::VisibleJobsRebuild(std::shared_ptr<AutoApplyClock> clock, std::function<void()> rebuild)
    : clock_(std::move(clock)), rebuild_(std::make_shared<std::function<void()>>(std::move(rebuild))) {}

VisibleJobsRebuild::~VisibleJobsRebuild() {
  cancel();
  *rebuild_ = nullptr;  // a pause that was already resumed finds nothing to run
}

void VisibleJobsRebuild::cancel() {
  if (pending_) pending_->cancel();
  pending_.reset();
}

void VisibleJobsRebuild::signatureChanged(const JobFilterSignature& signature, std::string_view rawSearch) {
  if (last_ == signature) return;
  last_ = signature;
  cancel();
  if (rawSearch.empty()) {
    (*rebuild_)();
    return;
  }
  pending_ = spawn([](std::shared_ptr<AutoApplyClock> clock, std::shared_ptr<std::function<void()>> rebuild) -> Task<void> {
    co_await clock->sleep(kSearchPause);
    if (*rebuild) (*rebuild)();
  }(clock_, rebuild_));
}

}  // namespace tavix
