// The record of one job posting as the whole application passes it around, with its JSON form
// (snake_case keys, "strategy" for the discovery strategy) and the values derived from it.
//
// A `Job` is a plain value: fields are fixed when it is made (aggregate initialisation in field
// order); a changed job is a new value. Equality and hashing cover all thirty fields. Derived values
// are computed on every read and may be read on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "model/date.h"
#include "model/policy_mode.h"
#include "platform/json/json.h"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace tavix {

class JobDateParser;

// The text itself, untrimmed, or absent when it is empty after trimming white space and newlines.
[[nodiscard]] std::optional<std::string> nilIfBlank(std::string_view text);
[[nodiscard]] std::optional<std::string> nilIfBlank(const std::optional<std::string>& text);
[[nodiscard]] inline std::optional<std::string> nilIfBlank(const char* text) { return nilIfBlank(std::string_view(text)); }

struct Job {
  std::string id;
  std::string url;
  std::optional<std::string> applicationURL;
  std::string targetURL;
  std::optional<std::string> title;
  std::string company;
  std::optional<std::string> location;
  std::optional<std::string> salary;
  std::optional<std::string> site;
  std::optional<std::string> discoveryStrategy;  // JSON "strategy"
  std::optional<std::string> state;
  std::optional<std::int64_t> fitScore;
  std::optional<std::string> scoreReasoning;
  std::optional<double> candidateExperienceYears;
  std::optional<double> requiredExperienceYears;
  std::optional<double> experienceGapYears;
  std::optional<std::string> experienceFit;
  std::optional<std::string> eligibility;
  std::optional<std::string> description;
  std::optional<std::string> fullDescription;
  bool hasResume = false;
  bool hasCoverLetter = false;
  std::optional<std::string> needsHumanReason;
  std::optional<std::string> needsHumanInstructions;
  std::optional<std::string> discoveredAt;  // date texts, parsed on demand
  std::optional<std::string> postedAt;
  std::optional<std::string> appliedAt;
  PolicyMode policy;
  std::optional<std::vector<std::string>> matchedSkills;
  std::optional<std::int64_t> skillMatchCount;

  // ---- JSON ----
  // Required: "id", "url", "company", "policy", "target_url", "has_resume", "has_cover_letter";
  // every other key optional (missing or null is absent); a wrong type fails either way.
  static Job fromJson(const json::Json& object);
  static Job fromJson(const json::FastObject& object);  // the same reads, for bulk decoding
  // The same reads in one walk over the members; false on any fault (see json::MemberWalkRecord).
  static bool readMembers(const json::FastValue& value, Job& job);
  // Absent optionals are left out; the seven required keys are always written.
  [[nodiscard]] json::Json toJson() const;

  bool operator==(const Job&) const = default;
  [[nodiscard]] std::size_t hashValue() const;

  // ---- Dates ----
  // The process-wide parser, made on first use.
  static JobDateParser& dateParser();
  // Absent and blank texts give no date without reaching the parser.
  static std::optional<Date> parseAPIDate(const std::optional<std::string>& text);

  // ---- Derived values ----
  [[nodiscard]] std::string displayTitle() const;     // "Untitled role" when blank
  [[nodiscard]] std::string displayLocation() const;  // "Location not listed" when blank
  [[nodiscard]] std::string displayState() const;     // "discovered" when absent, "_" -> " "

  // This job as shown, with what the local service's record `listed` of the same posting says of its
  // progress: the state, why it needs the user and what to do, its documents and its application date.
  // A copy kept elsewhere (a saved review's job, a tab's job) shows the state the service holds now.
  [[nodiscard]] Job withProgressOf(const Job& listed) const;

  [[nodiscard]] std::optional<Date> postedDate() const;
  [[nodiscard]] std::optional<Date> discoveredDate() const;
  [[nodiscard]] Date sortingDate() const;  // posted, else discovered, else the distant past

  // Hours from the posting to `now` (the current time by default), never below 0.
  [[nodiscard]] std::optional<double> postedAgeHours(Date now) const;
  [[nodiscard]] std::optional<double> postedAgeHours() const { return postedAgeHours(currentDate()); }
  [[nodiscard]] std::optional<std::string> postedAgeLabel(Date now) const;
  [[nodiscard]] std::optional<std::string> postedAgeLabel() const { return postedAgeLabel(currentDate()); }

  [[nodiscard]] std::vector<std::string> effectiveMatchedSkills() const;
  [[nodiscard]] std::int64_t effectiveSkillMatchCount() const;
  [[nodiscard]] std::optional<std::int64_t> effectiveFitScore() const;
  // The built-in matcher over title, description, full description and score reasoning.
  [[nodiscard]] std::vector<std::string> computeFallbackMatchedSkills() const;

  [[nodiscard]] std::optional<std::string> experienceFitLabel() const;
  [[nodiscard]] std::optional<std::string> autoApplyExclusionReason() const;

  [[nodiscard]] bool usesLinkedInApplicationFlow() const;
  [[nodiscard]] bool isLinkedInJob() const;

  // The job made for an address the user browses to. Its id is "browser-" and the signed FNV-1a
  // 64-bit digest of the address text, the same in every run of the application.
  static Job browsedPage(std::string_view absoluteURL);

  // The number of distinct ids among jobs in state "applied" whose application date falls on the
  // same day as `day` in the given time zone (the host's current zone by default).
  static std::int64_t appliedCount(const std::vector<Job>& jobs, Date day);
  static std::int64_t appliedCount(const std::vector<Job>& jobs, Date day, const icu::TimeZone& zone);

  // 5.0 -> "5", 4.5 -> "4.5", 4.25 -> "4.2" (one decimal, full stop, whatever the user's locale).
  static std::string formatYears(double years);
};

// One row of the built-in skill matcher.
struct SkillPattern {
  std::string_view name;
  std::string_view pattern;  // ICU regular expression
  bool caseSensitive;
};

// The 31 rows of the built-in matcher, in matching order.
[[nodiscard]] const std::vector<SkillPattern>& primarySkillPatterns();

}  // namespace tavix

template <>
struct std::hash<tavix::Job> {
  std::size_t operator()(const tavix::Job& job) const { return job.hashValue(); }
};
