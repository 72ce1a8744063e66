#include "ui/sidebar/job_search_criteria_rules.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/text/text.h"
#include "platform/text/words.h"
#include "service/desktop_service.h"

namespace tavix::search_criteria {

namespace {

std::string joinedTerms(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}


std::string ageTitle(std::int64_t days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

}  // namespace

std::string summaryLine(std::size_t roleCount) {
  return std::to_string(roleCount) + (roleCount == 1 ? " selected role" : " selected roles") + " \u00b7 United States";
}

std::string priorityCompaniesLine(std::size_t companyCount) {
  return std::to_string(companyCount) + " priority company portals first \u00b7 then other companies";
}

std::string skillsLine(const std::vector<std::string>& skills) { return "Skills: " + joinedTerms(skills, " \u00b7 "); }

std::string editTitle(std::size_t roleCount) { return roleCount == 0 ? "Choose roles" : "Edit search"; }

StartButton startButton(std::size_t roleCount, bool searchRunning, bool starting, bool stopRequested,
                        bool accountConnected) {
  StartButton button;
  button.visible = roleCount > 0 || searchRunning || accountConnected;
  button.enabled = !stopRequested && !starting;
  button.icon = searchRunning ? "stop.fill" : "play.fill";
  if (stopRequested) {
    button.title = "Stopping\u2026";
  } else if (starting) {
    button.title = "Starting\u2026";
  } else if (searchRunning) {
    button.title = "Stop search";
  } else {
    button.title = "Start search";
  }
  return button;
}

std::int64_t roleLimit(const std::optional<CatalogSearchPolicy>& policy) {
  return policy ? policy->maxRoles : kDefaultRoleLimit;
}

std::vector<std::string> enabledFilters(const std::optional<CatalogSearchPolicy>& policy) {
  if (policy) return policy->enabledFilters;
  return {"skills", "company"};
}

std::optional<std::string> overLimitNote(std::size_t draftRoleCount, std::int64_t limit) {
  const auto count = static_cast<std::int64_t>(draftRoleCount);
  if (count <= limit) return std::nullopt;
  return "Remove " + std::to_string(count - limit) + " to save the search.";
}

bool canSave(std::size_t draftRoleCount, std::int64_t limit, bool searchRunning) {
  return !searchRunning && draftRoleCount > 0 && static_cast<std::int64_t>(draftRoleCount) <= limit;
}

std::vector<Choice<std::string>> workplaceChoices(const CatalogSearchPolicy& policy) {
  std::vector<Choice<std::string>> choices{{"Any", ""}};
  for (const auto& mode : policy.workModes) {
    choices.push_back({mode == "onsite" ? std::string("On-site") : text::capitalizedWords(mode), mode});
  }
  return choices;
}

std::vector<Choice<std::optional<std::int64_t>>> postingAgeChoices(const CatalogSearchPolicy& policy) {
  std::vector<Choice<std::optional<std::int64_t>>> choices{
      {"Default (" + std::to_string(policy.defaultDays) + " days)", std::nullopt}};
  std::set<std::int64_t> days;
  for (const std::int64_t candidate : {std::int64_t{1}, std::int64_t{3}, std::int64_t{7}, std::int64_t{20}, policy.maxDays}) {
    if (candidate <= policy.maxDays) days.insert(candidate);
  }
  for (const auto day : days) choices.push_back({ageTitle(day), day});
  return choices;
}

std::optional<std::int64_t> clampedDays(std::optional<std::int64_t> days,
                                        const std::optional<CatalogSearchPolicy>& policy) {
  if (policy && days && *days > policy->maxDays) return policy->maxDays;
  return days;
}

bool suggestionsEnabled(std::size_t draftRoleCount, std::int64_t limit, bool searchRunning) {
  return !searchRunning && static_cast<std::int64_t>(draftRoleCount) < limit;
}

std::optional<std::string> addingSuggestion(const std::string& rolesDraft, const std::string& suggestion,
                                            const CatalogSearchPolicy& policy) {
  auto roles = DesktopService::searchTerms(rolesDraft);
  if (!policy.canAddSuggestion(suggestion, roles)) return std::nullopt;
  roles.push_back(suggestion);
  return joinedTerms(roles, "\n");
}

Drafts savedDrafts(Drafts drafts) {
  drafts.location = text::trimWhitespaceAndNewlines(drafts.location);
  return drafts;
}

}  // namespace tavix::search_criteria
