/*
 * Checks the directory's filtering, saving, status and text rules as plain functions, without a
 * window, a service or a fixture. Each test builds its values, calls a rule and compares the
 * returned texts, flags or slugs; comparing lists of slugs covers membership and order at once.
 * Variations sit in local case tables, and the case is traced so that a failure names it. The
 * tests share no state except ICU's process-wide default locale, which the last one changes and
 * puts back.
 */
#include "ui/directory/company_directory_rules.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>
#include <vector>

namespace tavix {
namespace {

// The ats text and the isGreenhouse flag are independent here: passing "Greenhouse" does not set
// the flag, so a test that needs it sets it on the returned item. The same holds for isFeatured
// and the job count.
CompanyDirectoryItem directoryCompany(std::string slug, std::string name, std::vector<std::string> collections = {},
                                      std::vector<std::string> industries = {}, std::string tagline = "",
                                      std::string ats = "greenhouse") {
  CompanyDirectoryItem item;
  item.slug = std::move(slug);
  item.name = std::move(name);
  item.collections = std::move(collections);
  item.industries = std::move(industries);
  item.tagline = std::move(tagline);
  item.ats = std::move(ats);
  return item;
}

// Keeps the order given, so expected lists also pin the order. Every pointer must be non-null and
// its company still alive.
std::vector<std::string> slugsOf(const std::vector<const CompanyDirectoryItem*>& companies) {
  std::vector<std::string> slugs;
  for (const auto* company : companies) slugs.push_back(company->slug);
  return slugs;
}

// The expected lists below follow this order, so moving or adding a company changes several tests.
std::vector<CompanyDirectoryItem> sampleDirectory() {
  auto acme = directoryCompany("acme", "Acme Robotics", {"us-h1b-sponsor", "fortune500"}, {"Robotics"}, "Robots for farms",
                               "Workday");
  // The last two companies leave this flag at its default, and the Greenhouse scope expects
  // bytecraft alone, so that default has to be false.
  acme.isGreenhouse = false;
  auto byte = directoryCompany("bytecraft", "ByteCraft", {"yc"}, {"Developer Tools"}, "", "Greenhouse");
  byte.isGreenhouse = true;
  auto giant = directoryCompany("giant", "Giant Search", {"mag7"}, {"Internet"}, "Search the world", "Lever");
  // The slug shares no text with the other fields, which lets a search for it prove that slugs are
  // not searched. The upper-case tag is found by the text search "sponsor" but not by the H-1B
  // scope, which compares tags exactly.
  auto bank = directoryCompany("zb-001", "Zürich Bank", {"US-H1B-SPONSOR"}, {"Finance"}, "", "Taleo");
  return {acme, byte, giant, bank};
}

// Tests the scope and search filter together: trimming and case, the searched fields, exact
// collection tags, and the order of the directory.
TEST(CompanyDirectoryRules, FiltersByScopeAndSearchText) {
  const auto companies = sampleDirectory();
  struct Case {
    const char* name;
    std::string query;
    CompanyScope scope;
    std::vector<std::string> expected;
  };
  // Query and scope must both match: "robot" fits acme, but acme has no "yc" tag, so the last case
  // is empty. The query is one unbroken piece of text: "acme farms" finds nothing although acme
  // has one word in its name and the other in its tagline.
  const Case cases[] = {
      {"everything", "", CompanyScope::all, {"acme", "bytecraft", "giant", "zb-001"}},
      {"blank query is no query", " \n\t ", CompanyScope::all, {"acme", "bytecraft", "giant", "zb-001"}},
      {"trimmed and lower-cased", "  ACME ", CompanyScope::all, {"acme"}},
      {"tagline", "for farms", CompanyScope::all, {"acme"}},
      {"hiring system", "lever", CompanyScope::all, {"giant"}},
      {"industry", "developer", CompanyScope::all, {"bytecraft"}},
      {"collection tag", "sponsor", CompanyScope::all, {"acme", "zb-001"}},
      {"mag7 tag", "mag7", CompanyScope::all, {"giant"}},
      {"words kept together", "search the", CompanyScope::all, {"giant"}},
      {"words not split", "acme farms", CompanyScope::all, {}},
      {"slug is not searched", "zb-001", CompanyScope::all, {}},
      {"non-ASCII lower-cased", "ZÜRICH", CompanyScope::all, {"zb-001"}},
      {"greenhouse flag", "", CompanyScope::greenhouse, {"bytecraft"}},
      {"H-1B exact tag", "", CompanyScope::h1b, {"acme"}},
      {"YC", "", CompanyScope::yc, {"bytecraft"}},
      {"Fortune 500", "", CompanyScope::fortune500, {"acme"}},
      {"Big Tech by mag7", "", CompanyScope::bigTech, {"giant"}},
      {"scope and query", "robot", CompanyScope::yc, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slugsOf(filterCompanies(companies, c.query, c.scope, "[]")), c.expected);
  }
}

// Tests the saved scope over the stored text, and that toggling rewrites a sorted array (a text
// that is not an array of strings counts as nothing saved).
TEST(CompanyDirectoryRules, SavedCompaniesLiveInTheStoredText) {
  const auto companies = sampleDirectory();
  struct Case {
    const char* stored;
    std::vector<std::string> shown;
  };
  // One element that is not a string voids the whole array, so giant is not shown in the fourth
  // case. In the last, "gone" matches no company and is skipped, and the result follows the
  // directory's order, not the stored one.
  const Case cases[] = {{"[]", {}},
                        {"", {}},
                        {"not json", {}},
                        {R"(["giant", 3])", {}},
                        {R"({"giant": true})", {}},
                        {R"(["giant","acme","gone"])", {"acme", "giant"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(slugsOf(filterCompanies(companies, "", CompanyScope::saved, c.stored)), c.shown);
  }
  EXPECT_EQ(toggledSavedSlugs(R"(["zeta","alpha"])", "beta"), R"(["alpha","beta","zeta"])");
  EXPECT_EQ(toggledSavedSlugs(R"(["alpha","beta","zeta"])", "beta"), R"(["alpha","zeta"])");
  EXPECT_EQ(toggledSavedSlugs("garbage", "acme"), R"(["acme"])");
  // Toggling twice restores the set but not the text: b, a becomes a, b, c and then a, b, because
  // each write sorts.
  EXPECT_EQ(toggledSavedSlugs(toggledSavedSlugs(R"(["b","a"])", "c"), "c"), R"(["a","b"])");
}

// Upper-case letters have lower codes than lower-case ones, so "Zürich Bank" (Z is 90) comes
// before "aardvark" (a is 97). A dictionary order would put aardvark first.
TEST(CompanyDirectoryRules, FeaturedCompaniesSortByCharacterCode) {
  auto companies = sampleDirectory();
  for (auto& company : companies) company.isFeatured = company.slug != "giant";
  companies.push_back(directoryCompany("lower", "aardvark"));
  companies.back().isFeatured = true;
  EXPECT_EQ(slugsOf(featuredCompanies(companies)), (std::vector<std::string>{"acme", "bytecraft", "zb-001", "lower"}));
}

// Tests the discovery flags, the scope label and the four kinds of status line in their order.
TEST(CompanyDirectoryRules, DiscoveryStatusFollowsTheRunTheErrorAndTheSchedule) {
  const auto run = [](std::string state, std::optional<std::string> action) {
    PipelineRun value;
    value.state = std::move(state);
    value.action = std::move(action);
    return std::optional<PipelineRun>(value);
  };
  // The action alone decides whether a run is a discovery; being in progress also needs the
  // running state. A finished daily run is therefore the first but not the second.
  EXPECT_TRUE(isDiscoveryAction(run("finished", "daily-discover")));
  EXPECT_FALSE(isDiscovering(run("finished", "daily-discover")));
  EXPECT_FALSE(isDiscovering(run("running", "tailor-job")));
  EXPECT_FALSE(isDiscoveryAction(run("running", std::nullopt)));

  // A query left after trimming wins over the scope, so YC does not appear in this label; a blank
  // one falls back to the scope's title.
  EXPECT_EQ(discoveryScopeLabel("  Robotics ", CompanyScope::yc), "matches for Robotics");
  EXPECT_EQ(discoveryScopeLabel(" \n", CompanyScope::h1b), "H-1B Sponsors");
  EXPECT_EQ(discoveryScopeLabel("", CompanyScope::all), "Company Atlas");

  DailyDiscoveryStatus daily;
  daily.targetRoles = std::vector<std::string>{"Data Engineer", "ML Engineer"};
  DailyDiscoveryResult last;
  last.newJobs = 4;
  last.companiesScanned = 120;
  daily.lastResult = last;

  using Kind = DiscoveryStatusLine::Kind;
  struct Case {
    const char* name;
    std::optional<PipelineRun> run;
    std::optional<std::string> error;
    std::optional<std::string> message;
    std::optional<DailyDiscoveryStatus> daily;
    Kind kind;
    std::string text;
  };
  auto counted = run("running", "discover");
  counted->companyCount = 12;
  counted->scopeLabel = "YC Companies";
  // The order of precedence is a running discovery, an error, the message of a discovery run, the
  // schedule, then nothing. The second case carries the error "failed" and still shows the run.
  // The "empty message" case passes its empty text as the error, and the schedule shows, so an
  // empty error counts as none.
  const Case cases[] = {
      {"discover run without figures", run("running", "discover"), std::nullopt, std::nullopt, daily, Kind::running,
       "Scanning 7 companies in Company Atlas. Role, remote, and 72-hour filters still apply."},
      {"discover run with figures", counted, "failed", std::nullopt, std::nullopt, Kind::running,
       "Scanning 12 companies in YC Companies. Role, remote, and 72-hour filters still apply."},
      {"daily run", run("running", "daily-discover"), std::nullopt, std::nullopt, std::nullopt, Kind::running,
       "Scanning every company for recent U.S. roles: H-1B sponsors first, then top companies, then the remaining "
       "atlas. No LLM is used."},
      {"error before the pipeline message", run("finished", "discover"), "Catalog down", "Discovery finished", daily,
       Kind::message, "Catalog down"},
      {"pipeline message of a discovery", run("finished", "discover"), std::nullopt, "Discovery finished", daily,
       Kind::message, "Discovery finished"},
      {"pipeline message of another run", run("finished", "tailor-job"), std::nullopt, "Tailored", daily,
       Kind::schedule, "DAILY REFRESH \u00B7 6 AM + 4 PM \u00B7 TOP 500 \u00B7 LOCAL MATCHING"},
      {"empty message", std::nullopt, "", std::nullopt, daily, Kind::schedule,
       "DAILY REFRESH \u00B7 6 AM + 4 PM \u00B7 TOP 500 \u00B7 LOCAL MATCHING"},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, Kind::none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 7 and "Company Atlas" are fallbacks for a run without its own figures; the counted run
    // shows 12 and "YC Companies" instead.
    const auto line = discoveryStatusLine(c.run, c.error, c.message, c.daily, 7, "Company Atlas");
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.text, c.text);
    if (c.kind == Kind::message) {
      EXPECT_EQ(line.isError, c.error.has_value());
    }
  }
  // No scheduler is set on this status, which reads as off.
  const auto schedule = discoveryStatusLine(std::nullopt, std::nullopt, std::nullopt, daily, 0, "");
  EXPECT_FALSE(schedule.schedulerOn);
  EXPECT_EQ(schedule.rolesLine, "Roles: Data Engineer \u00B7 ML Engineer");
  EXPECT_EQ(schedule.lastRun, "Last run: 4 new \u00B7 120 companies");
  DailyDiscoveryStatus fresh;
  // An empty role list gives an empty line, not a bare "Roles:" prefix.
  fresh.targetRoles = std::vector<std::string>{};
  fresh.scheduler = DiscoverySchedulerStatus{};
  fresh.scheduler->enabled = true;
  const auto first = discoveryStatusLine(std::nullopt, std::nullopt, std::nullopt, fresh, 0, "");
  EXPECT_TRUE(first.schedulerOn);
  EXPECT_EQ(first.rolesLine, "");
  EXPECT_EQ(first.lastRun, "Ready for first run");
}

// Tests the row's and card's figures and texts.
TEST(CompanyDirectoryRules, RowTexts) {
  auto company = directoryCompany("all", "zeta", {"fortune500", "yc", "mag7", "us-h1b-sponsor"}, {"AI", "Cloud"});
  company.jobCount = 12345;
  // Tags come out in a fixed order, whatever the order of the collections: "yc" is second here but
  // its tag is last.
  EXPECT_EQ(companyTags(company), (std::vector<std::string>{"F500", "BIG TECH", "H-1B", "YC"}));
  EXPECT_EQ(companySubtitle(company), "AI \u00B7 Cloud");
  EXPECT_EQ(companyMarkLetter(company.name), "Z");
  EXPECT_EQ(companyMarkLetter(""), "");
  // The mark is a whole character, not a byte: é takes two bytes in UTF-8 and is upper-cased as
  // one letter.
  EXPECT_EQ(companyMarkLetter("\u00E9cole"), "\u00C9");
  // The expected text goes through groupedNumber because the separator depends on the default
  // locale, which this test does not set.
  EXPECT_EQ(rowOpenRoles(company), groupedNumber(12345));
  EXPECT_EQ(cardOpenRoles(company), groupedNumber(12345) + " open roles");
  // The flag outranks the number: jobCount is still 12345, yet neither text shows it.
  company.hasJobCount = false;
  EXPECT_EQ(rowOpenRoles(company), "\u2014");
  EXPECT_EQ(cardOpenRoles(company), "Career page");

  // The first argument wins: with both true the button reads "Search active", not "Load more
  // matches".
  EXPECT_EQ(latestMatchesButton(true, true).text, "Search active");
  EXPECT_TRUE(latestMatchesButton(true, false).disabled);
  EXPECT_EQ(latestMatchesButton(false, true).text, "Load more matches");
  EXPECT_EQ(latestMatchesButton(false, false).text, "Find matches");
}

// Tests the header's figures in an English locale: grouped, and compact for the open roles.
TEST(CompanyDirectoryRules, NumbersFollowTheLocale) {
  const icu::Locale previous = icu::Locale::getDefault();
  // ICU calls do nothing when the status already holds a failure, so it must start at zero.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  EXPECT_EQ(groupedNumber(1234), "1,234");
  EXPECT_EQ(compactNumber(12345), "12K");
  EXPECT_EQ(groupedNumber(7), "7");
  // The checks above are EXPECT, which carries on after a failure, so this restore still runs and
  // later tests keep their locale.
  icu::Locale::setDefault(previous, status);
}

}  // namespace
}  // namespace tavix
