// What a reading of the page says about the application: the snapshot tests for a job that is gone
// and for a Workday posting whose apply entry has not appeared yet, and the verdict of the Workday
// step inspection.
#pragma once

#include <string>
#include <vector>

#include "model/wire_agent.h"
#include "platform/json/json.h"

namespace tavix {

// The verdict of the Workday step inspection.
struct WorkdayStepInspection {
  bool recognized = false;
  std::vector<std::string> blocked;
  static WorkdayStepInspection fromJson(const json::Json& object);  // both keys required
};

// The page says the job is gone (and shows no form, final control or apply entry).
[[nodiscard]] bool isUnavailableJob(const EmbeddedBrowserSnapshot& snapshot);
// A Workday posting page whose apply entry has not appeared yet.
[[nodiscard]] bool isPendingWorkdayPosting(const EmbeddedBrowserSnapshot& snapshot);

}  // namespace tavix
