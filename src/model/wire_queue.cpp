/*
 * Decodes the job-queue replies and writes them back under the same keys. Replies that can arrive
 * either as a Json tree or as a json::FastObject have two fromJson overloads; for the profile, the
 * statistics and the bootstrap both forward to one template, so the two input forms cannot drift
 * apart in keys or in what is required. The bootstrap is built from the other records, so a key
 * changed in the profile or the statistics changes the bootstrap reply as well.
 */
#include "model/wire_queue.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;

namespace {

// Object is whichever of the two input forms the caller passes; the body may use only what
// required and optional accept for both.
template <class Object>
ProfileSummary readProfile(const Object& object) {
  ProfileSummary p;
  p.name = required<std::string>(object, "name");
  p.location = optional<std::string>(object, "location");
  p.emailConfigured = required<bool>(object, "email_configured");
  p.phoneConfigured = required<bool>(object, "phone_configured");
  p.resumeReady = required<bool>(object, "resume_ready");
  return p;
}

}  // namespace

ProfileSummary ProfileSummary::fromJson(const Json& object) { return readProfile(object); }

ProfileSummary ProfileSummary::fromJson(const json::FastObject& object) { return readProfile(object); }

Json ProfileSummary::toJson() const {
  Json object = Json::object();
  put(object, "name", name);
  put(object, "location", location);
  put(object, "email_configured", emailConfigured);
  put(object, "phone_configured", phoneConfigured);
  put(object, "resume_ready", resumeReady);
  return object;
}

namespace {

// Only the total is required. The other counters stay empty when absent, so a reader can tell "not
// reported" from a reported 0.
template <class Object>
PipelineStats readStats(const Object& object) {
  PipelineStats s;
  s.total = required<std::int64_t>(object, "total");
  s.scored = optional<std::int64_t>(object, "scored");
  s.tailored = optional<std::int64_t>(object, "tailored");
  s.applied = optional<std::int64_t>(object, "applied");
  s.withDescription = optional<std::int64_t>(object, "with_description");
  s.withCoverLetter = optional<std::int64_t>(object, "with_cover_letter");
  s.readyToApply = optional<std::int64_t>(object, "ready_to_apply");
  s.needsHuman = optional<std::int64_t>(object, "needs_human");
  return s;
}

}  // namespace

PipelineStats PipelineStats::fromJson(const Json& object) { return readStats(object); }

PipelineStats PipelineStats::fromJson(const json::FastObject& object) { return readStats(object); }

Json PipelineStats::toJson() const {
  Json object = Json::object();
  put(object, "total", total);
  put(object, "scored", scored);
  put(object, "tailored", tailored);
  put(object, "applied", applied);
  put(object, "with_description", withDescription);
  put(object, "with_cover_letter", withCoverLetter);
  put(object, "ready_to_apply", readyToApply);
  put(object, "needs_human", needsHuman);
  return object;
}

namespace {

template <class Object>
BootstrapResponse readBootstrap(const Object& object) {
  BootstrapResponse b;
  b.profile = required<ProfileSummary>(object, "profile");
  b.stats = required<PipelineStats>(object, "stats");
  // This key must stay equal to BootstrapResponse::kLongListMember, which names the same list for
  // reading in pieces; changing one alone would make the two ways of reading disagree.
  b.jobs = required<std::vector<Job>>(object, "jobs");
  return b;
}

}  // namespace

BootstrapResponse BootstrapResponse::fromJson(const Json& object) { return readBootstrap(object); }

BootstrapResponse BootstrapResponse::fromJson(const json::FastObject& object) { return readBootstrap(object); }

Json BootstrapResponse::toJson() const {
  Json object = Json::object();
  put(object, "profile", profile);
  put(object, "stats", stats);
  put(object, "jobs", jobs);
  return object;
}

JobResponse JobResponse::fromJson(const Json& object) { return JobResponse{required<Job>(object, "job")}; }

// Repeats the Json overload's single read instead of sharing a template, so a field added to
// JobResponse must be added to both.
JobResponse JobResponse::fromJson(const json::FastObject& object) { return JobResponse{required<Job>(object, "job")}; }

Json JobResponse::toJson() const {
  Json object = Json::object();
  put(object, "job", job);
  return object;
}

DeleteJobResponse DeleteJobResponse::fromJson(const Json& object) {
  // The key "deleted" holds a boolean here but a count in DeleteAllJobsResponse, so the two
  // replies cannot be decoded with each other's type.
  return DeleteJobResponse{required<bool>(object, "deleted")};
}

Json DeleteJobResponse::toJson() const {
  Json object = Json::object();
  put(object, "deleted", deleted);
  return object;
}

DeleteAllJobsResponse DeleteAllJobsResponse::fromJson(const Json& object) {
  // A count of 0 is a valid reply and means that nothing was removed.
  return DeleteAllJobsResponse{required<std::int64_t>(object, "deleted")};
}

Json DeleteAllJobsResponse::toJson() const {
  Json object = Json::object();
  put(object, "deleted", deleted);
  return object;
}

ScoreBatchResponse ScoreBatchResponse::fromJson(const Json& object) {
  ScoreBatchResponse r;
  r.ok = required<bool>(object, "ok");
  r.scored = required<std::int64_t>(object, "scored");
  r.remaining = required<std::int64_t>(object, "remaining");
  // The one optional counter of a batch: empty means it was not reported, which is not the same as
  // 0 high scores.
  r.highScores = optional<std::int64_t>(object, "high_scores");
  return r;
}

Json ScoreBatchResponse::toJson() const {
  Json object = Json::object();
  put(object, "ok", ok);
  put(object, "scored", scored);
  put(object, "remaining", remaining);
  put(object, "high_scores", highScores);
  return object;
}

}  // namespace tavix
