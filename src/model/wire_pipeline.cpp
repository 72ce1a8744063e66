/*
 * Converts a pipeline run between JSON and PipelineRun. Both directions spell out the same
 * snake_case keys by hand, so a new field or a renamed key has to be changed in both to survive a
 * round trip.
 */
#include "model/wire_pipeline.h"

namespace tavix {

using json::optional;
using json::put;
using json::required;

PipelineRun PipelineRun::fromJson(const json::Json& object) {
  PipelineRun run;
  run.state = required<std::string>(object, "state");
  run.action = optional<std::string>(object, "action");
  run.pid = optional<std::int64_t>(object, "pid");
  run.startedAt = optional<std::string>(object, "started_at");
  run.finishedAt = optional<std::string>(object, "finished_at");
  // Kept optional so that an exit code of 0 can be told apart from a run that reports none.
  run.exitCode = optional<std::int64_t>(object, "exit_code");
  run.logPath = optional<std::string>(object, "log_path");
  run.scopeLabel = optional<std::string>(object, "scope_label");
  run.companyCount = optional<std::int64_t>(object, "company_count");
  run.jobURL = optional<std::string>(object, "job_url");
  return run;
}

json::Json PipelineRun::toJson() const {
  json::Json object = json::Json::object();
  // The state is written exactly as held; isRunning compares it literally, so changing its case
  // here would make a run read back as not running.
  put(object, "state", state);
  put(object, "action", action);
  put(object, "pid", pid);
  put(object, "started_at", startedAt);
  put(object, "finished_at", finishedAt);
  put(object, "exit_code", exitCode);
  put(object, "log_path", logPath);
  put(object, "scope_label", scopeLabel);
  put(object, "company_count", companyCount);
  put(object, "job_url", jobURL);
  return object;
}

}  // namespace tavix
