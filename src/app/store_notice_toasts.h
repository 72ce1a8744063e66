#pragma once

// Shows the stores' notices (platform/files/store_notices.h) in the workspace's toast, one after
// another: each stays for its lifetime, longer than an ordinary toast since it names a file, before
// the next one waiting is shown.

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "app/workspace_toast.h"
#include "platform/files/store_notices.h"

namespace tavix {

class StoreNoticeToasts final : public StoreNoticeDelegate, public std::enable_shared_from_this<StoreNoticeToasts> {
 public:
  static constexpr std::chrono::milliseconds kLifetime{10'000};

  // Made as the process's store notice delegate; the notices already waiting show at once.
  [[nodiscard]] static std::shared_ptr<StoreNoticeToasts> attach(std::shared_ptr<WorkspaceToast> toast,
                                                                 std::chrono::milliseconds lifetime = kLifetime);
  ~StoreNoticeToasts() override = default;

  void showStoreNotice(const std::string& notice) override;

 private:
  StoreNoticeToasts(std::weak_ptr<WorkspaceToast> toast, std::chrono::milliseconds lifetime)
      : toast_(std::move(toast)), lifetime_(lifetime) {}
  void showNext();

  std::weak_ptr<WorkspaceToast> toast_;
  std::chrono::milliseconds lifetime_;
  std::deque<std::string> waiting_;
  bool showing_ = false;
};

}  // namespace tavix
