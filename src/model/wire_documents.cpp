/*
 * Converts a job's document record to and from JSON and decides whether its tailored résumé can be
 * used again. That decision combines the tailored mark, the verdict of the latest attempt and a
 * check of the file path, and gives either the stored path or nothing. The members of
 * DocumentsResponse read here are all optional, so an object with none of the keys still decodes.
 */
#include "model/wire_documents.h"

#include "model/job.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;

bool LatestTailoringAttempt::failed() const {
  // Any status text outside the two accepted ones counts as failed, "pending" and "Approved"
  // included. A new successful status must be added here, or it would block reuse of the résumé.
  return !status.empty() && status != "approved" && status != "success";
}

std::string LatestTailoringAttempt::failureMessage() const {
  std::string message = "Latest résumé attempt failed. ";
  // The bound on size comes first, so fewer than two errors is fine; with none, the text keeps its
  // trailing space. Errors A, B, C give "… failed. A B". The parentheses matter: + binds tighter
  // than ?:, so without them the second round would append only the space.
  for (std::size_t i = 0; i < errors.size() && i < 2; ++i) message += (i ? " " : "") + errors[i];
  return message;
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
  // Comparing the optional itself with true rejects both false and no value; testing only whether
  // it holds a value would let false through.
  if (resumeIsTailored != true) return std::nullopt;
  // A missing attempt does not prevent reuse; only a recorded failure does.
  if (latestTailoringAttempt && latestTailoringAttempt->failed()) return std::nullopt;
  if (!resume) return std::nullopt;
  const std::string& path = *resume;
  // Only tests for blankness. The path returned at the end is the stored text, unchanged.
  if (!nilIfBlank(std::string_view(path))) return std::nullopt;
  // Needed before the subtraction: size() is unsigned, so a 3-character path would wrap to a huge
  // offset and substr would throw.
  if (path.size() < 4) return std::nullopt;
  std::string suffix = path.substr(path.size() - 4);
  // Lowercases a copy of the ending, so "CV.PDF" matches. The unsigned char parameter is required
  // because tolower is undefined for negative values, which bytes of non-ASCII names can have
  // where char is signed.
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  if (suffix != ".pdf") return std::nullopt;
  if (fileExists) {
    if (!fileExists(path)) return std::nullopt;
  } else {
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing, so a path that cannot
    // be examined is treated as not reusable.
    if (!std::filesystem::exists(path, error)) return std::nullopt;
  }
  return path;
}

DocumentsResponse DocumentsResponse::fromJson(const Json& object) {
  // sourceResumeName and previousResumeUploadNames stay empty here and toJson omits them, so a
  // record that is encoded and decoded again loses both until they are filled anew.
  DocumentsResponse documents;
  documents.latestTailoringAttempt = optional<LatestTailoringAttempt>(object, "latest_tailoring_attempt");
  documents.resume = optional<std::string>(object, "resume");
  documents.resumeName = optional<std::string>(object, "resume_name");
  documents.resumeIsTailored = optional<bool>(object, "resume_is_tailored");
  documents.tailoringChanges = optional<TailoringChanges>(object, "tailoring_changes");
  documents.tailoringGenerationLog =
      optional<std::vector<TailoringGenerationAttempt>>(object, "tailoring_generation_log");
  documents.langfuseTraceURL = optional<std::string>(object, "langfuse_trace_url");
  documents.reviewerAgent = optional<bool>(object, "reviewer_agent");
  documents.tailoringValidation = optional<std::string>(object, "tailoring_validation");
  documents.tailoringATS = optional<TailoringATSAnalysis>(object, "tailoring_ats");
  documents.tailoringConditions = optional<std::string>(object, "tailoring_conditions");
  documents.missingJDSkills = optional<std::vector<std::string>>(object, "missing_jd_skills");
  documents.selectedJDSkills = optional<std::vector<std::string>>(object, "selected_jd_skills");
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
  put(object, "tailoring_changes", tailoringChanges);
  put(object, "tailoring_generation_log", tailoringGenerationLog);
  put(object, "langfuse_trace_url", langfuseTraceURL);
  put(object, "reviewer_agent", reviewerAgent);
  put(object, "tailoring_validation", tailoringValidation);
  put(object, "tailoring_ats", tailoringATS);
  put(object, "tailoring_conditions", tailoringConditions);
  put(object, "missing_jd_skills", missingJDSkills);
  put(object, "selected_jd_skills", selectedJDSkills);
  put(object, "cover_letter", coverLetter);
  put(object, "cover_letter_name", coverLetterName);
  return object;
}

}  // namespace tavix
