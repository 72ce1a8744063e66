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

class JobSelection : public std::enable_shared_from_this<JobSelection> {
 public:
  enum class PageKind { applications, linkedIn };

  // Gives one browser tab the loaded record of its job.
  using UpdateTab = std::function<void(const Job&)>;

  // What the selection reaches of the workspace's models. An absent member's step is left out (the
  // LinkedIn page reports no tour selection and hides no expired job).
  struct Ports {
    std::function<bool()> queueIsActive;
    std::function<bool()> queueIsParallel;
    std::function<void(const std::string&)> stopQueue;
    std::function<std::string()> selectedFilter;
    std::function<std::vector<BrowserReviewRun>()> applicationReviews;
    std::function<Task<void>(BrowserReviewRun)> continueSavedReview;
    // Shows the job in its own tab and answers how to hand that very tab the job's loaded record
    // later (the user may have moved to another tab meanwhile).
    std::function<UpdateTab(const Job&)> selectJobTab;
    std::function<void(const std::string&)> removeJobTabs;
    std::function<void(const Job&)> recordTourSelection;
    std::function<Task<Job>(Job)> detail;
    std::function<void(const Job&)> hideExpiredJob;
    std::function<void(const std::string&)> showToast;
  };

  [[nodiscard]] static std::shared_ptr<JobSelection> create(PageKind kind, Ports ports) {
    return std::shared_ptr<JobSelection>(new JobSelection(kind, std::move(ports)));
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
  JobSelection(PageKind kind, Ports ports) : kind_(kind), ports_(std::move(ports)) {}
  static Task<void> loadDetail(std::weak_ptr<JobSelection> weak, std::function<Task<Job>(Job)> detail, Job job,
                               bool applications, UpdateTab updateTab);

  PageKind kind_;
  Ports ports_;
  std::optional<std::string> selectionID_;
  std::optional<Job> detailJob_;
  bool detailLoading_ = false;
  std::optional<TaskHandle<void>> detailTask_;
  sigc::signal<void()> changed_;
};

}  // namespace tavix
