// The notices the stores post, as the workspace would be handed them.
#pragma once

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/store_notices.h"

namespace tavix::testing {

// Becomes the process's store notice delegate while it lives (make it with make()).
class RecordedStoreNotices final : public StoreNoticeDelegate {
 public:
  static std::shared_ptr<RecordedStoreNotices> make() {
    auto made = std::make_shared<RecordedStoreNotices>();
    store_notices::setDelegate(made);
    made->notices.clear();  // those of earlier cases that were still waiting
    return made;
  }
  ~RecordedStoreNotices() override = default;

  void showStoreNotice(const std::string& notice) override { notices.push_back(notice); }

  // The notices that hold `part`, after what other threads posted has been handed over.
  std::vector<std::string> holding(const std::string& part) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::vector<std::string> found;
    std::copy_if(notices.begin(), notices.end(), std::back_inserter(found),
                 [&](const std::string& notice) { return notice.find(part) != std::string::npos; });
    return found;
  }

  std::vector<std::string> notices;
};

}  // namespace tavix::testing
