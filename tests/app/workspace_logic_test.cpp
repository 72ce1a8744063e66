// The workspace's rules without a display: job selection and its detail-load guards, the toast's
// lifetime on the runtime's clock.
#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <map>
#include <stdexcept>

#include "app/content_view.h"
#include "app/job_selection.h"
#include "app/workspace_job_list.h"
#include "app/tavix_application.h"
#include "app/workspace_toast.h"
#include "app/workspace_tour.h"
#include "support/app/fake_workspace_shell.h"
#include "cloud/portal_tour_history.h"
#include "platform/async/awaiters.h"
#include "service/service_test_support.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

template <class Predicate>
bool runUntil(Predicate done, std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

Job makeJob(const std::string& id) {
  Job job;
  job.id = id;
  job.url = "https://jobs.example.com/" + id;
  job.targetURL = job.url;
  job.company = "Example";
  job.title = "Listed " + id;
  return job;
}

// A detail service whose replies the test releases one by one.
struct FakeDetails {
  struct Pending {
    bool released = false;
    std::optional<std::string> failure;
    bool started = false;
  };
  std::map<std::string, std::shared_ptr<Pending>> pending;
  int requests = 0;

  std::shared_ptr<Pending> slot(const std::string& id) {
    auto& entry = pending[id];
    if (!entry) entry = std::make_shared<Pending>();
    return entry;
  }
  std::function<Task<Job>(Job)> port() {
    return [this](Job job) -> Task<Job> {
      ++requests;
      auto entry = slot(job.id);
      entry->started = true;
      while (!entry->released) co_await sleepFor(2ms);
      if (entry->failure) throw std::runtime_error(*entry->failure);
      job.title = "Loaded " + job.id;
      co_return job;
    };
  }
  void succeed(const std::string& id) { slot(id)->released = true; }
  void fail(const std::string& id, std::string message) {
    slot(id)->failure = std::move(message);
    slot(id)->released = true;
  }
};

struct SelectionFixture : ::testing::Test {
  FakeDetails details;
  std::vector<std::string> toasts;
  std::vector<std::string> hidden;
  std::vector<std::string> stops;
  std::string filter = "All";
  bool queueActive = false, queueParallel = false;
  std::vector<BrowserReviewRun> reviews;
  std::vector<std::string> continued;
  std::vector<std::string> tabsShown;    // job ids, one per selection that showed its tab
  std::vector<std::string> tabUpdates;   // "<tab's job id>:<loaded title>"
  std::vector<std::string> tabsRemoved;  // job ids whose tabs were closed

  // The page's workspace as the fixture's variables.
  struct Workspace final : JobSelectionDelegate {
    SelectionFixture& f;
    std::function<Task<Job>(Job)> details;
    explicit Workspace(SelectionFixture& fixture) : f(fixture), details(fixture.details.port()) {}
    [[nodiscard]] bool queueIsActive() const override { return f.queueActive; }
    [[nodiscard]] bool queueIsParallel() const override { return f.queueParallel; }
    void stopQueue(const std::string& message) override { f.stops.push_back(message); }
    [[nodiscard]] std::string selectedFilter() const override { return f.filter; }
    [[nodiscard]] std::vector<BrowserReviewRun> applicationReviews() const override { return f.reviews; }
    Task<void> continueSavedReview(BrowserReviewRun run) override {
      f.continued.push_back(run.id);
      co_return;
    }
    UpdateTab selectJobTab(const Job& job) override {
      f.tabsShown.push_back(job.id);
      return [this, tab = job.id](const Job& loaded) { f.tabUpdates.push_back(tab + ":" + loaded.title.value_or("")); };
    }
    void removeJobTabs(const std::string& id) override { f.tabsRemoved.push_back(id); }
    void recordTourSelection(const Job&) override {}
    void hideExpiredJob(const Job& job) override { f.hidden.push_back(job.id); }
    Task<Job> detail(Job job) override { return details(std::move(job)); }
    void showToast(const std::string& message) override { f.toasts.push_back(message); }
  };
  Workspace workspace{*this};

  std::shared_ptr<JobSelection> make(JobSelection::PageKind kind) { return JobSelection::create(kind, workspace); }
};

TEST_F(SelectionFixture, ALateResultOfAnEarlierSelectionIsDropped) {
  auto selection = make(JobSelection::PageKind::applications);
  selection->select(makeJob("a"));
  ASSERT_TRUE(runUntil([&] { return details.slot("a")->started; }));
  selection->select(makeJob("b"));
  ASSERT_TRUE(runUntil([&] { return details.slot("b")->started; }));
  details.succeed("a");
  // A's cancelled load writes nothing: b stays listed and loading.
  for (int turn = 0; turn < 50; ++turn) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(selection->selectionID(), "b");
  EXPECT_EQ(selection->detailJob()->title, "Listed b");
  EXPECT_TRUE(selection->detailLoading());
  details.succeed("b");
  ASSERT_TRUE(runUntil([&] { return !selection->detailLoading(); }));
  EXPECT_EQ(selection->detailJob()->title, "Loaded b");
  EXPECT_TRUE(toasts.empty());
  // Each selection showed its job's tab; only the current one's tab receives its loaded record.
  EXPECT_EQ(tabsShown, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(tabUpdates, std::vector<std::string>{"b:Loaded b"});
}

TEST_F(SelectionFixture, AnExpiredJobIsHiddenAndDeselectedOnTheApplicationsPage) {
  auto selection = make(JobSelection::PageKind::applications);
  selection->select(makeJob("a"));
  details.fail("a", "This posting has EXPIRED at its source.");
  ASSERT_TRUE(runUntil([&] { return !toasts.empty(); }));
  EXPECT_EQ(toasts, std::vector<std::string>{"This posting has EXPIRED at its source."});
  EXPECT_EQ(hidden, std::vector<std::string>{"a"});
  EXPECT_EQ(tabsRemoved, std::vector<std::string>{"a"});
  EXPECT_TRUE(tabUpdates.empty());
  EXPECT_FALSE(selection->selectionID().has_value());
  EXPECT_FALSE(selection->detailJob().has_value());
  EXPECT_FALSE(selection->detailLoading());
}

TEST_F(SelectionFixture, OnTheLinkedInPageAnExpiredJobOnlyShowsTheMessage) {
  auto selection = make(JobSelection::PageKind::linkedIn);
  selection->select(makeJob("a"));
  EXPECT_FALSE(selection->detailJob().has_value());  // the LinkedIn page keeps no detail record
  details.fail("a", "Job expired");
  ASSERT_TRUE(runUntil([&] { return !toasts.empty(); }));
  EXPECT_TRUE(hidden.empty());
  EXPECT_TRUE(tabsRemoved.empty());
  EXPECT_EQ(selection->selectionID(), "a");
  EXPECT_FALSE(selection->detailLoading());
}

TEST_F(SelectionFixture, AFailureForAJobNoLongerSelectedShowsNothing) {
  auto selection = make(JobSelection::PageKind::applications);
  selection->select(makeJob("a"));
  ASSERT_TRUE(runUntil([&] { return details.slot("a")->started; }));
  selection->select(makeJob("b"));
  details.fail("a", "Job expired");
  details.succeed("b");
  ASSERT_TRUE(runUntil([&] { return !selection->detailLoading(); }));
  EXPECT_TRUE(toasts.empty());
  EXPECT_TRUE(hidden.empty());
  EXPECT_EQ(selection->selectionID(), "b");
}

TEST_F(SelectionFixture, ReviewFilterContinuesASavedReviewWithoutADetailRequest) {
  auto selection = make(JobSelection::PageKind::applications);
  BrowserReviewRun review;
  review.id = "review-1";
  review.job = makeJob("other-id");
  review.job.url = makeJob("a").url;  // the same posting URL
  reviews = {review};
  filter = "Review";
  selection->select(makeJob("a"));
  ASSERT_TRUE(runUntil([&] { return !continued.empty(); }));
  EXPECT_EQ(continued, std::vector<std::string>{"review-1"});
  EXPECT_EQ(selection->selectionID(), "a");
  EXPECT_FALSE(selection->detailJob().has_value());
  EXPECT_FALSE(selection->detailLoading());
  EXPECT_EQ(details.requests, 0);

  filter = "All";  // under any other filter the ordinary steps run
  selection->select(makeJob("a"));
  EXPECT_TRUE(selection->detailLoading());
  details.succeed("a");
  ASSERT_TRUE(runUntil([&] { return !selection->detailLoading(); }));
  EXPECT_EQ(details.requests, 1);
}

TEST_F(SelectionFixture, OnlyASerialRunOfThePagesQueueIsStopped) {
  auto applications = make(JobSelection::PageKind::applications);
  queueActive = true;
  queueParallel = true;
  applications->select(makeJob("a"));
  EXPECT_TRUE(stops.empty());
  queueParallel = false;
  applications->select(makeJob("a"));
  auto linkedIn = make(JobSelection::PageKind::linkedIn);
  linkedIn->select(makeJob("b"));
  EXPECT_EQ(stops, (std::vector<std::string>{JobSelection::kStoppedBySelection,
                                             JobSelection::kLinkedInStoppedBySelection}));
  details.succeed("a");
  details.succeed("b");
  ASSERT_TRUE(runUntil([&] { return !applications->detailLoading() && !linkedIn->detailLoading(); }));
}

TEST_F(SelectionFixture, ALoadOutlivingItsSelectionObjectWritesNothing) {
  auto selection = make(JobSelection::PageKind::applications);
  selection->select(makeJob("a"));
  ASSERT_TRUE(runUntil([&] { return details.slot("a")->started; }));
  selection->cancel();
  selection.reset();
  details.fail("a", "Job expired");
  for (int turn = 0; turn < 50; ++turn) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(toasts.empty());
  EXPECT_TRUE(hidden.empty());
}

// The toast's lifetime, measured on the monotonic clock the runtime's timers use.
TEST(WorkspaceToast, ANewerToastIsNotClearedByAnOlderTimer) {
  auto toast = WorkspaceToast::create();
  std::vector<std::pair<std::optional<std::string>, std::chrono::steady_clock::time_point>> changes;
  sigc::connection connection = toast->toast.willChange().connect(
      [&](const std::optional<std::string>& value) { changes.emplace_back(value, std::chrono::steady_clock::now()); });
  const auto first = std::chrono::steady_clock::now();
  toast->show("Job added to your workspace");
  // Post a different message after about a second (not before).
  std::optional<std::chrono::steady_clock::time_point> second;
  ASSERT_TRUE(runUntil([&] { return std::chrono::steady_clock::now() - first >= 1s; }));
  second = std::chrono::steady_clock::now();
  toast->show("Added 2 jobs. Choose Auto Apply to prepare your queue.");
  ASSERT_TRUE(runUntil([&] { return !toast->toast.get().has_value(); }));
  connection.disconnect();
  // Three changes: the first posting, the second posting, and one clearing that came from the
  // second posting's own timer, at least three seconds after it.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1].first, "Added 2 jobs. Choose Auto Apply to prepare your queue.");
  EXPECT_FALSE(changes[2].first.has_value());
  EXPECT_GE(changes[2].second - *second, WorkspaceToast::kLifetime);
}

TEST(WorkspaceToast, TheSameTextPostedTwiceClearsAtTheFirstTimer) {
  auto toast = WorkspaceToast::create();
  const auto first = std::chrono::steady_clock::now();
  toast->show("Job deleted");
  ASSERT_TRUE(runUntil([&] { return std::chrono::steady_clock::now() - first >= 1500ms; }));
  const auto second = std::chrono::steady_clock::now();
  toast->show("Job deleted");
  ASSERT_TRUE(runUntil([&] { return !toast->toast.get().has_value(); }));
  const auto cleared = std::chrono::steady_clock::now();
  EXPECT_GE(cleared - first, WorkspaceToast::kLifetime);
  // Cleared by the first posting's timer: before the second posting's three seconds ran out.
  EXPECT_LT(cleared - second, WorkspaceToast::kLifetime);
}

// The list loaded again after a run: a load the service refuses tells the user in the toast and
// leaves the list shown as it was.
TEST(WorkspaceJobListReload, AFailedLoadIsToastedAndTheListStays) {
  ScriptedServer server;
  server.replyJson(500, R"({"error":"The queue is being rebuilt."})");
  DesktopService::Options options;
  options.cloud = std::make_shared<FakeCloudAccount>();
  auto service = DesktopService::create(server.url(), "TOKEN", options);
  service->jobs.set({makeJob("a"), makeJob("b")});
  service->jobsRevision.set(1);
  test::FakeWorkspaceShell shell;
  {
    WorkspaceJobList list(service, shell);
    ASSERT_EQ(list.shownJobs().size(), 2u);
    list.reloadAfterRun();
    ASSERT_TRUE(runUntil([&] { return !shell.toasts.empty(); }));
    EXPECT_EQ(shell.toasts, std::vector<std::string>{"The job list could not be refreshed: The queue is being rebuilt."});
    ASSERT_EQ(server.received().size(), 1u);  // the load reached the service and stopped at its refusal
    ASSERT_EQ(list.shownJobs().size(), 2u);
    EXPECT_EQ(list.shownJobs()[1].title, "Listed b");
    EXPECT_EQ(service->jobsRevision.get(), 1);
    list.stop();
  }
  service->stop();
}

TEST(WorkspacePage, TitlesRoundTripExactly) {
  for (auto page : {WorkspacePage::applications, WorkspacePage::linkedIn, WorkspacePage::companies}) {
    EXPECT_EQ(workspacePageFromTitle(workspacePageTitle(page)), page);
  }
  EXPECT_FALSE(workspacePageFromTitle("linkedin").has_value());
  EXPECT_FALSE(workspacePageFromTitle("Jobs").has_value());
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

// ---- The guided tour's hook ----

// What marking the tour presented does (the workspace's page is the shell's).
struct TourWorkspace final : WorkspaceTourDelegate {
  std::function<void()> presented = [] {};

  explicit TourWorkspace(std::function<void()> markPresented = [] {}) : presented(std::move(markPresented)) {}
  void markPortalTourPresented() override { presented(); }
};

TEST(WorkspaceTourHook, ARunShowsApplicationsAndGivesThePageBack) {
  struct Case {
    WorkspacePage before;
    WorkspacePage duringRun;  // where the user is when the run ends
    bool restoring;           // the page given back counts as no user change
  };
  const Case cases[] = {
      {WorkspacePage::companies, WorkspacePage::applications, true},
      {WorkspacePage::linkedIn, WorkspacePage::applications, true},
      {WorkspacePage::applications, WorkspacePage::applications, false},
      {WorkspacePage::companies, WorkspacePage::companies, false},
  };
  for (const auto& c : cases) {
    PortalTourProgress progress;
    test::FakeWorkspaceShell shell;
    WorkspacePage& page = shell.shownPage;
    page = c.before;
    TourWorkspace workspace;
    WorkspaceTourHook hook(progress, shell, workspace);
    hook.showPortalTourChanged(false);  // first shown without a tour: nothing happens
    EXPECT_EQ(page, c.before);
    EXPECT_FALSE(progress.isActive());

    progress.step = PortalTourStep::fill;
    hook.showPortalTourChanged(true);
    EXPECT_EQ(page, WorkspacePage::applications);
    EXPECT_EQ(progress.step.get(), PortalTourStep::search);
    EXPECT_TRUE(progress.isActive());
    EXPECT_EQ(hook.pageBeforeTour(), c.before);
    const std::string firstSession = hook.tourSession();
    EXPECT_FALSE(firstSession.empty());

    page = c.duringRun;
    hook.showPortalTourChanged(false);
    EXPECT_EQ(page, c.before);
    EXPECT_FALSE(progress.isActive());
    EXPECT_FALSE(hook.pageBeforeTour());
    EXPECT_EQ(hook.restoringTourPage(), c.restoring);
    EXPECT_EQ(hook.consumeRestoringPageChange(), c.restoring);
    EXPECT_FALSE(hook.consumeRestoringPageChange());  // spent once

    hook.showPortalTourChanged(false);  // ended twice: nothing more
    EXPECT_EQ(page, c.before);
    hook.showPortalTourChanged(true);
    EXPECT_NE(hook.tourSession(), firstSession);  // a new run, a new session
  }
}

// Tests the mended fault: the tour's overlay once shown is remembered for the account, so that the
// next onboarding state loaded (every launch) no longer offers it; a run without the overlay (the
// local service not connected) offers it again.
TEST(WorkspaceTourHook, TheShownOverlayIsRememberedForTheAccount) {
  const std::optional<std::string> subject = "subject-1";
  const std::optional<std::string> api = "https://cloud.example/";
  PortalTourHistory history(UserDefaults::inMemory());
  PortalTourProgress progress;
  test::FakeWorkspaceShell shell;
  TourWorkspace workspace([&] { history.markPresented(subject, api); });
  WorkspaceTourHook hook(progress, shell, workspace);
  ASSERT_TRUE(history.shouldPresent(subject, api, true));
  hook.showPortalTourChanged(true);
  hook.overlayShownChanged(false);
  EXPECT_TRUE(history.shouldPresent(subject, api, true)) << "a run whose overlay never showed";
  hook.overlayShownChanged(true);
  hook.showPortalTourChanged(false);
  hook.overlayShownChanged(false);
  EXPECT_FALSE(history.shouldPresent(subject, api, true));
}

TEST(PortalTourProgress, OnlyAnActiveTourRecordsEvents) {
  PortalTourProgress progress;
  progress.step = PortalTourStep::filter;
  progress.record(PortalTourProgress::Event::filtered);
  EXPECT_EQ(progress.step.get(), PortalTourStep::filter);  // not active
  progress.start();
  progress.record(PortalTourProgress::Event::selected, std::string("https://jobs.example.com/a"));
  EXPECT_EQ(progress.pinnedJobURL(), std::nullopt);  // a selection before the job step pins nothing
  EXPECT_EQ(progress.step.get(), PortalTourStep::search);
  progress.record(PortalTourProgress::Event::filtered);
  EXPECT_EQ(progress.step.get(), PortalTourStep::search);  // not the event of this step
  progress.step = PortalTourStep::filter;
  progress.record(PortalTourProgress::Event::filtered);
  EXPECT_EQ(progress.step.get(), PortalTourStep::matches);
  progress.record(PortalTourProgress::Event::contextSaved);
  EXPECT_EQ(progress.step.get(), PortalTourStep::matches);  // only the Context step hears it
  progress.step = PortalTourStep::context;
  progress.record(PortalTourProgress::Event::contextSaved);
  EXPECT_EQ(progress.step.get(), PortalTourStep::employer);
}

// Tests the mended fault: on a 1366 x 768 screen with a desktop top bar the window was taller than
// the screen (its content never below 720 high, plus the header bar). The window now keeps its
// designed sizes where the work area allows and takes the work area where it does not.
TEST(MainWindowFit, KeepsTheDesignedSizesWhereTheScreenAllows) {
  struct Case {
    const char* name;
    int workWidth, workHeight;
    MainWindowFit fit;
  };
  // A header bar of 46 and a frame of 4 on each side: chrome 8 wide, 54 high.
  const Case cases[] = {
      {"full HD", 1920, 1053, {1180, 720, 1440, 900}},
      {"1366 x 768 with a top bar", 1366, 741, {1180, 687, 1358, 687}},
      {"1280 x 720 without panels", 1280, 720, {1180, 666, 1272, 666}},
      {"1024 x 600", 1024, 600, {1016, 546, 1016, 546}},
      {"smaller than usable", 640, 400, {800, 480, 800, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mainWindowFit(c.workWidth, c.workHeight, 8, 54), c.fit);
  }
}

}  // namespace
}  // namespace tavix
