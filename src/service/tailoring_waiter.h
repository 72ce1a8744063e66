#pragma once
// TailoringWaiter: follows one local "tailor-job" run, in its caller's task, until it ends. The
// first poll comes at once; five failed polls in a row are bridged, the sixth ends the wait; a
// poll that shows another run of the same job (the service restarted) ends it. The service runs one
// run at a time and shows only the current one: a poll that shows another job's tailoring means
// this run ended between two polls, unseen (another worker's run took the pipeline after it).

#include <functional>
#include <string>

#include "model/wire_pipeline.h"
#include "platform/async/task.h"

namespace tavix {

struct TailoringWaiter {
  // The state of the returned run when it ended between two polls and its outcome was not seen.
  static constexpr const char* kEndedUnseen = "ended-unseen";
  // Whether two runs are the same one: equal action, job address, start time and process id.
  [[nodiscard]] static bool sameRun(const PipelineRun& a, const PipelineRun& b);
  // The run `expected` once a poll shows it ended. `sleep` null pauses 2 s. Throws the cancellation
  // of the task, of a poll or of the sleep, the sleep's error, "Cannot check tailoring status. …"
  // after six failed polls in a row and "The tailoring run changed. …" for another run of the job;
  // `expected` with the state kEndedUnseen when another job's tailoring took the pipeline.
  static Task<PipelineRun> wait(PipelineRun expected, std::function<Task<PipelineRun>()> poll,
                                std::function<void(const std::string&)> status,
                                std::function<Task<void>()> sleep = nullptr);
};

}  // namespace tavix
