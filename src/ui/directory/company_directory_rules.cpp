/*
 * Picks the companies a directory page lists and builds the texts its rows, cards, buttons and
 * status block show, keeping no state between calls. Saved companies travel as JSON text:
 * toggledSavedSlugs returns the new text for the caller to store, and filterCompanies decodes that
 * text again when the saved scope needs it. Company lists come back as pointers into the caller's
 * vector, so that vector must outlive them and must not be resized meanwhile. Counts shown as
 * figures go through formatted, which reads ICU's default locale at each call.
 */
#include "ui/directory/company_directory_rules.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>

#include "platform/json/json.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

bool isASCII(std::string_view text) {
  // A set top bit marks a byte of a multi-byte UTF-8 sequence. Empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// Appends the text lower-cased: byte by byte for ASCII (the common case), else the full Unicode
// lowering, which gives the same result for ASCII.
void appendLowered(std::string& out, std::string_view text) {
  if (isASCII(text)) {
    // Upper and lower case letters lie 32 apart in ASCII, so 'A' (65) becomes 'a' (97); digits and
    // punctuation pass unchanged.
    for (const char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  } else {
    out += text::lowercased(text);
  }
}

// The saved set is read for the saved scope alone, so callers may pass an empty one for the
// others.
bool passesScope(const CompanyDirectoryItem& company, CompanyScope scope, const std::set<std::string>& saved) {
  switch (scope) {
    case CompanyScope::all: return true;
    case CompanyScope::greenhouse: return company.isGreenhouse;
    case CompanyScope::h1b: return company.isH1BSponsor();
    case CompanyScope::yc: return company.isYCCompany();
    case CompanyScope::saved: return saved.contains(company.slug);
    case CompanyScope::fortune500: return company.isFortune500();
    case CompanyScope::bigTech: return company.isBigTech();
  }
  // Reached when the value is none of the enumerators; such a scope lets no company through. With
  // no default case, a compiler can warn when a new scope is left out of the switch.
  return false;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// ICU reports failure through the status instead of throwing, and its calls do nothing once the
// status holds an error. One check after both calls therefore covers both, and a failure falls
// back to plain ungrouped digits.
std::string formatted(std::int64_t value, bool compact) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault());
  if (compact) formatter = formatter.notation(icu::number::Notation::compactShort());
  const auto result = formatter.formatInt(value, status);
  icu::UnicodeString text = result.toString(status);
  if (U_FAILURE(status)) return std::to_string(value);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

const char* scopeTitle(CompanyScope scope) {
  switch (scope) {
    case CompanyScope::all: return "All";
    case CompanyScope::greenhouse: return "Greenhouse";
    case CompanyScope::h1b: return "H-1B Sponsors";
    case CompanyScope::yc: return "YC Companies";
    case CompanyScope::saved: return "Saved";
    case CompanyScope::fortune500: return "Fortune 500";
    case CompanyScope::bigTech: return "Big Tech";
  }
  return "";
}

std::set<std::string> decodeSavedSlugs(std::string_view savedJSON) {
  try {
    const auto slugs = json::decode<std::vector<std::string>>(json::parse(savedJSON));
    // Building a set drops duplicate slugs and forgets the stored order.
    return {slugs.begin(), slugs.end()};
  } catch (const std::exception&) {
    return {};
  }
}

std::string toggledSavedSlugs(std::string_view savedJSON, const std::string& slug) {
  auto saved = decodeSavedSlugs(savedJSON);
  // erase returns the number of entries removed, so zero means the slug was absent and has to be
  // added. From ["b","a"], toggling "c" gives ["a","b","c"], while toggling "b" gives ["a"].
  if (!saved.erase(slug)) saved.insert(slug);
  // A std::set is already in ascending byte order.
  json::Json array = json::Json::array();
  for (const auto& entry : saved) array.push_back(entry);
  // The replace handler turns invalid UTF-8 into the replacement character, where the default
  // handler would throw. The indent of -1 keeps the array on one line.
  return array.dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

std::vector<const CompanyDirectoryItem*> filterCompanies(const std::vector<CompanyDirectoryItem>& companies,
                                                         std::string_view query, CompanyScope scope,
                                                         std::string_view savedJSON) {
  // Needle and haystack go through the same lowering, which is what makes the match
  // case-insensitive.
  std::string needle;
  appendLowered(needle, text::trimmedView(query));
  const std::set<std::string> saved = scope == CompanyScope::saved ? decodeSavedSlugs(savedJSON) : std::set<std::string>{};
  std::vector<const CompanyDirectoryItem*> result;
  // The directory's size is the upper bound of the result, so push_back never has to reallocate.
  result.reserve(companies.size());
  // One buffer serves the whole loop, so its storage can be reused from company to company.
  std::string haystack;
  for (const auto& company : companies) {
    if (!passesScope(company, scope, saved)) continue;
    // A blank query leaves the needle empty, and the scope alone then decides.
    if (!needle.empty()) {
      haystack.clear();
      appendLowered(haystack, company.name);
      // The space keeps neighbouring fields from fusing: with name "Acme" and tagline "Tools", the
      // query "acmetools" finds nothing. A query that contains the space, "acme tools", does match
      // across the two fields.
      haystack += ' ';
      appendLowered(haystack, company.tagline);
      haystack += ' ';
      appendLowered(haystack, company.ats);
      for (const auto* list : {&company.industries, &company.collections}) {
        for (const auto& entry : *list) {
          haystack += ' ';
          appendLowered(haystack, entry);
        }
      }
      if (haystack.find(needle) == std::string::npos) continue;
    }
    result.push_back(&company);
  }
  return result;
}

std::vector<const CompanyDirectoryItem*> featuredCompanies(const std::vector<CompanyDirectoryItem>& companies) {
  std::vector<const CompanyDirectoryItem*> featured;
  for (const auto& company : companies) {
    if (company.isFeatured) featured.push_back(&company);
  }
  // Names compare byte by byte, so "Zeta" sorts before "acme". The stable sort keeps companies
  // with equal names in directory order.
  std::stable_sort(featured.begin(), featured.end(),
                   [](const auto* a, const auto* b) { return a->name < b->name; });
  return featured;
}

bool isDiscoveryAction(const std::optional<PipelineRun>& run) {
  // A missing run or a run without an action fails here before the action is dereferenced.
  return run && run->action && (*run->action == "discover" || *run->action == "daily-discover");
}

bool isDiscovering(const std::optional<PipelineRun>& run) { return run && run->isRunning() && isDiscoveryAction(run); }

std::string discoveryScopeLabel(std::string_view query, CompanyScope scope) {
  const std::string_view trimmed = text::trimmedView(query);
  // The query wins over the scope: " rust " under the saved scope gives "matches for rust".
  if (!trimmed.empty()) return "matches for " + std::string(trimmed);
  if (scope != CompanyScope::all) return scopeTitle(scope);
  return CompanyDirectoryTexts::kAtlasLabel;
}

// The first state that applies wins: a running discovery, then a message, then the daily schedule.
// With none of them the line keeps its default kind, none.
DiscoveryStatusLine discoveryStatusLine(const std::optional<PipelineRun>& run,
                                        const std::optional<std::string>& discoveryError,
                                        const std::optional<std::string>& pipelineMessage,
                                        const std::optional<DailyDiscoveryStatus>& daily, std::size_t shownCount,
                                        const std::string& scopeLabel) {
  DiscoveryStatusLine line;
  if (isDiscovering(run)) {
    line.kind = DiscoveryStatusLine::Kind::running;
    if (run->action == "daily-discover") {
      line.text =
          "Scanning every company for recent U.S. roles: H-1B sponsors first, then top companies, then the remaining "
          "atlas. No LLM is used.";
    } else {
      // The run's own count and label come first, since the page's filter may have changed after
      // the run began; shownCount and scopeLabel fill in when the run lacks them.
      const auto count = run->companyCount ? *run->companyCount : static_cast<std::int64_t>(shownCount);
      line.text = "Scanning " + std::to_string(count) + " companies in " + run->scopeLabel.value_or(scopeLabel) +
                  ". Role, remote, and 72-hour filters still apply.";
    }
    return line;
  }
  // The page's own error hides the pipeline message, which is considered only when the run was a
  // discovery, so messages of other actions don't appear here. An empty string counts as no
  // message and falls through to the schedule.
  const std::optional<std::string> message =
      discoveryError ? discoveryError : (isDiscoveryAction(run) ? pipelineMessage : std::nullopt);
  if (message && !message->empty()) {
    line.kind = DiscoveryStatusLine::Kind::message;
    line.text = *message;
    line.isError = discoveryError.has_value();
    return line;
  }
  if (daily) {
    line.kind = DiscoveryStatusLine::Kind::schedule;
    line.text = "DAILY REFRESH \u00B7 6 AM + 4 PM \u00B7 TOP 500 \u00B7 LOCAL MATCHING";
    // Without scheduler data the scheduler is shown as off.
    line.schedulerOn = daily->scheduler && daily->scheduler->enabled;
    if (daily->targetRoles && !daily->targetRoles->empty()) {
      line.rolesLine = "Roles: " + joined(*daily->targetRoles, " \u00B7 ");
    }
    line.lastRun = daily->lastResult ? "Last run: " + std::to_string(daily->lastResult->newJobs) + " new \u00B7 " +
                                           std::to_string(daily->lastResult->companiesScanned) + " companies"
                                     : "Ready for first run";
  }
  return line;
}

LatestMatchesButton latestMatchesButton(bool searchRunning, bool canContinue) {
  // A running search takes precedence over continuing, so the button is disabled even when more
  // matches could be loaded.
  if (searchRunning) return {"Search active", true};
  if (canContinue) return {"Load more matches", false};
  return {"Find matches", false};
}

std::string rowOpenRoles(const CompanyDirectoryItem& company) {
  if (company.hasJobCount == false) return "\u2014";
  return groupedNumber(company.jobCount);
}

std::string cardOpenRoles(const CompanyDirectoryItem& company) {
  if (company.hasJobCount == false) return "Career page";
  return groupedNumber(company.jobCount) + " open roles";
}

std::string companySubtitle(const CompanyDirectoryItem& company) {
  return company.tagline.empty() ? joined(company.industries, " \u00B7 ") : company.tagline;
}

std::vector<std::string> companyTags(const CompanyDirectoryItem& company) {
  std::vector<std::string> tags;
  // The checks are independent, so a company can carry several tags or none.
  if (company.isFortune500()) tags.emplace_back("F500");
  if (company.isBigTech()) tags.emplace_back("BIG TECH");
  if (company.isH1BSponsor()) tags.emplace_back("H-1B");
  if (company.isYCCompany()) tags.emplace_back("YC");
  return tags;
}

// Taking a grapheme rather than a byte keeps a multi-byte or combined first character whole.
std::string companyMarkLetter(std::string_view name) { return text::uppercased(text::graphemePrefix(name, 1)); }

std::string groupedNumber(std::int64_t value) { return formatted(value, false); }
std::string compactNumber(std::int64_t value) { return formatted(value, true); }

}  // namespace tavix
