#include "app/job_selection.h"

#include <exception>

#include "app/workspace_toast.h"
#include "platform/async/cancellation.h"
#include "platform/text/text.h"

namespace tavix {

void JobSelection::select(const Job& job) {
  const bool applications = kind_ == PageKind::applications;
  // 1. A serial run of this page's queue stops; parallel workers go on.
  if (ports_.queueIsActive && ports_.queueIsActive() && !(ports_.queueIsParallel && ports_.queueIsParallel())) {
    if (ports_.stopQueue) ports_.stopQueue(applications ? kStoppedBySelection : kLinkedInStoppedBySelection);
  }
  // 2. Under "Review", a job with a saved review continues that review.
  if (ports_.continueSavedReview && ports_.selectedFilter && ports_.selectedFilter() == "Review" &&
      ports_.applicationReviews) {
    for (const auto& review : ports_.applicationReviews()) {
      if (review.job.url != job.url) continue;
      selectionID_ = job.id;
      changed_.emit();
      spawn([](std::weak_ptr<JobSelection> weak, std::function<Task<void>(BrowserReviewRun)> resume,
               BrowserReviewRun run) -> Task<void> {
        try {
          co_await resume(std::move(run));
        } catch (...) {
          if (auto self = weak.lock(); self && self->ports_.showToast) {
            self->ports_.showToast(describeFailedOperation(std::current_exception()));
          }
        }
      }(weak_from_this(), ports_.continueSavedReview, review));
      return;
    }
  }
  // 3-9. Show the job and load its record.
  if (detailTask_) detailTask_->cancel();
  selectionID_ = job.id;
  if (applications) detailJob_ = job;
  UpdateTab updateTab = ports_.selectJobTab ? ports_.selectJobTab(job) : UpdateTab();
  if (applications && ports_.recordTourSelection) ports_.recordTourSelection(job);
  detailLoading_ = true;
  changed_.emit();
  detailTask_ = spawn(loadDetail(weak_from_this(), ports_.detail, job, applications, std::move(updateTab)));
}

Task<void> JobSelection::loadDetail(std::weak_ptr<JobSelection> weak, std::function<Task<Job>(Job)> detail, Job job,
                                    bool applications, UpdateTab updateTab) {
  // The selection object may be released (workspace gone) while the load waits: it is reached only
  // through `weak`.
  std::optional<Job> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await detail(job);
  } catch (...) {
    failure = std::current_exception();
  }
  const bool cancelled = co_await isCancelled();
  auto self = weak.lock();
  if (!self || cancelled) co_return;
  if (loaded) {
    if (self->selectionID_ == loaded->id) {
      if (applications) self->detailJob_ = *loaded;
      if (updateTab) updateTab(*loaded);
    }
  } else if (self->selectionID_ == job.id) {
    const std::string message = describeFailedOperation(failure);
    if (applications && text::localizedCaseInsensitiveContains(message, "expired")) {
      if (self->ports_.hideExpiredJob) self->ports_.hideExpiredJob(job);
      if (self->ports_.removeJobTabs) self->ports_.removeJobTabs(job.id);
      self->selectionID_.reset();
      self->detailJob_.reset();
      self->detailLoading_ = false;
    }
    if (self->ports_.showToast) self->ports_.showToast(message);
  }
  if (self->selectionID_ == job.id) self->detailLoading_ = false;
  self->changed_.emit();
}

void JobSelection::clear() {
  if (detailTask_) detailTask_->cancel();
  selectionID_.reset();
  detailJob_.reset();
  detailLoading_ = false;
  changed_.emit();
}

void JobSelection::follow(const std::optional<Job>& job) {
  selectionID_ = job ? std::optional<std::string>(job->id) : std::nullopt;
  detailJob_ = job;
  detailLoading_ = false;
  changed_.emit();
}

void JobSelection::cancel() {
  if (detailTask_) detailTask_->cancel();
}

}  // namespace tavix
