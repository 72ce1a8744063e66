// The job searches: the cloud catalog page by page with its paging state, the criteria drafts
// saved per account, the catalog policy, and the local GPT job search. Found jobs go to the front
// of the queue through mergeSearchMatches; an applied job is never replaced.
#include <unordered_set>

#include "cloud/desktop_service_error.h"
#include "platform/settings/user_defaults.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"
#include "service/service_records.h"

namespace tavix {

namespace {

constexpr std::int64_t kDefaultRoleLimit = 30;
constexpr std::size_t kSkillLimit = 30;
constexpr std::size_t kTermLength = 100;
constexpr std::size_t kCompanyLimit = 500;
constexpr std::size_t kCompanyLength = 150;

// The length of the separator at `at` (a new line, a comma or a semicolon), 0 when none starts there.
std::size_t separatorAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte == ',' || byte == ';' || (byte >= 0x0A && byte <= 0x0D)) return 1;
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\xC2\x85")) return 2;                                     // U+0085
  if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;  // U+2028, U+2029
  return 0;
}


bool anyLongerThan(const std::vector<std::string>& terms, std::size_t limit) {
  return std::any_of(terms.begin(), terms.end(), [limit](const std::string& term) { return text::graphemeCount(term) > limit; });
}

std::string preferencesKey(const std::string& scope) { return "jobSearch.v2." + scope; }

std::vector<std::string> firstTerms(std::vector<std::string> terms, std::size_t count) {
  if (terms.size() > count) terms.resize(count);
  return terms;
}

}  // namespace

std::vector<std::string> DesktopService::searchTerms(std::string_view text) {
  std::vector<std::string> terms;
  std::unordered_set<std::string> seen;
  const auto keep = [&](std::string_view piece) {
    std::string term = text::trimWhitespaceAndNewlines(piece);
    if (term.empty()) return;
    if (seen.insert(text::lowercased(term)).second) terms.push_back(std::move(term));
  };
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t length = separatorAt(text, at)) {
      keep(text.substr(start, at - start));
      at += length;
      start = at;
    } else {
      ++at;
    }
  }
  keep(text.substr(start));
  return terms;
}

std::vector<Job> DesktopService::mergeSearchMatches(const std::vector<Job>& found, const std::vector<Job>& queue) {
  std::unordered_set<std::string> appliedKeys;
  for (const auto& job : queue) {
    if (!isAppliedJob(job)) continue;
    appliedKeys.insert(job.url);
    appliedKeys.insert(job.targetURL);
  }
  std::vector<Job> merged;
  std::unordered_set<std::string> keptURLs;
  for (const auto& job : found) {
    if (appliedKeys.contains(job.url) || appliedKeys.contains(job.targetURL)) continue;
    merged.push_back(job);
    keptURLs.insert(job.url);
  }
  for (const auto& job : queue) {
    if (!keptURLs.contains(job.url)) merged.push_back(job);
  }
  return merged;
}

void DesktopService::setLatestJobSearch(std::optional<LatestJobSearch> search) {
  const bool changed = !latestJobSearch.get() || !search || latestJobSearch.get()->results != search->results;
  latestJobSearch = std::move(search);
  if (!changed) return;
  latestMatchWeights.clear();
  if (latestJobSearch.get()) {
    for (const auto& match : latestJobSearch.get()->results) latestMatchWeights[match.job.url] = match.weight;
  }
}

Task<void> DesktopService::searchLatestJobs(bool continuePage, std::optional<std::vector<std::string>> companySlugs) {
  if (latestSearchRunning()) co_return;
  auto self = shared_from_this();
  isStartingLatestSearch = true;
  latestJobSearchError = std::nullopt;
  struct Finish {
    DesktopService* service;
    ~Finish() {
      service->isStartingLatestSearch = false;
      service->catalogRequest.reset();
    }
  } finish{this};
  const std::string revision = cloud_->sessionRevision();
  std::optional<TaskHandle<CatalogSearchPage>> pageRequest;
  std::optional<std::string> failure;
  try {
    const auto roles = searchTerms(searchRolesDraft.get());
    const auto skills = searchTerms(searchSkillsDraft.get());
    const auto companies = searchTerms(searchCompaniesDraft.get());
    const std::int64_t roleLimit = catalogSearchPolicy.get() ? catalogSearchPolicy.get()->maxRoles : kDefaultRoleLimit;
    if (static_cast<std::int64_t>(roles.size()) > roleLimit || skills.size() > kSkillLimit ||
        anyLongerThan(roles, kTermLength) || anyLongerThan(skills, kTermLength)) {
      throw DesktopServiceError::server("Use up to " + std::to_string(roleLimit) +
                                        " roles and 30 skills, each up to 100 characters.");
    }
    if (companies.size() > kCompanyLimit || anyLongerThan(companies, kCompanyLength)) {
      throw DesktopServiceError::server("Use up to 500 priority companies, each up to 150 characters.");
    }
    saveSearchPreferences();
    std::vector<std::string> scope = companySlugs ? *companySlugs : continuePage ? catalogCompanyScope
                                                                                  : std::vector<std::string>{};
    json::Json criteria = json::Json::object();
    criteria["roles"] = roles;
    criteria["skills"] = skills;
    criteria["companies"] = companies;
    criteria["company_slugs"] = scope;
    criteria["location"] = searchLocationDraft.get();
    criteria["work_mode"] = searchWorkModeDraft.get();
    if (searchDaysDraft.get()) criteria["days"] = *searchDaysDraft.get();
    const std::string canonical = criteria.dump();  // keys sorted
    const bool continues = continuePage && catalogCriteria == canonical && catalogOwner == revision;
    const std::int64_t offset = continues ? catalogNextOffset.value_or(0) : 0;
    criteria["offset"] = offset;
    if (offset > 0 && latestJobSearch.get()) criteria["catalog_generation"] = latestJobSearch.get()->revision;

    // The page request runs in a task of its own so that a stop or a change of account can cancel it.
    catalogRequest = spawn([](std::shared_ptr<CloudAccount> cloud, json::Json criteria) -> Task<CatalogSearchPage> {
      co_return co_await cloud->catalogSearch(std::move(criteria));
    }(cloud_, std::move(criteria)));
    pageRequest = *catalogRequest;
    CatalogSearchPage page = co_await catalogRequest->value();
    if (co_await isCancelled()) throw CancellationError();
    if (cloud_->sessionRevision() != revision) throw CancellationError();

    catalogOwner = revision;
    catalogCriteria = canonical;
    catalogCompanyScope = scope;
    catalogNextOffset = page.nextOffset;
    catalogSearchPolicy = page.policy;

    const bool extends = offset > 0 && !page.reset;
    std::vector<LatestJobMatch> results = extends && latestJobSearch.get() ? latestJobSearch.get()->results
                                                                          : std::vector<LatestJobMatch>{};
    std::unordered_set<std::string> seenIDs;
    for (const auto& match : results) seenIDs.insert(match.job.id);
    std::vector<Job> newJobs;
    const std::size_t previous = results.size();
    for (const auto& job : page.jobs) {
      if (!seenIDs.insert(job.id).second) continue;
      results.push_back({job, -static_cast<double>(previous + newJobs.size())});
      newJobs.push_back(job);
    }
    std::string message = std::to_string(page.total) + (page.total == 1 ? " match" : " matches");
    if (!page.notice.empty()) message += " · " + page.notice;
    LatestJobSearch search;
    search.running = false;
    search.paused = false;
    search.revision = page.refreshedAt.value_or(0);
    search.batches = extends ? (latestJobSearch.get() ? latestJobSearch.get()->batches : 0) + 1 : 1;
    search.checked = page.searched;
    search.matched = static_cast<std::int64_t>(results.size());
    search.message = std::move(message);
    search.results = std::move(results);
    search.targetRoles = page.roles;
    search.skillKeywords = page.skills;
    search.priorityCompanies = page.companies;
    setLatestJobSearch(std::move(search));
    jobs = mergeSearchMatches(newJobs, jobs.get());
    jobsRevision = jobsRevision.get() + 1;
    if (options_.tourEvents) options_.tourEvents->recordSearched();
  } catch (const CancellationError&) {
    // A stop, the caller's cancellation or a change of account: nothing to report.
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure) co_return;
  const bool requestCancelled = pageRequest && pageRequest->isCancelled();
  if (!requestCancelled && !(co_await isCancelled())) latestJobSearchError = *failure;
}

void DesktopService::stopLatestJobSearch() {
  if (catalogRequest) catalogRequest->cancel();
}

void DesktopService::saveSearchPreferences() {
  if (!cloud_->connected()) return;
  DefaultsDictionary entry{{"roles", searchRolesDraft.get()},         {"skills", searchSkillsDraft.get()},
                           {"companies", searchCompaniesDraft.get()}, {"location", searchLocationDraft.get()},
                           {"work_mode", searchWorkModeDraft.get()}};
  if (searchDaysDraft.get()) entry["days"] = *searchDaysDraft.get();
  UserDefaults::standard().set(preferencesKey(documentAccountScope()), std::move(entry));
}

void DesktopService::loadSearchPreferences() {
  DefaultsDictionary entry;
  if (cloud_->connected()) {
    if (auto stored = UserDefaults::standard().dictionary(preferencesKey(documentAccountScope()))) entry = *stored;
  }
  const auto textOf = [&entry](const char* key) {
    const auto found = entry.find(key);
    const std::string* value = found == entry.end() ? nullptr : found->second.as<std::string>();
    return value ? *value : std::string();
  };
  searchRolesDraft = textOf("roles");
  searchSkillsDraft = textOf("skills");
  searchCompaniesDraft = textOf("companies");
  searchLocationDraft = textOf("location");
  searchWorkModeDraft = textOf("work_mode");
  const auto days = entry.find("days");
  const std::int64_t* value = days == entry.end() ? nullptr : days->second.as<std::int64_t>();
  searchDaysDraft = value ? std::optional<std::int64_t>(*value) : std::nullopt;
}

Task<void> DesktopService::loadCatalogSearchPolicy() {
  if (!cloud_->connected()) co_return;
  auto self = shared_from_this();
  const std::string revision = cloud_->sessionRevision();
  std::optional<CatalogSearchPolicy> policy;
  try {
    policy = co_await cloud_->catalogPolicy();
  } catch (...) {
    co_return;  // the policy held stays
  }
  if (cloud_->sessionRevision() == revision) catalogSearchPolicy = std::move(policy);
}

Task<GPTJobSearchResult> DesktopService::searchJobsWithGPT() {
  auto self = shared_from_this();
  co_await syncAutomationSession();
  json::Json body = json::Json::object();
  body["roles"] = firstTerms(searchTerms(searchRolesDraft.get()), 8);
  body["skills"] = firstTerms(searchTerms(searchSkillsDraft.get()), 20);
  body["companies"] = firstTerms(searchTerms(searchCompaniesDraft.get()), 12);
  GPTJobSearchResult result = co_await request<GPTJobSearchResult>("/api/jobs/gpt-search", "POST", std::move(body));
  co_await checkCancellation();
  jobs = mergeSearchMatches(result.jobs, jobs.get());
  jobsRevision = jobsRevision.get() + 1;
  co_return result;
}

}  // namespace tavix
