#pragma once
// The documents of one job as the local service answers them (POST /api/documents): the résumé
// and cover letter files on this computer, their names, and the state of the latest tailoring.
// Only the members the attachment and its callers read are carried; other keys are ignored.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct LatestTailoringAttempt {
  std::string status;
  std::optional<std::int64_t> score;
  std::vector<std::string> errors;

  // Failed unless the status is empty, "approved" or "success" (exact, case-sensitive).
  [[nodiscard]] bool failed() const;
  static LatestTailoringAttempt fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct DocumentsResponse {
  std::optional<LatestTailoringAttempt> latestTailoringAttempt;
  std::optional<std::string> resume;  // file path
  std::optional<std::string> resumeName;
  std::optional<bool> resumeIsTailored;
  std::optional<std::string> coverLetter;  // file path
  std::optional<std::string> coverLetterName;

  // The tailored résumé file to reuse instead of tailoring again: only when the documents are
  // marked tailored, the latest attempt did not fail, and the path is not blank, ends in ".pdf"
  // (any case) and names something that `fileExists` finds.
  [[nodiscard]] std::optional<std::string> reusableTailoredResumeURL(
      const std::function<bool(const std::string&)>& fileExists) const;
  static DocumentsResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix
