#pragma once
// PipelineRun: the local service's description of one background pipeline run (discovery, the
// daily discovery, tailoring one job's résumé, the Gmail tracking scan), as POST /api/pipeline/start
// and GET /api/pipeline return it. A plain value; only `state` is required.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/json.h"

namespace tavix {

struct PipelineRun {
  std::string state;
  std::optional<std::string> action;
  std::optional<std::int64_t> pid;
  std::optional<std::string> startedAt;
  std::optional<std::string> finishedAt;
  std::optional<std::int64_t> exitCode;
  std::optional<std::string> logPath;
  std::optional<std::string> scopeLabel;
  std::optional<std::int64_t> companyCount;
  std::optional<std::string> jobURL;

  // The state is exactly "running": no trimming, no case folding.
  [[nodiscard]] bool isRunning() const { return state == "running"; }

  bool operator==(const PipelineRun&) const = default;

  static PipelineRun fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix
