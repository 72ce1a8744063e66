#include "app/store_notice_toasts.h"

#include "platform/async/awaiters.h"
#include "platform/async/spawn.h"

namespace tavix {

std::shared_ptr<StoreNoticeToasts> StoreNoticeToasts::attach(std::shared_ptr<WorkspaceToast> toast,
                                                             std::chrono::milliseconds lifetime) {
  std::shared_ptr<StoreNoticeToasts> made(new StoreNoticeToasts(std::move(toast), lifetime));
  store_notices::setDelegate(made);
  return made;
}

void StoreNoticeToasts::showStoreNotice(const std::string& notice) {
  waiting_.push_back(notice);
  if (!showing_) showNext();
}

void StoreNoticeToasts::showNext() {
  const auto toast = toast_.lock();
  if (waiting_.empty() || !toast) {
    showing_ = false;
    return;
  }
  showing_ = true;
  toast->show(waiting_.front(), lifetime_);
  waiting_.pop_front();
  spawn([](std::weak_ptr<StoreNoticeToasts> weak, std::chrono::milliseconds shownFor) -> Task<void> {
    try {
      co_await sleepFor(shownFor);
    } catch (...) {
      // Ended early: the next notice shows now.
    }
    if (auto self = weak.lock()) self->showNext();
  }(weak_from_this(), lifetime_));
}

}  // namespace tavix
