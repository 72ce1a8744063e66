// Selecting a job in the queue opens it in the main browser: the workspace runs against the Corvane
// stand-in, and the job sites of its demo queue load through the fixture server's proxy.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <fstream>

#include "app/content_view.h"
#include "app/widget_test_support.h"
#include "app/workspace_actions.h"
#include "app/workspace_presentations.h"
#include "browser/browser_model.h"
#include "browser/website_data_store.h"
#include "cloud/cloud_test_support.h"
#include "platform/bundle/bundle.h"
#include "platform/settings/user_defaults.h"
#include "platform_ui/web/web_context.h"
#include "service/desktop_service.h"
#include "service/local_service_launch.h"
#include "service/service_test_support.h"
#include "support/browser/fixture_server.h"
#include "ui/browser_column/browser_column.h"
#include "ui/sidebar/queue_views.h"
#include "ui/sidebar/sidebar.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using namespace widget_test;

constexpr const char* kApplicationPath = "/fabrikam/jobs/4012345";

struct JobTab : ::testing::Test {
  static void SetUpTestSuite() {
    const std::string setup = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }

  bool ready = (initGtkmm(), UserDefaults::setStandard(UserDefaults::inMemory()), AppTheme::install(), true);
  testing::FixtureServer sites;
  test::TempFolder data;
  std::shared_ptr<DesktopService> service;
  Gtk::Window window;
  std::unique_ptr<ContentView> workspace;

  void SetUp() override {
    // A development bundle: the workspace runs the checkout's stand-in Corvane runtime.
    std::ofstream(data.path() / "Info.json") << R"({"CFBundleIdentifier": "com.tavix.app"})";
    Bundle::setMain(std::make_shared<const Bundle>(data.path(), true));
    // The application's own web views reach the made-up job-site hosts through the fixture proxy.
    useHttpProxy(webkit_web_context_get_website_data_manager(WebsiteDataStore::defaultStore()->context()),
                 sites.proxyUri(), {"127.0.0.1", "localhost", "::1"});
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    options.environment = [this] {
      auto environment = currentEnvironment();
      environment["CORVANE_DIR"] = data.path().string();
      return environment;
    };
    service = DesktopService::create(options);
    workspace = std::make_unique<ContentView>([this] { return service; });
    window.set_default_size(1440, 900);
    window.add(*workspace);
    window.show_all();
    ASSERT_TRUE(runUntil([&] { return !workspace->sidebar().rows().empty(); })) << service->state.get().message;
    settle();
  }
  void TearDown() override {
    window.remove();
    workspace.reset();
    settle();
  }

  BrowserModel& root() { return *workspace->mainBrowser(); }
  JobRow* row(const std::string& jobID) { return find<JobRow>(*workspace, "job." + jobID); }
  // The labels of the tab strip's select buttons, in strip order.
  std::vector<std::string> tabLabels() {
    std::vector<std::string> labels;
    auto& strip = *find<Gtk::Widget>(*workspace, "browser.tabStrip");
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (widget.get_name() == "browser.tab.select") labels.push_back(widget.get_tooltip_text());
      if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) walk(*child);
      }
    };
    walk(strip);
    return labels;
  }
  // How often the fixture sites were asked for `path` of `host`.
  int requests(const std::string& host, const std::string& path) {
    int count = 0;
    for (const auto& request : sites.requests()) count += request.host == host && request.path == path;
    return count;
  }
};

TEST_F(JobTab, SelectingAJobOpensItsApplicationInATabOfItsOwn) {
  ASSERT_NE(row("demo-greenhouse-1"), nullptr);
  EXPECT_TRUE(root().childTabs.get().empty());
  row("demo-greenhouse-1")->click();

  // A queue-job tab, made active, holds the job and loads its application address.
  ASSERT_EQ(root().childTabs.get().size(), 1u);
  auto tab = root().activeBrowser();
  ASSERT_NE(tab.get(), &root());
  EXPECT_TRUE(tab->isQueueJobTab);
  ASSERT_TRUE(tab->selectedJob.get().has_value());
  EXPECT_EQ(tab->selectedJob.get()->id, "demo-greenhouse-1");
  ASSERT_TRUE(runUntil([&] {
    const char* uri = webkit_web_view_get_uri(tab->webView());
    return uri && std::string(uri) == "http://boards.greenhouse.io/fabrikam/jobs/4012345#app" && !tab->isLoading.get() &&
           tab->title.get() == "Job Application for Backend Engineer at Fabrikam";
  })) << tab->address.get();
  EXPECT_EQ(requests("boards.greenhouse.io", kApplicationPath), 1);
  // The user sees it: the strip names the job after the root tab, the address field shows the page.
  settle();
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"Application workspace", "Backend Engineer"}));
  EXPECT_EQ(std::string(find<Gtk::Entry>(*workspace, "browser.address")->get_text()),
            "http://boards.greenhouse.io/fabrikam/jobs/4012345#app");
  // The job's full record, once loaded, reaches the tab (the root browser itself shows no job).
  ASSERT_TRUE(runUntil([&] { return !workspace->selection().detailLoading(); }));
  EXPECT_FALSE(row("demo-greenhouse-1")->job().fullDescription.has_value());  // as listed
  EXPECT_TRUE(tab->selectedJob.get()->fullDescription.has_value());
  EXPECT_EQ(tab->selectedJob.get(), workspace->selection().detailJob());
  EXPECT_FALSE(root().selectedJob.get().has_value());
  screenshot(window, "workspace-job-tab");

  // Another job opens a second tab; selecting the first again returns to its tab, not reloaded.
  row("demo-smartrecruiters-1")->click();
  ASSERT_TRUE(runUntil([&] { return !workspace->selection().detailLoading(); }));
  ASSERT_EQ(root().childTabs.get().size(), 2u);
  EXPECT_NE(root().activeBrowser(), tab);
  EXPECT_EQ(root().activeBrowser()->selectedJob.get()->id, "demo-smartrecruiters-1");
  row("demo-greenhouse-1")->click();
  EXPECT_EQ(root().activeBrowser(), tab);
  EXPECT_EQ(root().childTabs.get().size(), 2u);
  ASSERT_TRUE(runUntil([&] { return !workspace->selection().detailLoading(); }));
  settle();
  EXPECT_EQ(requests("boards.greenhouse.io", kApplicationPath), 1);
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"Application workspace", "Backend Engineer", "Data Analyst"}));
}

TEST_F(JobTab, AJobsLoadedRecordGoesToItsOwnTabAfterTheUserMovedOn) {
  // The user opens a job and, before its record loads, goes back to the root tab.
  row("demo-greenhouse-1")->click();
  auto tab = root().activeBrowser();
  root().selectTab(root().tabID);
  ASSERT_TRUE(runUntil([&] { return !workspace->selection().detailLoading(); }));
  ASSERT_TRUE(workspace->selection().detailJob().has_value());
  EXPECT_TRUE(tab->selectedJob.get()->fullDescription.has_value());
  EXPECT_EQ(tab->selectedJob.get(), workspace->selection().detailJob());
  EXPECT_FALSE(root().selectedJob.get().has_value());
}

TEST_F(JobTab, DeletingAJobClosesItsTab) {
  row("demo-greenhouse-1")->click();
  ASSERT_TRUE(runUntil([&] { return !workspace->selection().detailLoading(); }));
  ASSERT_EQ(root().childTabs.get().size(), 1u);
  workspace->actions().jobToDelete = workspace->selection().detailJob();
  ASSERT_TRUE(runUntil([&] { return workspace->presentations().deleteJobAlert() != nullptr; }));
  find<Gtk::Button>(*workspace->presentations().deleteJobAlert(), "deleteJob.delete")->clicked();
  ASSERT_TRUE(runUntil([&] { return root().childTabs.get().empty(); }));
  EXPECT_FALSE(workspace->selection().selectionID().has_value());
  EXPECT_EQ(row("demo-greenhouse-1"), nullptr);
}

}  // namespace
}  // namespace tavix
