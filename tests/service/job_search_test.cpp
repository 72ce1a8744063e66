// Tests of the job searches: criteria terms, merging found jobs into the queue, the catalog search
// with its paging, limits and late pages, the saved criteria per account, the quick search and the
// GPT job search.
#include <gtest/gtest.h>

#include "platform/settings/user_defaults.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

Json searchJobJson(const std::string& name, const std::string& state = "scored") {
  return {{"id", "id-" + name}, {"url", "https://jobs.example/" + name}, {"company", "Acme"},
          {"policy", {{"mode", "guided"}, {"reason", "Safe."}}}, {"target_url", "https://apply.example/" + name},
          {"has_resume", false}, {"has_cover_letter", false}, {"state", state}};
}

Job searchJob(const std::string& name, const std::string& state = "scored") { return Job::fromJson(searchJobJson(name, state)); }

std::vector<std::string> urlsOf(const std::vector<Job>& jobs) {
  std::vector<std::string> urls;
  for (const auto& job : jobs) urls.push_back(job.url);
  return urls;
}

Json pageJson(std::vector<Json> jobs, Json nextOffset, std::int64_t refreshedAt = 7, bool reset = false,
              std::int64_t maxRoles = 30) {
  return {{"jobs", std::move(jobs)}, {"total", 40}, {"searched", 120}, {"notice", ""},
          {"policy", {{"title", "Latest Jobs"}, {"placeholder", ""}, {"enabled_filters", Json::array()},
                      {"role_suggestions", Json::array()}, {"default_days", 7}, {"max_days", 30},
                      {"work_modes", Json::array()}, {"max_roles", maxRoles}}},
          {"reset", reset}, {"next_offset", std::move(nextOffset)}, {"refreshed_at", refreshedAt},
          {"target_roles", {"Analyst"}}, {"skill_keywords", Json::array()}, {"priority_companies", Json::array()}};
}

// The criteria object of a catalog call (the GET query item, or the POST body).
Json criteriaOf(const FakeCloudAccount::Call& call) {
  if (call.body) return *call.body;
  for (const auto& [name, value] : call.query) {
    if (name == "criteria") return json::parse(value);
  }
  return nullptr;
}

class JobSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    UserDefaults::setStandard(UserDefaults::inMemory());
    cloud_->configured_ = true;
    cloud_->connected_ = true;
    cloud_->url_ = "https://cloud.example/";
    DesktopService::Options options;
    options.cloud = cloud_;
    service_ = DesktopService::create(options);
  }
  void TearDown() override { service_->stop(); }

  void replyPages(std::vector<Json> pages) {
    auto queue = std::make_shared<std::vector<Json>>(std::move(pages));
    cloud_->reply = [queue](const FakeCloudAccount::Call&) {
      Json next = queue->front();
      queue->erase(queue->begin());
      return next;
    };
  }

  std::shared_ptr<FakeCloudAccount> cloud_ = std::make_shared<FakeCloudAccount>();
  std::shared_ptr<DesktopService> service_;
};

// Tests the splitting of criteria texts into terms.
TEST(SearchTerms, SplitsTrimsAndDropsRepeats) {
  struct Case {
    std::string text;
    std::vector<std::string> terms;
  };
  const std::vector<Case> cases = {
      {"SQL\nsql\nGo", {"SQL", "Go"}},
      {" Data Analyst , ; Engineer;\r\nDesigner", {"Data Analyst", "Engineer", "Designer"}},
      {"A\u2028B\u0085C\u2029a", {"A", "B", "C"}},
      {"", {}},
      {" \n , ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DesktopService::searchTerms(c.text), c.terms);
  }
}

// Tests that found jobs go in front, replace queued jobs of the same URL, and never touch applied jobs.
TEST(SearchMatches, MergeIntoTheQueue) {
  const Job applied = searchJob("applied", "applied");
  Job pointsAtApplied = searchJob("other");
  pointsAtApplied.targetURL = applied.url;
  const std::vector<Job> queue{searchJob("a"), applied, searchJob("b")};
  Job newerA = searchJob("a");
  newerA.title = "Newer";
  const auto merged = DesktopService::mergeSearchMatches({searchJob("new"), newerA, pointsAtApplied}, queue);
  EXPECT_EQ(urlsOf(merged), (std::vector<std::string>{"https://jobs.example/new", "https://jobs.example/a",
                                                      "https://jobs.example/applied", "https://jobs.example/b"}));
  EXPECT_EQ(merged[1].title, std::optional<std::string>("Newer"));
  const auto sameApplied = DesktopService::mergeSearchMatches({searchJob("applied")}, queue);
  EXPECT_EQ(sameApplied, queue);
}

// Tests paging: the continuation sends the stored offset and generation, repeated ids are dropped,
// weights go on across pages, and a change of criteria starts the results over.
// Tests that the status line counts its matches in words that agree with the number.
TEST_F(JobSearch, TheMatchCountAgreesWithItsNoun) {
  service_->searchRolesDraft = "Analyst";
  struct Case {
    std::int64_t total;
    const char* says;
  };
  for (const Case c : {Case{0, "0 matches"}, Case{1, "1 match"}, Case{2, "2 matches"}}) {
    Json page = pageJson({searchJobJson("j1")}, nullptr);
    page["total"] = c.total;
    replyPages({page});
    blockOn(service_->searchLatestJobs());
    ASSERT_TRUE(service_->latestJobSearch.get().has_value());
    EXPECT_EQ(service_->latestJobSearch.get()->message, c.says);
  }
}

TEST_F(JobSearch, PagingAndWeights) {
  service_->searchRolesDraft = "Analyst";
  service_->jobs.set({searchJob("queued")});
  replyPages({pageJson({searchJobJson("j1"), searchJobJson("j2")}, 2),
              pageJson({searchJobJson("j2"), searchJobJson("j3")}, nullptr),
              pageJson({searchJobJson("j9")}, 1)});
  blockOn(service_->searchLatestJobs());
  EXPECT_TRUE(service_->canContinueLatestSearch());
  blockOn(service_->searchLatestJobs(true));
  ASSERT_EQ(cloud_->calls.size(), 2u);
  const Json first = criteriaOf(cloud_->calls[0]);
  EXPECT_EQ(first, (Json{{"roles", {"Analyst"}}, {"skills", Json::array()}, {"companies", Json::array()},
                         {"company_slugs", Json::array()}, {"location", ""}, {"work_mode", ""}, {"offset", 0}}));
  const Json second = criteriaOf(cloud_->calls[1]);
  EXPECT_EQ(second.at("offset"), 2);
  EXPECT_EQ(second.at("catalog_generation"), 7);
  const auto& search = *service_->latestJobSearch.get();
  EXPECT_EQ(search.batches, 2);
  EXPECT_EQ(search.matched, 3);
  EXPECT_EQ(search.message, "40 matches");
  ASSERT_EQ(search.results.size(), 3u);
  EXPECT_EQ(search.results[2].job.id, "id-j3");
  EXPECT_EQ(search.results[2].weight, -2.0);
  EXPECT_EQ(service_->latestMatchWeights.at("https://jobs.example/j3"), -2.0);
  EXPECT_FALSE(service_->canContinueLatestSearch());
  EXPECT_EQ(urlsOf(service_->jobs.get()), (std::vector<std::string>{"https://jobs.example/j3", "https://jobs.example/j1",
                                                                     "https://jobs.example/j2", "https://jobs.example/queued"}));
  EXPECT_EQ(service_->jobsRevision.get(), 2);

  service_->searchRolesDraft = "Engineer";
  blockOn(service_->searchLatestJobs(true));
  EXPECT_EQ(criteriaOf(cloud_->calls[2]).at("offset"), 0);
  EXPECT_FALSE(criteriaOf(cloud_->calls[2]).contains("catalog_generation"));
  EXPECT_EQ(service_->latestJobSearch.get()->batches, 1);
  EXPECT_EQ(service_->latestJobSearch.get()->results.size(), 1u);
  EXPECT_EQ(service_->latestMatchWeights.size(), 1u);
  EXPECT_FALSE(service_->isStartingLatestSearch.get());
}

// Tests that the daily discovery's start is a new first page of the current criteria: after a
// search narrowed to directory companies and left with a next page, it asks for offset 0 with no
// company slugs, and the results start over.
TEST_F(JobSearch, DailyDiscoveryStartsAFirstPageOfEveryCompany) {
  service_->searchRolesDraft = "Analyst";
  replyPages({pageJson({searchJobJson("j1"), searchJobJson("j2")}, 2), pageJson({searchJobJson("j5")}, nullptr)});
  blockOn(service_->searchLatestJobs(false, std::vector<std::string>{"acme"}));
  ASSERT_TRUE(service_->canContinueLatestSearch());
  blockOn(service_->startDailyDiscovery());
  ASSERT_EQ(cloud_->calls.size(), 2u);
  EXPECT_EQ(criteriaOf(cloud_->calls[0]).at("company_slugs"), Json({"acme"}));
  const Json started = criteriaOf(cloud_->calls[1]);
  EXPECT_EQ(started.at("offset"), 0);
  EXPECT_EQ(started.at("company_slugs"), Json::array());
  EXPECT_FALSE(started.contains("catalog_generation"));
  ASSERT_TRUE(service_->latestJobSearch.get().has_value());
  EXPECT_EQ(service_->latestJobSearch.get()->batches, 1);
  EXPECT_EQ(service_->latestJobSearch.get()->results.size(), 1u);
}

// Tests the limits of the criteria: the role limit follows the policy, and nothing is sent past a limit.
TEST_F(JobSearch, Limits) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> maxRoles;
    int roles;
    int companies;
    std::size_t companyLength;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"30 roles without a policy", std::nullopt, 30, 0, 0, std::nullopt},
      {"31 roles without a policy", std::nullopt, 31, 0, 0, "Use up to 30 roles and 30 skills, each up to 100 characters."},
      {"13 roles with a limit of 12", 12, 13, 0, 0, "Use up to 12 roles and 30 skills, each up to 100 characters."},
      {"500 companies of 150", std::nullopt, 1, 500, 150, std::nullopt},
      {"501 companies", std::nullopt, 1, 501, 10, "Use up to 500 priority companies, each up to 150 characters."},
      {"a company of 151", std::nullopt, 1, 1, 151, "Use up to 500 priority companies, each up to 150 characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->calls.clear();
    replyPages({pageJson({}, nullptr)});
    service_->catalogSearchPolicy.set(std::nullopt);
    if (c.maxRoles) {
      CatalogSearchPolicy policy;
      policy.maxRoles = *c.maxRoles;
      service_->catalogSearchPolicy.set(policy);
    }
    std::string roles, companies;
    for (int i = 0; i < c.roles; ++i) roles += "Role " + std::to_string(i) + "\n";
    for (int i = 0; i < c.companies; ++i) {
      std::string name = std::to_string(i) + "-";
      name.resize(c.companyLength, 'x');
      companies += name + ";";
    }
    service_->searchRolesDraft = roles;
    service_->searchCompaniesDraft = companies;
    blockOn(service_->searchLatestJobs());
    EXPECT_EQ(service_->latestJobSearchError.get(), c.error);
    EXPECT_EQ(cloud_->calls.size(), c.error ? 0u : 1u);
  }
}

// Tests that a page arriving after a sign-in or sign-out is dropped without a message.
TEST_F(JobSearch, LatePageOfAnotherSessionIsDropped) {
  int reads = 0;
  cloud_->revisionSource = [&reads] { return ++reads > 1 ? std::string("R2") : std::string("R1"); };
  replyPages({pageJson({searchJobJson("j1")}, 1)});
  blockOn(service_->searchLatestJobs());
  EXPECT_FALSE(service_->latestJobSearch.get().has_value());
  EXPECT_FALSE(service_->latestJobSearchError.get().has_value());
  EXPECT_TRUE(service_->jobs->empty());
  EXPECT_FALSE(service_->canContinueLatestSearch());
}

// Tests that a failed page publishes its message and leaves the search and the queue as they were.
TEST_F(JobSearch, FailureIsPublished) {
  cloud_->connected_ = false;
  blockOn(service_->searchLatestJobs());
  EXPECT_EQ(service_->latestJobSearchError.get(), std::optional<std::string>("Sign in to search Latest Jobs."));
  EXPECT_FALSE(service_->isStartingLatestSearch.get());
}

// Tests that the drafts are saved per account, come back character for character, and are empty
// while signed out; a days value stored as text is ignored.
TEST_F(JobSearch, PreferencesPerAccount) {
  service_->searchRolesDraft = " Analyst;analyst\n";
  service_->searchSkillsDraft = "SQL";
  service_->searchDaysDraft = 14;
  service_->saveSearchPreferences();
  const std::string key = "jobSearch.v2.cloud|https://cloud.example/|subject-1";
  ASSERT_TRUE(UserDefaults::standard().dictionary(key).hasValue());
  EXPECT_EQ(UserDefaults::standard().dictionary(key).value().size(), 6u);

  cloud_->subject_ = "subject-2";
  service_->loadSearchPreferences();
  EXPECT_EQ(service_->searchRolesDraft.get(), "");
  EXPECT_FALSE(service_->searchDaysDraft.get().has_value());
  service_->searchDaysDraft = std::nullopt;
  service_->searchRolesDraft = "Designer";
  service_->saveSearchPreferences();
  EXPECT_EQ(UserDefaults::standard().dictionary("jobSearch.v2.cloud|https://cloud.example/|subject-2").value().size(), 5u);

  cloud_->subject_ = "subject-1";
  service_->loadSearchPreferences();
  EXPECT_EQ(service_->searchRolesDraft.get(), " Analyst;analyst\n");
  EXPECT_EQ(service_->searchDaysDraft.get(), std::optional<std::int64_t>(14));

  UserDefaults::standard().set(key, DefaultsDictionary{{"roles", "X"}, {"days", "14"}});
  service_->loadSearchPreferences();
  EXPECT_FALSE(service_->searchDaysDraft.get().has_value());

  cloud_->connected_ = false;
  service_->searchRolesDraft = "Kept nowhere";
  service_->saveSearchPreferences();
  service_->loadSearchPreferences();
  EXPECT_EQ(service_->searchRolesDraft.get(), "");
  EXPECT_EQ(UserDefaults::standard().dictionary(key).value().at("roles"), DefaultsValue("X"));
}

// Tests that a policy of an earlier session is dropped.
TEST_F(JobSearch, PolicyOfAnotherSessionIsDropped) {
  cloud_->reply = [](const FakeCloudAccount::Call&) { return pageJson({}, nullptr).at("policy"); };
  blockOn(service_->loadCatalogSearchPolicy());
  ASSERT_TRUE(service_->catalogSearchPolicy.get().has_value());
  EXPECT_EQ(cloud_->calls.back().path, "v1/jobs/search-policy");
  service_->catalogSearchPolicy.set(std::nullopt);
  int reads = 0;
  cloud_->revisionSource = [&reads] { return ++reads > 1 ? std::string("R2") : std::string("R1"); };
  blockOn(service_->loadCatalogSearchPolicy());
  EXPECT_FALSE(service_->catalogSearchPolicy.get().has_value());
}

// Tests the quick search: one role, 30 at most, merged into the queue, the page's jobs returned.
TEST_F(JobSearch, QuickSearch) {
  service_->jobs.set({searchJob("queued")});
  replyPages({pageJson({searchJobJson("j1")}, nullptr)});
  const auto found = blockOn(service_->searchAndFetchJobs("Data Analyst"));
  EXPECT_EQ(urlsOf(found), std::vector<std::string>{"https://jobs.example/j1"});
  EXPECT_EQ(criteriaOf(cloud_->calls[0]), (Json{{"roles", {"Data Analyst"}}, {"limit", 30}}));
  EXPECT_EQ(service_->jobs->size(), 2u);
  EXPECT_EQ(service_->jobsRevision.get(), 1);
}

// Tests the GPT job search's body (first 8 roles after repeats, 20 skills, 12 companies) and its merge.
TEST(GPTJobSearch, BodyAndMerge) {
  ScriptedServer server;
  DesktopService::Options options;
  options.cloud = std::make_shared<FakeCloudAccount>();
  auto service = DesktopService::create(server.url(), "TOKEN", options);
  service->searchRolesDraft = "R1\nr1\nR2\nR3\nR4\nR5\nR6\nR7\nR8\nR9";
  service->jobs.set({searchJob("applied", "applied")});
  server.replyJson(200, Json{{"jobs", {searchJobJson("found"), searchJobJson("applied")}},
                             {"sources", {{{"url", "https://news.example/a"}, {"title", "A"}}}}}.dump());
  const GPTJobSearchResult result = blockOn(service->searchJobsWithGPT());
  EXPECT_EQ(result.sources.at(0).id(), "https://news.example/a");
  const Json body = json::parse(server.received().at(0).body);
  EXPECT_EQ(body, (Json{{"roles", {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"}},
                        {"skills", Json::array()}, {"companies", Json::array()}}));
  EXPECT_EQ(urlsOf(service->jobs.get()), (std::vector<std::string>{"https://jobs.example/found", "https://jobs.example/applied"}));
  EXPECT_EQ(service->jobs.get()[1].state, std::optional<std::string>("applied"));
  service->stop();
}

}  // namespace
}  // namespace tavix
