#pragma once
// What a cloud tailoring run reports beside the tailored résumé: the bullets and skill sections it
// changed, the keyword analysis of the result and the log of its generation attempts. They travel
// inside the documents reply and the document caches, so each encodes back to an equal value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

// One rewritten, added or removed experience bullet.
struct ResumeExperienceChange {
  std::optional<std::string> changeType;  // "added", "removed_for_page_limit", else a rewrite
  std::string roleID;
  std::string role;
  std::string company;
  std::int64_t bulletNumber = 0;
  std::string original;
  std::string tailored;

  // roleID-bulletNumber-(changeType or "updated")-original, nothing escaped.
  [[nodiscard]] std::string id() const;
  static ResumeExperienceChange fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const ResumeExperienceChange&) const = default;
};

// One reordered skill section; identified by its category.
struct ResumeSkillChange {
  std::string category;
  std::vector<std::string> originalOrder;
  std::vector<std::string> tailoredOrder;
  std::vector<std::string> added;
  std::vector<std::string> removed;

  [[nodiscard]] const std::string& id() const noexcept { return category; }
  static ResumeSkillChange fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const ResumeSkillChange&) const = default;
};

struct TailoringChanges {
  std::int64_t experienceChangeCount = 0;
  std::int64_t skillCategoryChangeCount = 0;
  std::vector<ResumeExperienceChange> experienceChanges;
  std::vector<ResumeSkillChange> technicalSkillChanges;

  // The two counts as the service sent them (not the list lengths); saturates instead of wrapping.
  [[nodiscard]] std::int64_t totalCount() const;
  static TailoringChanges fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const TailoringChanges&) const = default;
};

// The keyword analysis of a tailored résumé against the job description.
struct TailoringATSAnalysis {
  std::int64_t target = 0;
  std::int64_t score = 0;
  bool passed = false;
  std::vector<std::string> keywords;
  std::vector<std::string> matchedKeywords;
  std::vector<std::string> missingKeywords;
  std::optional<std::vector<std::string>> verifiedSkillAdditionsRequired;
  std::optional<std::vector<std::string>> verifiedSkillAdditionsMissing;
  std::optional<std::vector<std::string>> unverifiedJobSkillGaps;
  std::string basis;
  bool externalATSGuarantee = false;

  static TailoringATSAnalysis fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const TailoringATSAnalysis&) const = default;
};

struct TailoringPromptMessage {
  std::string role;
  std::string content;

  static TailoringPromptMessage fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const TailoringPromptMessage&) const = default;
};

// One generation attempt of a tailoring run; identified by its number.
struct TailoringGenerationAttempt {
  std::int64_t attempt = 0;
  std::string model;
  std::vector<TailoringPromptMessage> input;
  std::string output;
  std::vector<std::string> validationErrors;
  std::optional<std::int64_t> atsKeywordScore;

  [[nodiscard]] std::int64_t id() const noexcept { return attempt; }
  static TailoringGenerationAttempt fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const TailoringGenerationAttempt&) const = default;
};

}  // namespace tavix

template <>
struct std::hash<tavix::ResumeExperienceChange> {
  std::size_t operator()(const tavix::ResumeExperienceChange& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::ResumeSkillChange> {
  std::size_t operator()(const tavix::ResumeSkillChange& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::TailoringChanges> {
  std::size_t operator()(const tavix::TailoringChanges& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::TailoringATSAnalysis> {
  std::size_t operator()(const tavix::TailoringATSAnalysis& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::TailoringPromptMessage> {
  std::size_t operator()(const tavix::TailoringPromptMessage& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::TailoringGenerationAttempt> {
  std::size_t operator()(const tavix::TailoringGenerationAttempt& v) const { return v.hashValue(); }
};
