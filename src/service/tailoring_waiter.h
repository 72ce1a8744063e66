#pragma once
// TailoringWaiter: follows one local "tailor-job" run, in its caller's task, until it ends. The
// first poll comes at once; five failed polls in a row are bridged, the sixth ends the wait; a
// poll that shows another run (the service restarted, or another run took the pipeline) ends it.

#include <functional>
#include <string>

#include "model/wire_pipeline.h"
#include "platform/async/task.h"

namespace tavix {

struct TailoringWaiter {
  // Whether two runs are the same one: equal action, job address, start time and process id.
  [[nodiscard]] static bool sameRun(const PipelineRun& a, const PipelineRun& b);
  // The run `expected` once a poll shows it ended. `sleep` null pauses 2 s. Throws the cancellation
  // of the task, of a poll or of the sleep, the sleep's error, "Cannot check tailoring status. …"
  // after six failed polls in a row and "The tailoring run changed. …" for another run.
  static Task<PipelineRun> wait(PipelineRun expected, std::function<Task<PipelineRun>()> poll,
                                std::function<void(const std::string&)> status,
                                std::function<Task<void>()> sleep = nullptr);
};

}  // namespace tavix
