#pragma once
// PipelineAvailabilityWaiter: waits, in its caller's task, until the local service's running
// pipeline run has ended, reporting progress through a status line. Résumé tailoring uses it when
// it needs the pipeline while another run is busy. Five failed polls in a row are tolerated.

#include <functional>
#include <string>

#include "model/wire_pipeline.h"
#include "platform/async/task.h"

namespace tavix {

struct PipelineAvailabilityWaiter {
  // The first polled run that is not running, or `from` itself when it is not running. `sleep`
  // null pauses 2 s. Throws the cancellation of the task or the sleep, and after six failed
  // polls in a row "Cannot check the background task. …".
  static Task<PipelineRun> wait(PipelineRun from, std::function<Task<PipelineRun>()> poll,
                                std::function<void(const std::string&)> status,
                                std::function<Task<void>()> sleep = nullptr);
};

}  // namespace tavix
