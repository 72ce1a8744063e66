#pragma once
// The replies of the job-queue requests of the Corvane local service (and of the cloud bootstrap):
// the bootstrap with its profile and statistics, one job, the two delete replies and a score batch.
// Plain values decoded once from a reply; encodable with the same keys, empty optionals left out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/job.h"
#include "platform/json/json.h"

namespace tavix {

struct ProfileSummary {
  std::string name;
  bool emailConfigured = false;
  bool phoneConfigured = false;
  std::optional<std::string> location;
  bool resumeReady = false;

  static ProfileSummary fromJson(const json::Json& object);
  static ProfileSummary fromJson(const json::FastObject& object);
  [[nodiscard]] json::Json toJson() const;
};

struct PipelineStats {
  std::int64_t total = 0;
  std::optional<std::int64_t> withDescription;
  std::optional<std::int64_t> scored;
  std::optional<std::int64_t> tailored;
  std::optional<std::int64_t> withCoverLetter;
  std::optional<std::int64_t> readyToApply;
  std::optional<std::int64_t> applied;
  std::optional<std::int64_t> needsHuman;

  static PipelineStats fromJson(const json::Json& object);
  static PipelineStats fromJson(const json::FastObject& object);
  [[nodiscard]] json::Json toJson() const;
};

// Reply of GET /api/bootstrap and of the cloud's GET v1/bootstrap.
struct BootstrapResponse {
  ProfileSummary profile;
  PipelineStats stats;
  std::vector<Job> jobs;

  // The service writes the jobs last; a long list of them is read in pieces (json::LongListRecord).
  static constexpr std::string_view kLongListMember = "jobs";
  static std::vector<Job>& longList(BootstrapResponse& reply) { return reply.jobs; }

  static BootstrapResponse fromJson(const json::Json& object);
  static BootstrapResponse fromJson(const json::FastObject& object);
  [[nodiscard]] json::Json toJson() const;
};

// Reply of adding a job, of a job's detail and of marking a job applied.
struct JobResponse {
  Job job;

  static JobResponse fromJson(const json::Json& object);
  static JobResponse fromJson(const json::FastObject& object);
  [[nodiscard]] json::Json toJson() const;
};

// Reply of deleting one job: whether the service removed it.
struct DeleteJobResponse {
  bool deleted = false;

  static DeleteJobResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

// Reply of deleting every job: how many the service removed.
struct DeleteAllJobsResponse {
  std::int64_t deleted = 0;

  static DeleteAllJobsResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct ScoreBatchResponse {
  bool ok = false;
  std::int64_t scored = 0;
  std::optional<std::int64_t> highScores;
  std::int64_t remaining = 0;

  static ScoreBatchResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix
