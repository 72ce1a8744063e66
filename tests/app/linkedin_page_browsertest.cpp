// The workspace's LinkedIn page in-process under Xvfb: the LinkedIn browser's column with the beta
// notice and the LinkedIn inspector beside it, the sidebar's selection going to the LinkedIn
// browser on that page, the application inspector standing in for a tab on another site, and a
// fresh LinkedIn inspector each time it comes back into view. LinkedIn is reached at a closed port
// of this machine, so nothing leaves it; the service is not launched.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/content_view.h"
#include "app/linkedin_page.h"
#include "app/widget_test_support.h"
#include "browser/browser_model.h"
#include "browser/linkedin/linkedin_session.h"
#include "platform/settings/user_defaults.h"
#include "service/desktop_service.h"
#include "support/test_support/loopback_port.h"
#include "ui/browser_column/browser_column.h"
#include "ui/copilot/copilot_panel.h"
#include "ui/linkedin/linkedin_panel.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using namespace widget_test;

// LinkedIn's address: a closed port of this machine (not a well-known one, which WebKit refuses
// before a load begins, so that the browser never shows it).
const std::string& closedSite() {
  static const std::string site = tavix::testing::closedLoopbackAddress();
  return site;
}

Job employerJob() {
  Job job;
  job.id = "li-1";
  job.url = closedSite() + "/jobs/view/4100000001/";
  job.targetURL = closedSite() + "/careers/apply/1";
  job.company = "Northwind";
  job.title = "Backend Engineer";
  job.policy = PolicyMode{"guided", std::nullopt, "Prepared in Tavix."};
  return job;
}

// Whether `root` or a widget under it has the style class `name`.
bool holdsClass(Gtk::Widget& root, const char* name) {
  if (root.get_style_context()->has_class(name)) return true;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (auto* child : container->get_children()) {
      if (holdsClass(*child, name)) return true;
    }
  }
  return false;
}

struct LinkedInPageView : ::testing::Test {
  bool ready = (initGtkmm(), UserDefaults::setStandard(UserDefaults::inMemory()), AppTheme::install(), true);
  std::shared_ptr<DesktopService> service;
  Gtk::Window window;
  std::unique_ptr<ContentView> workspace;

  void SetUp() override {
    DesktopService::Options options;
    options.unitTestHost = true;
    service = DesktopService::create(options);
    workspace = std::make_unique<ContentView>([this] { return service; });
    window.set_default_size(1440, 900);
    window.add(*workspace);
    window.show_all();
    service->state.set(DesktopService::State::connected());
    workspace->linkedInBrowser()->linkedIn().siteAddress = closedSite();
    settle();
  }
  void TearDown() override {
    window.remove();
    workspace.reset();
    settle();
  }
  LinkedInPage& page() { return *workspace->linkedInPage(); }

  // Shows the LinkedIn page and waits until it is on screen with its LinkedIn inspector (the window
  // system maps them in its own time).
  void showLinkedInPage() {
    workspace->setPage(WorkspacePage::linkedIn);
    ASSERT_TRUE(runUntil([&] {
      return workspace->linkedInPage() != nullptr && page().get_mapped() && page().linkedInInspector() != nullptr &&
             page().linkedInInspector()->get_mapped();
    })) << "the LinkedIn page did not show with its inspector";
  }
};

// Tests the page as it opens: the LinkedIn browser's column under the signed-out beta notice, the
// LinkedIn inspector beside it with its session card, no placeholder, and LinkedIn being opened in
// the LinkedIn browser.
TEST_F(LinkedInPageView, ShowsTheLinkedInBrowserAndItsInspector) {
  showLinkedInPage();
  EXPECT_EQ(page().noticeText().get_text(), LinkedInPage::kNoticeSignedOut);
  EXPECT_EQ(page().column().browser(), workspace->linkedInBrowser());
  EXPECT_NE(page().column().browser(), workspace->mainBrowser()) << "a browser of its own";
  ASSERT_NE(page().linkedInInspector(), nullptr);
  EXPECT_EQ(page().applicationInspector(), nullptr);
  EXPECT_FALSE(holdsClass(page(), "placeholder-column")) << "no placeholder is left on the page";
  EXPECT_TRUE(runUntil([&] { return workspace->linkedInBrowser()->address.get().starts_with(closedSite()); }))
      << "opening the page opens LinkedIn in its browser";
  screenshot(window, "linkedin_page");
}

// Tests that a job picked in the sidebar on the LinkedIn page opens in the LinkedIn browser, not the
// main one; that its tab on an employer's site brings the application inspector; and that going
// back to the LinkedIn root shows a fresh LinkedIn inspector.
TEST_F(LinkedInPageView, TheSelectionAndTheInspectorFollowTheLinkedInBrowser) {
  showLinkedInPage();
  page().linkedInInspector()->emailField().set_text("ada@example.com");

  workspace->selectLinkedInJob(employerJob());
  settle();
  EXPECT_EQ(workspace->linkedInSelectionID(), std::optional<std::string>("li-1"));
  EXPECT_FALSE(workspace->selection().selectionID().has_value()) << "the two pages' selections are apart";
  auto linkedIn = workspace->linkedInBrowser();
  ASSERT_TRUE(linkedIn->activeTabID.get().has_value());
  EXPECT_TRUE(workspace->mainBrowser()->childTabs.get().empty());
  ASSERT_TRUE(runUntil([&] {
    settle();
    return page().applicationInspector() != nullptr;
  })) << "a tab on another site gets the application inspector";
  EXPECT_EQ(page().linkedInInspector(), nullptr);

  linkedIn->closeTab(*linkedIn->activeTabID.get());
  ASSERT_TRUE(runUntil([&] {
    settle();
    return page().linkedInInspector() != nullptr;
  }));
  EXPECT_EQ(page().linkedInInspector()->emailField().get_text(), "") << "the inspector starts afresh";

  // Another page and back: afresh again.
  page().linkedInInspector()->emailField().set_text("ada@example.com");
  workspace->setPage(WorkspacePage::companies);
  settle();
  showLinkedInPage();
  EXPECT_EQ(page().linkedInInspector()->emailField().get_text(), "");
}

// Tests that under the "Review" filter, picking a LinkedIn job that has a saved review continues
// that review in the LinkedIn browser, as on the applications page: no tab is opened for the job,
// no detail load starts, and the main browser is left alone.
TEST_F(LinkedInPageView, UnderReviewTheSelectionContinuesTheSavedReview) {
  workspace->setPage(WorkspacePage::linkedIn);
  settle();
  BrowserReviewRun review;
  review.id = "run-li-1";
  review.job = employerJob();
  review.message = "Ready for your review";
  service->applicationReviews.set({review});
  QueueFilters filters = workspace->filters();
  filters.selectedFilter = "Review";
  workspace->setFilters(filters);
  settle();

  workspace->selectLinkedInJob(employerJob());
  settle();
  EXPECT_EQ(workspace->linkedInSelectionID(), std::optional<std::string>("li-1"));
  EXPECT_FALSE(workspace->linkedInSelection().detailLoading()) << "no detail load";
  const auto linkedIn = workspace->linkedInBrowser();
  EXPECT_FALSE(linkedIn->activeTabID.get().has_value()) << "no tab opened for the job";
  EXPECT_TRUE(linkedIn->childTabs.get().empty());
  EXPECT_TRUE(runUntil([&] { return linkedIn->selectedJob.get().has_value(); }))
      << "the LinkedIn browser continues the review's job";
  EXPECT_EQ(linkedIn->selectedJob.get()->url, review.job.url);
  EXPECT_FALSE(workspace->mainBrowser()->selectedJob.get().has_value()) << "the main browser is left alone";
}

}  // namespace
}  // namespace tavix
