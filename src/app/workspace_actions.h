#pragma once

// The workspace's job operations without a widget: deleting one job or every job, adding jobs from
// pasted links, the LinkedIn Easy Apply search and start, and the queue-level pipeline actions.
// They never throw to their caller: each outcome ends as a toast or in the state published here,
// which the add-jobs sheet and the two delete confirmations show.
//
// The workspace hands in what the operations reach of its models as ports.

#include <cstdint>
#include <functional>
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

class WorkspaceActions : public ObservableObject, public std::enable_shared_from_this<WorkspaceActions> {
 public:
  struct Ports {
    std::shared_ptr<AutoApplyQueue> autoApply;          // the general queue
    std::shared_ptr<AutoApplyQueue> linkedInAutoApply;  // the LinkedIn queue
    std::function<WorkspacePage()> page;
    std::function<void(WorkspacePage)> setPage;
    std::function<void(const std::string&)> showToast;
    // The local service.
    std::function<Task<void>(Job)> deleteJob;
    std::function<Task<std::int64_t>()> deleteAllJobs;
    std::function<Task<Job>(std::string, bool)> addJob;  // link, refresh the list afterwards
    std::function<Task<void>()> refreshAfterJobImport;
    std::function<Task<void>()> searchLatestJobs;
    std::function<Task<void>(std::string)> startPipeline;
    // The selections of the two pages.
    std::function<std::optional<std::string>()> selectionID;
    std::function<void()> clearSelection;  // the applications page's selection and its detail record
    std::function<std::optional<std::string>()> linkedInSelectionID;
    std::function<void()> clearLinkedInSelection;
    std::function<void(const Job&)> selectJob;
    // The two browsers: closes the job tabs of one job, or every job tab when no id is given.
    std::function<void(const std::optional<std::string>&)> removeJobTabs;
    std::function<void(const std::optional<std::string>&)> removeLinkedInJobTabs;
    // The LinkedIn browser.
    std::function<bool()> isDiscoveringLinkedInJobs;
    std::function<Task<std::vector<std::string>>(std::string, std::string, int)> discoverLinkedInJobURLs;
    std::function<bool()> linkedInSignedIn;
    std::function<Task<bool>()> openLinkedInWorkspace;
    std::function<std::vector<Job>()> linkedInJobs;
    // The saved application reviews.
    std::function<std::vector<BrowserReviewRun>()> applicationReviews;
    // Starting a queue's run; empty: the queue's own startQueuedJobs().
    std::function<void()> startGeneralQueue;
    std::function<void()> startLinkedInQueue;
  };

  static constexpr int kLinkedInDiscoveryLimit = 25;

  [[nodiscard]] static std::shared_ptr<WorkspaceActions> create(Ports ports) {
    return std::shared_ptr<WorkspaceActions>(new WorkspaceActions(std::move(ports)));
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

  // The workspace is going away: work still running writes nothing more.
  void close() { closed_ = true; }

 private:
  explicit WorkspaceActions(Ports ports);
  void toast(const std::string& message) const;
  static Task<void> searchLinkedIn(std::shared_ptr<WorkspaceActions> self, std::string role, std::string location);
  static Task<void> startPipelineAction(std::shared_ptr<WorkspaceActions> self, std::string action);

  Ports ports_;
  std::shared_ptr<JobURLImportCoordinator> jobImport_ = std::make_shared<JobURLImportCoordinator>();
  bool closed_ = false;
};

}  // namespace tavix
