// A preparation stopped and failed with kWebProcessEnded when the web process of the browser's
// pages ends (a crash, the memory limit) before it returns: a job whose page died ends with a
// message instead of waiting for a page that will not answer. The queue's driver lays it over the
// preparation it is given. Main thread only.
#pragma once

#include <memory>

#include "browser/application_preparer.h"

namespace tavix {

inline constexpr const char* kWebProcessEnded =
    "The application page stopped working (its web process ended). Retry this job.";

class WebProcessEndingPreparer final : public ApplicationPreparer {
 public:
  explicit WebProcessEndingPreparer(std::shared_ptr<ApplicationPreparer> preparer);

  // `preparer`'s preparation on `model`, raced against the end of the web process of the model's
  // tabs as they are when it starts. A tab opened while it runs is covered as well: every tab
  // starts in the web process of the tab that opened it (a related view, see
  // BrowserModel::buildWebView), stays there when it goes on to another site (WebKitGTK 2.50), and
  // WebKit tells each view of a process that ended.
  Task<void> prepare(BrowserModel& model, std::optional<BrowserReviewRun> resuming) override;

 private:
  std::shared_ptr<ApplicationPreparer> preparer_;
};

}  // namespace tavix
