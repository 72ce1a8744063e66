#pragma once
// The state of one company directory page: its search text and scope, the discovery error of the
// last discovery it started, and the saved companies (kept in the user defaults for the whole
// application). It keeps its own copy of the service's directory, taken as the service publishes
// it, so that the filtered list it hands out stays valid until the next refilter.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/observation/published.h"
#include "ui/directory/company_directory_rules.h"

namespace tavix {

class DesktopService;
class UserDefaults;

class CompanyDirectoryModel : public ObservableObject, public std::enable_shared_from_this<CompanyDirectoryModel> {
 public:
  // `defaults` null: the standard user defaults.
  static std::shared_ptr<CompanyDirectoryModel> create(std::shared_ptr<DesktopService> service,
                                                       std::shared_ptr<UserDefaults> defaults = nullptr);
  ~CompanyDirectoryModel() override;

  Published<std::optional<std::string>> discoveryError{*this};

  [[nodiscard]] const std::string& query() const noexcept { return query_; }
  [[nodiscard]] CompanyScope scope() const noexcept { return scope_; }
  // Both refilter at once.
  void setQuery(std::string query);
  void setScope(CompanyScope scope);

  [[nodiscard]] const std::vector<const CompanyDirectoryItem*>& filteredCompanies() const noexcept { return filtered_; }
  [[nodiscard]] const std::vector<const CompanyDirectoryItem*>& featuredCompanies() const noexcept { return featured_; }
  [[nodiscard]] std::set<std::string> savedSlugs() const;
  [[nodiscard]] std::string discoveryScopeLabel() const;

  // Saves the company, or forgets it when saved.
  void toggleSaved(const std::string& slug);
  // Starts a first-page catalog search limited to these companies (nothing for an empty list); its
  // error, if any, becomes discoveryError. `label` names the set for the caller only.
  void discover(const std::vector<const CompanyDirectoryItem*>& companies, const std::string& label);
  // The search behind discover(), for callers that wait for it.
  [[nodiscard]] Task<void> discoverSlugs(std::vector<std::string> slugs);

  [[nodiscard]] DesktopService& service() const { return *service_; }

 private:
  CompanyDirectoryModel(std::shared_ptr<DesktopService> service, std::shared_ptr<UserDefaults> defaults);
  void refilter();
  [[nodiscard]] std::string savedJSON() const;

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<UserDefaults> defaults_;
  std::shared_ptr<const std::vector<CompanyDirectoryItem>> companies_;
  std::string query_;
  CompanyScope scope_ = CompanyScope::all;
  std::vector<const CompanyDirectoryItem*> filtered_;
  std::vector<const CompanyDirectoryItem*> featured_;
  sigc::connection companiesChanged_;
};

}  // namespace tavix
