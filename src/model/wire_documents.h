#pragma once
// The documents of one job as a service answers them (POST /api/documents of the local service,
// the `documents` member of the cloud's document and tailoring replies): the résumé and cover
// letter files on this computer, their names, the state of the latest tailoring and the tailoring
// report. The record is also stored encoded in the cloud document cache; the two members that the
// résumé name store fills never appear in JSON.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/wire_tailoring.h"
#include "platform/json/json.h"

namespace tavix {

struct LatestTailoringAttempt {
  std::string status;
  std::optional<std::int64_t> score;
  std::vector<std::string> errors;

  // Failed unless the status is empty, "approved" or "success" (exact, case-sensitive).
  [[nodiscard]] bool failed() const;
  // "Latest résumé attempt failed. " and the first two errors joined by one space.
  [[nodiscard]] std::string failureMessage() const;
  static LatestTailoringAttempt fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct DocumentsResponse {
  std::optional<LatestTailoringAttempt> latestTailoringAttempt;
  std::optional<std::string> resume;  // file path
  std::optional<std::string> resumeName;
  std::optional<std::string> sourceResumeName;         // not in JSON
  std::vector<std::string> previousResumeUploadNames;  // not in JSON
  std::optional<bool> resumeIsTailored;
  std::optional<TailoringChanges> tailoringChanges;
  std::optional<std::vector<TailoringGenerationAttempt>> tailoringGenerationLog;
  std::optional<std::string> langfuseTraceURL;
  std::optional<bool> reviewerAgent;
  std::optional<std::string> tailoringValidation;
  std::optional<TailoringATSAnalysis> tailoringATS;
  std::optional<std::string> tailoringConditions;
  std::optional<std::vector<std::string>> missingJDSkills;
  std::optional<std::vector<std::string>> selectedJDSkills;
  std::optional<std::string> coverLetter;  // file path
  std::optional<std::string> coverLetterName;

  // The tailored résumé file to reuse instead of tailoring again: only when the documents are
  // marked tailored, the latest attempt did not fail, and the path is not blank, ends in ".pdf"
  // (any case) and names something that `fileExists` finds (by default: the file system).
  [[nodiscard]] std::optional<std::string> reusableTailoredResumeURL(
      const std::function<bool(const std::string&)>& fileExists = nullptr) const;
  static DocumentsResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix
