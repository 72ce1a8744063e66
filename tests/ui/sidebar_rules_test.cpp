// The sidebar's paging, keys, availability window, control texts and the debounced rebuild.
#include <gtest/gtest.h>

#include "queue/queue_test_support.h"
#include "ui/sidebar/sidebar_rules.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

std::vector<JobBucket> bucketsOf(std::vector<int> sizes) {
  std::vector<JobBucket> buckets;
  int next = 1;
  for (std::size_t index = 0; index < sizes.size(); ++index) {
    JobBucket bucket{"b" + std::to_string(index), "B", "detail", {}};
    for (int count = 0; count < sizes[index]; ++count) {
      Job each;
      each.id = "j" + std::to_string(next++);
      each.url = "https://jobs.example/" + each.id;
      bucket.jobs.push_back(each);
    }
    buckets.push_back(bucket);
  }
  return buckets;
}

std::vector<std::string> windowIDs(const std::vector<Job>& jobs) {
  std::vector<std::string> result;
  for (const auto& each : jobs) result.push_back(each.id);
  return result;
}

using namespace SidebarPaging;

TEST(SidebarPaging, TenThenTenMoreUpToTheNumberOfJobs) {
  struct Case {
    int jobs;
    std::vector<int> limits;  // after 0, 1, 2 ... raises
  };
  for (const auto& row : std::vector<Case>{{7, {10, 10}}, {25, {10, 20, 25, 25}}, {0, {10, 10}}}) {
    int limit = kBatchSize;
    for (std::size_t step = 0; step < row.limits.size(); ++step) {
      EXPECT_EQ(limit, row.limits[step]) << row.jobs << " jobs, step " << step;
      limit = raisedBatchLimit(limit, static_cast<std::size_t>(row.jobs));
    }
  }
  EXPECT_EQ(displayedJobCount(10, 7), 7);
  EXPECT_EQ(displayedJobCount(20, 25), 20);
  EXPECT_EQ(displayedJobCount(30, 25), 25);
}

TEST(SidebarPaging, DisplayedBucketsSpendTheBudgetInOrder) {
  const auto buckets = bucketsOf({4, 0, 9, 3});
  const auto shown = displayedBuckets(buckets, 10);
  ASSERT_EQ(shown.size(), 3u);  // the empty second section keeps its header while budget remains
  EXPECT_EQ(shown[0].jobs.size(), 4u);
  EXPECT_TRUE(shown[1].jobs.empty());
  EXPECT_EQ(shown[2].jobs.size(), 6u);
  EXPECT_EQ(shown[2].title, "B");
  EXPECT_TRUE(displayedBuckets(buckets, 0).empty());
}

TEST(SidebarPaging, OnlyTheLastThreeShownRowsLoadMore) {
  const auto buckets = bucketsOf({6, 24});  // 30 jobs
  const auto shown = displayedBuckets(buckets, displayedJobCount(10, 30));
  struct Case {
    const char* id;
    bool loads;
  };
  for (const auto& row : std::vector<Case>{{"j7", false}, {"j8", true}, {"j9", true}, {"j10", true}, {"j1", false}}) {
    EXPECT_EQ(shouldLoadMore(row.id, 10, shown, 30), row.loads) << row.id;
  }
  // Nothing more to load once every job is shown.
  const auto allShown = displayedBuckets(bucketsOf({7}), 7);
  EXPECT_FALSE(shouldLoadMore("j7", 10, allShown, 7));
}

TEST(SidebarPaging, KeysAndTheAvailabilityWindow) {
  QueueFilters filters;
  EXPECT_EQ(availabilityKey(filters, 20, false), "availability|All|Relevance||any|anytime|any|any|20|false");
  filters.search = "Go ";
  filters.posted = PostedFilter::threeDays;
  filters.resume = ResumeFilter::needsTailoring;
  EXPECT_EQ(pagingKey(filters), "All|Relevance|Go |any|threeDays|any|needsTailoring");
  EXPECT_NE(pagingKey(filters), [&] {
    auto other = filters;
    other.search = "Go";  // every keystroke counts, also white space
    return pagingKey(other);
  }());

  const auto buckets = bucketsOf({3, 22});  // 25 jobs
  EXPECT_EQ(windowIDs(availabilityWindow(buckets, 10)).front(), "j1");
  EXPECT_EQ(availabilityWindow(buckets, 10).size(), 10u);
  const auto second = availabilityWindow(buckets, 20);
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(second.front().id, "j11");
  EXPECT_EQ(second.back().id, "j20");
  EXPECT_EQ(availabilityWindow(bucketsOf({7}), 10).size(), 7u);
  EXPECT_TRUE(availabilityWindow(bucketsOf({8}), 20).empty());  // at most limit - 10 jobs remain
}

// Tests that a tap on a segment gives its list's first cases: "All" for Jobs, the segment's title
// for the other two, an empty search, relevance and every filter open.
TEST(SidebarControls, SegmentTapsStartFromTheFirstCases) {
  struct Case {
    ListSwitchSegment tapped;
    const char* filter;
  };
  for (const Case c : {Case{ListSwitchSegment::jobs, "All"}, Case{ListSwitchSegment::review, "Review"},
                       Case{ListSwitchSegment::applied, "Applied"}}) {
    SCOPED_TRACE(c.filter);
    QueueFilters expected;
    expected.selectedFilter = c.filter;
    EXPECT_EQ(filtersAfterSegmentTap(c.tapped), expected);
  }
}

TEST(SidebarControls, TextsAndStates) {
  EXPECT_EQ(selectedSegment("New"), ListSwitchSegment::jobs);
  EXPECT_EQ(selectedSegment("Focus"), ListSwitchSegment::jobs);
  EXPECT_EQ(selectedSegment("Review"), ListSwitchSegment::review);
  EXPECT_EQ(sectionTitle("Applied"), "APPLIED APPLICATIONS");
  EXPECT_EQ(sectionTitle("Review"), "REVIEW JOBS");
  EXPECT_EQ(sectionTitle("Ready"), "APPLICATION QUEUE");
  EXPECT_EQ(countText(10, 37), "10 of 37");
  EXPECT_EQ(queueTotalText(37, 37), std::nullopt);
  EXPECT_EQ(queueTotalText(12, 13), std::optional<std::string>("· 13 all jobs"));
  EXPECT_EQ(queueTotalText(3, 0), std::optional<std::string>("· 0 all jobs"));

  QueueFilters filters = filtersAfterSegmentTap(ListSwitchSegment::jobs);
  EXPECT_EQ(filters, QueueFilters{});
  EXPECT_EQ(queueFilterCount(filters), 0);
  EXPECT_EQ(moreFiltersTitle(0), "Filters");
  EXPECT_EQ(moreFiltersAccessibilityLabel(0), "More job filters");
  filters.match = MatchFilter::strong;
  filters.resume = ResumeFilter::tailored;
  EXPECT_EQ(queueFilterCount(filters), 2);
  EXPECT_EQ(moreFiltersTitle(2), "Filters 2");
  EXPECT_EQ(moreFiltersAccessibilityLabel(2), "More job filters, 2 active");

  filters = filtersForNewSearch();
  EXPECT_EQ(filters.sort, JobSortMode::latestMatches);
  filters.selectedFilter = "Review";
  EXPECT_TRUE(filtersLocked(filters));
  filters.selectedFilter = "Applied";
  EXPECT_FALSE(filtersLocked(filters));

  EXPECT_STREQ(serviceIndicatorLook(ServiceConnection::failed).label, "Local service unavailable");
  EXPECT_STREQ(serviceIndicatorLook(ServiceConnection::starting).colour, "amber");
  EXPECT_EQ(searchStatusText(std::string("Boom"), std::string("12 matches"), true), "Boom");
  EXPECT_EQ(searchStatusText(std::nullopt, std::string(""), false), "");
  EXPECT_EQ(searchStatusText(std::nullopt, std::nullopt, false), "Choose roles to find recent jobs");
  EXPECT_EQ(searchStatusText(std::nullopt, std::nullopt, true), "Start search to find recent jobs");
  EXPECT_EQ(searchStatusText(std::nullopt, std::string("12 matches"), false), "12 matches");
  EXPECT_EQ(autoApplyProgressText(3, 5), "Auto Apply · 3/5");
  EXPECT_EQ(preparationStatusText(""), "Use + beside a job to queue it, then review the prepared form.");
  EXPECT_EQ(queueListHeight(2), 92);
  EXPECT_EQ(queueListHeight(6), 230);
}

TEST(JobRowRules, ColoursMonogramAndToggle) {
  EXPECT_EQ(jobStateColour(std::string("needs_human")), JobStateColour::amber);
  EXPECT_EQ(jobStateColour(std::string("tailored")), JobStateColour::signal);
  EXPECT_EQ(jobStateColour(std::string("scored")), JobStateColour::muted);
  EXPECT_EQ(jobStateColour(std::nullopt), JobStateColour::muted);
  EXPECT_EQ(companyMonogram("  northwind"), "N");
  EXPECT_EQ(companyMonogram("   "), "");
  EXPECT_EQ(companyMonogram("éclair"), "É");
  EXPECT_EQ(fitScoreText(7), "7.0");
  EXPECT_EQ(skillsLine({"A", "B", "C", "D", "E"}), "A · B · C · D");
  EXPECT_TRUE(postedAgeIsFresh(24.0));
  EXPECT_FALSE(postedAgeIsFresh(25.0));
  EXPECT_FALSE(postedAgeIsFresh(std::nullopt));
  struct Case {
    bool queued, editable, eligible, enabled;
  };
  for (const auto& row : std::vector<Case>{{true, false, true, false},
                                           {false, false, true, false},
                                           {false, true, false, false},
                                           {true, true, false, true},
                                           {false, true, true, true}}) {
    EXPECT_EQ(autoApplyToggleEnabled(row.queued, row.editable, row.eligible), row.enabled)
        << row.queued << row.editable << row.eligible;
  }
}

// ---- Debounce ----

class RebuildDebounce : public ::testing::Test {
 protected:
  std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
  int rebuilds = 0;
  VisibleJobsRebuild rebuild{clock, [this] { ++rebuilds; }};

  void change(const std::string& search, std::int64_t revision = 1) {
    QueueFilters filters;
    filters.search = search;
    rebuild.signatureChanged(filterSignature(revision, filters), search);
    test::pumpIdle();
  }
};

TEST_F(RebuildDebounce, EmptySearchRebuildsAtOnceTypingWaits120ms) {
  change("");
  EXPECT_EQ(rebuilds, 1);
  change("", 2);  // a new revision with no search text
  EXPECT_EQ(rebuilds, 2);
  change("", 2);  // the same signature does nothing
  EXPECT_EQ(rebuilds, 2);

  change("g");
  EXPECT_EQ(rebuilds, 2);
  clock->advance(119ms);
  test::pumpIdle();
  EXPECT_EQ(rebuilds, 2);
  change("go");  // cancels the pending pause and starts a new one
  clock->advance(1ms);
  test::pumpIdle();
  EXPECT_EQ(rebuilds, 2);
  clock->advance(119ms);
  test::pumpIdle();
  EXPECT_EQ(rebuilds, 3);
  EXPECT_FALSE(rebuild.pending());

  change("go ");  // trims to the same signature: nothing to do
  EXPECT_FALSE(rebuild.pending());
  change("g");
  EXPECT_TRUE(rebuild.pending());
  change("");  // clearing the field rebuilds at once and drops the pause
  EXPECT_EQ(rebuilds, 4);
  clock->advance(500ms);
  test::pumpIdle();
  EXPECT_EQ(rebuilds, 4);
}

}  // namespace
}  // namespace tavix
