#pragma once

// Posts pasted job links to the local service one at a time, records each outcome, honours a stop
// request between links, and refreshes the workspace once after the links.

#include <optional>
#include <string>
#include <vector>

#include "app/job_url_import.h"
#include "model/job.h"
#include "platform/async/task.h"
#include "platform/observation/published.h"

namespace tavix {

// Where an import posts its links and what it tells of each job added; the caller of `run` implements
// it and outlives the run.
class JobURLImportTarget {
 public:
  virtual ~JobURLImportTarget() = default;

  virtual Task<Job> postJobLink(std::string link) = 0;
  virtual void jobLinkAdded(const Job& job) = 0;
  // Once after the links, when at least one was attempted.
  virtual Task<void> refreshAfterJobLinks() = 0;
};

class JobURLImportCoordinator : public ObservableObject {
 public:
  Published<std::optional<JobImportProgress>> progress{*this};
  Published<bool> isRunning{*this, false};
  bool stopRequested = false;
  std::vector<Job> added;
  std::vector<JobImportFailure> failures;
  std::vector<std::string> unattempted;
  bool stopped = false;
  std::optional<std::string> refreshError;

  [[nodiscard]] JobImportOutcome outcome() const;
  // Only while links are being posted: stop after the current one.
  void requestStop();

  // Throws DesktopServiceError "Import requires between 1 and 50 links and no other import in
  // progress." when a run is going on or the list is empty or longer than 50; throws
  // CancellationError when its task or a request is cancelled.
  Task<JobImportOutcome> run(std::vector<std::string> urls, JobURLImportTarget& target);
};

}  // namespace tavix
