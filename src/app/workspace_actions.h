#pragma once

// The workspace's job operations without a widget: deleting one job or every job, adding jobs from
// pasted links, the LinkedIn Easy Apply search and start, and the queue-level pipeline actions.
// They never throw to their caller: each outcome ends as a toast or in the state published here,
// which the add-jobs sheet and the two delete confirmations show.
//
// They reach the page shown and the toast through the shell (`WorkspaceShell`), the local service
// through `WorkspaceJobService`, each page's selection, tabs and queue through its
// `WorkspacePageJobs` and the LinkedIn browser through `LinkedInJobSearch`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/job_url_import_coordinator.h"
#include "model/job.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "platform/observation/published.h"
#include "ui/sidebar/workspace_page.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class AutoApplyQueue;

// The exact texts of the confirmations and the toasts.
namespace WorkspaceTexts {
inline constexpr const char* kDeleteJobTitle = "Delete from application queue?";
inline constexpr const char* kDeleteAllMessage =
    "Local job and tracking rows will be removed. Reusable answers, accounts, and generated documents will be kept.";
inline constexpr const char* kQueueEditedStop = "Auto Apply stopped because the queue is being edited.";
inline constexpr const char* kBatchStillRunning = "Wait for the current Auto Apply batch before adding another batch.";
inline constexpr const char* kNoLinkedInMatches = "No recent LinkedIn Easy Apply jobs matched that search.";
inline constexpr const char* kLinkedInNotPrepared = "LinkedIn jobs were found but could not be prepared.";
inline constexpr const char* kGPTBatchRunning = "Stop the current Auto Apply batch before preparing GPT matches.";
inline constexpr const char* kGPTAlreadyInReview = "These applications are already in Review.";
inline constexpr const char* kLinkedInQueueEmpty =
    "Add jobs to Auto Apply using + first. Opening or searching a job does not queue it.";

// "<company> — <title> will be removed with its local tracking history. Reusable answers and
// generated documents are kept."
[[nodiscard]] std::string deleteJobMessage(const Job& job);
// "Delete all <n> jobs from the application queue?"
[[nodiscard]] std::string deleteAllTitle(std::size_t jobCount);
// "Removed <title> from the queue"
[[nodiscard]] std::string removedJob(const Job& job);
// "Removed 1 job from the queue", "Removed <n> jobs from the queue" (0 included).
[[nodiscard]] std::string removedJobs(std::int64_t count);
// "Found <n> LinkedIn jobs. Use + to add the jobs you want to Auto Apply." (plural for every n).
[[nodiscard]] std::string linkedInJobsFound(std::int64_t count);
// The action name with the first letter of each word upper-cased and the others lower-cased,
// followed by " started locally": "daily-discover" -> "Daily-Discover started locally".
[[nodiscard]] std::string pipelineStarted(const std::string& action);
}  // namespace WorkspaceTexts

// What the job operations ask of the local service. Each task reaches the service, never the
// workspace, and may still run after the workspace went.
class WorkspaceJobService {
 public:
  virtual ~WorkspaceJobService() = default;

  virtual Task<void> deleteJob(Job job) = 0;
  virtual Task<std::int64_t> deleteAllJobs() = 0;
  virtual Task<Job> addJob(std::string link, bool refreshAfter) = 0;
  virtual Task<void> refreshAfterJobImport() = 0;
  virtual Task<void> searchLatestJobs() = 0;
  virtual Task<void> startPipeline(std::string action) = 0;
  // The saved application reviews.
  [[nodiscard]] virtual std::vector<BrowserReviewRun> applicationReviews() const = 0;
};

// What the job operations reach of one page (the applications page or the LinkedIn page): its
// selection, the job tabs of its browser and the start of its queue's run.
class WorkspacePageJobs {
 public:
  virtual ~WorkspacePageJobs() = default;

  [[nodiscard]] virtual std::optional<std::string> selectionID() const = 0;
  // Clears the selection and its detail record.
  virtual void clearSelection() = 0;
  virtual void selectJob(const Job& job) = 0;
  // Closes the job tabs of one job, or every job tab when no id is given.
  virtual void removeJobTabs(const std::optional<std::string>& jobID) = 0;
  virtual void startQueue() = 0;
};

// What the LinkedIn operations reach of the LinkedIn browser.
class LinkedInJobSearch {
 public:
  virtual ~LinkedInJobSearch() = default;

  [[nodiscard]] virtual bool isDiscoveringLinkedInJobs() const = 0;
  virtual Task<std::vector<std::string>> discoverLinkedInJobURLs(std::string role, std::string location,
                                                                 int limit) = 0;
  // Whether LinkedIn is signed in there (the browser made when it was not yet).
  virtual bool linkedInBrowserSignedIn() = 0;
  virtual Task<bool> openLinkedInWorkspace() = 0;
  // The jobs the LinkedIn page lists.
  [[nodiscard]] virtual std::vector<Job> listedLinkedInJobs() const = 0;
};

// Everything the job operations reach; each outlives every use of it (once the actions are closed,
// work still running asks nothing more of them).
struct WorkspaceActionsParts {
  WorkspaceShell& shell;
  WorkspaceJobService& service;
  WorkspacePageJobs& applications;
  WorkspacePageJobs& linkedIn;
  LinkedInJobSearch& linkedInSearch;
};

class WorkspaceActions : public ObservableObject,
                         public std::enable_shared_from_this<WorkspaceActions>,
                         private JobURLImportTarget {
 public:
  static constexpr int kLinkedInDiscoveryLimit = 25;

  // `autoApply` is the general queue, `linkedInAutoApply` the LinkedIn queue.
  [[nodiscard]] static std::shared_ptr<WorkspaceActions> create(WorkspaceActionsParts parts,
                                                                std::shared_ptr<AutoApplyQueue> autoApply,
                                                                std::shared_ptr<AutoApplyQueue> linkedInAutoApply) {
    return std::shared_ptr<WorkspaceActions>(
        new WorkspaceActions(parts, std::move(autoApply), std::move(linkedInAutoApply)));
  }

  // ---- What the sheets and confirmations show ----
  Published<bool> showAddJob{*this, false};
  Published<std::string> newJobURL{*this};
  Published<bool> isAddingJob{*this, false};
  Published<std::optional<std::string>> addJobError{*this};
  Published<std::optional<Job>> jobToDelete{*this};
  Published<bool> showDeleteAllConfirmation{*this, false};
  Published<bool> showApplicantProfile{*this, false};
  bool linkedInAutoStartPending = false;
  // A run over jobs picked in the GPT job search was started; the workspace shows the "Review" list
  // when it completes.
  bool openingGPTReview = false;
  [[nodiscard]] JobURLImportCoordinator& jobImport() const { return *jobImport_; }

  // Opens the add-jobs sheet: the error line is cleared, the link field keeps its text.
  void openAddJobs();

  // The operations. Each starts its work and returns; the Task forms are what the started work
  // runs, for callers that wait for the outcome.
  Task<void> deleteJob(Job job);
  Task<void> deleteAllJobs();
  Task<void> addJob();
  void searchAndStartLinkedInAutoApply(const std::string& role, const std::string& location);
  void startLinkedInAutoApply();
  void runPipeline(const std::string& action);
  // Queues the jobs picked in the GPT job search afresh on the general queue (those whose review is
  // ready left out) and starts a run over them.
  void prepareGPTJobs(const std::vector<Job>& jobs);

  // The workspace is going away: work still running writes nothing more and asks nothing of it.
  void close() { closed_ = true; }

 private:
  WorkspaceActions(WorkspaceActionsParts parts, std::shared_ptr<AutoApplyQueue> autoApply,
                   std::shared_ptr<AutoApplyQueue> linkedInAutoApply);
  // The local service while the actions are open; throws CancellationError once they are closed.
  [[nodiscard]] WorkspaceJobService& service() const;
  [[nodiscard]] LinkedInJobSearch& linkedInSearch() const;
  // Where the links of the add-jobs sheet go: to the service through the workspace, several of
  // them also onto the general queue as they are added.
  Task<Job> postJobLink(std::string link) override;
  void jobLinkAdded(const Job& job) override;
  Task<void> refreshAfterJobLinks() override;
  void toast(const std::string& message) const;
  static Task<void> searchLinkedIn(std::shared_ptr<WorkspaceActions> self, std::string role, std::string location);
  static Task<void> startPipelineAction(std::shared_ptr<WorkspaceActions> self, std::string action);

  WorkspaceActionsParts parts_;
  std::shared_ptr<AutoApplyQueue> autoApply_;
  std::shared_ptr<AutoApplyQueue> linkedInAutoApply_;
  std::shared_ptr<JobURLImportCoordinator> jobImport_ = std::make_shared<JobURLImportCoordinator>();
  bool importIsBatch_ = false;  // the running import's links join the general queue
  bool closed_ = false;
};

}  // namespace tavix
