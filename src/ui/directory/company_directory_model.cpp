/*
 * Keeps the directory list, the search text and the scope together and derives two lists of
 * pointers from them. A change to one of these three ends in refilter(), which rebuilds both
 * lists; it is announced through objectWillChange() before it is made, so a listener that reads at
 * once still sees the old state. Searches run as tasks on the service and report back through
 * discoveryError.
 */
#include "ui/directory/company_directory_model.h"

#include "platform/async/spawn.h"
#include "platform/async/spawn_holding.h"
#include "platform/settings/user_defaults.h"
#include "service/desktop_service.h"

namespace tavix {

std::shared_ptr<CompanyDirectoryModel> CompanyDirectoryModel::create(std::shared_ptr<DesktopService> service,
                                                                     std::shared_ptr<UserDefaults> defaults) {
  return std::shared_ptr<CompanyDirectoryModel>(
      new CompanyDirectoryModel(std::move(service), defaults ? std::move(defaults) : UserDefaults::standardShared()));
}

CompanyDirectoryModel::CompanyDirectoryModel(std::shared_ptr<DesktopService> service,
                                             std::shared_ptr<UserDefaults> defaults)
    : service_(std::move(service)),
      defaults_(std::move(defaults)),
      companies_(std::make_shared<const std::vector<CompanyDirectoryItem>>(service_->companies.get())) {
  refilter();
  // The service announces the new list before it stores it: the copy is taken from the announcement.
  companiesChanged_ = service_->companies.willChange().connect([this](const std::vector<CompanyDirectoryItem>& next) {
    objectWillChange().emit();
    // The old vector may be freed here, which leaves filtered_ and featured_ pointing into it
    // until refilter() has run, so nothing may read them between the two lines.
    companies_ = std::make_shared<const std::vector<CompanyDirectoryItem>>(next);
    refilter();
  });
}

// The callback captures this, and the shared service can outlive the model.
CompanyDirectoryModel::~CompanyDirectoryModel() { companiesChanged_.disconnect(); }

void CompanyDirectoryModel::setQuery(std::string query) {
  objectWillChange().emit();
  query_ = std::move(query);
  refilter();
}

void CompanyDirectoryModel::setScope(CompanyScope scope) {
  objectWillChange().emit();
  scope_ = scope;
  refilter();
}

void CompanyDirectoryModel::refilter() {
  filtered_ = filterCompanies(*companies_, query_, scope_, scope_ == CompanyScope::saved ? savedJSON() : std::string());
  featured_ = tavix::featuredCompanies(*companies_);
}

std::string CompanyDirectoryModel::savedJSON() const {
  return defaults_->string(CompanyDirectoryTexts::kSavedSlugsKey).valueOr("[]");
}

std::set<std::string> CompanyDirectoryModel::savedSlugs() const { return decodeSavedSlugs(savedJSON()); }

std::string CompanyDirectoryModel::discoveryScopeLabel() const { return tavix::discoveryScopeLabel(query_, scope_); }

void CompanyDirectoryModel::toggleSaved(const std::string& slug) {
  objectWillChange().emit();
  defaults_->set(CompanyDirectoryTexts::kSavedSlugsKey, toggledSavedSlugs(savedJSON(), slug));
  // Only the saved scope depends on the saved slugs; the other scopes keep their list.
  if (scope_ == CompanyScope::saved) refilter();
}

void CompanyDirectoryModel::discover(const std::vector<const CompanyDirectoryItem*>& companies, const std::string&) {
  if (companies.empty()) return;
  discoveryError = std::nullopt;
  // The slugs are copied out because the company pointers go stale if the directory is republished
  // while the search runs.
  std::vector<std::string> slugs;
  slugs.reserve(companies.size());
  for (const auto* company : companies) slugs.push_back(company->slug);
  spawnHolding(shared_from_this(), discoverSlugs(std::move(slugs)));
}

Task<void> CompanyDirectoryModel::discoverSlugs(std::vector<std::string> slugs) {
  co_await service_->searchLatestJobs(false, std::move(slugs));
  discoveryError = service_->latestJobSearchError.get();
}

}  // namespace tavix
