// The job queue's vocabulary, filters, ordering, sections and sidebar lists, by tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

#include "ui/sidebar/queue_filter_rules.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

// A fixed noon UTC that is handed to the derivation and to `indexJob`, so ages do not depend on
// the clock of the machine. `isoHoursAgo` counts back from the same instant; the two must stay
// together or the cases at exact age limits shift.
const Date kNow = std::chrono::time_point_cast<std::chrono::milliseconds>(
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + 12h);

// Takes fractions and negative values; a negative one gives a date in the future. The text has
// whole seconds, which is fine enough for the cases here: 24.01 hours is 36 seconds more than a
// day.
std::string isoHoursAgo(double hours) {
  const auto when = kNow - std::chrono::milliseconds(static_cast<std::int64_t>(hours * 3600 * 1000));
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(when));
  std::tm parts{};
  // The text ends in Z, so the parts must be UTC. Local time would shift the ages by the machine's
  // offset.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Makes a job that the default filters let through: posted 5 hours ago and, unless a state is
// given, without one. Both addresses come from the id, so different ids are different postings.
// Changing the id afterwards does not change the addresses, which several tests use to build a
// second record of one posting.
Job job(std::string id, std::optional<std::string> state = std::nullopt) {
  Job made;
  // The id is copied, not moved, because the lines below still build the addresses and the title
  // from it.
  made.id = id;
  made.url = "https://jobs.example/" + id;
  made.targetURL = "https://apply.example/" + id;
  made.title = "Engineer " + id;
  made.company = "Acme";
  made.state = std::move(state);
  made.postedAt = isoHoursAgo(5);
  made.matchedSkills = std::vector<std::string>{};
  return made;
}

// Keeps order and repeats, so comparing ids checks both which jobs are shown and where, and a
// failure prints short names.
std::vector<std::string> ids(const std::vector<Job>& jobs) {
  std::vector<std::string> result;
  for (const auto& each : jobs) result.push_back(each.id);
  return result;
}

// Inputs go in by address, and callers pass temporaries such as `{each}`, which live until the end
// of the full expression. Some tests read the result after that, so it must hold its own jobs.
// Null `results` stands for no search results at all.
VisibleJobs derive(const std::vector<Job>& jobs, const QueueFilters& filters,
                   const std::vector<Job>* results = nullptr, const std::map<std::string, double>& weights = {}) {
  return deriveVisibleJobs({&jobs, results, &weights}, filters, kNow);
}

// ---- Vocabulary ----

TEST(QueueVocabulary, LabelsMatchExactlyAndListEveryCaseInOrder) {
  // Labels are matched letter for letter, so a stored label with another case gives no value
  // instead of a near match.
  EXPECT_EQ(fromLabel<JobSortMode>("Search matches"), JobSortMode::latestMatches);
  EXPECT_FALSE(fromLabel<JobSortMode>("search matches").has_value());
  // The widest posting filter is still a limit: its 20 days are the 480 hours checked below.
  EXPECT_EQ(fromLabel<PostedFilter>("Under 20 days"), PostedFilter::anytime);
  EXPECT_EQ(fromLabel<ResumeFilter>("Any résumé"), ResumeFilter::any);
  EXPECT_EQ(std::string(label(WorkModeFilter::onsite)), "On-site");
  EXPECT_EQ(std::string(icon(JobSortMode::latestMatches)), "sparkle.magnifyingglass");
  EXPECT_EQ(maximumHours(PostedFilter::anytime), 480.0);
  EXPECT_EQ(minimumScore(MatchFilter::strong), 8);
  // "Any" has no minimum at all instead of a minimum of 0, so callers must check for a value
  // before they compare.
  EXPECT_FALSE(minimumScore(MatchFilter::any).has_value());
  // The whole list is compared, so adding, renaming or reordering a sort mode has to be repeated
  // here.
  std::vector<std::string> sortLabels;
  for (const auto& entry : FilterCases<JobSortMode>::all) sortLabels.push_back(entry.label);
  EXPECT_EQ(sortLabels, (std::vector<std::string>{"All mixed", "Skill match", "Relevance", "Newest", "Search matches"}));
}

// The full table of states against status filters ("Focus" with focus jobs present).
struct StatusCase {
  // Without a value the job has no state; it is shown under the same filters as "discovered".
  std::optional<std::string> state;
  const char* shownUnder;  // one letter per filter: A(ll) F(ocus) N(ew) R(eady) H(needs you) P(applied)
};

class StatusTable : public ::testing::TestWithParam<StatusCase> {};

// A missing letter is checked as strictly as a present one. For "tailored" with "AFR", the filters
// All, Focus and Ready must show the job while New, Needs you and Applied must hide it.
TEST_P(StatusTable, ShowsTheStateExactlyUnderItsFilters) {
  const auto& row = GetParam();
  const std::vector<std::pair<char, const char*>> filters{{'A', "All"},   {'F', "Focus"},     {'N', "New"},
                                                          {'R', "Ready"}, {'H', "Needs you"}, {'P', "Applied"}};
  const std::string shown = row.shownUnder;
  for (const auto& [letter, name] : filters) {
    // The last argument tells whether the list holds a job in a focus state. With true, "Focus"
    // filters by its own states; the call with false below checks the fallback.
    EXPECT_EQ(JobQueueFilter::includes(row.state, name, true), shown.find(letter) != std::string::npos)
        << row.state.value_or("(none)") << " under " << name;
  }
  // "Review", "Active" and unknown names behave like "All"; so does "Focus" without focus jobs.
  const bool underAll = shown.find('A') != std::string::npos;
  // Lower-case "all" is not the name "All". It gives the same answer only because unknown names
  // fall back to it.
  for (const char* name : {"Review", "Active", "Whatever", "all"}) EXPECT_EQ(JobQueueFilter::includes(row.state, name, true), underAll);
  EXPECT_EQ(JobQueueFilter::includes(row.state, "Focus", false), underAll);
}

// The rows also fix what "All" leaves out: applied jobs appear only under their own filter and
// archived ones under none, while rejected and skipped jobs stay visible there. The state doubles
// as the test's name, so a second row for one state would clash.
INSTANTIATE_TEST_SUITE_P(QueueVocabulary, StatusTable,
                         ::testing::Values(StatusCase{std::nullopt, "AN"}, StatusCase{"discovered", "AN"},
                                         StatusCase{"enriched", "AN"}, StatusCase{"scored", "AFN"},
                                         StatusCase{"low_score", "AN"}, StatusCase{"tailored", "AFR"},
                                         StatusCase{"ready_to_apply", "AFR"}, StatusCase{"needs_human", "AFH"},
                                         StatusCase{"applied", "P"}, StatusCase{"archived", ""},
                                         StatusCase{"rejected", "A"}, StatusCase{"skipped", "A"}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.state.value_or("none"); });

// "Remote" and "hybrid" are looked for anywhere in the location in any case, and one location can
// be both. On-site is what remains: a location that is not blank and names neither. An absent or
// blank location therefore passes only the "any" filter.
TEST(QueueVocabulary, WorkplaceAndResumeRules) {
  struct Case {
    std::optional<std::string> location;
    bool remote, hybrid, onsite;
  };
  for (const auto& row : std::vector<Case>{{"Remote or Hybrid, Berlin", true, true, false},
                                           {std::nullopt, false, false, false},
                                           {"   ", false, false, false},
                                           {"Lisbon", false, false, true},
                                           {"REMOTE (EU)", true, false, false}}) {
    Job each = job("w");
    each.location = row.location;
    EXPECT_EQ(includes(WorkModeFilter::remote, each), row.remote) << row.location.value_or("(none)");
    EXPECT_EQ(includes(WorkModeFilter::hybrid, each), row.hybrid) << row.location.value_or("(none)");
    EXPECT_EQ(includes(WorkModeFilter::onsite, each), row.onsite) << row.location.value_or("(none)");
    EXPECT_TRUE(includes(WorkModeFilter::any, each));
  }
  // Either sign of a résumé is enough: the state "ready_to_apply" without the flag here, and the
  // flag on a job that is only "scored" below.
  Job ready = job("r", "ready_to_apply");
  EXPECT_TRUE(includes(ResumeFilter::tailored, ready));
  EXPECT_FALSE(includes(ResumeFilter::needsTailoring, ready));
  Job fresh = job("f", "scored");
  EXPECT_FALSE(includes(ResumeFilter::tailored, fresh));
  fresh.hasResume = true;
  EXPECT_TRUE(includes(ResumeFilter::tailored, fresh));
}

// ---- Derivation ----

TEST(VisibleJobDerivation, SignatureTrimsAndLowersTheSearchOnly) {
  QueueFilters filters;
  // Blanks and the line break at the ends and the case of the letters differ between the two
  // searches, but both reduce to "acme".
  filters.search = "  Acme\n";
  QueueFilters same = filters;
  same.search = "acme ";
  EXPECT_EQ(filterSignature(3, filters), filterSignature(3, same));
  // Equal signatures must have equal hashes, or a hashed container would miss an entry stored
  // under the same filters.
  EXPECT_EQ(std::hash<JobFilterSignature>{}(filterSignature(3, filters)), std::hash<JobFilterSignature>{}(filterSignature(3, same)));
  // The number belongs to the signature: the same filters with 3 and with 4 are two different
  // keys.
  EXPECT_NE(filterSignature(3, filters), filterSignature(4, filters));
  same.selectedFilter = "New";
  EXPECT_NE(filterSignature(3, filters), filterSignature(3, same));
}

// The search is one piece of text looked up in the joined fields, not a set of words. "engineer
// northwind" runs across the end of the title into the company and is found; the same words the
// other way round are not.
TEST(VisibleJobDerivation, SearchMatchesTitleCompanyLocationJoinedBySpaces) {
  Job a = job("a");
  a.title = "Platform Engineer";
  a.company = "Northwind";
  a.location = "Berlin";
  // This job has no location, yet "contoso location not" finds it: an absent location is searched
  // as a placeholder text that begins with those words.
  Job b = job("b");
  b.title = "Designer";
  b.company = "Contoso";
  const std::vector<Job> jobs{a, b};
  struct Case {
    const char* search;
    std::vector<std::string> expected;
  };
  for (const auto& row : std::vector<Case>{{"  NORTHWIND ", {"a"}},
                                           {"engineer northwind", {"a"}},
                                           {"northwind engineer", {}},
                                           {"northwind berlin", {"a"}},
                                           {"contoso location not", {"b"}},
                                           {"", {"a", "b"}}}) {
    QueueFilters filters;
    filters.search = row.search;
    filters.sort = JobSortMode::newest;
    auto result = ids(derive(jobs, filters).jobs);
    // Only membership matters here, so the ids are sorted to keep the test independent of the
    // order of the list.
    std::sort(result.begin(), result.end());
    EXPECT_EQ(result, row.expected) << "search \"" << row.search << "\"";
  }
}

// The limits of the narrower filters include their last hour: 24, 72 and 168 are shown, and 36
// seconds more than 24 hours is not. The widest one excludes its limit, so 479.9 is shown and 480
// is hidden.
TEST(VisibleJobDerivation, PostingAgeIsCappedAt480HoursExceptUnderApplied) {
  struct Case {
    // Without a value the job has no posting date, and then even the widest filter hides it.
    std::optional<double> hoursAgo;
    PostedFilter filter;
    bool shown;
  };
  const std::vector<Case> cases{
      {24, PostedFilter::today, true},          {24.01, PostedFilter::today, false},
      {479.9, PostedFilter::anytime, true},     {480, PostedFilter::anytime, false},
      {600, PostedFilter::week, false},         {std::nullopt, PostedFilter::anytime, false},
      {-30, PostedFilter::today, true},  // a posting date in the future counts as age 0
      {72, PostedFilter::threeDays, true},      {168, PostedFilter::week, true},
  };
  for (const auto& row : cases) {
    Job each = job("p");
    each.postedAt = row.hoursAgo ? std::optional(isoHoursAgo(*row.hoursAgo)) : std::nullopt;
    QueueFilters filters;
    filters.posted = row.filter;
    EXPECT_EQ(derive({each}, filters).jobs.size(), row.shown ? 1u : 0u)
        << row.hoursAgo.value_or(-1) << " h under " << label(row.filter);
    // Under "Applied" age never hides an applied job.
    each.state = "applied";
    // The posting filter from the row stays set, so this proves that "Applied" passes over it,
    // also for the job without a date.
    filters.selectedFilter = "Applied";
    EXPECT_EQ(derive({each}, filters).jobs.size(), 1u);
  }
}

// A posting counts as applied through either address: the duplicate's `targetURL` equals the
// applied record's `url`, so it is hidden although its own state is "scored". The match filter
// then compares the effective score, which a job without a fit score gets from its skills: four
// skills give 9, above the strong minimum of 8, while the unscored job drops out.
TEST(VisibleJobDerivation, AppliedURLsHideOtherRecordsAndMatchUsesEffectiveScore) {
  Job applied = job("applied", "applied");
  Job duplicate = job("dup", "scored");
  duplicate.targetURL = applied.url;  // the same posting under another record
  Job unscored = job("none");
  Job skilled = job("skills");
  skilled.matchedSkills = std::vector<std::string>{"Go", "Rust", "SQL", "Kubernetes"};  // effective score 9
  const std::vector<Job> jobs{applied, duplicate, unscored, skilled};
  QueueFilters filters;
  EXPECT_EQ(ids(derive(jobs, filters).jobs), (std::vector<std::string>{"skills", "none"}));
  filters.match = MatchFilter::strong;
  EXPECT_EQ(ids(derive(jobs, filters).jobs), (std::vector<std::string>{"skills"}));
  // Resets every filter, so the strong match does not carry over into the check of "Applied".
  filters = {};
  filters.selectedFilter = "Applied";
  EXPECT_EQ(ids(derive(jobs, filters).jobs), (std::vector<std::string>{"applied"}));
}

// In this view the list comes from the search results and not from the service's jobs. Search text
// and posting age are ignored; what still applies is that a posting the service lists as applied
// is left out.
TEST(VisibleJobDerivation, SearchMatchesViewListsTheResultsInOrderWithoutFilters) {
  Job applied = job("applied", "applied");
  Job old = job("old");
  old.postedAt = std::nullopt;  // would be hidden by the age filter
  Job appliedElsewhere = job("again");
  // Another id but the applied record's address, so only the comparison of addresses can hide it.
  appliedElsewhere.url = applied.url;
  const std::vector<Job> serviceJobs{applied};
  const std::vector<Job> results{old, appliedElsewhere, job("fresh")};
  QueueFilters filters;
  filters.sort = JobSortMode::latestMatches;
  filters.search = "nothing matches this";
  const auto visible = derive(serviceJobs, filters, &results);
  EXPECT_EQ(ids(visible.jobs), (std::vector<std::string>{"old", "fresh"}));
  // Without results the view is empty. It does not fall back to the service's jobs.
  EXPECT_TRUE(derive(serviceJobs, filters, nullptr).jobs.empty());
  // Under "Applied" the service's applied jobs are ordered by search weight.
  Job second = job("second", "applied");
  filters.search.clear();
  filters.selectedFilter = "Applied";
  // The results are still passed but "Applied" does not list them. The heavier job is given
  // second, so its first place proves the sorting.
  const auto appliedView = derive({applied, second}, filters, &results, {{second.url, 0.9}, {applied.url, 0.2}});
  EXPECT_EQ(ids(appliedView.jobs), (std::vector<std::string>{"second", "applied"}));
  // A weight reaches every job with its URL; a URL the list does not hold weighs nothing.
  Job copy = job("copy", "applied");
  // Both records of this address weigh 0.9 and share a company, so the title decides: "Engineer
  // copy" comes before "Engineer second" although it is listed last.
  copy.url = second.url;
  const auto copies = derive({applied, second, copy}, filters, &results,
                             {{second.url, 0.9}, {applied.url, 0.2}, {"https://jobs.example/gone", 1.0}});
  EXPECT_EQ(ids(copies.jobs), (std::vector<std::string>{"copy", "second", "applied"}));
}

// The merge takes one job from each order in turn. Each order has a different leader here: five
// skills, a fit score of 10, one hour of age and the only weight, which gives the four expected
// ids in that sequence. The fifth record shares the address of `skills` and is dropped.
TEST(VisibleJobDerivation, MixedModeInterleavesTheFourOrdersOnceEachURL) {
  Job skills = job("skills");
  skills.matchedSkills = std::vector<std::string>{"A", "B", "C", "D", "E"};
  // The low score keeps this job behind `relevant`, so it does not lead two orders.
  skills.fitScore = 5;
  Job relevant = job("relevant");
  relevant.fitScore = 10;
  Job newest = job("newest");
  newest.postedAt = isoHoursAgo(1);
  Job match = job("match");
  Job sameURL = job("copy");
  sameURL.url = skills.url;
  const std::vector<Job> jobs{match, newest, relevant, skills, sameURL};
  QueueFilters filters;
  filters.sort = JobSortMode::mixed;
  // A weight of a URL the list does not hold weighs nothing.
  const auto visible = derive(jobs, filters, nullptr, {{match.url, 0.5}, {"https://jobs.example/gone", 0.9}});
  EXPECT_EQ(ids(visible.jobs), (std::vector<std::string>{"skills", "relevant", "newest", "match"}));
  // The mixed list has no sections by key, since its neighbours come from different orders. All of
  // it goes into one bucket.
  ASSERT_EQ(visible.buckets.size(), 1u);
  EXPECT_EQ(visible.buckets[0].id, "all-mixed");
}

// The mixed list is the four orders of sortedJobs merged once each URL, also where every key ties
// (the records' tie-break, then the list's order), for negative scores, and for skill counts and
// scores beyond 32 bits.
TEST(VisibleJobDerivation, MixedModeIsTheMergeOfTheFourSortedOrders) {
  struct Case {
    const char* name;
    // The tests cycle through these values. 5,000,000,000 and 9,000,000,000 do not fit in 32 bits,
    // so a sort key cut to that size would put them in the wrong place.
    std::vector<std::int64_t> skillCounts;
    std::vector<std::optional<std::int64_t>> fitScores;
  };
  const std::vector<Case> cases{
      {"small keys", {0, 1, 3}, {std::nullopt, -5, 0, 7}},
      {"keys beyond 32 bits", {0, 5'000'000'000, -3}, {std::nullopt, 7, 9'000'000'000, -9'000'000'000}},
  };
  const char* const companies[] = {"Acme", "acme", "Borealis"};
  const double hoursAgo[] = {2, 5, 5, 30};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<Job> jobs;
    std::map<std::string, double> weights;
    // The fields repeat with different periods, so the 90 jobs include ties in some keys, ties in
    // several, and repeated addresses.
    for (std::size_t index = 0; index < 90; ++index) {
      Job made = job("job" + std::to_string(index), "discovered");
      made.company = companies[index % 3];
      made.title = index % 4 == 0 ? "Engineer" : "Analyst";
      // Jobs 0, 11, 22 and so on share one address, except where the next line replaces it.
      if (index % 11 == 0) made.url = "https://jobs.example/shared";
      // Takes the address of the job at half the index: job 7 gets that of job 3, and job 14 that
      // of job 7, so three records share it. Job 0 has no earlier job and keeps its own.
      if (index % 7 == 0) made.url = jobs.empty() ? made.url : jobs[index / 2].url;  // identical records' URL
      made.postedAt = isoHoursAgo(hoursAgo[(index / 2) % 4]);
      made.skillMatchCount = test.skillCounts[(index / 3) % test.skillCounts.size()];
      made.fitScore = test.fitScores[(index / 5) % test.fitScores.size()];
      // Weights belong to addresses, so a later job with the same address overwrites the earlier
      // value. Some weights are 0, and such a job still counts as weighted below.
      if (index % 3 == 0) weights[made.url] = static_cast<double>(index % 4) / 4;
      jobs.push_back(made);
    }
    // An indexed job refers to its record through a pointer. Indexing therefore starts only after
    // `jobs` is filled, because a growing vector moves its elements.
    std::vector<IndexedJob> indexed, weighted;
    for (const Job& each : jobs) {
      indexed.push_back(indexJob(each, kNow));
      // Only jobs with a weight enter the fourth order. With the others at its end, that order
      // would take part in more turns and the merge would come out differently.
      if (weights.contains(each.url)) weighted.push_back(indexed.back());
    }
    // The sequence of the lists matters, because the merge begins with the first one: skills,
    // relevance, newest, search matches.
    const std::vector<std::vector<IndexedJob>> orders{sortedJobs(indexed, JobSortMode::skillMatch, weights),
                                                      sortedJobs(indexed, JobSortMode::relevance, weights),
                                                      sortedJobs(indexed, JobSortMode::newest, weights),
                                                      sortedJobs(weighted, JobSortMode::latestMatches, weights)};
    std::vector<std::string> expected;
    for (const auto& each : MixedJobOrder::merge(orders, [](const IndexedJob& entry) { return entry.job->url; })) {
      expected.push_back(each.job->id);
    }
    QueueFilters filters;
    filters.sort = JobSortMode::mixed;
    EXPECT_EQ(ids(derive(jobs, filters, nullptr, weights).jobs), expected);
  }
}

// Tests the status and résumé filters over a derived list, with and without jobs in a focus state.
TEST(VisibleJobDerivation, StatusAndResumeFiltersPickTheirJobs) {
  // The state alone would make this job need tailoring. Its résumé flag puts it under the tailored
  // filter instead.
  Job discovered = job("disc", "discovered");
  discovered.hasResume = true;
  const std::vector<Job> jobs{discovered,          job("none"),         job("ready", "ready_to_apply"),
                              job("human", "needs_human"), job("arch", "archived"), job("tail", "tailored"),
                              job("applied", "applied")};
  // None of these states is a focus state, so "Focus" must act like "All" here. The archived job
  // stays hidden even then.
  const std::vector<Job> withoutFocus{discovered, job("none"), job("arch", "archived")};
  struct Case {
    const std::vector<Job>* list;
    const char* selection;
    ResumeFilter resume;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {&jobs, "All", ResumeFilter::any, {"disc", "human", "none", "ready", "tail"}},
      {&jobs, "Review", ResumeFilter::any, {"disc", "human", "none", "ready", "tail"}},  // another name: All
      {&jobs, "New", ResumeFilter::any, {"disc", "none"}},
      {&jobs, "Ready", ResumeFilter::any, {"ready", "tail"}},
      {&jobs, "Needs you", ResumeFilter::any, {"human"}},
      {&jobs, "Focus", ResumeFilter::any, {"human", "ready", "tail"}},
      {&jobs, "Applied", ResumeFilter::any, {"applied"}},
      {&withoutFocus, "Focus", ResumeFilter::any, {"disc", "none"}},  // no focus job: All
      {&jobs, "All", ResumeFilter::tailored, {"disc", "ready", "tail"}},
      {&jobs, "All", ResumeFilter::needsTailoring, {"human", "none"}},
  };
  for (const auto& each : cases) {
    QueueFilters filters;
    filters.selectedFilter = each.selection;
    filters.resume = each.resume;
    auto shown = ids(derive(*each.list, filters).jobs);
    // The expected ids are written alphabetically, since this table checks which jobs are shown
    // and not their order.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, each.expected) << each.selection << " " << static_cast<int>(each.resume);
  }
}

// Tests that jobs equal in every key of an order (records of one posting) keep the list's order,
// in a list long enough that the sort does not work by insertion alone.
TEST(VisibleJobDerivation, JobsEqualInEveryKeyKeepTheListOrder) {
  std::vector<Job> jobs;
  for (int index = 0; index < 60; ++index) {
    // The id is the only difference between the records and is no sort key, so the expected order
    // can only come from the list itself.
    Job each = job("copy" + std::to_string(index));
    each.url = "https://jobs.example/one";
    each.targetURL = "https://apply.example/one";
    each.title = "Engineer";
    each.fitScore = 7;
    jobs.push_back(std::move(each));
  }
  // Mixed is left out because it would reduce the one shared address to a single job, and the
  // search matches view because it reads the results, which are not given here.
  for (const auto mode : {JobSortMode::relevance, JobSortMode::skillMatch, JobSortMode::newest}) {
    QueueFilters filters;
    filters.sort = mode;
    EXPECT_EQ(ids(derive(jobs, filters).jobs), ids(jobs)) << icon(mode);
  }
}

// ---- Ordering ----

TEST(JobOrdering, MergeExamples) {
  // The strings serve as their own keys. The written return type makes the lambda return a
  // reference, where a deduced one would copy the string.
  const auto same = [](const std::string& value) -> const std::string& { return value; };
  using Lists = std::vector<std::vector<std::string>>;
  // The first list gives A. The second skips its own A, already taken, and gives D in the same
  // turn. B and C follow once the second list is used up. A repeat inside one list is skipped in
  // the same way in the next example.
  EXPECT_EQ(MixedJobOrder::merge<std::string>(Lists{{"A", "B", "C"}, {"A", "D"}}, same),
            (std::vector<std::string>{"A", "D", "B", "C"}));
  EXPECT_EQ(MixedJobOrder::merge<std::string>(Lists{{"A", "A", "B"}, {"C"}}, same),
            (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_TRUE(MixedJobOrder::merge<std::string>(Lists{}, same).empty());
  EXPECT_TRUE(MixedJobOrder::merge<std::string>(Lists{{}, {}}, same).empty());
}

TEST(JobOrdering, ChainsAndTieBreak) {
  // The skill count is set directly, without naming skills. An absent fit score is kept apart from
  // 0, because the two sort differently.
  auto make = [](std::string id, std::optional<std::int64_t> fit, std::int64_t skills, double hoursAgo,
                 std::string company = "Acme", std::string title = "Engineer") {
    Job each = job(std::move(id));
    each.fitScore = fit;
    each.skillMatchCount = skills;
    each.postedAt = isoHoursAgo(hoursAgo);
    each.company = std::move(company);
    each.title = std::move(title);
    return each;
  };
  // Traced for relevance: the four jobs with score 8 lead, and among them five skills go before
  // two. Of the three with five, the companies tie, "Analyst" goes before "Engineer", and the
  // addresses ending in "eight5" and "same" settle the rest. A score of 0 still ranks above no
  // score.
  const std::vector<Job> jobs{make("noFit", std::nullopt, 0, 1), make("zero", 0, 0, 1), make("eight2", 8, 2, 1),
                              make("eight5", 8, 5, 1), make("same", 8, 5, 1, "acme", "Engineer"),
                              make("caseB", 8, 5, 1, "ACME", "Analyst")};
  std::vector<IndexedJob> indexed;
  for (const auto& each : jobs) indexed.push_back(indexJob(each, kNow));
  // Captures `indexed` by reference, so the second half of the test can refill that list and use
  // the same helper.
  const auto order = [&](JobSortMode mode, const std::map<std::string, double>& weights = {}) {
    std::vector<std::string> result;
    for (const auto& each : sortedJobs(indexed, mode, weights)) result.push_back(each.job->id);
    return result;
  };
  // Companies differing in case tie and fall to the title, then to the (case-sensitive) URL.
  EXPECT_EQ(order(JobSortMode::relevance),
            (std::vector<std::string>{"caseB", "eight5", "same", "eight2", "zero", "noFit"}));
  // Only this job has a weight, and it is 0. It still comes first, so a weight of 0 ranks above
  // none.
  EXPECT_EQ(order(JobSortMode::latestMatches, {{jobs[1].url, 0}}).front(), "zero");
  EXPECT_TRUE(sortedJobs({}, JobSortMode::newest, {}).empty());

  // Newest: same instant falls to skills, then fit.
  const std::vector<Job> dated{make("old", 9, 9, 50), make("lowSkill", 1, 1, 2), make("highSkill", 1, 4, 2),
                               make("highFit", 9, 4, 2)};
  indexed.clear();
  for (const auto& each : dated) indexed.push_back(indexJob(each, kNow));
  EXPECT_EQ(order(JobSortMode::newest), (std::vector<std::string>{"highFit", "highSkill", "lowSkill", "old"}));
  EXPECT_EQ(order(JobSortMode::skillMatch), (std::vector<std::string>{"old", "highFit", "highSkill", "lowSkill"}));
}

// ---- Sections ----

struct BucketCase {
  // The mode chooses the set of sections, and the job's values choose one section within it.
  // Values the mode does not look at are still filled in, as the rows are written by position.
  JobSortMode mode;
  std::optional<std::int64_t> fitScore;
  std::int64_t skills;
  std::optional<double> hoursAgo;
  const char* bucket;
};

class BucketTemplates : public ::testing::TestWithParam<BucketCase> {};

// A single job must give a single bucket: sections without jobs are left out of the result, so the
// first id is the section the job fell into.
TEST_P(BucketTemplates, PutsTheJobInItsSection) {
  const auto& row = GetParam();
  Job each = job("b");
  each.fitScore = row.fitScore;
  each.skillMatchCount = row.skills;
  each.postedAt = row.hoursAgo ? std::optional(isoHoursAgo(*row.hoursAgo)) : std::nullopt;
  const auto buckets = makeJobBuckets({indexJob(each, kNow)}, row.mode);
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].id, row.bucket);
}

// The rows sit at the edges of the sections. For relevance 9 still counts as top, 8 is strong, and
// 7 down to 0 is possible. For newest an age equal to the limit stays inside: 24 hours is "today"
// and 24.5 is not. A job without a fit score is "unscored" unless a matching skill gives it an
// effective score.
INSTANTIATE_TEST_SUITE_P(
    JobBuckets, BucketTemplates,
    ::testing::Values(BucketCase{JobSortMode::skillMatch, 5, 0, 1, "other-roles"},
                    BucketCase{JobSortMode::skillMatch, 5, 2, 1, "matching-skills"},
                    BucketCase{JobSortMode::skillMatch, 5, 3, 1, "strong-skills"},
                    BucketCase{JobSortMode::skillMatch, 5, 5, 1, "top-skills"},
                    BucketCase{JobSortMode::relevance, 10, 0, 1, "top"}, BucketCase{JobSortMode::relevance, 9, 0, 1, "top"},
                    BucketCase{JobSortMode::relevance, 8, 0, 1, "strong"},
                    BucketCase{JobSortMode::relevance, 7, 0, 1, "possible"},
                    BucketCase{JobSortMode::relevance, 0, 0, 1, "possible"},
                    BucketCase{JobSortMode::relevance, std::nullopt, 0, 1, "unscored"},
                    BucketCase{JobSortMode::relevance, std::nullopt, 1, 1, "possible"},  // effective score 6
                    BucketCase{JobSortMode::newest, 5, 0, 24, "today"},
                    BucketCase{JobSortMode::newest, 5, 0, 24.5, "three-days"},
                    BucketCase{JobSortMode::newest, 5, 0, 72, "three-days"},
                    BucketCase{JobSortMode::newest, 5, 0, 168, "week"},
                    BucketCase{JobSortMode::newest, 5, 0, 200, "older"},
                    BucketCase{JobSortMode::newest, 5, 0, std::nullopt, "unknown"},
                    BucketCase{JobSortMode::latestMatches, 8, 0, 1, "live-top"},
                    BucketCase{JobSortMode::latestMatches, 7, 0, 1, "live-other"},
                    BucketCase{JobSortMode::latestMatches, std::nullopt, 0, 1, "live-other"},
                    BucketCase{JobSortMode::mixed, std::nullopt, 0, std::nullopt, "all-mixed"}),
    [](const ::testing::TestParamInfo<BucketCase>& info) {
      // Some rows share mode and section, such as the relevance rows for 10 and 9, so the index
      // keeps the names unique.
      std::string name = std::string(caseName(info.param.mode)) + "_" + std::to_string(info.index) + "_" + info.param.bucket;
      // GoogleTest accepts only letters, digits and underscores in these names, so the hyphens of
      // the section ids must go.
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// The jobs are given with 0, 6 and 3 skills, but the sections come out in their own fixed order:
// top, strong, other. No job falls into the section for matching skills, so there are three
// buckets and not four.
TEST(JobBuckets, TemplateTextsAndOrderOfSections) {
  std::vector<Job> jobs;
  for (auto [id, skills] : std::vector<std::pair<std::string, std::int64_t>>{{"a", 0}, {"b", 6}, {"c", 3}}) {
    Job each = job(id);
    each.skillMatchCount = skills;
    jobs.push_back(each);
  }
  std::vector<IndexedJob> indexed;
  for (const auto& each : jobs) indexed.push_back(indexJob(each, kNow));
  const auto buckets = makeJobBuckets(indexed, JobSortMode::skillMatch);
  ASSERT_EQ(buckets.size(), 3u);
  EXPECT_EQ(buckets[0].title, "TOP SKILL MATCHES");
  EXPECT_EQ(buckets[1].detail, "3–4 skills matched");
  EXPECT_EQ(buckets[2].id, "other-roles");
  EXPECT_EQ(makeJobBuckets({indexJob(jobs[0], kNow)}, JobSortMode::mixed)[0].detail,
            "Skills · relevance · newest · search matches");
  EXPECT_TRUE(makeJobBuckets({}, JobSortMode::relevance).empty());
}

// ---- Sidebar lists ----

TEST(SidebarLists, ReviewSectionsAndLinkedInQueue) {
  // The flag and the state are set separately because both count: the run of "two" has the flag
  // but is still "running", so it does not reach the ready section.
  auto review = [](Job reviewed, bool ready, std::string state = "ready") {
    BrowserReviewRun run;
    run.job = std::move(reviewed);
    run.ready = ready;
    run.state = std::move(state);
    return run;
  };
  Job one = job("one"), two = job("two"), gone = job("gone");
  // A second record of the same posting, with another id. As the service lists it as applied, the
  // review of "gone" is left out of the list.
  Job goneApplied = gone;
  goneApplied.id = "gone-record";
  goneApplied.state = "applied";
  const std::vector<BrowserReviewRun> reviews{review(one, true), review(two, true, "running"), review(one, false),
                                              review(gone, true)};
  const std::vector<Job> serviceJobs{goneApplied};
  const auto listed = sidebarJobs("Review", WorkspacePage::linkedIn, serviceJobs, reviews, {});
  // The list follows the order of the runs and keeps both runs of "one".
  EXPECT_EQ(ids(listed), (std::vector<std::string>{"one", "two", "one"}));
  const auto buckets = sidebarJobBuckets("Review", WorkspacePage::linkedIn, listed, reviews, {});
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_EQ(buckets[0].title, "READY FOR YOUR REVIEW");
  // The second run of "one" is not ready, yet both entries are in this section. It is chosen by
  // the job's posting, and another run of that posting is ready.
  EXPECT_EQ(ids(buckets[0].jobs), (std::vector<std::string>{"one", "one"}));
  EXPECT_EQ(ids(buckets[1].jobs), (std::vector<std::string>{"two"}));

  Job linkedIn = job("li");
  // Only the target address points to LinkedIn, which is enough for the job to count as one; `url`
  // keeps the ordinary test address.
  linkedIn.targetURL = "https://www.linkedin.com/jobs/view/1";
  Job linkedInSkipped = linkedIn;
  linkedInSkipped.id = "skipped";
  linkedInSkipped.state = "skipped";
  Job linkedInApplied = linkedIn;
  linkedInApplied.id = "liApplied";
  linkedInApplied.state = "applied";
  const std::vector<Job> all{linkedIn, linkedInSkipped, linkedInApplied, job("other")};
  // The queue leaves out skipped and applied jobs as well as postings from elsewhere. The applied
  // one appears under "Applied" below instead.
  EXPECT_EQ(ids(linkedInJobs(all)), (std::vector<std::string>{"li"}));
  const auto applied = sidebarJobs("Applied", WorkspacePage::linkedIn, all, {}, {});
  EXPECT_EQ(ids(applied), (std::vector<std::string>{"liApplied"}));
  EXPECT_EQ(sidebarJobBuckets("Applied", WorkspacePage::linkedIn, applied, {}, {})[0].title, "APPLIED APPLICATIONS");
  EXPECT_TRUE(sidebarJobBuckets("All", WorkspacePage::linkedIn, {}, {}, {}).empty());
  // On the applications page the already derived list in the last argument is returned, and the
  // service's jobs are not consulted.
  EXPECT_EQ(ids(sidebarJobs("All", WorkspacePage::applications, all, {}, {job("v")})), (std::vector<std::string>{"v"}));
}

// The card is put together from two records of one posting, matched by address because their ids
// differ. State, reason and résumé flag come from the service's record when there is one; id and
// title stay those of the review.
TEST(SidebarLists, ReviewCardsShowTheStateTheJobListHoldsNow) {
  // A review's job is the copy saved with the review, before its run set the job's state.
  struct Case {
    const char* name;
    std::optional<std::string> savedState;
    std::optional<Job> listed;  // the service's record of the same posting, if it lists one
    std::optional<std::string> shownState;
    std::optional<std::string> shownReason;
  };
  Job saved = job("saved");
  saved.title = "Title as saved";
  auto listed = [&saved](std::optional<std::string> state, std::optional<std::string> reason = std::nullopt) {
    // Starting from a copy keeps the address that links the two records. The id and title are then
    // changed so that the checks can tell which record a shown value came from.
    Job record = saved;
    record.id = "listed-record";
    record.title = "Title as listed";
    record.state = std::move(state);
    record.needsHumanReason = std::move(reason);
    record.hasResume = true;
    return record;
  };
  const std::vector<Case> cases{
      {"prepared after it was saved", std::nullopt, listed("ready_to_apply"), "ready_to_apply", std::nullopt},
      {"parked for the user", std::string("scored"), listed("needs_human", "Answer the salary question."),
       "needs_human", "Answer the salary question."},
      {"not listed by the service", std::string("tailored"), std::nullopt, "tailored", std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    Job reviewed = saved;
    reviewed.state = each.savedState;
    BrowserReviewRun run;
    run.job = reviewed;
    run.ready = true;
    run.state = "ready";
    // An unrelated job stands first, in a state of its own. Taking the first record instead of the
    // matching one would show "needs_human" in the rows that expect something else.
    std::vector<Job> serviceJobs{job("other", "needs_human")};
    if (each.listed) serviceJobs.push_back(*each.listed);
    const auto shown = sidebarJobs("Review", WorkspacePage::applications, serviceJobs, {run}, {});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].state, each.shownState);
    EXPECT_EQ(shown[0].needsHumanReason, each.shownReason);
    // Only the listed record has the résumé flag, so the flag is set on the card exactly when that
    // record was found; otherwise the saved value remains.
    EXPECT_EQ(shown[0].hasResume, each.listed.has_value());
    // The card stays the review's own: its identity and what it was saved with.
    EXPECT_EQ(shown[0].id, "saved");
    EXPECT_EQ(shown[0].title, std::optional<std::string>("Title as saved"));
  }
}

}  // namespace
}  // namespace tavix
