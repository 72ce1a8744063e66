#pragma once
// The rules of the "Latest Jobs" search card at the top of the sidebar's search block, free of
// widgets: the summary line of the saved search, the texts and states of its buttons, and the
// editor's limits, choices and suggestions. The card reads the saved criteria (the service's
// drafts) and edits copies of them, which reach the service only through Save.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/wire_job_search.h"

namespace tavix::search_criteria {

// The role limit and the filters offered without a catalog policy.
inline constexpr std::int64_t kDefaultRoleLimit = 30;
inline constexpr const char* kDefaultTitle = "Latest Jobs";

// The editor's copies of the six saved criteria.
struct Drafts {
  std::string roles;
  std::string skills;
  std::string companies;
  std::string location;
  std::string workMode;  // empty: any workplace
  std::optional<std::int64_t> days;  // none: the policy's default age
  bool operator==(const Drafts&) const = default;
};

// "<n> selected role · United States" for one role, "<n> selected roles · United States" otherwise:
// the search covers the United States, whatever narrower place its criteria name.
[[nodiscard]] std::string summaryLine(std::size_t roleCount);
// "<n> priority company portals first · then other companies".
[[nodiscard]] std::string priorityCompaniesLine(std::size_t companyCount);
// "Skills: " and the skills joined with " · ".
[[nodiscard]] std::string skillsLine(const std::vector<std::string>& skills);
// "Choose roles" while no role is saved, else "Edit search".
[[nodiscard]] std::string editTitle(std::size_t roleCount);

// The start/stop button of the card.
struct StartButton {
  std::string title;  // "Stopping…", "Starting…", "Stop search" or "Start search"
  std::string icon;   // "stop.fill" while a search runs, else "play.fill"
  bool enabled = true;
  bool visible = true;
};
[[nodiscard]] StartButton startButton(std::size_t roleCount, bool searchRunning, bool starting, bool stopRequested,
                                      bool accountConnected);

// The policy's role limit, or 30 without a policy.
[[nodiscard]] std::int64_t roleLimit(const std::optional<CatalogSearchPolicy>& policy);
// The policy's enabled filters, or "skills" and "company" without a policy.
[[nodiscard]] std::vector<std::string> enabledFilters(const std::optional<CatalogSearchPolicy>& policy);
// "Remove <k> to save the search." while the draft roles exceed the limit.
[[nodiscard]] std::optional<std::string> overLimitNote(std::size_t draftRoleCount, std::int64_t limit);
[[nodiscard]] bool canSave(std::size_t draftRoleCount, std::int64_t limit, bool searchRunning);

// One choice of a picker: its title and the value it stands for.
template <typename V>
struct Choice {
  std::string title;
  V value;
  bool operator==(const Choice&) const = default;
};
// "Any" (the empty text), then each of the policy's work modes ("onsite" reads "On-site").
[[nodiscard]] std::vector<Choice<std::string>> workplaceChoices(const CatalogSearchPolicy& policy);
// "Default (<d> days)" (none), then 1, 3, 7, 20 and the policy's maximum, each once and at most
// the maximum, ascending ("1 day", "<n> days").
[[nodiscard]] std::vector<Choice<std::optional<std::int64_t>>> postingAgeChoices(const CatalogSearchPolicy& policy);
// A posting age above the policy's maximum comes down to it.
[[nodiscard]] std::optional<std::int64_t> clampedDays(std::optional<std::int64_t> days,
                                                      const std::optional<CatalogSearchPolicy>& policy);

// The suggestions menu is usable while no search runs and the draft has room under the limit.
[[nodiscard]] bool suggestionsEnabled(std::size_t draftRoleCount, std::int64_t limit, bool searchRunning);
// The roles text with the suggestion added: the draft's terms and the suggestion, one a line; none
// when the policy does not take it.
[[nodiscard]] std::optional<std::string> addingSuggestion(const std::string& rolesDraft, const std::string& suggestion,
                                                          const CatalogSearchPolicy& policy);

// What Save writes: the drafts as typed, the location trimmed of white space and new lines.
[[nodiscard]] Drafts savedDrafts(Drafts drafts);

}  // namespace tavix::search_criteria
