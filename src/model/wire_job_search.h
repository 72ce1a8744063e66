#pragma once
// The records of the two job searches: the cloud catalog's search policy and pages, the catalog
// search state the sidebar shows (LatestJobSearch with its ranked matches), and the reply of the
// local service's GPT job search. Plain values decoded with the strict reader; none is encoded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/json/json.h"

namespace tavix {

// What the catalog search offers: the setup texts, the optional filters, suggested roles, the
// recency windows, the work modes and the largest number of target roles.
struct CatalogSearchPolicy {
  std::string title;
  std::string placeholder;
  std::vector<std::string> enabledFilters;
  std::vector<std::string> roleSuggestions;
  std::int64_t defaultDays = 0;
  std::int64_t maxDays = 0;
  std::vector<std::string> workModes;
  std::int64_t maxRoles = 0;

  // False once `roles` holds maxRoles entries or one equal to the suggestion ignoring case.
  [[nodiscard]] bool canAddSuggestion(const std::string& suggestion, const std::vector<std::string>& roles) const;

  bool operator==(const CatalogSearchPolicy&) const = default;
  static CatalogSearchPolicy fromJson(const json::Json& object);
};

// One page of GET v1/jobs/catalog-search with its paging state.
struct CatalogSearchPage {
  std::vector<Job> jobs;
  std::int64_t total = 0;
  std::int64_t searched = 0;
  std::string notice;
  CatalogSearchPolicy policy;
  std::optional<std::int64_t> nextOffset;
  std::optional<std::int64_t> refreshedAt;
  bool reset = false;
  std::vector<std::string> roles;      // "target_roles"
  std::vector<std::string> skills;     // "skill_keywords"
  std::vector<std::string> companies;  // "priority_companies"

  static CatalogSearchPage fromJson(const json::Json& object);
};

// One search result: a job and its ranking weight (earlier matches weigh more).
struct LatestJobMatch {
  Job job;
  double weight = 0;

  bool operator==(const LatestJobMatch&) const = default;
  static LatestJobMatch fromJson(const json::Json& object);
};

// The catalog search as the sidebar shows it; built from pages by the search client.
struct LatestJobSearch {
  bool running = false;
  std::optional<bool> paused;
  std::int64_t revision = 0;
  std::int64_t batches = 0;
  std::int64_t checked = 0;
  std::int64_t matched = 0;
  std::string message;
  std::vector<std::string> errors;
  std::vector<LatestJobMatch> results;
  std::optional<std::vector<std::string>> targetRoles;
  std::optional<std::vector<std::string>> skillKeywords;
  std::optional<std::vector<std::string>> priorityCompanies;

  bool operator==(const LatestJobSearch&) const = default;
  static LatestJobSearch fromJson(const json::Json& object);
};

// Reply of POST /api/jobs/gpt-search: the jobs found and the public pages consulted.
struct GPTJobSearchResult {
  struct Source {
    std::string url;  // a URL; a text that does not form one fails the reply
    std::string title;
    [[nodiscard]] const std::string& id() const { return url; }
    static Source fromJson(const json::Json& object);
  };

  std::vector<Job> jobs;
  std::vector<Source> sources;

  static GPTJobSearchResult fromJson(const json::Json& object);
};

}  // namespace tavix
