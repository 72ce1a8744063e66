// The workspace's job operations without a display: deleting one or every job, adding jobs from
// links, the LinkedIn search and start, and the pipeline actions, against a fake workspace and
// real Auto Apply queues driven by a scripted browser.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/workspace_actions.h"
#include "app/workspace_service_jobs.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"
#include "queue/queue_test_support.h"
#include "support/app/fake_workspace_pages.h"
#include "support/app/fake_workspace_service.h"
#include "support/app/fake_workspace_shell.h"

namespace tavix {
namespace {

using test::queueJob;

std::vector<std::string> ids(const std::vector<Job>& jobs) {
  std::vector<std::string> out;
  for (const auto& job : jobs) out.push_back(job.id);
  return out;
}

std::string jobLinks(int count) {
  std::string text;
  for (int index = 1; index <= count; ++index) text += "https://jobs.example.com/jobs/" + std::to_string(index) + "\n";
  return text;
}

struct ActionsFixture : ::testing::Test {
  std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
  std::shared_ptr<test::ScriptedDriver> generalDriver = std::make_shared<test::ScriptedDriver>("general");
  std::shared_ptr<test::ScriptedDriver> linkedInDriver = std::make_shared<test::ScriptedDriver>("linkedIn");
  std::shared_ptr<AutoApplyQueue> general = makeQueue(generalDriver);
  std::shared_ptr<AutoApplyQueue> linkedIn = makeQueue(linkedInDriver);

  // What the fakes saw and what the workspace state holds (the page and the toasts the shell's).
  test::FakeWorkspaceShell shell;
  std::vector<std::string>& toasts = shell.toasts;
  // The local service's calls and answers.
  test::FakeJobService service;
  std::vector<std::string>& posted = service.posted;
  std::vector<std::string>& deleted = service.deleted;
  std::vector<std::string>& pipelineStarts = service.pipelineStarts;
  std::vector<std::string> tabClosures, queueStarts;
  // The two pages: their selections, the applications page's selected jobs, their tab closings and
  // queue starts.
  test::FakePageJobs mainPage{"main", "general", &tabClosures, &queueStarts};
  test::FakePageJobs linkedInPage{"linkedIn", "linkedIn", &tabClosures, &queueStarts};
  // The LinkedIn browser: signed in, asked for 25 results at a time, listing one job at first.
  test::FakeLinkedInJobSearch linkedInSearch = [] {
    test::FakeLinkedInJobSearch search;
    search.expectedLimit = 25;
    search.listed = {queueJob("listed", "https://www.linkedin.com/jobs/view/1")};
    return search;
  }();
  std::vector<bool>& refreshAfter = service.refreshAfter;
  int& refreshes = service.refreshes;
  int& searches = service.searches;
  int& linkedInOpens = linkedInSearch.opens;
  std::set<std::string>& failingLinks = service.failingLinks;
  std::string& addFailure = service.addFailure;
  std::optional<std::string>& refreshFailure = service.refreshFailure;
  std::optional<std::string>& deleteFailure = service.deleteFailure;
  std::optional<std::string>& pipelineFailure = service.pipelineFailure;
  std::int64_t& deletedCount = service.deletedCount;
  std::optional<std::string>& selection = mainPage.selection;
  std::optional<std::string>& linkedInSelection = linkedInPage.selection;
  std::vector<std::string>& selected = mainPage.selected;
  WorkspacePage& page = shell.shownPage;
  bool& discovering = linkedInSearch.discovering;
  bool& signedIn = linkedInSearch.signedIn;
  std::vector<std::string>& discovered = linkedInSearch.discovered;
  std::optional<std::string>& discoveryFailure = linkedInSearch.discoveryFailure;
  std::vector<Job>& linkedInJobs = linkedInSearch.listed;
  std::vector<BrowserReviewRun>& reviews = service.reviews;
  // A post the test holds until it lets it go.
  std::optional<std::string>& heldLink = service.heldLink;
  bool& released = service.released;

  std::shared_ptr<AutoApplyQueue> makeQueue(std::shared_ptr<test::ScriptedDriver> driver) {
    return AutoApplyQueue::create(driver, std::make_shared<test::ActivitySpy>(), 3, std::nullopt, {defaults, clock});
  }


  std::shared_ptr<WorkspaceActions> makeActions() { return WorkspaceActions::create({shell, service, mainPage, linkedInPage, linkedInSearch}, general, linkedIn); }
  std::shared_ptr<WorkspaceActions> actions = makeActions();

  // A run still waiting inside the scripted browser ends before the browser goes.
  void TearDown() override {
    general->stop();
    linkedIn->stop();
    test::pumpIdle();
  }

  // Runs one operation to its end on the main loop.
  void run(Task<void> task) {
    auto handle = spawn(std::move(task));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
  }
  // Starts a run of `queue` that waits inside the browser, so the queue is active.
  void makeRunning(const std::shared_ptr<AutoApplyQueue>& queue, test::ScriptedDriver& driver, const Job& job) {
    queue->enqueue(job);
    driver.held.insert("open:" + job.id);
    queue->startQueuedJobs();
    ASSERT_TRUE(test::pumpUntil([&] { return driver.isWaiting("open:" + job.id); }));
    ASSERT_TRUE(queue->isActive());
  }
  void addLinks(const std::string& text) {
    actions->newJobURL = text;
    run(actions->addJob());
  }
};

// ---- Texts ----

TEST(WorkspaceTexts, ConfirmationsAndOutcomes) {
  Job job = queueJob("a", "https://x.example/a", "Northwind Traders", "Data Analyst");
  Job untitled = queueJob("b", "https://x.example/b", "Contoso", std::string("  \n"));
  struct Case {
    std::string actual, expected;
  };
  const Case cases[] = {
      {WorkspaceTexts::deleteJobMessage(job),
       "Northwind Traders \u2014 Data Analyst will be removed with its local tracking history. Reusable answers and "
       "generated documents are kept."},
      {WorkspaceTexts::deleteJobMessage(untitled),
       "Contoso \u2014 Untitled role will be removed with its local tracking history. Reusable answers and generated "
       "documents are kept."},
      {WorkspaceTexts::deleteAllTitle(40), "Delete all 40 jobs from the application queue?"},
      {WorkspaceTexts::removedJob(job), "Removed Data Analyst from the queue"},
      {WorkspaceTexts::removedJobs(0), "Removed 0 jobs from the queue"},
      {WorkspaceTexts::removedJobs(1), "Removed 1 job from the queue"},
      {WorkspaceTexts::removedJobs(12), "Removed 12 jobs from the queue"},
      {WorkspaceTexts::linkedInJobsFound(1), "Found 1 LinkedIn jobs. Use + to add the jobs you want to Auto Apply."},
      {WorkspaceTexts::pipelineStarted("track"), "Track started locally"},
      {WorkspaceTexts::pipelineStarted("daily-discover"), "Daily-Discover started locally"},
      {WorkspaceTexts::pipelineStarted("TRACK now"), "Track Now started locally"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// ---- Deleting one job ----

TEST_F(ActionsFixture, DeletingStopsARunningQueueFirstAndARefusalChangesNothingElse) {
  const Job running = queueJob("running", "https://x.example/running");
  const Job target = queueJob("target", "https://x.example/target");
  makeRunning(general, *generalDriver, running);
  selection = "target";
  actions->jobToDelete = target;
  deleteFailure = "The job was not deleted.";
  run(actions->deleteJob(target));
  EXPECT_EQ(general->state().get(), AutoApplyQueue::State::stopped);
  EXPECT_EQ(general->message().get(), "Auto Apply stopped because the queue is being edited.");
  EXPECT_EQ(deleted, std::vector<std::string>{"target"});
  EXPECT_EQ(toasts, std::vector<std::string>{"The job was not deleted."});
  EXPECT_EQ(ids(general->queuedJobs().get()), std::vector<std::string>{"running"});
  EXPECT_TRUE(tabClosures.empty());
  EXPECT_EQ(selection, std::optional<std::string>("target"));
  EXPECT_TRUE(actions->jobToDelete.get().has_value());
}

TEST_F(ActionsFixture, DeletingRemovesQueuedCopiesTabsAndOnlyTheMatchingSelections) {
  struct Case {
    std::optional<std::string> selection, linkedInSelection;
    std::optional<std::string> selectionAfter, linkedInSelectionAfter;
  };
  const Case cases[] = {
      {"target", "target", std::nullopt, std::nullopt},
      {"other", std::nullopt, "other", std::nullopt},
      {std::nullopt, "other", std::nullopt, "other"},
  };
  for (const auto& c : cases) {
    const Job target = queueJob("target", "https://x.example/target", "Litware", "Backend Engineer");
    const Job other = queueJob("other", "https://x.example/other");
    general->enqueue(target);
    general->enqueue(other);
    linkedIn->enqueue(target);
    selection = c.selection;
    linkedInSelection = c.linkedInSelection;
    toasts.clear();
    tabClosures.clear();
    actions->jobToDelete = target;
    run(actions->deleteJob(target));
    EXPECT_EQ(ids(general->queuedJobs().get()), std::vector<std::string>{"other"});
    EXPECT_TRUE(linkedIn->queuedJobs().get().empty());
    EXPECT_EQ(general->state().get(), AutoApplyQueue::State::idle);  // an idle queue is not stopped
    EXPECT_EQ(tabClosures, (std::vector<std::string>{"main:target", "linkedIn:target"}));
    EXPECT_EQ(selection, c.selectionAfter);
    EXPECT_EQ(linkedInSelection, c.linkedInSelectionAfter);
    EXPECT_FALSE(actions->jobToDelete.get().has_value());
    EXPECT_EQ(toasts, std::vector<std::string>{"Removed Backend Engineer from the queue"});
    general->removeQueuedJob("other");
  }
}

// ---- Deleting every job ----

TEST_F(ActionsFixture, DeletingAllStopsWithTheDefaultMessageEmptiesQueuesAndCountsExactly) {
  for (const std::int64_t count : {0, 1, 7}) {
    toasts.clear();
    tabClosures.clear();
    deletedCount = count;
    makeRunning(linkedIn, *linkedInDriver, queueJob("li-" + std::to_string(count), "https://x.example/li"));
    general->enqueue(queueJob("g-" + std::to_string(count), "https://x.example/g"));
    selection = "g";
    linkedInSelection = "li";
    run(actions->deleteAllJobs());
    EXPECT_EQ(linkedIn->state().get(), AutoApplyQueue::State::stopped);
    EXPECT_EQ(linkedIn->message().get(), "Auto Apply stopped. Prepared applications remain in Review.");
    EXPECT_TRUE(general->queuedJobs().get().empty());
    EXPECT_TRUE(linkedIn->queuedJobs().get().empty());
    EXPECT_FALSE(selection);
    EXPECT_FALSE(linkedInSelection);
    EXPECT_EQ(tabClosures, (std::vector<std::string>{"main:*", "linkedIn:*"}));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.back(), count == 1 ? "Removed 1 job from the queue"
                                        : "Removed " + std::to_string(count) + " jobs from the queue");
  }
}

TEST_F(ActionsFixture, AFailedDeleteAllRemovesNothing) {
  general->enqueue(queueJob("g", "https://x.example/g"));
  selection = "g";
  deleteFailure = "The local service is not running.";
  run(actions->deleteAllJobs());
  EXPECT_EQ(toasts, std::vector<std::string>{"The local service is not running."});
  EXPECT_EQ(ids(general->queuedJobs().get()), std::vector<std::string>{"g"});
  EXPECT_EQ(selection, std::optional<std::string>("g"));
  EXPECT_TRUE(tabClosures.empty());
}

// ---- Adding from links ----

struct AddCase {
  const char* name;
  std::string text;
  std::set<std::string> failing;
  std::optional<std::string> refreshFailure;
  bool generalRunning = false;
  // Expected.
  std::vector<std::string> posted;
  int refreshes = 0;
  bool sheetOpen = false;
  std::string field;
  std::optional<std::string> error;
  std::vector<std::string> toasts;
  std::vector<std::string> selected;
  std::vector<std::string> queued;
};

const std::string kA = "https://jobs.example.com/jobs/a";
const std::string kB = "https://boards.example.org/jobs/b";
const std::string kC = "https://jobs.example.com/jobs/c";
const std::string kFail = "The local service could not add this job.";

class AddJobs : public ActionsFixture, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddJobs, OutcomeReachesTheSheetTheToastTheSelectionAndTheQueue) {
  const AddCase& c = GetParam();
  failingLinks = c.failing;
  refreshFailure = c.refreshFailure;
  if (c.generalRunning) makeRunning(general, *generalDriver, queueJob("running", "https://x.example/running"));
  actions->openAddJobs();
  addLinks(c.text);
  EXPECT_EQ(posted, c.posted);
  for (bool refresh : refreshAfter) EXPECT_FALSE(refresh);  // one refresh after the links, not per link
  EXPECT_EQ(refreshes, c.refreshes);
  EXPECT_EQ(actions->showAddJob.get(), c.sheetOpen);
  EXPECT_EQ(actions->newJobURL.get(), c.field);
  EXPECT_EQ(actions->addJobError.get(), c.error);
  EXPECT_EQ(toasts, c.toasts);
  EXPECT_EQ(selected, c.selected);
  auto queued = ids(general->queuedJobs().get());
  if (c.generalRunning) queued.erase(queued.begin());
  EXPECT_EQ(queued, c.queued);
  EXPECT_FALSE(actions->isAddingJob.get());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddJobs,
    ::testing::Values(
        AddCase{"OnlyBlank", " \n\t\n ", {}, {}, false, {}, 0, true, " \n\t\n ", std::nullopt, {}, {}, {}},
        AddCase{"OneLink", "  " + kA + "  ", {}, {}, false, {kA}, 1, false, "", std::nullopt,
                {"Job added to your workspace"}, {"added-1"}, {}},
        AddCase{"TwoLinksJoinTheQueue", kA + "\n" + kB, {}, {}, false, {kA, kB}, 1, false, "", std::nullopt,
                {"Added 2 jobs. Choose Auto Apply to prepare your queue."}, {}, {"added-1", "added-2"}},
        AddCase{"TheSameLinkTwiceIsOneLink", kA + "\n" + kA + "\n", {}, {}, false, {kA}, 1, false, "",
                std::nullopt, {"Job added to your workspace"}, {"added-1"}, {}},
        AddCase{"FiftyOneLines", jobLinks(51), {}, {}, false, {}, 0, true, jobLinks(51),
                "Paste up to 50 job URLs, one per line.", {}, {}, {}},
        AddCase{"NotALink", kA + "\nftp://jobs.example.com/x", {}, {}, false, {}, 0, true,
                kA + "\nftp://jobs.example.com/x", "Line 2 needs a valid http(s) job URL.", {}, {}, {}},
        AddCase{"BatchWhileTheQueueRuns", kA + "\n" + kB + "\n" + kC, {}, {}, true, {}, 0, true,
                kA + "\n" + kB + "\n" + kC, "Wait for the current Auto Apply batch before adding another batch.",
                {}, {}, {}},
        AddCase{"OneLinkWhileTheQueueRuns", kA, {}, {}, true, {kA}, 1, false, "", std::nullopt,
                {"Job added to your workspace"}, {"added-1"}, {}},
        AddCase{"TheSecondOfThreeFails", kA + "\n" + kB + "\n" + kC, {kB}, {}, false, {kA, kB, kC}, 1, true, kB,
                "Added 2 · Failed 1 · Not attempted 0. " + kFail + " (" + kB + ")", {}, {}, {"added-1", "added-3"}},
        AddCase{"AllFail", kA + "\n" + kB, {kA, kB}, {}, false, {kA, kB}, 1, true, kA + "\n" + kB,
                "Added 0 · Failed 2 · Not attempted 0. " + kFail + " (" + kB + ")", {}, {}, {}},
        AddCase{"RefreshFailsAfterEveryLinkWasAdded", kA + "\n" + kB, {}, "Network is down.", false, {kA, kB}, 1,
                false, "", std::nullopt,
                {"Added 2 jobs. Choose Auto Apply to prepare your queue. Jobs are saved; workspace refresh failed: "
                 "Network is down."},
                {}, {"added-1", "added-2"}},
        AddCase{"RefreshFailsWithALinkLeft", kA + "\n" + kB, {kA}, "Network is down.", false, {kA, kB}, 1, true, kA,
                "Added 1 · Failed 1 · Not attempted 0. " + kFail + " (" + kA +
                    ") Jobs are saved; workspace refresh failed: Network is down.",
                {}, {}, {"added-2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsFixture, OpeningTheSheetClearsTheErrorAndKeepsTheText) {
  actions->openAddJobs();
  addLinks("not a link");
  ASSERT_TRUE(actions->addJobError.get());
  actions->showAddJob = false;
  actions->openAddJobs();
  EXPECT_TRUE(actions->showAddJob.get());
  EXPECT_FALSE(actions->addJobError.get());
  EXPECT_EQ(actions->newJobURL.get(), "not a link");
}

TEST_F(ActionsFixture, AStopTakesEffectAfterTheCurrentLinkAndASecondSubmitWaits) {
  const std::string text = jobLinks(5);
  heldLink = "https://jobs.example.com/jobs/1";
  actions->newJobURL = text;
  auto handle = spawn(actions->addJob());
  ASSERT_TRUE(test::pumpUntil([&] { return posted.size() == 1; }));
  EXPECT_TRUE(actions->isAddingJob.get());
  run(actions->addJob());  // a second submit while one runs changes nothing
  EXPECT_EQ(posted.size(), 1u);
  actions->jobImport().requestStop();
  EXPECT_TRUE(actions->jobImport().progress.get()->isStopping);
  released = true;
  ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(actions->newJobURL.get(),
            "https://jobs.example.com/jobs/2\nhttps://jobs.example.com/jobs/3\nhttps://jobs.example.com/jobs/4\n"
            "https://jobs.example.com/jobs/5");
  EXPECT_EQ(actions->addJobError.get(), std::optional<std::string>("Added 1 · Failed 0 · Not attempted 4. Stopped "
                                                                   "after the current link. Added jobs stay saved."));
  EXPECT_EQ(ids(general->queuedJobs().get()), std::vector<std::string>{"added-1"});
}

TEST_F(ActionsFixture, ACancelledRequestKeepsTheUnconfirmedLinks) {
  auto inner = service.add;
  service.add = [this, inner](std::string url, bool refresh) -> Task<Job> {
    if (url == kB) {
      posted.push_back(url);
      throw CancellationError();
    }
    co_return co_await inner(std::move(url), refresh);
  };
  actions = makeActions();
  addLinks(kA + "\n" + kB + "\n" + kC);
  EXPECT_EQ(actions->newJobURL.get(), kB + "\n" + kC);
  EXPECT_EQ(actions->addJobError.get(),
            std::optional<std::string>("Import canceled. 1 confirmed jobs stay saved. A canceled request may already "
                                       "have been saved; refresh the workspace before retrying its link."));
  EXPECT_TRUE(toasts.empty());
}

// ---- LinkedIn ----

struct SearchCase {
  const char* name;
  std::vector<std::string> urls;
  std::optional<std::string> discoveryFailure;
  std::set<std::string> failing;
  bool listEmpty = false;
  std::vector<std::string> toasts;
  std::size_t adds = 0;
};

class LinkedInSearch : public ActionsFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(LinkedInSearch, AddsEachFoundJobInOrderAndReportsOneToast) {
  const SearchCase& c = GetParam();
  discovered = c.urls;
  discoveryFailure = c.discoveryFailure;
  failingLinks = c.failing;
  if (c.listEmpty) linkedInJobs.clear();
  actions->searchAndStartLinkedInAutoApply("Data Analyst", "Denver");
  ASSERT_TRUE(test::pumpUntil([&] { return !toasts.empty(); }));
  test::pumpIdle();
  EXPECT_EQ(toasts, c.toasts);
  EXPECT_EQ(posted.size(), c.adds);
  EXPECT_EQ(std::vector<std::string>(posted.begin(), posted.end()),
            std::vector<std::string>(c.urls.begin(), c.urls.begin() + static_cast<long>(c.adds)));
  for (bool refresh : refreshAfter) EXPECT_TRUE(refresh);  // every add refreshes the job list
  EXPECT_TRUE(linkedIn->queuedJobs().get().empty());       // a search queues nothing
}

std::vector<std::string> linkedInURLs(int count) {
  std::vector<std::string> urls;
  for (int index = 1; index <= count; ++index) urls.push_back("https://www.linkedin.com/jobs/view/" + std::to_string(index));
  return urls;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkedInSearch,
    ::testing::Values(
        SearchCase{"DiscoveryFails", {}, "Sign in to LinkedIn before searching for Easy Apply jobs.", {}, false,
                   {"Sign in to LinkedIn before searching for Easy Apply jobs."}, 0},
        SearchCase{"NothingFound", {}, std::nullopt, {}, false, {"No recent LinkedIn Easy Apply jobs matched that search."}, 0},
        SearchCase{"TwentyFiveFound", linkedInURLs(25), std::nullopt, {}, false,
                   {"Found 25 LinkedIn jobs. Use + to add the jobs you want to Auto Apply."}, 25},
        SearchCase{"OneOfTwoAdded", linkedInURLs(2), std::nullopt, {"https://www.linkedin.com/jobs/view/1"}, false,
                   {"Found 1 LinkedIn jobs. Use + to add the jobs you want to Auto Apply."}, 2},
        SearchCase{"EveryAddFailsShowsTheLastFailure", linkedInURLs(2), std::nullopt,
                   {"https://www.linkedin.com/jobs/view/1", "https://www.linkedin.com/jobs/view/2"}, false,
                   {"The local service could not add this job. (https://www.linkedin.com/jobs/view/2)"}, 2},
        SearchCase{"AddedButNotListed", linkedInURLs(1), std::nullopt, {}, true,
                   {"LinkedIn jobs were found but could not be prepared."}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsFixture, ASearchWhileDiscoveringOrWhileTheQueueRunsDoesNothing) {
  discovered = linkedInURLs(3);
  discovering = true;
  actions->searchAndStartLinkedInAutoApply("Analyst", "Denver");
  discovering = false;
  makeRunning(linkedIn, *linkedInDriver, queueJob("li", "https://www.linkedin.com/jobs/view/9"));
  actions->searchAndStartLinkedInAutoApply("Analyst", "Denver");
  test::pumpIdle();
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(ActionsFixture, StartingTheLinkedInQueue) {
  // Nothing queued: only the toast, and a pending start keeps its value.
  actions->linkedInAutoStartPending = true;
  actions->startLinkedInAutoApply();
  EXPECT_EQ(toasts, std::vector<std::string>{
                        "Add jobs to Auto Apply using + first. Opening or searching a job does not queue it."});
  EXPECT_TRUE(actions->linkedInAutoStartPending);
  // Signed out: LinkedIn opens, the start waits for the sign-in.
  linkedIn->enqueue(queueJob("li", "https://www.linkedin.com/jobs/view/1"));
  signedIn = false;
  actions->startLinkedInAutoApply();
  ASSERT_TRUE(test::pumpUntil([&] { return linkedInOpens == 1; }));
  EXPECT_TRUE(queueStarts.empty());
  EXPECT_TRUE(actions->linkedInAutoStartPending);
  // Signed in: the queue starts and the pending start is cleared.
  signedIn = true;
  actions->startLinkedInAutoApply();
  EXPECT_EQ(queueStarts, std::vector<std::string>{"linkedIn"});
  EXPECT_FALSE(actions->linkedInAutoStartPending);
}

// ---- GPT picks ----

BrowserReviewRun reviewOf(const Job& job, bool ready) {
  BrowserReviewRun review;
  review.job = job;
  review.ready = ready;
  return review;
}

// Tests that the picks whose review is not ready yet are queued afresh on the general queue and run,
// from any page.
TEST_F(ActionsFixture, GPTPicksAreQueuedAfreshAndRun) {
  const Job reviewed = queueJob("reviewed", "https://x.example/reviewed");
  const Job draft = queueJob("draft", "https://x.example/draft");
  Job applied = queueJob("applied", "https://x.example/applied");
  applied.state = "applied";
  Job queuedBefore = queueJob("again", "https://x.example/again");
  queuedBefore.title = "Earlier copy";
  general->enqueue(queuedBefore);
  general->enqueue(queueJob("other", "https://x.example/other"));
  reviews = {reviewOf(reviewed, true), reviewOf(draft, false)};
  generalDriver->held.insert("open:draft");
  page = WorkspacePage::linkedIn;

  const Job again = queueJob("again", "https://x.example/again");
  actions->prepareGPTJobs({reviewed, draft, applied, again});
  EXPECT_TRUE(toasts.empty());
  EXPECT_EQ(page, WorkspacePage::applications);
  EXPECT_TRUE(actions->openingGPTReview);
  // The earlier entry went; both picks were queued at the end, in the order given.
  EXPECT_EQ(ids(general->queuedJobs().get()), (std::vector<std::string>{"other", "draft", "again"}));
  EXPECT_EQ(general->queuedJobs().get().back().title, again.title);
  ASSERT_TRUE(test::pumpUntil([&] { return generalDriver->isWaiting("open:draft"); }));
  EXPECT_TRUE(general->isActive());
  EXPECT_EQ(general->total().get(), 2) << "the run covers only the picks";
}

// Tests the two refusals: a running batch on either queue, and picks already in Review.
TEST_F(ActionsFixture, GPTPicksAreRefusedWhileABatchRunsOrWhenAllAreInReview) {
  const Job pick = queueJob("pick", "https://x.example/pick");
  reviews = {reviewOf(pick, true)};
  page = WorkspacePage::companies;
  actions->prepareGPTJobs({pick});
  EXPECT_EQ(toasts, std::vector<std::string>{"These applications are already in Review."});
  EXPECT_EQ(page, WorkspacePage::companies);
  EXPECT_FALSE(actions->openingGPTReview);

  reviews.clear();
  makeRunning(linkedIn, *linkedInDriver, queueJob("li", "https://www.linkedin.com/jobs/view/1"));
  toasts.clear();
  actions->prepareGPTJobs({pick});
  EXPECT_EQ(toasts, std::vector<std::string>{"Stop the current Auto Apply batch before preparing GPT matches."});
  EXPECT_TRUE(general->queuedJobs().get().empty());
  EXPECT_EQ(page, WorkspacePage::companies);
  EXPECT_FALSE(actions->openingGPTReview);
}

// ---- Pipeline actions ----

struct PipelineCase {
  const char* name;
  std::string action;
  WorkspacePage pageBefore;
  std::optional<std::string> failure;
  // Expected.
  WorkspacePage pageAfter;
  std::vector<std::string> toasts;
  int searches;
  std::vector<std::string> pipelineStarts;
  std::vector<std::string> queueStarts;
};

class Pipeline : public ActionsFixture, public ::testing::WithParamInterface<PipelineCase> {};

TEST_P(Pipeline, EachActionGoesWhereItBelongs) {
  const PipelineCase& c = GetParam();
  actions = makeActions();
  linkedIn->enqueue(queueJob("li", "https://www.linkedin.com/jobs/view/1"));
  page = c.pageBefore;
  pipelineFailure = c.failure;
  actions->runPipeline(c.action);
  ASSERT_TRUE(test::pumpUntil([&] {
    return static_cast<int>(pipelineStarts.size() + queueStarts.size()) + searches + static_cast<int>(toasts.size()) >
           0;
  }));
  test::pumpIdle();
  EXPECT_EQ(page, c.pageAfter);
  EXPECT_EQ(toasts, c.toasts);
  EXPECT_EQ(searches, c.searches);
  EXPECT_EQ(pipelineStarts, c.pipelineStarts);
  EXPECT_EQ(queueStarts, c.queueStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pipeline,
    ::testing::Values(
        PipelineCase{"DiscoverOnCompanies", "discover", WorkspacePage::companies, {}, WorkspacePage::applications,
                     {}, 1, {}, {}},
        PipelineCase{"PrepareOnLinkedIn", "prepare", WorkspacePage::linkedIn, {}, WorkspacePage::linkedIn, {}, 0,
                     {}, {"linkedIn"}},
        PipelineCase{"PrepareOnCompanies", "prepare", WorkspacePage::companies, {}, WorkspacePage::applications,
                     {}, 0, {}, {"general"}},
        PipelineCase{"TrackAccepted", "track", WorkspacePage::companies, {}, WorkspacePage::companies,
                     {"Track started locally"}, 0, {"track"}, {}},
        PipelineCase{"TrackRefused", "track", WorkspacePage::applications,
                     "Could not connect to the local service.", WorkspacePage::applications,
                     {"Could not connect to the local service."}, 0, {"track"}, {}},
        PipelineCase{"DailyDiscover", "daily-discover", WorkspacePage::applications, {},
                     WorkspacePage::applications, {"Daily-Discover started locally"}, 0, {"daily-discover"}, {}},
        PipelineCase{"LetterCaseMatters", "Discover", WorkspacePage::linkedIn, {}, WorkspacePage::linkedIn,
                     {"Discover started locally"}, 0, {"Discover"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The way to the local service ----

// Every job operation that starts after the local service went is cancelled, the search as well.
TEST(WorkspaceServiceJobs, EveryCallAfterTheServiceWentIsCancelled) {
  WorkspaceServiceJobs gone{std::weak_ptr<DesktopService>()};
  const std::vector<std::pair<const char*, std::function<Task<void>()>>> calls = {
      {"deleteJob", [&] { return gone.deleteJob(queueJob("a", "https://jobs.example.com/a")); }},
      {"deleteAllJobs", [&]() -> Task<void> { (void)co_await gone.deleteAllJobs(); }},
      {"addJob", [&]() -> Task<void> { (void)co_await gone.addJob("https://jobs.example.com/b", true); }},
      {"refreshAfterJobImport", [&] { return gone.refreshAfterJobImport(); }},
      {"searchLatestJobs", [&] { return gone.searchLatestJobs(); }},
      {"startPipeline", [&] { return gone.startPipeline("track"); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_THROW(blockOn(call()), CancellationError);
  }
  EXPECT_TRUE(gone.applicationReviews().empty());
}

}  // namespace
}  // namespace tavix
