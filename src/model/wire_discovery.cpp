/*
 * Decodes and encodes the company directory and daily discovery replies, hashes their records and
 * answers which collections a company belongs to. CompanyDirectoryResponse pulls in items and a
 * summary; DailyDiscoveryStatus pulls in the last run and the scheduler when they are present.
 * Figures and flags are carried as received, with no cross-checks between related members. Reading
 * and writing share key names but no table of them, so both directions have to be edited together.
 * The choice between required and optional decides which replies are accepted at all.
 */
#include "model/wire_discovery.h"

#include <algorithm>

#include "model/hashing.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;
using Strings = std::vector<std::string>;

namespace {
// Linear search comparing string contents, not pointers, although the tag is a C string. An empty
// list gives false.
bool hasTag(const Strings& collections, const char* tag) {
  return std::find(collections.begin(), collections.end(), tag) != collections.end();
}
}  // namespace

// ---- Company directory ----

std::size_t CompanyDirectorySummary::hashValue() const {
  // Takes in all six counts that operator== compares. The arguments follow the declaration, not
  // the JSON order used below; the two orders are independent because the keys are matched by
  // name.
  return hashing::of(shown, catalogTotal, greenhouse, h1bSponsors, ycCompanies, openJobs);
}

CompanyDirectorySummary CompanyDirectorySummary::fromJson(const Json& object) {
  CompanyDirectorySummary s;
  s.shown = required<std::int64_t>(object, "shown");
  s.greenhouse = required<std::int64_t>(object, "greenhouse");
  s.catalogTotal = required<std::int64_t>(object, "catalog_total");
  s.h1bSponsors = required<std::int64_t>(object, "h1b_sponsors");
  s.ycCompanies = required<std::int64_t>(object, "yc_companies");
  s.openJobs = required<std::int64_t>(object, "open_jobs");
  return s;
}

Json CompanyDirectorySummary::toJson() const {
  Json object = Json::object();
  put(object, "shown", shown);
  put(object, "greenhouse", greenhouse);
  put(object, "catalog_total", catalogTotal);
  put(object, "h1b_sponsors", h1bSponsors);
  put(object, "yc_companies", ycCompanies);
  put(object, "open_jobs", openJobs);
  return object;
}

// These tests do not exclude each other: a company tagged "yc" and "bigtech" passes both
// isYCCompany and isBigTech.
bool CompanyDirectoryItem::isH1BSponsor() const { return hasTag(collections, "us-h1b-sponsor"); }
bool CompanyDirectoryItem::isYCCompany() const { return hasTag(collections, "yc"); }
bool CompanyDirectoryItem::isFortune500() const { return hasTag(collections, "fortune500"); }
// Either tag is enough, so {"mag7"} alone gives true, while {"BigTech"} gives false because case
// counts.
bool CompanyDirectoryItem::isBigTech() const { return hasTag(collections, "bigtech") || hasTag(collections, "mag7"); }

// Covers all thirteen members, not just the slug that id() returns. Two snapshots of one company
// with job counts 4 and 5 are therefore unequal, and a hash set of items would keep both; use id()
// as the key to get one entry per company.
std::size_t CompanyDirectoryItem::hashValue() const {
  return hashing::of(slug, name, rank, jobCount, hasJobCount, tagline, industries, collections, hqCountry, ats,
                     isGreenhouse, isFeatured, careersURL);
}

CompanyDirectoryItem CompanyDirectoryItem::fromJson(const Json& object) {
  CompanyDirectoryItem c;
  c.slug = required<std::string>(object, "slug");
  c.name = required<std::string>(object, "name");
  c.rank = required<std::int64_t>(object, "rank");
  c.tagline = required<std::string>(object, "tagline");
  c.industries = required<Strings>(object, "industries");
  c.collections = required<Strings>(object, "collections");
  c.ats = required<std::string>(object, "ats");
  // Three states: true, false, or not reported. It qualifies the count on the next line, which is
  // required even when this is false; a job_count of 0 together with false means an unknown number
  // of openings, not none.
  c.hasJobCount = optional<bool>(object, "has_job_count");
  c.jobCount = required<std::int64_t>(object, "job_count");
  c.hqCountry = optional<std::string>(object, "hq_country");
  c.isGreenhouse = required<bool>(object, "is_greenhouse");
  c.isFeatured = required<bool>(object, "is_featured");
  c.careersURL = required<std::string>(object, "careers_url");
  return c;
}

Json CompanyDirectoryItem::toJson() const {
  Json object = Json::object();
  put(object, "slug", slug);
  put(object, "name", name);
  put(object, "rank", rank);
  put(object, "tagline", tagline);
  put(object, "industries", industries);
  put(object, "collections", collections);
  put(object, "ats", ats);
  put(object, "has_job_count", hasJobCount);
  put(object, "job_count", jobCount);
  put(object, "hq_country", hqCountry);
  put(object, "is_greenhouse", isGreenhouse);
  put(object, "is_featured", isFeatured);
  put(object, "careers_url", careersURL);
  return object;
}

CompanyDirectoryResponse CompanyDirectoryResponse::fromJson(const Json& object) {
  // Positional initialization in declaration order: companies, summary, updatedAt. The three types
  // differ, so a reordered struct would fail to compile here instead of mixing up values.
  return {required<std::vector<CompanyDirectoryItem>>(object, "companies"),
          required<CompanyDirectorySummary>(object, "summary"), required<std::string>(object, "updated_at")};
}

Json CompanyDirectoryResponse::toJson() const {
  Json object = Json::object();
  put(object, "companies", companies);
  put(object, "summary", summary);
  put(object, "updated_at", updatedAt);
  return object;
}

// ---- Daily discovery ----

std::size_t DailyDiscoveryResult::hashValue() const {
  // All eleven members take part, the four optional ones included, so a run that reports scan_all
  // as false is a different value from one that leaves it out.
  return hashing::of(target, newJobs, matched, companiesScanned, targetMet, completedAt, countries, scanAll,
                     directoryComplete, matchingMode, postedWithinDays);
}

DailyDiscoveryResult DailyDiscoveryResult::fromJson(const Json& object) {
  DailyDiscoveryResult r;
  r.target = required<std::int64_t>(object, "target");
  // The JSON key is "new", which is a C++ keyword and cannot name a member. toJson has to write
  // "new" as well, or the encoded record could not be read back.
  r.newJobs = required<std::int64_t>(object, "new");
  r.matched = required<std::int64_t>(object, "matched");
  r.countries = required<Strings>(object, "countries");
  r.companiesScanned = required<std::int64_t>(object, "companies_scanned");
  // The service's own verdict. It is not worked out from target, newJobs or matched, so it should
  // not be assumed to agree with a comparison of those numbers.
  r.targetMet = required<bool>(object, "target_met");
  r.completedAt = required<std::string>(object, "completed_at");
  r.scanAll = optional<bool>(object, "scan_all");
  r.directoryComplete = optional<bool>(object, "directory_complete");
  r.matchingMode = optional<std::string>(object, "matching_mode");
  // No value means that the reply named no age limit; that must not be read as a limit of 0 days.
  r.postedWithinDays = optional<std::int64_t>(object, "posted_within_days");
  return r;
}

Json DailyDiscoveryResult::toJson() const {
  Json object = Json::object();
  put(object, "target", target);
  put(object, "new", newJobs);
  put(object, "matched", matched);
  put(object, "countries", countries);
  put(object, "companies_scanned", companiesScanned);
  put(object, "target_met", targetMet);
  put(object, "completed_at", completedAt);
  put(object, "scan_all", scanAll);
  put(object, "directory_complete", directoryComplete);
  put(object, "matching_mode", matchingMode);
  put(object, "posted_within_days", postedWithinDays);
  return object;
}

std::size_t DiscoverySchedulerStatus::hashValue() const {
  // Includes nextRun and error, so a status that differs only in its next run time counts as
  // changed.
  return hashing::of(owner, installed, enabled, schedule, nextRun, timezone, error);
}

DiscoverySchedulerStatus DiscoverySchedulerStatus::fromJson(const Json& object) {
  DiscoverySchedulerStatus s;
  s.owner = required<std::string>(object, "owner");
  s.installed = required<bool>(object, "installed");
  s.enabled = required<bool>(object, "enabled");
  s.schedule = required<Strings>(object, "schedule");
  s.timezone = optional<std::string>(object, "timezone");
  s.error = optional<std::string>(object, "error");
  // Required whatever installed, enabled and error say, so a scheduler that is not installed must
  // still send this key.
  s.nextRun = required<std::string>(object, "next_run");
  return s;
}

Json DiscoverySchedulerStatus::toJson() const {
  Json object = Json::object();
  put(object, "owner", owner);
  put(object, "installed", installed);
  put(object, "enabled", enabled);
  put(object, "schedule", schedule);
  put(object, "timezone", timezone);
  put(object, "error", error);
  put(object, "next_run", nextRun);
  return object;
}

std::size_t DailyDiscoveryStatus::hashValue() const {
  // Takes in the nested last result and scheduler along with the settings. Two statuses with the
  // same settings but a different finished run are therefore unequal, and code that wants to
  // compare settings alone must pick out those members.
  return hashing::of(target, lastCompletedAt, lastResult, priority, countries, postedWithinDays, scanAll,
                     matchingMode, targetRoles, schedule, scheduler);
}

DailyDiscoveryStatus DailyDiscoveryStatus::fromJson(const Json& object) {
  DailyDiscoveryStatus s;
  s.target = required<std::int64_t>(object, "target");
  s.priority = required<Strings>(object, "priority");
  s.countries = required<Strings>(object, "countries");
  // The completion text and the last result are read independently, so either may be present
  // without the other. Check each one before use; lastCompletedAt is not filled from
  // lastResult->completedAt.
  s.lastCompletedAt = optional<std::string>(object, "last_completed_at");
  s.lastResult = optional<DailyDiscoveryResult>(object, "last_result");
  s.postedWithinDays = optional<std::int64_t>(object, "posted_within_days");
  s.scanAll = optional<bool>(object, "scan_all");
  s.matchingMode = optional<std::string>(object, "matching_mode");
  // No value means that the status did not mention roles, while an empty list means that it
  // reported none. DiscoveryRolesResponse requires the same key.
  s.targetRoles = optional<Strings>(object, "target_roles");
  // The scheduler record has a "schedule" list of its own, required there. The two lists are kept
  // separately and nothing here makes them match.
  s.schedule = optional<Strings>(object, "schedule");
  s.scheduler = optional<DiscoverySchedulerStatus>(object, "scheduler");
  return s;
}

Json DailyDiscoveryStatus::toJson() const {
  Json object = Json::object();
  put(object, "target", target);
  put(object, "priority", priority);
  put(object, "countries", countries);
  put(object, "last_completed_at", lastCompletedAt);
  put(object, "last_result", lastResult);
  put(object, "posted_within_days", postedWithinDays);
  put(object, "scan_all", scanAll);
  put(object, "matching_mode", matchingMode);
  put(object, "target_roles", targetRoles);
  put(object, "schedule", schedule);
  put(object, "scheduler", scheduler);
  return object;
}

// Both members count, so the same roles under another matching mode are a different value.
std::size_t DiscoveryRolesResponse::hashValue() const { return hashing::of(targetRoles, matchingMode); }

DiscoveryRolesResponse DiscoveryRolesResponse::fromJson(const Json& object) {
  // Filled by position: roles first, then the mode, as declared.
  return {required<Strings>(object, "target_roles"), required<std::string>(object, "matching_mode")};
}

Json DiscoveryRolesResponse::toJson() const {
  Json object = Json::object();
  put(object, "target_roles", targetRoles);
  put(object, "matching_mode", matchingMode);
  return object;
}

}  // namespace tavix
