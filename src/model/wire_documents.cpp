#include "model/wire_documents.h"

#include <algorithm>
#include <cctype>

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;

bool LatestTailoringAttempt::failed() const {
  return !status.empty() && status != "approved" && status != "success";
}

LatestTailoringAttempt LatestTailoringAttempt::fromJson(const Json& object) {
  LatestTailoringAttempt attempt;
  attempt.status = required<std::string>(object, "status");
  attempt.score = optional<std::int64_t>(object, "score");
  attempt.errors = required<std::vector<std::string>>(object, "errors");
  return attempt;
}

Json LatestTailoringAttempt::toJson() const {
  Json object = Json::object();
  put(object, "status", status);
  put(object, "score", score);
  put(object, "errors", errors);
  return object;
}

std::optional<std::string> DocumentsResponse::reusableTailoredResumeURL(
    const std::function<bool(const std::string&)>& fileExists) const {
  if (resumeIsTailored != true) return std::nullopt;
  if (latestTailoringAttempt && latestTailoringAttempt->failed()) return std::nullopt;
  if (!resume) return std::nullopt;
  const std::string& path = *resume;
  if (std::all_of(path.begin(), path.end(), [](unsigned char c) { return std::isspace(c); })) return std::nullopt;
  if (path.size() < 4) return std::nullopt;
  std::string suffix = path.substr(path.size() - 4);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  if (suffix != ".pdf" || !fileExists(path)) return std::nullopt;
  return path;
}

DocumentsResponse DocumentsResponse::fromJson(const Json& object) {
  DocumentsResponse documents;
  documents.latestTailoringAttempt = optional<LatestTailoringAttempt>(object, "latest_tailoring_attempt");
  documents.resume = optional<std::string>(object, "resume");
  documents.resumeName = optional<std::string>(object, "resume_name");
  documents.resumeIsTailored = optional<bool>(object, "resume_is_tailored");
  documents.coverLetter = optional<std::string>(object, "cover_letter");
  documents.coverLetterName = optional<std::string>(object, "cover_letter_name");
  return documents;
}

Json DocumentsResponse::toJson() const {
  Json object = Json::object();
  put(object, "latest_tailoring_attempt", latestTailoringAttempt);
  put(object, "resume", resume);
  put(object, "resume_name", resumeName);
  put(object, "resume_is_tailored", resumeIsTailored);
  put(object, "cover_letter", coverLetter);
  put(object, "cover_letter_name", coverLetterName);
  return object;
}

}  // namespace tavix
