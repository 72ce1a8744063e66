#pragma once

// Selecting a job on one workspace page: stop a serial run of the page's queue, continue a saved
// review under the "Review" filter, or show the job and load its full record in the background.
// Each page has at most one detail load that can still write: a new selection cancels the previous
// load, and every write after an await checks both the task's cancellation and that the selection
// still names the job.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/sigc++.h>

#include "model/job.h"
#include "model/wire_review.h"
#include "platform/async/spawn.h"
#include "platform/async/task.h"

namespace tavix {

// What one page's selection reaches of the workspace: the page's queue and browser, the filter, the
// saved reviews, the local service and the toast. The workspace owns one for each page; it outlives
// the page's selection.
class JobSelectionDelegate {
 public:
  // Gives one browser tab the loaded record of its job.
  using UpdateTab = std::function<void(const Job&)>;

  virtual ~JobSelectionDelegate() = default;

  [[nodiscard]] virtual bool queueIsActive() const = 0;
  [[nodiscard]] virtual bool queueIsParallel() const = 0;
  virtual void stopQueue(const std::string& message) = 0;
  [[nodiscard]] virtual std::string selectedFilter() const = 0;
  [[nodiscard]] virtual std::vector<BrowserReviewRun> applicationReviews() const = 0;
  virtual Task<void> continueSavedReview(BrowserReviewRun review) = 0;
  // Shows the job in its own tab and answers how to hand that very tab the job's loaded record
  // later (the user may have moved to another tab meanwhile).
  virtual UpdateTab selectJobTab(const Job& job) = 0;
  virtual void removeJobTabs(const std::string& jobID) = 0;
  // The applications page only: the guided tour hears of the selection, an expired job is hidden.
  virtual void recordTourSelection(const Job& job) = 0;
  virtual void hideExpiredJob(const Job& job) = 0;
  // The job's full record; the task reaches nothing of the delegate once made.
  virtual Task<Job> detail(Job job) = 0;
  virtual void showToast(const std::string& message) = 0;
};

class JobSelection : public std::enable_shared_from_this<JobSelection> {
 public:
  enum class PageKind { applications, linkedIn };

  using UpdateTab = JobSelectionDelegate::UpdateTab;

  [[nodiscard]] static std::shared_ptr<JobSelection> create(PageKind kind, JobSelectionDelegate& workspace) {
    return std::shared_ptr<JobSelection>(new JobSelection(kind, workspace));
  }

  [[nodiscard]] const std::optional<std::string>& selectionID() const noexcept { return selectionID_; }
  [[nodiscard]] const std::optional<Job>& detailJob() const noexcept { return detailJob_; }
  [[nodiscard]] bool detailLoading() const noexcept { return detailLoading_; }

  void select(const Job& job);
  // Clears the selection and its detail record; a load still running writes nothing more.
  void clear();
  // Makes `job` the selection with the record it has, loading nothing: a running Auto Apply queue
  // opened it in the browser. No job clears the selection.
  void follow(const std::optional<Job>& job);
  // Cancels the running detail load (the workspace's teardown).
  void cancel();
  // Emitted after the selection, the detail record or the loading flag changed.
  sigc::signal<void()>& changed() { return changed_; }

  static constexpr const char* kStoppedBySelection = "Auto Apply stopped because you selected another job.";
  static constexpr const char* kLinkedInStoppedBySelection =
      "LinkedIn Auto Apply stopped because you selected another job.";

 private:
  JobSelection(PageKind kind, JobSelectionDelegate& workspace) : kind_(kind), workspace_(workspace) {}
  static Task<void> loadDetail(std::weak_ptr<JobSelection> weak, Task<Job> loading, Job job, bool applications,
                               UpdateTab updateTab);

  PageKind kind_;
  JobSelectionDelegate& workspace_;
  std::optional<std::string> selectionID_;
  std::optional<Job> detailJob_;
  bool detailLoading_ = false;
  std::optional<TaskHandle<void>> detailTask_;
  sigc::signal<void()> changed_;
};

}  // namespace tavix
