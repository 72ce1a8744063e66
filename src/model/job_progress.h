#pragma once
// Where a job's progress is read, the one rule for every view that shows it (the queue's list and
// cards, the search matches, the inspector's counts and heading, a browser tab's copy of the job).
//
// The local service keeps the progress of the jobs it holds on their own records (the job list).
// A job of the cloud catalog has no record there: the cloud lists it as the catalog reads
// ("discovered") whatever became of it, and its progress lives only in the record of its latest
// preparation run, the saved review. `JobProgress` is that index of the catalog jobs' runs, and
// `shown` the job as every view shows it: a catalog job with its run's outcome laid over it (a
// ready run makes it "ready_to_apply", a run that waits for the user "needs_human" with the run's
// sentence as the reason, an applied run "applied"); every other job as it is listed. The latest
// run of a posting decides: one still going, or stopped, tells nothing, and the job reads as
// listed. A job already applied keeps its state.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/wire_review.h"

namespace tavix {

// The progress states the queue's "Ready" and "Needs you" lists hold; every count of them uses
// the same rule.
[[nodiscard]] bool isReadyState(const std::optional<std::string>& state);
[[nodiscard]] bool isNeedsUserState(const std::optional<std::string>& state);

// Whether the job came from the cloud catalog, whose progress the local service keeps no record of.
[[nodiscard]] bool isCatalogJob(const Job& job);

class JobProgress {
 public:
  JobProgress() = default;
  // The runs as the review list holds them, oldest first: a later run of a posting wins.
  explicit JobProgress(const std::vector<BrowserReviewRun>& runs);
  // The same, and the jobs queued for Auto Apply: a catalog job queued is the application queue's
  // before any run of it exists, as the "Queued" count beside the queue's says.
  JobProgress(const std::vector<BrowserReviewRun>& runs, const std::vector<Job>& queuedForAutoApply);

  // `job` as every view shows it.
  [[nodiscard]] Job shown(const Job& job) const;
  // The state of `job` as shown, without a copy of the job (valid while both are).
  [[nodiscard]] const std::optional<std::string>& stateOf(const Job& job) const;
  // Whether `shown` changes any job of `jobs` (a list nothing changes may be shared as it is).
  [[nodiscard]] bool changesAny(const std::vector<Job>& jobs) const;
  // `jobs` as shown, in their order.
  [[nodiscard]] std::vector<Job> shownJobs(const std::vector<Job>& jobs) const;
  [[nodiscard]] bool empty() const { return byURL_.empty(); }
  // Whether `job` is one of the application queue's: every job the local service holds, and a job
  // of the catalog once it is queued for Auto Apply or a preparation run of its posting exists. A
  // catalog job that a search only listed is a search result, not part of the queue.
  [[nodiscard]] bool inQueue(const Job& job) const;

  bool operator==(const JobProgress&) const = default;

 private:
  struct Outcome {
    std::optional<std::string> state;
    std::optional<std::string> reason;
    bool operator==(const Outcome&) const = default;
  };
  [[nodiscard]] const Outcome* outcomeOf(const Job& job) const;

  std::map<std::string, Outcome, std::less<>> byURL_;  // by the catalog job's posting address
  std::set<std::string, std::less<>> prepared_;        // the catalog postings with a run of any state
  std::set<std::string, std::less<>> queued_;          // the catalog postings queued for Auto Apply
};

// The numbers the inspector shows over the queue ("all jobs", "ready", "needs you") and the queue
// header's "all jobs": the jobs of the list that are in the application queue (`inQueue`), and
// those of them the "Ready" and "Needs you" lists hold, each counted with its progress as shown.
struct JobProgressCounts {
  std::int64_t total = 0;
  std::int64_t ready = 0;
  std::int64_t needsUser = 0;
  bool operator==(const JobProgressCounts&) const = default;
};
[[nodiscard]] JobProgressCounts countProgress(const std::vector<Job>& jobs, const JobProgress& progress);

}  // namespace tavix
