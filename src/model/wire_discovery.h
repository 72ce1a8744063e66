#pragma once
// The company directory (GET /api/companies) and the daily discovery (GET /api/discovery/daily,
// POST /api/discovery/roles) replies of the local service. Plain values with the strict JSON form;
// encodable with the same keys, absent optionals left out. The directory item and summary and the
// four discovery records compare and hash memberwise.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct CompanyDirectorySummary {
  std::int64_t shown = 0;
  std::int64_t catalogTotal = 0;
  std::int64_t greenhouse = 0;
  std::int64_t h1bSponsors = 0;
  std::int64_t ycCompanies = 0;
  std::int64_t openJobs = 0;

  bool operator==(const CompanyDirectorySummary&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
  static CompanyDirectorySummary fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct CompanyDirectoryItem {
  std::string slug;
  std::string name;
  std::int64_t rank = 0;
  std::int64_t jobCount = 0;
  std::optional<bool> hasJobCount;  // false: the service has no open-role count for the company
  std::string tagline;
  std::vector<std::string> industries;
  std::vector<std::string> collections;
  std::optional<std::string> hqCountry;
  std::string ats;
  bool isGreenhouse = false;
  bool isFeatured = false;
  std::string careersURL;

  [[nodiscard]] const std::string& id() const { return slug; }
  // Collection tests: whole tags compared exactly, case and spaces significant.
  [[nodiscard]] bool isH1BSponsor() const;
  [[nodiscard]] bool isYCCompany() const;
  [[nodiscard]] bool isFortune500() const;
  [[nodiscard]] bool isBigTech() const;

  bool operator==(const CompanyDirectoryItem&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
  static CompanyDirectoryItem fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct CompanyDirectoryResponse {
  std::vector<CompanyDirectoryItem> companies;
  CompanyDirectorySummary summary;
  std::string updatedAt;

  static CompanyDirectoryResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

// The figures of one finished daily discovery run.
struct DailyDiscoveryResult {
  std::int64_t target = 0;
  std::int64_t newJobs = 0;  // "new"
  std::int64_t matched = 0;
  std::int64_t companiesScanned = 0;
  bool targetMet = false;
  std::string completedAt;
  std::vector<std::string> countries;
  std::optional<bool> scanAll;
  std::optional<bool> directoryComplete;
  std::optional<std::string> matchingMode;
  std::optional<std::int64_t> postedWithinDays;

  bool operator==(const DailyDiscoveryResult&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
  static DailyDiscoveryResult fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct DiscoverySchedulerStatus {
  std::string owner;
  bool installed = false;
  bool enabled = false;
  std::vector<std::string> schedule;
  std::string nextRun;
  std::optional<std::string> timezone;
  std::optional<std::string> error;

  bool operator==(const DiscoverySchedulerStatus&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
  static DiscoverySchedulerStatus fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

// The scheduled role scan: its settings, the last finished run and the scheduler. The completion
// text is opaque: a change of it marks a newly finished run.
struct DailyDiscoveryStatus {
  std::int64_t target = 0;
  std::optional<std::string> lastCompletedAt;
  std::optional<DailyDiscoveryResult> lastResult;
  std::vector<std::string> priority;
  std::vector<std::string> countries;
  std::optional<std::int64_t> postedWithinDays;
  std::optional<bool> scanAll;
  std::optional<std::string> matchingMode;
  std::optional<std::vector<std::string>> targetRoles;
  std::optional<std::vector<std::string>> schedule;
  std::optional<DiscoverySchedulerStatus> scheduler;

  bool operator==(const DailyDiscoveryStatus&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
  static DailyDiscoveryStatus fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

struct DiscoveryRolesResponse {
  std::vector<std::string> targetRoles;
  std::string matchingMode;

  bool operator==(const DiscoveryRolesResponse&) const = default;
  [[nodiscard]] std::size_t hashValue() const;
  static DiscoveryRolesResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix

#define TAVIX_HASH_BY_MEMBER(Type)                                                \
  template <>                                                                     \
  struct std::hash<tavix::Type> {                                                 \
    std::size_t operator()(const tavix::Type& value) const { return value.hashValue(); } \
  };
TAVIX_HASH_BY_MEMBER(CompanyDirectorySummary)
TAVIX_HASH_BY_MEMBER(CompanyDirectoryItem)
TAVIX_HASH_BY_MEMBER(DailyDiscoveryResult)
TAVIX_HASH_BY_MEMBER(DiscoverySchedulerStatus)
TAVIX_HASH_BY_MEMBER(DailyDiscoveryStatus)
TAVIX_HASH_BY_MEMBER(DiscoveryRolesResponse)
#undef TAVIX_HASH_BY_MEMBER
