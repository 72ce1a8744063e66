#include "app/job_selection.h"

#include <exception>

#include "app/workspace_toast.h"
#include "platform/async/cancellation.h"
#include "platform/text/text.h"

namespace tavix {

void JobSelection::select(const Job& job) {
  const bool applications = kind_ == PageKind::applications;
  // 1. A serial run of this page's queue stops; parallel workers go on.
  if (workspace_.queueIsActive() && !workspace_.queueIsParallel()) {
    workspace_.stopQueue(applications ? kStoppedBySelection : kLinkedInStoppedBySelection);
  }
  // 2. Under "Review", a job with a saved review continues that review.
  if (workspace_.selectedFilter() == "Review") {
    for (const auto& review : workspace_.applicationReviews()) {
      if (review.job.url != job.url) continue;
      selectionID_ = job.id;
      changed_.emit();
      spawn([](std::weak_ptr<JobSelection> weak, Task<void> resume) -> Task<void> {
        try {
          co_await std::move(resume);
        } catch (...) {
          if (auto self = weak.lock()) self->workspace_.showToast(describeFailedOperation(std::current_exception()));
        }
      }(weak_from_this(), workspace_.continueSavedReview(review)));
      return;
    }
  }
  // 3-9. Show the job and load its record.
  if (detailTask_) detailTask_->cancel();
  selectionID_ = job.id;
  if (applications) detailJob_ = job;
  UpdateTab updateTab = workspace_.selectJobTab(job);
  if (applications) workspace_.recordTourSelection(job);
  detailLoading_ = true;
  changed_.emit();
  detailTask_ = spawn(loadDetail(weak_from_this(), workspace_.detail(job), job, applications, std::move(updateTab)));
}

Task<void> JobSelection::loadDetail(std::weak_ptr<JobSelection> weak, Task<Job> loading, Job job, bool applications,
                                    UpdateTab updateTab) {
  // The selection object may be released (workspace gone) while the load waits: it is reached only
  // through `weak`.
  std::optional<Job> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await std::move(loading);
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
      self->workspace_.hideExpiredJob(job);
      self->workspace_.removeJobTabs(job.id);
      self->selectionID_.reset();
      self->detailJob_.reset();
      self->detailLoading_ = false;
    }
    self->workspace_.showToast(message);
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
