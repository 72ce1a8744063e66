// Tests of a job's progress as every view shows it: the job list's own state, and a catalog job's
// from the latest run of its posting.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/job_progress.h"

namespace tavix {
namespace {

Job job(int number, bool fromCatalog) {
  Job made;
  made.id = (fromCatalog ? "catalog-" : "local-") + std::to_string(number);
  made.url = "https://jobs.example.com/" + made.id;
  made.targetURL = made.url + "/apply";
  made.company = "Acme";
  made.policy = PolicyMode{"guided", std::nullopt, "r"};
  made.state = "discovered";
  if (fromCatalog) made.discoveryStrategy = "backend_catalog";
  return made;
}

BrowserReviewRun run(const Job& of, const std::string& state, bool ready, const std::string& message = "") {
  BrowserReviewRun made;
  made.id = "run-" + of.id;
  made.job = of;
  made.job.state = "discovered";  // as it was when the run started
  made.state = state;
  made.ready = ready;
  made.message = message;
  made.url = of.targetURL;
  return made;
}

// Twelve jobs through an Auto Apply batch and the reloads after it: ten the local service holds
// (their state is the list's), two from the catalog (the list says "discovered" throughout; their
// runs say where they stand). Each step is one reload: the list's states and the runs, oldest
// first, then every count and the two catalog jobs as shown.
TEST(JobProgress, TwelveJobsThroughABatchCountAndShowAlikeAfterEachReload) {
  struct Step {
    const char* name;
    std::vector<const char*> localStates;  // the list's states of the ten local jobs
    // The runs of the two catalog jobs, oldest first: {catalog job, state, ready}.
    std::vector<std::tuple<int, const char*, bool>> catalogRuns;
    JobProgressCounts counts;
    std::optional<std::string> first;  // the two catalog jobs' states as shown
    std::optional<std::string> second;
  };
  const std::vector<const char*> queued(10, "discovered");
  const std::vector<const char*> prepared{"ready_to_apply", "ready_to_apply", "ready_to_apply", "ready_to_apply",
                                          "ready_to_apply", "ready_to_apply", "needs_human",    "needs_human",
                                          "needs_human",    "needs_human"};
  std::vector<const char*> oneApplied = prepared;
  oneApplied[0] = "applied";
  const std::vector<Step> steps{
      {"queued, the runs going", queued, {{0, "running", false}, {1, "running", false}}, {12, 0, 0}, "discovered",
       "discovered"},
      {"after the batch", prepared, {{0, "ready", true}, {1, "needs_user", false}}, {12, 7, 5}, "ready_to_apply",
       "needs_human"},
      {"one started over: its new run tells nothing yet",
       prepared,
       {{0, "ready", true}, {1, "needs_user", false}, {0, "running", false}},
       {12, 6, 5},
       "discovered",
       "needs_human"},
      {"a stopped run tells nothing either",
       prepared,
       {{0, "ready", true}, {1, "needs_user", false}, {1, "stopped", false}},
       {12, 7, 4},
       "ready_to_apply",
       "discovered"},
      // The first catalog job has no run here: a search result the queue does not hold.
      {"a later run wins", prepared, {{1, "needs_user", false}, {1, "ready", true}}, {11, 7, 4}, "discovered",
       "ready_to_apply"},
      {"applied", oneApplied, {{0, "applied", false}, {1, "ready", true}}, {12, 6, 4}, "applied", "ready_to_apply"},
  };
  const std::vector<Job> catalog{job(1, true), job(2, true)};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<Job> listed;
    std::vector<BrowserReviewRun> runs;
    for (int index = 0; index < 10; ++index) {
      Job local = job(index + 1, false);
      local.state = step.localStates[index];
      listed.push_back(local);
      // A local job's own run never speaks over the list, whatever it says.
      runs.push_back(run(local, "ready", true));
    }
    listed.insert(listed.end(), catalog.begin(), catalog.end());
    for (const auto& [which, state, ready] : step.catalogRuns) {
      runs.push_back(run(catalog[which], state, ready, "Answer the salary question."));
    }
    const JobProgress progress(runs);
    EXPECT_EQ(countProgress(listed, progress), step.counts);
    const std::vector<Job> shown = progress.shownJobs(listed);
    ASSERT_EQ(shown.size(), listed.size());
    for (int index = 0; index < 10; ++index) EXPECT_EQ(shown[index], listed[index]) << "local job " << index;
    EXPECT_EQ(shown[10].state, step.first);
    EXPECT_EQ(shown[11].state, step.second);
    EXPECT_EQ(progress.stateOf(listed[10]), step.first);
    EXPECT_EQ(progress.changesAny(listed), shown != listed);
    // The shown list counts as it is: the counts cannot differ from the list the cards read.
    EXPECT_EQ(countProgress(shown, progress), step.counts);
    // Beside them, search results of the catalog that nobody prepared are listed, not queued.
    std::vector<Job> withResults = listed;
    for (int index = 0; index < 10; ++index) withResults.push_back(job(20 + index, true));
    EXPECT_EQ(countProgress(withResults, progress), step.counts);
    EXPECT_FALSE(progress.inQueue(withResults.back()));
    // A copy of a job kept elsewhere (a tab's, a search result's) shows the same.
    EXPECT_EQ(progress.shown(catalog[1]).state, step.second);
  }
}

// Before the batch: eleven jobs added by address and one of the catalog's search results queued for
// Auto Apply, beside a result nobody queued. "all jobs" counts the twelve "Queued" counts.
TEST(JobProgress, ACatalogJobQueuedForAutoApplyIsTheQueuesBeforeItsRun) {
  std::vector<Job> listed;
  for (int index = 0; index < 11; ++index) listed.push_back(job(index + 1, false));
  const Job queuedResult = job(1, true);
  const Job otherResult = job(2, true);
  listed.push_back(queuedResult);
  listed.push_back(otherResult);
  const std::vector<Job> queued{listed[0], listed[4], queuedResult};
  const JobProgress progress({}, queued);
  EXPECT_TRUE(progress.inQueue(queuedResult));
  EXPECT_FALSE(progress.inQueue(otherResult));
  EXPECT_EQ(countProgress(listed, progress), (JobProgressCounts{12, 0, 0}));
  // Once its run says where it stands, it counts as that, queued or not.
  const JobProgress afterRun({run(queuedResult, "ready", true)}, queued);
  EXPECT_EQ(countProgress(listed, afterRun), (JobProgressCounts{12, 1, 0}));
  EXPECT_EQ(countProgress(listed, JobProgress({run(queuedResult, "ready", true)})), (JobProgressCounts{12, 1, 0}));
  // Out of the Auto Apply queue again, before any run, it is a search result.
  EXPECT_EQ(countProgress(listed, JobProgress({}, {listed[0]})), (JobProgressCounts{11, 0, 0}));
}

TEST(JobProgress, ACatalogJobWaitingForTheUserSaysWhyAndAReadyOneNoLonger) {
  Job found = job(1, true);
  found.needsHumanInstructions = "Open the page.";
  const Job waiting = JobProgress({run(found, "needs_user", false, "Answer the salary question.")}).shown(found);
  EXPECT_EQ(waiting.state, std::optional<std::string>("needs_human"));
  EXPECT_EQ(waiting.needsHumanReason, std::optional<std::string>("Answer the salary question."));
  Job parked = waiting;
  const Job ready = JobProgress({run(found, "ready", true)}).shown(parked);
  EXPECT_EQ(ready.state, std::optional<std::string>("ready_to_apply"));
  EXPECT_EQ(ready.needsHumanReason, std::nullopt);
  EXPECT_EQ(ready.needsHumanInstructions, std::nullopt);
  EXPECT_EQ(JobProgress({run(found, "needs_user", false, "  ")}).shown(found).needsHumanReason, std::nullopt);
}

}  // namespace
}  // namespace tavix
