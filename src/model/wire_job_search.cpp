/*
 * Turns the JSON replies of the job searches into typed values and answers whether a suggested
 * role may still be added. Decoding runs from the outside in: a page reads its policy and jobs, a
 * search state its ranked matches, a GPT result its jobs and its sources. The source URL is the
 * one value tested for content here, through formsURL. canAddSuggestion works later on a decoded
 * policy, together with the role list its caller holds at that moment.
 */
#include "model/wire_job_search.h"

#include <algorithm>
#include <cctype>

#include "platform/json/decoding_error.h"
#include "platform/text/text.h"

namespace tavix {

using json::optional;
using json::required;
using Strings = std::vector<std::string>;

namespace {

// A text forms a URL when it is not empty and holds only the characters a URL may carry
// (unreserved, reserved and percent-escapes); spaces, quotes, angle brackets and controls do not.
bool formsURL(const std::string& text) {
  if (text.empty()) return false;
  static const std::string kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  // Characters are tested one by one, with no look at scheme or host, so a bare word passes. Bytes
  // outside ASCII are not in the list, so an accented letter has to arrive percent-encoded.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kAllowed.find(text[i]) == std::string::npos) return false;
    if (text[i] == '%') {
      // The bound keeps both digits inside the text: in "a%2F" (size 4, i = 1) 3 < 4 holds, while
      // in "a%2" 3 < 3 fails and the text is refused. The casts matter because isxdigit is
      // undefined for negative char values.
      const bool escaped = i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                           std::isxdigit(static_cast<unsigned char>(text[i + 2]));
      if (!escaped) return false;
    }
  }
  return true;
}

}  // namespace

bool CatalogSearchPolicy::canAddSuggestion(const std::string& suggestion, const Strings& roles) const {
  // With maxRoles 3 a list of three is full (3 >= 3). A maxRoles of 0 or less refuses even the
  // first role; the signed cast keeps a negative limit from turning into a huge unsigned one.
  if (static_cast<std::int64_t>(roles.size()) >= maxRoles) return false;
  return std::none_of(roles.begin(), roles.end(),
                      [&](const std::string& role) { return text::caseInsensitiveEquals(role, suggestion); });
}

CatalogSearchPolicy CatalogSearchPolicy::fromJson(const json::Json& object) {
  CatalogSearchPolicy p;
  p.title = required<std::string>(object, "title");
  p.placeholder = required<std::string>(object, "placeholder");
  p.enabledFilters = required<Strings>(object, "enabled_filters");
  p.roleSuggestions = required<Strings>(object, "role_suggestions");
  p.defaultDays = required<std::int64_t>(object, "default_days");
  p.maxDays = required<std::int64_t>(object, "max_days");
  p.workModes = required<Strings>(object, "work_modes");
  p.maxRoles = required<std::int64_t>(object, "max_roles");
  return p;
}

CatalogSearchPage CatalogSearchPage::fromJson(const json::Json& object) {
  CatalogSearchPage page;
  page.jobs = required<std::vector<Job>>(object, "jobs");
  page.total = required<std::int64_t>(object, "total");
  page.searched = required<std::int64_t>(object, "searched");
  page.notice = required<std::string>(object, "notice");
  page.policy = required<CatalogSearchPolicy>(object, "policy");
  page.reset = required<bool>(object, "reset");
  // Stays empty when there is no offset, which differs from an offset of 0.
  page.nextOffset = optional<std::int64_t>(object, "next_offset");
  page.refreshedAt = optional<std::int64_t>(object, "refreshed_at");
  page.roles = required<Strings>(object, "target_roles");
  page.skills = required<Strings>(object, "skill_keywords");
  page.companies = required<Strings>(object, "priority_companies");
  return page;
}

LatestJobMatch LatestJobMatch::fromJson(const json::Json& object) {
  // Filled by position, so the order must follow the struct's declaration.
  return {required<Job>(object, "job"), required<double>(object, "weight")};
}

LatestJobSearch LatestJobSearch::fromJson(const json::Json& object) {
  LatestJobSearch s;
  s.running = required<bool>(object, "running");
  s.paused = optional<bool>(object, "paused");
  s.revision = required<std::int64_t>(object, "revision");
  s.batches = required<std::int64_t>(object, "batches");
  s.checked = required<std::int64_t>(object, "checked");
  s.matched = required<std::int64_t>(object, "matched");
  s.message = required<std::string>(object, "message");
  s.errors = required<Strings>(object, "errors");
  s.results = required<std::vector<LatestJobMatch>>(object, "results");
  s.targetRoles = optional<Strings>(object, "target_roles");
  s.skillKeywords = optional<Strings>(object, "skill_keywords");
  s.priorityCompanies = optional<Strings>(object, "priority_companies");
  return s;
}

GPTJobSearchResult::Source GPTJobSearchResult::Source::fromJson(const json::Json& object) {
  Source source;
  source.url = required<std::string>(object, "url");
  // Runs before the title is read, so a bad URL is the error reported even if the title is faulty
  // too. The error carries the path "url".
  if (!formsURL(source.url)) {
    throw json::DecodingError(json::DecodingError::Kind::dataCorrupted, "the text is not a valid URL", {"url"});
  }
  source.title = required<std::string>(object, "title");
  return source;
}

GPTJobSearchResult GPTJobSearchResult::fromJson(const json::Json& object) {
  return {required<std::vector<Job>>(object, "jobs"), required<std::vector<Source>>(object, "sources")};
}

}  // namespace tavix
