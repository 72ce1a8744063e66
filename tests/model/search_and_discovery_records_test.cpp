// Tests of the JSON forms of the pipeline run, the catalog search, the GPT search result, the
// company directory and the daily discovery records: required and optional keys, derived tests,
// equality and the encoded keys.
#include <gtest/gtest.h>

#include <functional>

#include "model/wire_discovery.h"
#include "model/wire_job_search.h"
#include "model/wire_pipeline.h"
#include "platform/json/decoding_error.h"

namespace tavix {
namespace {

using json::Json;

// Reports whether `value` decodes as a T. Only DecodingError counts as a refusal; another
// exception type leaves this function and fails the running test, so an unrelated error is not
// mistaken for a rejected record.
template <typename T>
bool recordDecodes(const Json& value) {
  try {
    (void)json::decode<T>(value);
    return true;
  } catch (const json::DecodingError&) {
    return false;
  }
}

// A copy of `base` with `key` set to `value`, or removed when `value` is discarded.
Json with(Json base, const char* key, Json value) {
  // `base` comes in by value, so the shared constants stay unchanged and calls can be nested. Null
  // is not the same as discarded: passing nullptr keeps the key with a JSON null, while kGone
  // takes it out. Erasing a key that is not there does nothing.
  if (value.is_discarded()) {
    base.erase(key);
  } else {
    base[key] = std::move(value);
  }
  return base;
}
// The marker that makes with() remove a key. It needs a value that no real reply can hold, since
// null is itself one of the tested inputs.
const Json kGone = Json(Json::value_t::discarded);

// The smallest job these tests rely on, reused inside kPage, kSearch and the GPT results. The
// constants are initialised from top to bottom, so it must stay above those that copy it.
const Json kJob = {{"id", "j1"}, {"url", "https://boards.greenhouse.io/acme/jobs/1"},
                   {"company", "Acme"}, {"policy", {{"mode", "guided"}, {"reason", "Safe."}}},
                   {"target_url", "https://boards.greenhouse.io/acme/jobs/1"}, {"has_resume", false},
                   {"has_cover_letter", false}};
// A braced list with a single string, such as {"skills"}, becomes a JSON array of one element,
// whereas a list made only of pairs that start with a string becomes an object.
const Json kPolicy = {{"title", "Latest Jobs"}, {"placeholder", "Roles"}, {"enabled_filters", {"skills"}},
                      {"role_suggestions", {"Data Analyst"}}, {"default_days", 7}, {"max_days", 30},
                      {"work_modes", {"remote"}}, {"max_roles", 3}};
const Json kPage = {{"jobs", {kJob}}, {"total", 1}, {"searched", 40}, {"notice", ""}, {"policy", kPolicy},
                    {"reset", false}, {"next_offset", 10}, {"refreshed_at", 5}, {"target_roles", Json::array()},
                    {"skill_keywords", Json::array()}, {"priority_companies", Json::array()}};
// Leaves out `paused` and the search criteria, so decoding it shows that they are optional. The
// braces of `results` build an array holding one object with the keys `job` and `weight`; the
// equality test at the end indexes that element.
const Json kSearch = {{"running", false}, {"revision", 1}, {"batches", 1}, {"checked", 2}, {"matched", 1},
                      {"message", "1 matches"}, {"errors", Json::array()},
                      {"results", {{{"job", kJob}, {"weight", 0}}}}};
const Json kItem = {{"slug", "acme"}, {"name", "Acme"}, {"rank", 1}, {"tagline", "Anvils"},
                    {"industries", {"fortune500"}}, {"collections", {"yc"}}, {"ats", "greenhouse"},
                    {"job_count", 4}, {"is_greenhouse", true}, {"is_featured", false},
                    {"careers_url", "https://acme.example/careers"}};
const Json kSummary = {{"shown", 0}, {"greenhouse", 0}, {"catalog_total", 0}, {"h1b_sponsors", 0},
                       {"yc_companies", 0}, {"open_jobs", 0}};
// The numbers differ from one another, so a decoder that read a count from the wrong key would
// give something other than the 3 expected for `new`.
const Json kResult = {{"target", 50}, {"new", 3}, {"matched", 9}, {"countries", {"US"}}, {"companies_scanned", 20},
                      {"target_met", false}, {"completed_at", "2026-12-15T06:00:00Z"}};
const Json kScheduler = {{"owner", "corvane"}, {"installed", true}, {"enabled", true},
                         {"schedule", {"06:00"}}, {"next_run", "2026-12-15T18:00:00Z"}};
// Holds just the required keys. DiscoveryStatusOptionals compares the encoded form with this whole
// object, so a key added here must also be written back by toJson().
const Json kStatus = {{"target", 50}, {"priority", Json::array()}, {"countries", {"US"}}};

// Tests which replies of every record decode, key by key.
TEST(SearchAndDiscoveryRecords, RequiredAndOptionalKeys) {
  // The std::function hides the record type, which lets one table mix cases for different T. It
  // also delays decoding until the loop calls it, when the case's name is already in the trace.
  struct Case {
    const char* name;
    std::function<bool()> decodesNow;
    bool expected;
  };
  // The unchanged policy, page, item and status are expected to decode, which ties a refusal of an
  // altered copy to the altered key. Nested calls reach inner records: with(kPage, "policy",
  // with(kPolicy, "title", kGone)) first drops the title from a copy of the policy, then puts that
  // policy into a copy of the page, and the inner error must reject the whole page.
  const std::vector<Case> cases = {
      {"run with only state", [] { return recordDecodes<PipelineRun>({{"state", "running"}}); }, true},
      {"run without state", [] { return recordDecodes<PipelineRun>({{"action", "track"}, {"pid", 3}}); }, false},
      {"run with null company_count",
       [] { return recordDecodes<PipelineRun>({{"state", "done"}, {"company_count", nullptr}}); }, true},
      {"run with pid as text", [] { return recordDecodes<PipelineRun>({{"state", "done"}, {"pid", "3"}}); }, false},
      {"run with numeric scope_label",
       [] { return recordDecodes<PipelineRun>({{"state", "done"}, {"scope_label", 3}}); }, false},
      {"policy", [] { return recordDecodes<CatalogSearchPolicy>(kPolicy); }, true},
      {"policy without max_roles", [] { return recordDecodes<CatalogSearchPolicy>(with(kPolicy, "max_roles", kGone)); }, false},
      {"policy with null work_modes", [] { return recordDecodes<CatalogSearchPolicy>(with(kPolicy, "work_modes", nullptr)); }, false},
      {"page", [] { return recordDecodes<CatalogSearchPage>(kPage); }, true},
      {"page with null next_offset, no refreshed_at",
       [] { return recordDecodes<CatalogSearchPage>(with(with(kPage, "next_offset", nullptr), "refreshed_at", kGone)); }, true},
      {"page without reset", [] { return recordDecodes<CatalogSearchPage>(with(kPage, "reset", kGone)); }, false},
      {"page without priority_companies",
       [] { return recordDecodes<CatalogSearchPage>(with(kPage, "priority_companies", kGone)); }, false},
      {"page whose policy lacks title",
       [] { return recordDecodes<CatalogSearchPage>(with(kPage, "policy", with(kPolicy, "title", kGone))); }, false},
      {"page with a broken job",
       [] { return recordDecodes<CatalogSearchPage>(with(kPage, "jobs", {with(kJob, "url", kGone)})); }, false},
      {"search without paused and criteria", [] { return recordDecodes<LatestJobSearch>(kSearch); }, true},
      {"search without errors", [] { return recordDecodes<LatestJobSearch>(with(kSearch, "errors", kGone)); }, false},
      {"empty GPT result",
       [] { return recordDecodes<GPTJobSearchResult>({{"jobs", Json::array()}, {"sources", Json::array()}}); }, true},
      {"GPT result without sources", [] { return recordDecodes<GPTJobSearchResult>({{"jobs", Json::array()}}); }, false},
      {"GPT result with null sources",
       [] { return recordDecodes<GPTJobSearchResult>({{"jobs", Json::array()}, {"sources", nullptr}}); }, false},
      {"GPT source without title",
       [] { return recordDecodes<GPTJobSearchResult>({{"jobs", Json::array()}, {"sources", {{{"url", "https://a.example"}}}}}); }, false},
      {"GPT source whose url is not a URL",
       [] {
         // The title is present here, unlike in the case before, so the text of the url is the
         // only reason left for refusing the source.
         return recordDecodes<GPTJobSearchResult>(
             {{"jobs", Json::array()}, {"sources", {{{"url", "not a url"}, {"title", "T"}}}}});
       }, false},
      {"GPT result with a broken job",
       [] { return recordDecodes<GPTJobSearchResult>({{"jobs", {with(kJob, "id", kGone)}}, {"sources", Json::array()}}); }, false},
      {"item", [] { return recordDecodes<CompanyDirectoryItem>(kItem); }, true},
      {"item without job_count but has_job_count false",
       [] { return recordDecodes<CompanyDirectoryItem>(with(with(kItem, "job_count", kGone), "has_job_count", false)); }, false},
      {"directory of no companies",
       [] { return recordDecodes<CompanyDirectoryResponse>({{"companies", Json::array()}, {"summary", kSummary}, {"updated_at", "t"}}); }, true},
      {"directory without updated_at",
       [] { return recordDecodes<CompanyDirectoryResponse>({{"companies", Json::array()}, {"summary", kSummary}}); }, false},
      {"status with its three required keys", [] { return recordDecodes<DailyDiscoveryStatus>(kStatus); }, true},
      {"status with null last_result", [] { return recordDecodes<DailyDiscoveryStatus>(with(kStatus, "last_result", nullptr)); }, true},
      {"status without countries", [] { return recordDecodes<DailyDiscoveryStatus>(with(kStatus, "countries", kGone)); }, false},
      {"result without completed_at",
       [] { return recordDecodes<DailyDiscoveryStatus>(with(kStatus, "last_result", with(kResult, "completed_at", kGone))); }, false},
      {"scheduler without next_run",
       [] { return recordDecodes<DailyDiscoveryStatus>(with(kStatus, "scheduler", with(kScheduler, "next_run", kGone))); }, false},
      {"scan_all as text", [] { return recordDecodes<DailyDiscoveryStatus>(with(kStatus, "scan_all", "yes")); }, false},
      {"roles reply without matching_mode",
       [] { return recordDecodes<DiscoveryRolesResponse>({{"target_roles", Json::array()}}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.decodesNow(), c.expected);
  }
}

// Tests that a run is running only for the exact text "running", and that equality covers every field.
TEST(SearchAndDiscoveryRecords, PipelineRunStateAndEquality) {
  EXPECT_TRUE(json::decode<PipelineRun>(Json{{"state", "running"}}).isRunning());
  // Near misses that a comparison ignoring case or trimming blanks would accept. The empty text
  // must still decode, because decode() would otherwise throw and fail the test: the key is
  // required, but its content is free.
  for (const char* state : {"Running", " running", "running ", ""}) {
    SCOPED_TRACE(state);
    EXPECT_FALSE(json::decode<PipelineRun>(Json{{"state", state}}).isRunning());
  }
  PipelineRun a = json::decode<PipelineRun>(Json{{"state", "completed"}, {"pid", 4}, {"finished_at", "t1"}});
  PipelineRun b = a;
  EXPECT_EQ(a, b);
  // State and pid stay equal, so the inequality can come only from this field.
  b.finishedAt = "t2";
  EXPECT_NE(a, b);
  // Fields that were never set must be left out of the encoded object; writing them as null would
  // break this comparison.
  EXPECT_EQ(PipelineRun{"running"}.toJson(), (Json{{"state", "running"}}));
}

// Tests the suggestion rule of the catalog policy: the role limit and the case-insensitive repeat.
TEST(SearchAndDiscoveryRecords, CanAddSuggestion) {
  struct Case {
    const char* name;
    std::int64_t maxRoles;
    std::vector<std::string> roles;
    std::string suggestion;
    bool expected;
  };
  // A suggestion needs room and must not repeat a role. With a limit of 3, two roles leave room
  // for "D" and three do not. "data analyst" is refused with only one role of three taken, so the
  // repeat alone decides. The trailing blank makes a different role because nothing is trimmed,
  // and an empty suggestion gets no special treatment.
  const std::vector<Case> cases = {
      {"at the limit", 3, {"A", "B", "C"}, "D", false},
      {"below the limit", 3, {"A", "B"}, "D", true},
      {"same role in another case", 3, {"Data Analyst"}, "data analyst", false},
      {"same role with a trailing blank", 3, {"Data Analyst"}, "Data Analyst ", true},
      {"empty suggestion, no roles", 1, {}, "", true},
      {"no roles allowed", 0, {}, "A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogSearchPolicy policy;
    // Only the limit is set on the policy; the roles already chosen are passed to
    // canAddSuggestion() as an argument.
    policy.maxRoles = c.maxRoles;
    EXPECT_EQ(policy.canAddSuggestion(c.suggestion, c.roles), c.expected);
  }
}

// Tests the collection tests of a directory item: whole tags, exact case, "mag7" counting as big tech.
TEST(SearchAndDiscoveryRecords, DirectoryCollectionTests) {
  // The flags are filled by position in the rows below, so their order here must not change
  // without changing each row.
  struct Case {
    std::vector<std::string> collections;
    bool h1b, yc, fortune500, bigTech;
  };
  const std::vector<Case> cases = {
      {{"yc"}, false, true, false, false},
      {{"YC"}, false, false, false, false},
      {{"yc "}, false, false, false, false},
      {{"mag7"}, false, false, false, true},
      {{"bigtech", "mag7"}, false, false, false, true},
      {{"us-h1b-sponsor", "fortune500"}, true, false, true, false},
      {{}, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.collections));
    // Replaces the "yc" tag that kItem carries, so a row's flags depend on its own tags. The
    // vector turns into a JSON array, and an empty one into [] rather than a missing key.
    CompanyDirectoryItem item = json::decode<CompanyDirectoryItem>(with(kItem, "collections", c.collections));
    EXPECT_EQ(item.isH1BSponsor(), c.h1b);
    EXPECT_EQ(item.isYCCompany(), c.yc);
    EXPECT_EQ(item.isFortune500(), c.fortune500);  // "fortune500" among the industries does not count
    EXPECT_EQ(item.isBigTech(), c.bigTech);
  }
  // A null country reads as absent and is then omitted when encoded, so null does not survive a
  // round trip.
  CompanyDirectoryItem a = json::decode<CompanyDirectoryItem>(with(kItem, "hq_country", nullptr));
  EXPECT_FALSE(a.hqCountry.has_value());
  EXPECT_FALSE(a.toJson().contains("hq_country"));
  CompanyDirectoryItem b = a;
  // The count goes from 4 to 9: equality must notice the change, while id() must stay the same for
  // the same company.
  b.jobCount = 9;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id(), b.id());
}

// Tests the discovery status's optionals: an empty list is not an absent one, and absent fields are
// left out of the encoded form.
TEST(SearchAndDiscoveryRecords, DiscoveryStatusOptionals) {
  const auto absent = json::decode<DailyDiscoveryStatus>(kStatus);
  const auto empty = json::decode<DailyDiscoveryStatus>(with(kStatus, "target_roles", Json::array()));
  EXPECT_NE(absent, empty);
  EXPECT_FALSE(absent.lastResult.has_value());
  Json encoded = absent.toJson();
  EXPECT_EQ(encoded, kStatus);
  // The inner call adds the last result and the outer one the scheduler, so the round trip below
  // also covers both nested records.
  const auto full = json::decode<DailyDiscoveryStatus>(
      with(with(kStatus, "last_result", kResult), "scheduler", kScheduler));
  // Must be an ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(full.lastResult.has_value());
  EXPECT_EQ(full.lastResult->newJobs, 3);
  EXPECT_EQ(json::decode<DailyDiscoveryStatus>(full.toJson()), full);
  EXPECT_EQ(std::hash<DailyDiscoveryStatus>{}(full), std::hash<DailyDiscoveryStatus>{}(full));
}

// Tests equality of the catalog search state down to the weight of one match.
TEST(SearchAndDiscoveryRecords, LatestJobSearchEquality) {
  const auto a = json::decode<LatestJobSearch>(kSearch);
  EXPECT_FALSE(a.paused.has_value());
  EXPECT_FALSE(a.targetRoles.has_value());
  auto b = a;
  EXPECT_EQ(a, b);
  // Changes a weight from 0 to -1 inside the copied list. The copy must own its results: if it
  // shared them with `a`, both would change and still compare equal.
  b.results[0].weight = -1;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tavix
