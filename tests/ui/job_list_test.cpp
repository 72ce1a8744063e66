// Shared job lists: what keeps their records alive, and that copies stay independent values.
#include <gtest/gtest.h>

#include "ui/sidebar/queue_filter_rules.h"

namespace tavix {
namespace {

Job postedJob(const std::string& id, const std::string& postedAt) {
  Job made;
  made.id = id;
  made.url = "https://jobs.example/" + id;
  made.targetURL = made.url + "/apply";
  made.company = "Acme";
  made.postedAt = postedAt;
  made.fitScore = 9;
  return made;
}

std::vector<std::string> ids(const JobList& jobs) {
  std::vector<std::string> result;
  for (const auto& each : jobs) result.push_back(each.id);
  return result;
}

// Tests that the derived list and each section keep the snapshot alive on their own, and that the
// snapshot goes when the last list referring to it goes.
TEST(JobList, DerivedListsKeepTheirSnapshotAlive) {
  const Date now = std::chrono::time_point_cast<std::chrono::milliseconds>(
      std::chrono::sys_days{std::chrono::year{2026} / 3 / 10});
  auto snapshot = JobSnapshot::make({postedJob("a", "2026-03-09T00:00:00Z"), postedJob("b", "2026-03-08T00:00:00Z")});
  const std::weak_ptr<const JobSnapshot> watched = snapshot;
  auto visible = std::make_unique<VisibleJobs>(deriveVisibleJobs({std::move(snapshot), nullptr, nullptr}, {}, now));
  ASSERT_FALSE(watched.expired());
  EXPECT_EQ(&visible->jobs.front(), &watched.lock()->jobs().front()) << "no copy of the record";

  const auto shown = visible->buckets.front().jobs.prefix(1);
  visible.reset();
  ASSERT_FALSE(watched.expired());
  EXPECT_EQ(ids(shown), std::vector<std::string>{"a"});
  EXPECT_EQ(shown.front().postedAt, std::optional<std::string>("2026-03-09T00:00:00Z"));
}

// Tests that a snapshot of a published list reads that list's records, not copies, and that the
// list lives on with the lists derived from it once its publisher lets it go.
TEST(JobList, SnapshotSharesThePublishedList) {
  const Date now = std::chrono::time_point_cast<std::chrono::milliseconds>(
      std::chrono::sys_days{std::chrono::year{2026} / 3 / 10});
  auto published = std::make_shared<const std::vector<Job>>(
      std::vector<Job>{postedJob("a", "2026-03-09T00:00:00Z"), postedJob("b", "2026-03-08T00:00:00Z")});
  const std::weak_ptr<const std::vector<Job>> watched = published;
  auto snapshot = JobSnapshot::make(published);
  EXPECT_EQ(&snapshot->jobs(), published.get());
  const auto visible = deriveVisibleJobs({std::move(snapshot), nullptr, nullptr}, {}, now);
  const Job* const first = &published->front();
  published.reset();
  ASSERT_FALSE(watched.expired());
  EXPECT_EQ(&visible.jobs.front(), first);
  EXPECT_EQ(ids(visible.jobs), (std::vector<std::string>{"a", "b"}));
}

// Tests that a copied list and its original grow apart: jobs added to either are not in the other,
// and records shared from another list outlive that list.
TEST(JobList, CopiesAreIndependentValues) {
  JobList first{postedJob("a", "")};
  first.push_back(postedJob("b", ""));
  JobList second = first;
  first.push_back(postedJob("c", ""));
  second.push_back(postedJob("d", ""));
  EXPECT_EQ(ids(first), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ids(second), (std::vector<std::string>{"a", "b", "d"}));

  JobList borrowed;
  {
    const JobList source(std::vector<Job>{postedJob("x", ""), postedJob("y", "")});
    borrowed.push_back(source, 1);
    borrowed.push_back(first, 2);
  }
  first = JobList();
  EXPECT_EQ(ids(borrowed), (std::vector<std::string>{"y", "c"}));
  EXPECT_EQ(borrowed, (JobList{postedJob("y", ""), postedJob("c", "")}));
  EXPECT_EQ(std::vector<Job>(borrowed).back().id, "c");
}

}  // namespace
}  // namespace tavix
