#pragma once
// What the company directory page shows and decides, as plain functions over the directory, the
// page's search text and scope, the saved companies and the service's pipeline and discovery state.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/wire_discovery.h"
#include "model/wire_pipeline.h"

namespace tavix {

enum class CompanyScope { all, greenhouse, h1b, yc, saved, fortune500, bigTech };

inline constexpr std::array<CompanyScope, 7> kCompanyScopes = {
    CompanyScope::all,   CompanyScope::greenhouse, CompanyScope::h1b,    CompanyScope::yc,
    CompanyScope::saved, CompanyScope::fortune500, CompanyScope::bigTech};

// "All", "Greenhouse", "H-1B Sponsors", "YC Companies", "Saved", "Fortune 500", "Big Tech".
[[nodiscard]] const char* scopeTitle(CompanyScope scope);

namespace CompanyDirectoryTexts {
// The user-defaults key of the saved companies: a JSON array of slugs, one list for the application.
inline constexpr const char* kSavedSlugsKey = "companyDirectory.savedSlugs.v1";
inline constexpr const char* kAtlasLabel = "Company Atlas";
}  // namespace CompanyDirectoryTexts

// The stored text decoded as a JSON array of strings; anything else is no saved company.
[[nodiscard]] std::set<std::string> decodeSavedSlugs(std::string_view savedJSON);
// The stored text after toggling `slug`: the set sorted and encoded as a compact JSON array.
[[nodiscard]] std::string toggledSavedSlugs(std::string_view savedJSON, const std::string& slug);

// The companies that pass the scope and the trimmed, lower-cased search text (a plain substring of
// the name, tagline, hiring system, industries and collection tags joined by spaces), in the
// directory's order. The saved text is decoded only for the saved scope.
[[nodiscard]] std::vector<const CompanyDirectoryItem*> filterCompanies(const std::vector<CompanyDirectoryItem>& companies,
                                                                       std::string_view query, CompanyScope scope,
                                                                       std::string_view savedJSON);
// Every featured company, sorted by name in plain character order.
[[nodiscard]] std::vector<const CompanyDirectoryItem*> featuredCompanies(const std::vector<CompanyDirectoryItem>& companies);

// A run of the local service whose action is "discover" or "daily-discover", running or not.
[[nodiscard]] bool isDiscoveryAction(const std::optional<PipelineRun>& run);
[[nodiscard]] bool isDiscovering(const std::optional<PipelineRun>& run);
// "matches for <trimmed query>", else the scope's title unless it is "All", else "Company Atlas".
[[nodiscard]] std::string discoveryScopeLabel(std::string_view query, CompanyScope scope);

// The block under the toolbar: the running banner, the message line, the schedule card or nothing.
struct DiscoveryStatusLine {
  enum class Kind { none, running, message, schedule };
  Kind kind = Kind::none;
  std::string text;          // the banner's or message's text; the schedule's caption
  bool isError = false;      // the message is the page's own discovery error
  bool schedulerOn = false;  // the schedule's scheduler is enabled
  std::string rolesLine;     // "Roles: a · b", empty when there are none
  std::string lastRun;       // "Last run: N new · M companies" or "Ready for first run"
};
[[nodiscard]] DiscoveryStatusLine discoveryStatusLine(const std::optional<PipelineRun>& run,
                                                      const std::optional<std::string>& discoveryError,
                                                      const std::optional<std::string>& pipelineMessage,
                                                      const std::optional<DailyDiscoveryStatus>& daily,
                                                      std::size_t shownCount, const std::string& scopeLabel);

// The latest-matches button: its text, whether it is disabled and whether it continues.
struct LatestMatchesButton {
  std::string text;
  bool disabled = false;
};
[[nodiscard]] LatestMatchesButton latestMatchesButton(bool searchRunning, bool canContinue);

// A company's open-role figures: the row's ("—" when no count is known) and the card's line.
[[nodiscard]] std::string rowOpenRoles(const CompanyDirectoryItem& company);
[[nodiscard]] std::string cardOpenRoles(const CompanyDirectoryItem& company);
// The row's subtitle: the tagline, else the industries joined by " · ".
[[nodiscard]] std::string companySubtitle(const CompanyDirectoryItem& company);
// The row's tags in order: "F500", "BIG TECH", "H-1B", "YC".
[[nodiscard]] std::vector<std::string> companyTags(const CompanyDirectoryItem& company);
// The mark's letter: the name's first character upper-cased; empty for an empty name.
[[nodiscard]] std::string companyMarkLetter(std::string_view name);
// The current locale's grouped integer ("12,345") and its compact form ("12K").
[[nodiscard]] std::string groupedNumber(std::int64_t value);
[[nodiscard]] std::string compactNumber(std::int64_t value);

}  // namespace tavix
