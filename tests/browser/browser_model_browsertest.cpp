// Tests of the browser core in WebKit on fixture pages: construction, tabs, typed addresses, the
// navigation decision, the delegates and the load failures.
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser_test_support.h"
#include "browser/preparation_state.h"
#include "platform_ui/native_input/native_input.h"
#include "platform_ui/web/worker_window.h"
#include "support/test_support/case_name.h"
#include "support/test_support/loopback_port.h"

namespace tavix {
// Reaches the load timer, whose time-out a test does not wait for.
class BrowserModelTestPeer {
 public:
  // Ends the load timer now, as its time-out would, when it runs.
  static void expireLoadTimer(BrowserModel& model) {
    if (model.loadTimer_ == 0) return;
    g_source_remove(std::exchange(model.loadTimer_, 0));
    model.loadTimedOut();
  }
};
}  // namespace tavix

namespace tavix::testing {
namespace {

using Case = ApplicationForm::AssistState::Case;

constexpr const char* kApply = "jobs.example-careers.test/apply/senior-backend-engineer.html";
constexpr const char* kLinks = "jobs.example-careers.test/browser/links.html";

class BrowserModelTest : public BrowserFixture {};

TEST_F(BrowserModelTest, NewModelHasItsViewAndInitialState) {
  EXPECT_NE(browser_->webView(), nullptr);
  EXPECT_EQ(browser_->title.get(), "Application workspace");
  EXPECT_EQ(browser_->address.get(), "");
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::idle());
  EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(browser_->webView())));
  browser_->goBack();  // no history: nothing happens
  browser_->goForward();
  EXPECT_FALSE(browser_->isLoading.get());
  std::weak_ptr<BrowserModel> released = BrowserModel::create(service_, fakes_->dependencies(), store_);
  EXPECT_TRUE(released.expired()) << "the view and its message channel do not keep the model alive";
}

// Tests opening, selecting, relabelling and closing tabs, and where the selection goes on close.
TEST_F(BrowserModelTest, TabsOpenSelectRelabelAndClose) {
  const Job job = jobAt("job-1", site(kApply));
  auto jobTab = browser_->selectJobTab(job);
  ASSERT_NE(jobTab, browser_);
  EXPECT_EQ(browser_->activeBrowser(), jobTab);
  EXPECT_EQ(jobTab->tabLabel(), "Senior Backend Engineer") << "a queue-job tab is labelled by its job";
  EXPECT_EQ(browser_->selectJobTab(job), jobTab) << "the same job reuses its tab";
  EXPECT_EQ(browser_->childTabs->size(), 1u);
  show(jobTab);
  waitForPage(jobTab, kApply);
  // The title arrives with its own notification, which may follow the end of the load.
  EXPECT_TRUE(waitUntil([&] { return jobTab->title.get() == "Apply: Senior Backend Engineer · Example Careers"; }))
      << jobTab->title.get();

  auto other = browser_->openTab(site(kLinks), std::nullopt, jobTab);
  ASSERT_NE(other, nullptr);
  other->returnTabID = jobTab->tabID;
  EXPECT_EQ(browser_->activeBrowser(), other);
  show(other);
  waitForPage(other, kLinks);
  EXPECT_TRUE(waitUntil([&] { return other->tabLabel() == "Links that leave the page"; }))
      << "other tabs are labelled by the page title, not " << other->tabLabel();
  EXPECT_EQ(browser_->openTab("mailto:someone@example.com", std::nullopt, nullptr), nullptr);
  EXPECT_EQ(browser_->childTabs->size(), 2u);

  browser_->selectTab(browser_->tabID);
  EXPECT_EQ(browser_->activeTabID.get(), std::nullopt);
  EXPECT_EQ(browser_->activeBrowser(), browser_);
  browser_->selectTab(other->tabID);
  browser_->closeTab(other->tabID);
  EXPECT_EQ(browser_->activeBrowser(), jobTab) << "closing goes back to the tab it was opened from";
  browser_->closeTab(jobTab->tabID);
  EXPECT_EQ(browser_->activeBrowser(), browser_);
  EXPECT_TRUE(browser_->childTabs->empty());
}

// Tests that a tab the browser opens itself (a job's tab, a tab opened from another tab) shares only
// its opener's data store: its settings are its own (window opening allowed on the opener stays
// off), its load events reach it alone, and the opener's cookies reach it.
TEST_F(BrowserModelTest, OpenedTabsShareTheDataStoreAndKeepTheirOwnSettingsAndScripts) {
  load(browser_, site(kLinks));
  browser_->setJavaScriptCanOpenWindows(true);
  run(browser_, "document.cookie = 'opener=1; path=/'; return true;");
  const Job job = jobAt("job-2", site(kApply));
  auto jobTab = browser_->selectJobTab(job);
  auto fromTab = browser_->openTab(site(kLinks), std::nullopt, jobTab);
  for (const auto& tab : {jobTab, fromTab}) {
    show(tab);
    waitForPage(tab, tab == jobTab ? kApply : kLinks);
    EXPECT_EQ(webkit_web_view_get_context(tab->webView()), webkit_web_view_get_context(browser_->webView()));
    EXPECT_NE(webkit_web_view_get_settings(tab->webView()), webkit_web_view_get_settings(browser_->webView()));
    EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(webkit_web_view_get_settings(tab->webView())));
    EXPECT_EQ(run(tab, "return document.cookie;"), "opener=1");
    EXPECT_TRUE(tab->applicationPageLoaded) << "the tab's own load events reached it";
  }
  EXPECT_TRUE(webkit_settings_get_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(browser_->webView())));
}

// Tests that closing a tab gives back its web view, and with it the page and its web process: a
// view once shown in a worker window is finalised when its tab is closed and released, whether the
// window still shows it or has moved on to another tab.
TEST_F(BrowserModelTest, ClosedTabFinalisesItsWebView) {
  for (const bool stillShown : {true, false}) {
    SCOPED_TRACE(stillShown ? "closed while the worker window shows it" : "closed after the window moved on");
    WorkerWindow worker;
    auto tab = browser_->openTab(site(kLinks), std::nullopt, browser_);
    ASSERT_NE(tab, nullptr);
    worker.show(tab->webView());
    waitForPage(tab, kLinks);
    ASSERT_EQ(worker.view(), tab->webView());
    bool finalised = false;
    GObject* view = G_OBJECT(tab->webView());
    const GWeakNotify notify = +[](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; };
    g_object_weak_ref(view, notify, &finalised);
    browser_->closeTab(tab->tabID);
    if (!stillShown) worker.show(browser_->webView());
    tab.reset();
    EXPECT_TRUE(waitUntil([&] { return finalised; }, 20s));
    if (!finalised) {
      g_object_weak_unref(view, notify, &finalised);
      continue;
    }
    EXPECT_EQ(worker.view(), stillShown ? nullptr : browser_->webView()) << "the window gave the closed view up";
  }
}

// Tests that a tab's changes are announced by its owner, which the views observe.
TEST_F(BrowserModelTest, TabChangesReachTheOwner) {
  auto tab = browser_->openTab("about:blank", std::nullopt, nullptr);
  ASSERT_NE(tab, nullptr);
  int announced = 0;
  sigc::connection watch = browser_->objectWillChange().connect([&] { ++announced; });
  tab->preparation().preparationMessage = std::string("working");
  EXPECT_GE(announced, 1);
  watch.disconnect();
}

struct TypedCase {
  const char* typed;
  const char* address;  // empty: address unchanged
  const char* failure;  // empty: no failure message
};

class TypedAddressTest : public BrowserFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedAddressTest, TypedAddresses) {
  const TypedCase& c = GetParam();
  const Job job = jobAt("job-typed", site(kApply));
  browser_->selectedJob = job;
  browser_->address = std::string("kept");
  browser_->navigate(std::string(c.typed));
  browser_->stopLoading();
  // The view may already report its own form of the address (with a "/" path).
  EXPECT_EQ(browser_->address->rfind(*c.address ? c.address : "kept", 0), 0u) << browser_->address.get();
  EXPECT_EQ(browser_->form().assistState.get(), *c.failure ? ApplicationForm::AssistState::failed(c.failure)
                                                           : ApplicationForm::AssistState::idle());
  // A refused or empty address leaves the tab's job as it was; a loaded one may replace it.
  if (*c.address == '\0') {
    ASSERT_TRUE(browser_->selectedJob.get());
    EXPECT_EQ(browser_->selectedJob.get()->id, "job-typed");
  }
}

INSTANTIATE_TEST_SUITE_P(Browser, TypedAddressTest,
                         ::testing::Values(TypedCase{"example.com", "https://example.com", ""},
                                           TypedCase{"  example.com/jobs?id=4 ", "https://example.com/jobs?id=4", ""},
                                           TypedCase{"ftp://x", "", "Enter a valid web address."},
                                           TypedCase{"javascript:alert(1)", "", "Enter a valid web address."},
                                           // Words are no address: a host has no spaces.
                                           TypedCase{"greenhouse careers page", "", "Enter a valid web address."},
                                           TypedCase{"https://acme jobs/apply", "", "Enter a valid web address."},
                                           TypedCase{"http://exa%20mple.com/", "", "Enter a valid web address."},
                                           TypedCase{"https://jobs..example.com/", "", "Enter a valid web address."},
                                           TypedCase{"http:///jobs", "", "Enter a valid web address."},
                                           TypedCase{"localhost:8080/jobs", "https://localhost:8080/jobs", ""},
                                           TypedCase{"http://[::1]:8080/", "http://[::1]:8080/", ""},
                                           TypedCase{"  \n\t ", "", ""}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.typed); });

// Tests that the job is kept on its own page with another query and left on an unrelated host.
TEST_F(BrowserModelTest, NavigationDecisionKeepsOrLeavesTheJob) {
  const Job job = jobAt("job-7", site(kApply));
  browser_->open(job);
  waitForPage(browser_, kApply);
  load(browser_, site(std::string(kApply) + "?source=board#top"));
  ASSERT_TRUE(browser_->selectedJob.get());
  EXPECT_EQ(browser_->selectedJob.get()->id, "job-7");

  load(browser_, site("careers.acme-analytics.test/openings/index.html"));
  ASSERT_TRUE(browser_->selectedJob.get());
  const Job& browsed = *browser_->selectedJob.get();
  EXPECT_TRUE(browsed.id.starts_with("browser-"));
  EXPECT_EQ(browsed.company, "careers.acme-analytics.test");
  EXPECT_EQ(browsed.policy.mode, "guided");
  EXPECT_EQ(browsed.policy.reason, "Safe-field assistance is available. Final submission always remains user-controlled.");
  EXPECT_EQ(browser_->trustedApplicationHosts, std::set<std::string>{"careers.acme-analytics.test"});
}

// Tests the mended fault: a job on acme.co.uk does not make every *.co.uk page the job's site.
TEST_F(BrowserModelTest, SameSiteUsesTheRegistrableDomain) {
  Job job = jobAt("job-uk", "http://careers.acme.co.uk/jobs/1");
  browser_->selectedJob = job;
  browser_->navigate(std::string("http://jobs.acme.co.uk/apply/1"));
  browser_->stopLoading();
  EXPECT_EQ(browser_->selectedJob.get()->id, "job-uk") << "another host of the same site keeps the job";
  browser_->navigate(std::string("http://shop.other.co.uk/"));
  browser_->stopLoading();
  EXPECT_TRUE(browser_->selectedJob.get()->id.starts_with("browser-")) << "a site under the same suffix is another site";
}

// Tests that a click on a mailto: link is refused without a word: the page stays, nothing fails
// and no tab opens.
TEST_F(BrowserModelTest, MailtoLinkIsCancelledSilently) {
  load(browser_, site(kLinks));
  // The page counts the clicks that reach the link, and the test hears the navigation the click
  // asks for when the browser is asked to decide on it (an emission hook runs before the browser's
  // own handler, which decides at once).
  run(browser_, "window.__mailClicks = 0;"
                "document.getElementById('mail').addEventListener('click', () => { window.__mailClicks += 1; });"
                "return true;");
  struct Asked {
    WebKitWebView* view;
    std::vector<std::string> uris;
  } asked{browser_->webView(), {}};
  const guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  const gulong hook = g_signal_add_emission_hook(
      signal, 0,
      [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        auto* seen = static_cast<Asked*>(data);
        if (g_value_get_object(&values[0]) != seen->view) return TRUE;
        auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
        if (g_value_get_enum(&values[2]) != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return TRUE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        seen->uris.emplace_back(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return TRUE;
      },
      &asked, nullptr);

  sendClick(browser_->webView(), centerOf(browser_, "#mail"));
  const bool decided = waitUntil([&] { return !asked.uris.empty(); });
  g_signal_remove_emission_hook(signal, hook);
  EXPECT_EQ(run(browser_, "return window.__mailClicks;"), 1) << "the click reached the link";
  ASSERT_TRUE(decided) << "the click asked for no navigation";
  EXPECT_EQ(asked.uris, std::vector<std::string>{"mailto:recruiting@example-careers.test"});
  // A navigation the browser let through would have started by the time a later call to the page
  // comes back: the web process takes the decision before the call.
  run(browser_, "return true;");
  EXPECT_FALSE(browser_->isLoading.get());
  EXPECT_NE(std::string(webkit_web_view_get_uri(browser_->webView())).find(kLinks), std::string::npos);
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::idle());
  EXPECT_TRUE(browser_->childTabs->empty());
}

// Tests that windows a page opens become tabs of the owner that share the opener's job, and that a
// page closing its window closes its tab.
TEST_F(BrowserModelTest, PopupBecomesATabAndWindowCloseClosesIt) {
  const Job job = jobAt("job-9", site(kLinks));
  browser_->open(job);
  waitForPage(browser_, kLinks);
  sendClick(browser_->webView(), centerOf(browser_, "#popup"));
  ASSERT_TRUE(waitUntil([&] { return browser_->childTabs->size() == 1; }));
  auto tab = browser_->childTabs->front();
  EXPECT_EQ(browser_->activeBrowser(), tab);
  EXPECT_EQ(tab->tabOwner(), browser_);
  show(tab);
  waitForPage(tab, "browser/opened.html");
  EXPECT_TRUE(waitUntil([&] { return tab->title.get() == "Opened by the page"; })) << tab->title.get();
  ASSERT_TRUE(tab->selectedJob.get());
  EXPECT_EQ(tab->selectedJob.get()->id, "job-9");
  EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(webkit_web_view_get_settings(tab->webView())));
  EXPECT_NE(webkit_web_view_get_settings(tab->webView()), webkit_web_view_get_settings(browser_->webView()))
      << "a popup gets its own copy of the settings";

  run(tab, "setTimeout(() => window.close(), 0); return true;");
  ASSERT_TRUE(waitUntil([&] { return browser_->childTabs->empty(); }));
  EXPECT_EQ(browser_->activeBrowser(), browser_);
}

// Tests the mended fault: a load that fails before it commits (refused connection) ends loading,
// drops the pending rescan and shows the failure, and no finished-page work runs for it.
TEST_F(BrowserModelTest, FailureBeforeCommitEndsLoadingAndSkipsFinishedWork) {
  int finishedPages = 0;
  fakes_->on.detectConfirmedSubmission = [&](BrowserModel&) -> Task<void> {
    ++finishedPages;
    co_return;
  };
  load(browser_, site(kApply));
  ASSERT_TRUE(waitUntil([&] { return finishedPages == 1; }));

  browser_->navigate(closedLoopbackAddress() + "/unreachable");
  browser_->pendingRescanAfterNavigation = true;
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->kind == Case::failed; }));
  EXPECT_FALSE(browser_->isLoading.get());
  EXPECT_FALSE(browser_->pendingRescanAfterNavigation);
  EXPECT_FALSE(browser_->form().assistState->message.empty());
  EXPECT_FALSE(browser_->applicationPageLoaded);
  // The next page's finished work follows every event of the failed load.
  load(browser_, site(kApply));
  ASSERT_TRUE(waitUntil([&] { return finishedPages >= 2; }));
  EXPECT_EQ(finishedPages, 2) << "load-finished after a failed load starts no finished-page work";
}

// Tests the mended fault: a main-frame answer WebKit cannot show (an empty error answer, as a proxy
// gives for a host it cannot reach, or content of a type no page has) ends the load "interrupted",
// like a cancelled one; it is shown as a load failure, and the page the user was on stays.
TEST_F(BrowserModelTest, AnswerThatCannotBeShownIsALoadFailure) {
  struct Answer {
    const char* address;
    const char* message;
  };
  const Answer answers[] = {
      {"https://jobs.unknown-employer.test/apply", "The page could not be loaded: the site answered with HTTP status 501."},
      {"http://jobs.example-careers.test/browser/archive.zip",
       "The page could not be shown: the site sent application/zip."},
  };
  for (const Answer& c : answers) {
    SCOPED_TRACE(c.address);
    load(browser_, site(kApply));
    browser_->navigate(c.address);
    ASSERT_TRUE(waitUntil([&] { return browser_->loadFailure.get().has_value(); }));
    EXPECT_EQ(*browser_->loadFailure.get(), c.message);
    EXPECT_EQ(browser_->form().assistState->kind, Case::failed);
    EXPECT_FALSE(browser_->isLoading.get());
  }
}

// Tests the mended fault: once a page committed, the load timer no longer ends it: a page whose
// picture comes late finishes, with its finished-page work (it used to be stopped at the time-out
// and end as a silent cancellation, never loaded).
TEST_F(BrowserModelTest, ACommittedPageFinishesHoweverLongItTakes) {
  int finishedPages = 0;
  fakes_->on.detectConfirmedSubmission = [&](BrowserModel&) -> Task<void> {
    ++finishedPages;
    co_return;
  };
  server_.holdResponses("/browser/held/");
  browser_->navigate(site("jobs.example-careers.test/browser/slow-picture.html"));
  // The picture is asked for once the page's document arrived: the load committed.
  ASSERT_TRUE(waitUntil([&] { return server_.heldCount() == 1; }));
  ASSERT_TRUE(browser_->isLoading.get());
  BrowserModelTestPeer::expireLoadTimer(*browser_);
  server_.releaseHeld();
  waitForPage(browser_, "slow-picture.html");
  EXPECT_FALSE(browser_->loadFailure.get().has_value());
  EXPECT_TRUE(waitUntil([&] { return finishedPages == 1; }, 10s)) << "the finished-page work runs";
}

// Tests the mended fault: a load whose site never answers is stopped by the load timer and fails
// with the load-failure message (it used to end as a silent cancellation, still "loading" nothing).
TEST_F(BrowserModelTest, ALoadThatNeverCommitsFailsVisiblyAtTheTimeOut) {
  load(browser_, site(kApply));
  browser_->loadTimeout = 30s;
  server_.holdResponses("/browser/held/");
  browser_->navigate(site("jobs.example-careers.test/browser/held/never.html"));
  ASSERT_TRUE(waitUntil([&] { return server_.heldCount() == 1; }));
  // The request may reach the server before the tab hears that its load started.
  ASSERT_TRUE(waitUntil([&] { return browser_->isLoading.get(); }));
  BrowserModelTestPeer::expireLoadTimer(*browser_);
  ASSERT_TRUE(waitUntil([&] { return browser_->loadFailure.get().has_value(); }));
  EXPECT_EQ(*browser_->loadFailure.get(), "The page could not be loaded: the site did not answer within 30 seconds.");
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::failed("The page could not be loaded: the site did not answer within 30 seconds."));
  EXPECT_FALSE(browser_->isLoading.get());
  EXPECT_FALSE(browser_->applicationPageLoaded);
}

// Tests the lifetimes of a tab's work: work on the page ends at the next page change while the
// tab's own work goes on; closing a tab ends all of its work, ending the root's scope (the
// workspace's teardown) ends its own and its tabs' work, and work started after that ends at once.
TEST_F(BrowserModelTest, PageWorkEndsWithThePageAndTabWorkWithTheTab) {
  auto forever = []() -> Task<void> { co_await sleepFor(std::chrono::hours(1)); };
  load(browser_, site(kApply));
  TaskHandle<void> pageWork = browser_->runInPage(forever());
  TaskHandle<void> tabWork = browser_->runInTab(forever());
  load(browser_, site(kLinks));
  ASSERT_TRUE(waitUntil([&] { return pageWork.isDone(); }));
  EXPECT_TRUE(pageWork.isCancelled());
  EXPECT_FALSE(tabWork.isDone()) << "the tab's work outlives the page";

  auto openLoaded = [&] {
    auto tab = browser_->openTab(site(kLinks), std::nullopt, browser_);
    show(tab);
    waitForPage(tab, kLinks);
    return tab;
  };
  auto closed = openLoaded();
  TaskHandle<void> closedPageWork = closed->runInPage(forever());
  TaskHandle<void> closedTabWork = closed->runInTab(forever());
  browser_->closeTab(closed->tabID);
  ASSERT_TRUE(waitUntil([&] { return closedPageWork.isDone() && closedTabWork.isDone(); }));
  EXPECT_FALSE(tabWork.isDone()) << "closing a child tab leaves its owner's work";

  auto kept = openLoaded();
  TaskHandle<void> keptWork = kept->runInTab(forever());
  browser_->endTabScope();
  ASSERT_TRUE(waitUntil([&] { return tabWork.isDone() && keptWork.isDone(); }));
  EXPECT_TRUE(browser_->tabScopeEnded());
  TaskHandle<void> late = browser_->runInPage(forever());
  ASSERT_TRUE(waitUntil([&] { return late.isDone(); })) << "no work starts in an ended scope";
}

// Tests the scheduling bookkeeping the preparation driver relies on.
TEST_F(BrowserModelTest, SchedulingOverrideAndPopupPolicy) {
  auto second = BrowserModel::create(service_, fakes_->dependencies(), store_);
  WebKitSettings* first = webkit_web_view_get_settings(browser_->webView());
  EmbeddedBrowserScheduling scheduling;
  scheduling.restore();  // without use: nothing
  EXPECT_EQ(inactiveSchedulingPolicy(first), InactiveSchedulingPolicy::suspend);
  scheduling.use(browser_->webView());
  scheduling.use(browser_->webView());
  EXPECT_EQ(inactiveSchedulingPolicy(first), InactiveSchedulingPolicy::none);
  EXPECT_EQ(scheduling.originalPolicy(), InactiveSchedulingPolicy::suspend) << "the first remembered policy stays";
  PopupConfiguration popup;
  scheduling.configurePopup(popup, browser_->webView());
  ASSERT_NE(popup.settings, nullptr);
  EXPECT_NE(popup.settings, first);
  EXPECT_EQ(inactiveSchedulingPolicy(popup.settings), InactiveSchedulingPolicy::suspend)
      << "a popup starts with the opener's own policy";
  scheduling.use(second->webView());
  EXPECT_EQ(inactiveSchedulingPolicy(first), InactiveSchedulingPolicy::suspend);
  EXPECT_EQ(inactiveSchedulingPolicy(webkit_web_view_get_settings(second->webView())), InactiveSchedulingPolicy::none);
  scheduling.restore();
  EXPECT_EQ(inactiveSchedulingPolicy(webkit_web_view_get_settings(second->webView())),
            InactiveSchedulingPolicy::suspend);
}

TEST_F(BrowserModelTest, CareersTabIsReusedAndClearSelectionEmptiesTheRoot) {
  browser_->openCompanyCareers(site("careers.acme-analytics.test/openings/index.html"));
  ASSERT_EQ(browser_->childTabs->size(), 1u);
  auto careers = browser_->childTabs->front();
  EXPECT_EQ(careers->returnTabID, browser_->tabID);
  browser_->selectTab(browser_->tabID);
  browser_->openCompanyCareers(site("careers.acme-analytics.test/openings/index.html"));
  EXPECT_EQ(browser_->childTabs->size(), 1u);
  EXPECT_EQ(browser_->activeBrowser(), careers);
  browser_->removeJobTabs(std::nullopt);
  EXPECT_TRUE(browser_->childTabs->empty());
  EXPECT_EQ(browser_->title.get(), "Application workspace");
  EXPECT_EQ(browser_->selectedJob.get(), std::nullopt);
}

}  // namespace
}  // namespace tavix::testing
