// TourEvents: what the guided tour hears of the tab: a scan that found fields, a fill that filled
// fields and failed none, and a job recorded as applied.
//
// Owner: the workspace makes one and hands it to the root browser, which hands it on to every tab
// it makes; a tab keeps it for its lifetime. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace tavix {

class TourEvents {
 public:
  virtual ~TourEvents() = default;

  // `jobURL` is the selected job's posting address, none without a selected job.
  virtual void recordScannedTourStep(const std::optional<std::string>& jobURL) = 0;
  virtual void recordFilledTourStep(const std::optional<std::string>& jobURL) = 0;
  virtual void recordAppliedTourStep(const std::string& jobURL) = 0;
};

}  // namespace tavix
