// The rules of the search criteria card: its summary texts, the start/stop button's states, the
// editor's limits, its workplace and posting-age choices and the suggestions, by tables of cases.
#include <gtest/gtest.h>

#include "ui/sidebar/job_search_criteria_rules.h"

namespace tavix {
namespace {

using namespace search_criteria;

CatalogSearchPolicy policyWith(std::int64_t maxRoles, std::int64_t maxDays, std::vector<std::string> workModes = {}) {
  CatalogSearchPolicy policy;
  policy.title = "Recent roles";
  policy.maxRoles = maxRoles;
  policy.defaultDays = 7;
  policy.maxDays = maxDays;
  policy.workModes = std::move(workModes);
  policy.enabledFilters = {"skills", "location", "work_mode", "recency"};
  return policy;
}

TEST(SearchCriteriaRules, SummaryAndDetailTexts) {
  struct Case {
    std::size_t roles;
    const char* summary;
  };
  for (const Case& c : {Case{1, "1 selected role \u00b7 United States"}, Case{2, "2 selected roles \u00b7 United States"},
                        Case{0, "0 selected roles \u00b7 United States"}}) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(summaryLine(c.roles), c.summary);
  }
  EXPECT_EQ(priorityCompaniesLine(3), "3 priority company portals first \u00b7 then other companies");
  EXPECT_EQ(skillsLine({"SQL", "Go"}), "Skills: SQL \u00b7 Go");
  EXPECT_EQ(editTitle(0), "Choose roles");
  EXPECT_EQ(editTitle(4), "Edit search");
}

struct StartCase {
  const char* name;
  std::size_t roles;
  bool running, starting, stopping, connected;
  StartButton expected;
};

class StartButtonStates : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartButtonStates, FirstConditionThatHoldsNamesIt) {
  const auto& c = GetParam();
  const StartButton button = startButton(c.roles, c.running, c.starting, c.stopping, c.connected);
  EXPECT_EQ(button.title, c.expected.title);
  EXPECT_EQ(button.icon, c.expected.icon);
  EXPECT_EQ(button.enabled, c.expected.enabled);
  EXPECT_EQ(button.visible, c.expected.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartButtonStates,
    ::testing::Values(
        StartCase{"idle", 2, false, false, false, false, {"Start search", "play.fill", true, true}},
        StartCase{"no_roles_signed_out", 0, false, false, false, false, {"Start search", "play.fill", true, false}},
        StartCase{"no_roles_connected", 0, false, false, false, true, {"Start search", "play.fill", true, true}},
        StartCase{"starting", 2, true, true, false, false, {"Starting\u2026", "stop.fill", false, true}},
        StartCase{"running", 2, true, false, false, false, {"Stop search", "stop.fill", true, true}},
        StartCase{"running_without_roles", 0, true, false, false, false, {"Stop search", "stop.fill", true, true}},
        StartCase{"stopping", 2, true, true, true, false, {"Stopping\u2026", "stop.fill", false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchCriteriaRules, RoleLimitAndSave) {
  EXPECT_EQ(roleLimit(std::nullopt), 30);
  EXPECT_EQ(roleLimit(policyWith(12, 30)), 12);
  EXPECT_EQ(enabledFilters(std::nullopt), (std::vector<std::string>{"skills", "company"}));
  EXPECT_EQ(overLimitNote(32, 30), "Remove 2 to save the search.");
  EXPECT_EQ(overLimitNote(30, 30), std::nullopt);
  EXPECT_TRUE(canSave(30, 30, false));
  EXPECT_FALSE(canSave(31, 30, false));
  EXPECT_FALSE(canSave(0, 30, false)) << "no roles";
  EXPECT_FALSE(canSave(3, 30, true)) << "while a search runs";
  EXPECT_TRUE(suggestionsEnabled(29, 30, false));
  EXPECT_FALSE(suggestionsEnabled(30, 30, false)) << "exactly the limit leaves no room";
  EXPECT_FALSE(suggestionsEnabled(3, 30, true));
}

TEST(SearchCriteriaRules, WorkplaceChoices) {
  const auto choices = workplaceChoices(policyWith(12, 30, {"remote", "onsite", "hybrid"}));
  const std::vector<Choice<std::string>> expected = {
      {"Any", ""}, {"Remote", "remote"}, {"On-site", "onsite"}, {"Hybrid", "hybrid"}};
  EXPECT_EQ(choices, expected);
  EXPECT_EQ(workplaceChoices(policyWith(12, 30, {"FLEX office"}))[1], (Choice<std::string>{"Flex Office", "FLEX office"}));
}

TEST(SearchCriteriaRules, PostingAgeChoicesEndAtTheMaximum) {
  using Days = std::optional<std::int64_t>;
  const auto titles = [](std::int64_t maxDays) {
    std::vector<std::pair<std::string, Days>> out;
    for (const auto& choice : postingAgeChoices(policyWith(12, maxDays))) out.emplace_back(choice.title, choice.value);
    return out;
  };
  EXPECT_EQ(titles(14), (std::vector<std::pair<std::string, Days>>{
                            {"Default (7 days)", std::nullopt}, {"1 day", 1}, {"3 days", 3}, {"7 days", 7}, {"14 days", 14}}));
  EXPECT_EQ(titles(20), (std::vector<std::pair<std::string, Days>>{
                            {"Default (7 days)", std::nullopt}, {"1 day", 1}, {"3 days", 3}, {"7 days", 7}, {"20 days", 20}}));
  EXPECT_EQ(titles(30).back().second, 30);
  EXPECT_EQ(titles(30).size(), 6u);
  EXPECT_EQ(clampedDays(30, policyWith(12, 14)), 14);
  EXPECT_EQ(clampedDays(3, policyWith(12, 14)), 3);
  EXPECT_EQ(clampedDays(std::nullopt, policyWith(12, 14)), std::nullopt);
  EXPECT_EQ(clampedDays(30, std::nullopt), 30) << "no policy, no clamp";
}

TEST(SearchCriteriaRules, ASuggestionRewritesTheRolesOnePerLine) {
  CatalogSearchPolicy policy = policyWith(3, 30);
  EXPECT_EQ(addingSuggestion("Data Engineer, ML Engineer", "Analytics Engineer", policy),
            "Data Engineer\nML Engineer\nAnalytics Engineer");
  EXPECT_EQ(addingSuggestion("Data Engineer;;\n  \ndata engineer", "ML Engineer", policy), "Data Engineer\nML Engineer");
  EXPECT_EQ(addingSuggestion("Data Engineer", "data engineer", policy), std::nullopt) << "already listed, ignoring case";
  EXPECT_EQ(addingSuggestion("A, B, C", "D", policy), std::nullopt) << "no room under the policy's maximum";
}

TEST(SearchCriteriaRules, SaveTrimsOnlyTheLocation) {
  Drafts typed{"Data Engineer,\n\nML Engineer;", " SQL ", "Acme\n", " \tDenver, CO \n", "remote", 14};
  Drafts saved = savedDrafts(typed);
  EXPECT_EQ(saved.location, "Denver, CO");
  saved.location = typed.location;
  EXPECT_EQ(saved, typed);
}

}  // namespace
}  // namespace tavix
