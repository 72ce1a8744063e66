// The workspace's reactions without a display: applied jobs leaving both queues, the "Focus"
// fallback, a serial run ending with its page, the selection following a running queue, the
// "Review" list after a run over GPT picks, and pipeline messages as toasts; against real Auto
// Apply queues driven by a scripted browser.
#include <gtest/gtest.h>

#include "app/workspace_reactions.h"
#include "platform/async/spawn.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"
#include "queue/queue_test_support.h"
#include "support/app/fake_workspace_pages.h"
#include "support/app/fake_workspace_shell.h"

namespace tavix {
namespace {

using test::queueJob;

struct ReactionsFixture : ::testing::Test {
  std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
  std::shared_ptr<test::ScriptedDriver> generalDriver = std::make_shared<test::ScriptedDriver>("general");
  std::shared_ptr<test::ScriptedDriver> linkedInDriver = std::make_shared<test::ScriptedDriver>("linkedIn");
  std::shared_ptr<AutoApplyQueue> general = queue(generalDriver);
  std::shared_ptr<AutoApplyQueue> linkedIn = queue(linkedInDriver);
  // The page, the toasts and the filters (the selected one among them) are the shell's.
  test::FakeWorkspaceShell shell;
  std::string& filter = shell.shownFilters.selectedFilter;
  WorkspacePage& page = shell.shownPage;
  std::vector<std::string>& toasts = shell.toasts;
  // The tour and the starts that wait.
  test::FakeReactionsWorkspace workspace;
  bool& restoring = workspace.restoring;
  bool& touring = workspace.touring;
  bool& autoStartPending = workspace.autoStartPending;
  QueueFilters& filters = shell.shownFilters;
  bool& openingGPTReview = workspace.openingReview;
  test::FakePageFollowing applicationsPage, linkedInPage;
  std::vector<std::optional<std::string>>& followed = applicationsPage.followed;  // the ids the selection followed
  std::vector<std::optional<std::string>>& linkedInFollowed = linkedInPage.followed;  // the same on the LinkedIn page
  int& linkedInOpened = workspace.linkedInOpened;
  int& linkedInStarts = workspace.linkedInStarts;

  WorkspaceReactions reactions{shell, workspace, applicationsPage, linkedInPage, *general, *linkedIn};

  std::shared_ptr<AutoApplyQueue> queue(std::shared_ptr<test::ScriptedDriver> driver) {
    return AutoApplyQueue::create(driver, std::make_shared<test::ActivitySpy>(), 3, std::nullopt, {defaults, clock});
  }
  // Starts a run of `queue` that waits inside the browser, so the queue is active.
  void makeRunning(const std::shared_ptr<AutoApplyQueue>& running, test::ScriptedDriver& driver, const Job& job) {
    running->enqueue(job);
    driver.held.insert("open:" + job.id);
    running->startQueuedJobs();
    ASSERT_TRUE(test::pumpUntil([&] { return driver.isWaiting("open:" + job.id); }));
    ASSERT_TRUE(running->isActive());
  }
};

Job withState(Job job, const char* state) {
  job.state = state;
  return job;
}

// Tests that a job the service now reports as applied leaves both queues, and nothing else does.
TEST_F(ReactionsFixture, AppliedJobsLeaveBothQueues) {
  const Job applied = queueJob("a", "https://x.example/a");
  const Job other = queueJob("b", "https://x.example/b");
  general->enqueue(applied);
  general->enqueue(other);
  linkedIn->enqueue(applied);
  reactions.jobsChanged({withState(applied, "applied"), other});
  ASSERT_EQ(general->queuedJobs().get().size(), 1u);
  EXPECT_EQ(general->queuedJobs().get()[0].id, "b");
  EXPECT_TRUE(linkedIn->queuedJobs().get().empty());
}

// Tests the "Focus" fallback: only a non-empty list without a job to focus on switches to "New".
TEST_F(ReactionsFixture, FocusFallsBackToNew) {
  struct Case {
    const char* name;
    std::string filter;
    std::vector<const char*> states;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"nothing to focus on", "Focus", {"discovered", "applied", ""}, "New"},
      {"an empty list", "Focus", {}, "Focus"},
      {"a scored job", "Focus", {"discovered", "scored"}, "Focus"},
      {"a job waiting for the user", "Focus", {"needs_human"}, "Focus"},
      {"another filter", "focus", {"discovered"}, "focus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    filter = c.filter;
    std::vector<Job> jobs;
    for (const char* state : c.states) jobs.push_back(withState(queueJob(state, std::string("https://x.example/") + state), state));
    reactions.jobsChanged(jobs);
    EXPECT_EQ(filter, c.after);
  }
}

// Tests that leaving the applications page ends a serial run with the default message, and that a
// change the tour makes or makes while it shows ends nothing.
TEST_F(ReactionsFixture, LeavingThePageStopsItsSerialRun) {
  makeRunning(general, *generalDriver, queueJob("g", "https://x.example/g"));
  touring = true;
  reactions.pageChanged(WorkspacePage::applications, WorkspacePage::companies);
  EXPECT_TRUE(general->isActive());
  touring = false;
  restoring = true;
  reactions.pageChanged(WorkspacePage::applications, WorkspacePage::companies);
  EXPECT_TRUE(general->isActive());
  EXPECT_TRUE(autoStartPending);
  reactions.pageChanged(WorkspacePage::applications, WorkspacePage::companies);
  EXPECT_FALSE(general->isActive());
  EXPECT_EQ(general->state().get(), AutoApplyQueue::State::stopped);
  EXPECT_EQ(general->message().get(), "Auto Apply stopped. Prepared applications remain in Review.");
  EXPECT_FALSE(autoStartPending);

  makeRunning(linkedIn, *linkedInDriver, queueJob("l", "https://www.linkedin.com/jobs/view/1"));
  reactions.pageChanged(WorkspacePage::companies, WorkspacePage::applications);
  EXPECT_TRUE(linkedIn->isActive()) << "only the page left counts";
  reactions.pageChanged(WorkspacePage::linkedIn, WorkspacePage::applications);
  EXPECT_FALSE(linkedIn->isActive());
}

// Tests that a pipeline message becomes a toast, and that a discovery's also shows "New" on the
// applications page.
TEST_F(ReactionsFixture, PipelineMessagesBecomeToasts) {
  struct Case {
    std::optional<const char*> action;
    bool showsNew;
  };
  for (const Case& c : std::vector<Case>{{"daily-discover", true}, {"discover", true}, {"track", false}, {std::nullopt, false}}) {
    SCOPED_TRACE(c.action.value_or("no run"));
    filter = "All";
    page = WorkspacePage::companies;
    toasts.clear();
    std::optional<PipelineRun> run;
    if (c.action) {
      run = PipelineRun{"completed"};
      run->action = *c.action;
    }
    reactions.pipelineMessageChanged(std::nullopt, run);
    EXPECT_TRUE(toasts.empty());
    reactions.pipelineMessageChanged("Done.", run);
    EXPECT_EQ(toasts, std::vector<std::string>{"Done."});
    EXPECT_EQ(filter, c.showsNew ? "New" : "All");
    EXPECT_EQ(page, c.showsNew ? WorkspacePage::applications : WorkspacePage::companies);
  }
}

// Tests that only the end of a run over GPT picks is seen, and that only a completed one on the
// applications page shows the whole "Review" list.
TEST_F(ReactionsFixture, ACompletedGPTRunShowsTheReviewList) {
  using State = AutoApplyQueue::State;
  struct Case {
    const char* name;
    bool opening;
    State state;
    WorkspacePage page;
    bool clears;
    bool showsReview;
  };
  const std::vector<Case> cases = {
      {"completed on applications", true, State::completed, WorkspacePage::applications, true, true},
      {"stopped", true, State::stopped, WorkspacePage::applications, true, false},
      {"completed on another page", true, State::completed, WorkspacePage::companies, true, false},
      {"still running", true, State::running, WorkspacePage::applications, false, false},
      {"waiting for the user", true, State::needsUser, WorkspacePage::applications, false, false},
      {"not a GPT run", false, State::completed, WorkspacePage::applications, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueFilters narrowed;
    narrowed.search = "rust";
    narrowed.selectedFilter = "New";
    narrowed.sort = JobSortMode::latestMatches;
    narrowed.match = MatchFilter::strong;
    narrowed.posted = PostedFilter::week;
    narrowed.workMode = WorkModeFilter::remote;
    narrowed.resume = ResumeFilter::tailored;
    filters = narrowed;
    openingGPTReview = c.opening;
    page = c.page;
    reactions.autoApplyStateChanged(c.state);
    EXPECT_EQ(openingGPTReview, c.opening && !c.clears);
    QueueFilters review;
    review.selectedFilter = "Review";
    EXPECT_EQ(filters, c.showsReview ? review : narrowed);
  }
}

// Tests that the selection follows the job the browser opens only while the general queue runs.
TEST_F(ReactionsFixture, TheSelectionFollowsARunningQueue) {
  const Job opened = queueJob("o", "https://x.example/o");
  reactions.browserJobChanged(opened);
  EXPECT_TRUE(followed.empty()) << "an idle queue leaves the selection to the user";
  makeRunning(linkedIn, *linkedInDriver, queueJob("l", "https://www.linkedin.com/jobs/view/1"));
  reactions.browserJobChanged(opened);
  EXPECT_TRUE(followed.empty()) << "the LinkedIn queue does not drive the main browser";
  makeRunning(general, *generalDriver, queueJob("g", "https://x.example/g"));
  reactions.browserJobChanged(opened);
  reactions.browserJobChanged(std::nullopt);
  EXPECT_EQ(followed, (std::vector<std::optional<std::string>>{std::string("o"), std::nullopt}));
}

// Tests that showing the LinkedIn page opens LinkedIn (not while the tour shows, nor for the tour's
// own page change) and keeps a waiting start, which runs once the session is signed in while the
// LinkedIn page is shown, and only then.
TEST_F(ReactionsFixture, TheLinkedInPageOpensLinkedInAndRunsAWaitingStart) {
  touring = true;
  reactions.pageChanged(WorkspacePage::applications, WorkspacePage::linkedIn);
  restoring = true;
  touring = false;
  reactions.pageChanged(WorkspacePage::applications, WorkspacePage::linkedIn);
  EXPECT_EQ(linkedInOpened, 0);
  reactions.pageChanged(WorkspacePage::applications, WorkspacePage::linkedIn);
  EXPECT_EQ(linkedInOpened, 1);
  EXPECT_TRUE(autoStartPending) << "the LinkedIn page keeps a waiting start";

  struct Case {
    const char* name;
    WorkspacePage page;
    bool pending;
    bool signedIn;
    bool starts;
  };
  for (const Case& c : {Case{"signed out", WorkspacePage::linkedIn, true, false, false},
                        Case{"another page", WorkspacePage::applications, true, true, false},
                        Case{"nothing waits", WorkspacePage::linkedIn, false, true, false},
                        Case{"signed in on the page", WorkspacePage::linkedIn, true, true, true}}) {
    SCOPED_TRACE(c.name);
    page = c.page;
    autoStartPending = c.pending;
    linkedInStarts = 0;
    reactions.linkedInSessionChanged(c.signedIn);
    EXPECT_EQ(linkedInStarts, c.starts ? 1 : 0);
    EXPECT_EQ(autoStartPending, c.pending && !c.starts);
  }
}

// Tests that the LinkedIn page's selection follows the job the LinkedIn browser opens only while
// the LinkedIn queue runs.
TEST_F(ReactionsFixture, TheLinkedInSelectionFollowsTheLinkedInQueue) {
  const Job opened = queueJob("o", "https://www.linkedin.com/jobs/view/2");
  reactions.linkedInBrowserJobChanged(opened);
  makeRunning(general, *generalDriver, queueJob("g", "https://x.example/g"));
  reactions.linkedInBrowserJobChanged(opened);
  EXPECT_TRUE(linkedInFollowed.empty()) << "only the LinkedIn queue drives the LinkedIn browser";
  makeRunning(linkedIn, *linkedInDriver, queueJob("l", "https://www.linkedin.com/jobs/view/1"));
  reactions.linkedInBrowserJobChanged(opened);
  EXPECT_EQ(linkedInFollowed, (std::vector<std::optional<std::string>>{std::string("o")}));
  EXPECT_TRUE(followed.empty());
}

// Tests that the inspector's loading state belongs only to the shown tab's job while it is the
// selection whose detail loads.
TEST(PageJobLoading, FollowsTheShownTabsJob) {
  const Job shown = queueJob("shown", "https://x.example/shown");
  EXPECT_TRUE(pageJobIsLoading(true, std::string("shown"), shown));
  EXPECT_FALSE(pageJobIsLoading(false, std::string("shown"), shown));
  EXPECT_FALSE(pageJobIsLoading(true, std::string("other"), shown)) << "another tab's job is loading";
  EXPECT_FALSE(pageJobIsLoading(true, std::nullopt, shown));
  EXPECT_FALSE(pageJobIsLoading(true, std::string("shown"), std::nullopt));
}

}  // namespace
}  // namespace tavix
