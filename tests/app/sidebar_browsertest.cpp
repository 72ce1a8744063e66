// The job queue sidebar inside the workspace, driven in-process under Xvfb: widgets are found by
// name, activated, and their labels read. The service is not launched; the tests publish its job
// list and state themselves. The sidebar with 25 jobs is saved as build/screenshots/sidebar-25-jobs.png.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/content_view.h"
#include "app/tavix_application.h"
#include "app/widget_test_support.h"
#include "browser/browser_model.h"
#include "browser/linkedin/linkedin_session.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_queue.h"
#include "service/desktop_service.h"
#include "service/service_test_support.h"
#include "support/test_support/loopback_port.h"
#include "ui/sidebar/job_search_criteria_view.h"
#include "ui/sidebar/queue_views.h"
#include "support/app/fake_workspace_shell.h"
#include "ui/sidebar/sidebar.h"
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_progress.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;
using namespace widget_test;

std::string isoHoursAgo(int hours) {
  const std::time_t when = std::time(nullptr) - hours * 3600;
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// 25 demo jobs: mixed companies, places, ages, scores, skills and states.
std::vector<Job> demoJobs() {
  const std::vector<std::string> companies{"Northwind Traders", "Contoso", "Fabrikam", "Litware", "Tailspin Toys"};
  const std::vector<std::string> titles{"Senior Software Engineer", "Data Analyst", "Backend Engineer",
                                        "Platform Engineer, Distributed Storage and Streaming Infrastructure",
                                        "Site Reliability Engineer"};
  const std::vector<std::string> places{"Denver, CO", "Remote, US", "Austin, TX (Hybrid)", "Chicago, IL", ""};
  const std::vector<std::string> states{"scored", "ready_to_apply", "needs_human", "tailored", "discovered"};
  const std::vector<std::string> skills{"C++", "Python", "SQL", "Kubernetes", "Go", "Rust"};
  std::vector<Job> jobs;
  for (int index = 0; index < 25; ++index) {
    Job job;
    job.id = "demo-" + std::to_string(index + 1);
    job.url = "http://jobs.example/" + job.id;
    job.targetURL = job.url + "/apply";
    job.company = companies[index % 5];
    job.title = titles[(index / 5 + index) % 5];
    if (!places[(index * 3) % 5].empty()) job.location = places[(index * 3) % 5];
    job.state = states[(index * 7) % 5];
    job.postedAt = isoHoursAgo(2 + index * 13);
    job.fitScore = 5 + (index * 7) % 6;
    job.matchedSkills = std::vector<std::string>(skills.begin(), skills.begin() + (index * 5) % 7 % 6);
    job.policy = PolicyMode{"guided", std::nullopt, "Prepared in Tavix."};
    jobs.push_back(job);
  }
  return jobs;
}

struct SidebarView : ::testing::Test {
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
    service->jobs.set(demoJobs());
    service->jobsRevision.set(1);
    ASSERT_TRUE(runUntil([&] { return window.get_mapped() && sidebar().rows().size() == 10; }))
        << sidebar().rows().size() << " rows";
    settle();
  }
  void TearDown() override {
    window.remove();
    workspace.reset();
    settle();
  }

  Sidebar& sidebar() { return workspace->sidebar(); }
  Gtk::Widget& root() { return *workspace; }
  Gtk::Button& button(const std::string& name) {
    auto* found = find<Gtk::Button>(root(), name);
    if (!found) throw std::runtime_error("no button " + name);
    return *found;
  }
  void activate(Gtk::Menu& menu, const std::string& name) {
    for (auto* child : menu.get_children()) {
      if (child->get_name() == name) {
        dynamic_cast<Gtk::MenuItem*>(child)->activate();
        settle();
        return;
      }
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_submenu()) {
        for (auto* inner : item->get_submenu()->get_children()) {
          if (inner->get_name() == name) {
            dynamic_cast<Gtk::MenuItem*>(inner)->activate();
            settle();
            return;
          }
        }
      }
    }
    FAIL() << "no menu item " << name;
  }
  std::string tooltip(const std::string& name) {
    auto* widget = find(root(), name);
    return widget ? std::string(widget->get_tooltip_text()) : "(missing)";
  }
};

TEST_F(SidebarView, PagesTwentyFiveJobsTenAtATimeAndShowsTheScreenshot) {
  EXPECT_EQ(labelText(root(), "queue.count"), "10 of 25");
  EXPECT_EQ(labelText(root(), "sidebar.sectionTitle"), "APPLICATION QUEUE");
  EXPECT_EQ(tooltip("sidebar.serviceIndicator"), "Local service connected");
  // Relevance: the sections follow the fit score, best first.
  EXPECT_EQ(labelText(root(), "bucket.title"), "TOP MATCHES");
  EXPECT_EQ(sidebar().rows().front()->job().fitScore, 10);
  // The sidebar drawn into an image of its own size, independent of the display's timing.
  EXPECT_EQ(sidebar().get_allocated_width(), 307);
  const std::filesystem::path folder = std::filesystem::path(TAVIX_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, sidebar().get_allocated_width(),
                                             sidebar().get_allocated_height());
  auto context = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(sidebar().gobj()), context->cobj());
  surface->write_to_png((folder / "sidebar-25-jobs.png").string());

  button("queue.load-more").clicked();
  settle();
  EXPECT_EQ(labelText(root(), "queue.count"), "20 of 25");
  EXPECT_EQ(sidebar().rows().size(), 20u);
  button("queue.load-more").clicked();
  settle();
  EXPECT_EQ(labelText(root(), "queue.count"), "25 of 25");
  EXPECT_EQ(find(root(), "queue.load-more"), nullptr);

  // Any filter change starts again at ten.
  activate(sidebar().orderMenu(), "menu.order.Newest");
  EXPECT_EQ(workspace->filters().sort, JobSortMode::newest);
  EXPECT_EQ(labelText(root(), "queue.count"), "10 of 25");
  EXPECT_EQ(labelText(root(), "bucket.title"), "POSTED TODAY");
  // Scrolling to the last shown rows loads the next batch without a click.
  auto* scroller = find<Gtk::ScrolledWindow>(root(), "sidebar.jobsList");
  auto adjustment = scroller->get_vadjustment();
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  ASSERT_TRUE(runUntil([&] { return sidebar().batchLimit() == 20; }));
}

TEST_F(SidebarView, MenusAndListSwitchChangeTheWorkspaceFilters) {
  EXPECT_EQ(find<Gtk::MenuButton>(root(), "sidebar.filter.more")->get_accessible()->get_name(), "More job filters");
  activate(sidebar().moreFiltersMenu(), "menu.match.9+ match");
  activate(sidebar().moreFiltersMenu(), "menu.workplace.Remote");
  EXPECT_EQ(workspace->filters().match, MatchFilter::excellent);
  EXPECT_EQ(find<Gtk::MenuButton>(root(), "sidebar.filter.more")->get_accessible()->get_name(),
            "More job filters, 2 active");
  for (const auto& job : workspace->visibleJobs().jobs) {
    EXPECT_GE(job.effectiveFitScore().value_or(0), 9);
    EXPECT_NE(job.displayLocation().find("Remote"), std::string::npos);
  }

  activate(sidebar().statusMenu(), "menu.status.Applied");
  EXPECT_EQ(workspace->filters().selectedFilter, "Applied");
  EXPECT_EQ(labelText(root(), "sidebar.sectionTitle"), "APPLIED APPLICATIONS");
  EXPECT_TRUE(button("queue.applied").get_style_context()->has_class("selected"));
  EXPECT_NE(find(root(), "queue.empty"), nullptr);  // no applied job

  // "Search matches" locks the more-filters menu except under "Applied".
  activate(sidebar().orderMenu(), "menu.order.Search matches");
  EXPECT_TRUE(find(root(), "sidebar.filter.more")->get_sensitive());
  button("queue.review").clicked();
  settle();
  EXPECT_EQ(workspace->filters().selectedFilter, "Review");
  EXPECT_EQ(workspace->filters().sort, JobSortMode::relevance);

  // "Jobs" on another page comes back to the applications page with every filter reset. The LinkedIn
  // page opens LinkedIn in its browser: here at a closed port of this machine.
  workspace->linkedInBrowser()->linkedIn().siteAddress = tavix::testing::closedLoopbackAddress();
  button("sidebar.page.LinkedIn").clicked();
  settle();
  EXPECT_EQ(workspace->page(), WorkspacePage::linkedIn);
  button("queue.jobs").clicked();
  settle();
  EXPECT_EQ(workspace->page(), WorkspacePage::applications);
  EXPECT_EQ(workspace->filters(), QueueFilters{});
  EXPECT_TRUE(button("queue.jobs").get_style_context()->has_class("selected"));
}

// Tests the search button's menu: its commands in order, the model-driven preparation marked with
// the application's sparkle before its text.
TEST_F(SidebarView, TheSearchMenuMarksThePreparationWithTheSparkle) {
  std::vector<std::string> names;
  for (auto* child : sidebar().searchMenu().get_children()) {
    names.push_back(dynamic_cast<Gtk::SeparatorMenuItem*>(child) ? "—" : std::string(child->get_name()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"search.menu.discover", "search.menu.dailyDiscover", "search.menu.prepare",
                                             "—", "search.menu.track"}));
  auto* prepare = find<Gtk::MenuItem>(sidebar().searchMenu(), "search.menu.prepare");
  ASSERT_NE(prepare, nullptr);
  auto* icon = find<Gtk::Image>(*prepare, "search.menu.prepare.icon");
  ASSERT_NE(icon, nullptr) << "the preparation has its sparkle";
  EXPECT_EQ(std::string(icon->get_icon_name()), AppTheme::symbol("sparkles"));
  EXPECT_EQ(icon->get_pixel_size(), 12);
  EXPECT_EQ(labelText(*prepare, "search.menu.prepare.text"), "Prepare queued applications");
}

// Tests that a row's Auto Apply toggle explains itself in a tooltip only while the queue can be
// edited: locked during a batch, which keeps rebuilding the list under a resting pointer, it
// raises none (its accessible name still says what it is).
TEST(JobRowToggle, RaisesATooltipOnlyWhileTheQueueCanBeEdited) {
  initGtkmm();
  AppTheme::install();
  struct Rows : JobRowDelegate {
    void selectRowJob(const Job&) override {}
    void removeRowJob(const Job&) override {}
    void toggleRowAutoApply(const Job&) override {}
  } delegate;
  struct Case {
    bool editable;
    bool queued;
    bool tooltip;
    const char* says;
  };
  for (const Case c : {Case{true, false, true, "Add to Auto Apply"}, Case{true, true, true, "Remove from Auto Apply"},
                       Case{false, true, false, "Remove from Auto Apply"}, Case{false, false, false, "Add to Auto Apply"}}) {
    JobRow::Inputs inputs;
    inputs.job = demoJobs().front();
    inputs.queuedForAutoApply = c.queued;
    inputs.queueIsEditable = c.editable;
    inputs.showsAutoApplyToggle = true;
    JobRow row(delegate, inputs);
    auto* toggle = find<Gtk::Button>(row, "job.autoApplyToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->get_has_tooltip(), c.tooltip) << c.says << (c.editable ? ", editable" : ", locked");
    EXPECT_EQ(toggle->get_accessible()->get_name(), c.says);
  }
}

// Tests that each segment of the list switch starts its list afresh: Applied lists every applied
// job whatever Jobs was filtered by, and Jobs, tapped again, shows "All" with every filter open.
TEST_F(SidebarView, EachListSwitchSegmentStartsItsListAfresh) {
  const std::string everyJob = labelText(root(), "queue.count");
  activate(sidebar().statusMenu(), "menu.status.New");
  activate(sidebar().moreFiltersMenu(), "menu.workplace.Remote");
  ASSERT_EQ(workspace->filters().workMode, WorkModeFilter::remote);
  button("queue.applied").clicked();
  ASSERT_TRUE(runUntil([&] { return workspace->filters().selectedFilter == "Applied"; }));
  EXPECT_EQ(workspace->filters().workMode, WorkModeFilter::any) << "Applied lists every applied job";
  button("queue.jobs").clicked();
  QueueFilters fresh;
  fresh.selectedFilter = "All";
  ASSERT_TRUE(runUntil([&] { return workspace->filters() == fresh; }));
  ASSERT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == everyJob; }, 10s))
      << labelText(root(), "queue.count");
  EXPECT_EQ(find<Gtk::MenuButton>(root(), "sidebar.filter.more")->get_accessible()->get_name(), "More job filters");
}

// Tests that the two counts of the queue count different things, and that the sidebar says so: its
// count is the jobs its list shows (archived and applied jobs are not among "Jobs"), beside it the
// whole queue's number, which the inspector's "all jobs" shows too.
TEST_F(SidebarView, TheSidebarCountsItsListAndTheInspectorTheWholeQueue) {
  std::vector<Job> jobs = demoJobs();
  jobs.resize(5);
  jobs[3].state = "archived";
  jobs[4].state = "applied";
  service->jobs.set(jobs);
  service->jobsRevision.set(2);
  PipelineStats stats;
  stats.total = 5;
  stats.applied = 1;
  service->stats = stats;
  ASSERT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == "3 of 3"; }))
      << labelText(root(), "queue.count");
  std::vector<std::pair<std::string, std::string>> metrics;
  ASSERT_TRUE(runUntil([&] { return find(root(), "inspector.emptyState.metrics") != nullptr; }));
  for (auto* metric : dynamic_cast<Gtk::Box*>(find(root(), "inspector.emptyState.metrics"))->get_children()) {
    metrics.emplace_back(labelText(*metric, "planMetric.value"), labelText(*metric, "planMetric.label"));
  }
  ASSERT_FALSE(metrics.empty());
  EXPECT_EQ(metrics.front(), (std::pair<std::string, std::string>{"5", "ALL JOBS"}));
  EXPECT_TRUE(visible(find(root(), "queue.total"))) << "the header says the queue holds more";
  EXPECT_EQ(labelText(root(), "queue.total"), "· 5 all jobs");
  screenshot(window, "sidebar-count-and-queue-total");
  button("queue.applied").clicked();
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == "1 of 1"; }, 10s))
      << "the applied job is listed under Applied: " << labelText(root(), "queue.count");
  EXPECT_EQ(labelText(root(), "queue.total"), "· 5 all jobs");

  // A list that holds the whole queue needs no second number.
  for (auto& job : jobs) job.state = "new";
  service->jobs.set(jobs);
  service->jobsRevision.set(3);
  button("queue.jobs").clicked();
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == "5 of 5"; }, 10s))
      << labelText(root(), "queue.count");
  EXPECT_FALSE(visible(find(root(), "queue.total")));
  // The local service's statistics count what it holds, not the list every view shows (they
  // leave out the catalog's jobs and count the ones whose source is not allowed): both counts
  // stay the list's.
  stats.total = 6;
  service->stats = stats;
  button("queue.applied").clicked();
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == "0 of 0"; }, 10s))
      << labelText(root(), "queue.count");
  EXPECT_EQ(labelText(root(), "queue.total"), "· 5 all jobs");
}

// Tests the two counts that could follow the loaded page instead of what they name: each section's
// heading counts its whole section while the list shows only the first ten jobs, and "all jobs"
// counts the application queue, without the catalog's search results that nobody prepared (a
// catalog job counts once a run of its posting exists).
TEST_F(SidebarView, ASectionCountsItsWholeSectionAndAllJobsTheQueue) {
  const auto& buckets = workspace->visibleJobs().buckets;
  ASSERT_FALSE(buckets.empty());
  std::size_t shownBefore = 0;
  for (const auto& bucket : buckets) {
    SCOPED_TRACE(bucket.id);
    auto* header = find(root(), "bucket." + bucket.id);
    if (shownBefore < 10) {
      ASSERT_NE(header, nullptr) << "the section is on the first page";
      EXPECT_EQ(labelText(*header, "bucket.count"), std::to_string(bucket.jobs.size()));
    }
    shownBefore += bucket.jobs.size();
  }
  ASSERT_GT(shownBefore, 10u) << "some section runs past the loaded page";

  std::vector<Job> jobs = demoJobs();
  jobs.resize(12);
  for (int index = 0; index < 10; ++index) {
    Job result = demoJobs()[12 + index];
    result.id = "catalog-" + std::to_string(index);
    result.url = "http://catalog.example/" + result.id;
    result.discoveryStrategy = "backend_catalog";
    jobs.push_back(result);
  }
  jobs[12].state = "discovered";
  service->jobs.set(jobs);
  service->jobsRevision.set(2);
  BrowserReviewRun prepared;
  prepared.id = "run-catalog-0";
  prepared.job = jobs[12];
  prepared.state = "ready";
  prepared.ready = true;
  prepared.url = jobs[12].url;
  service->applicationReviews.set({prepared});
  button("queue.review").clicked();
  ASSERT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == "1 of 1"; }, 10s))
      << labelText(root(), "queue.count");
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.total") == "· 13 all jobs"; }, 10s))
      << "twelve jobs held and one prepared from the catalog: " << labelText(root(), "queue.total");

  // A search result queued for Auto Apply is the queue's before its run, in the header and the
  // inspector alike, as "Queued" counts it; taken out again, it is a search result.
  const auto allJobs = [&] {
    auto* box = dynamic_cast<Gtk::Box*>(find(root(), "inspector.emptyState.metrics"));
    auto children = box ? box->get_children() : std::vector<Gtk::Widget*>{};
    return children.empty() ? std::string("(none)")
                            : labelText(*children.front(), "planMetric.value") + " " +
                                  labelText(*children.front(), "planMetric.label");
  };
  workspace->generalQueue().enqueue(jobs[13]);
  ASSERT_TRUE(workspace->generalQueue().queuedJob(jobs[13]).has_value());
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.total") == "· 14 all jobs"; }, 10s))
      << labelText(root(), "queue.total");
  EXPECT_TRUE(runUntil([&] { return allJobs() == "14 ALL JOBS"; }, 10s)) << allJobs();
  workspace->generalQueue().removeQueuedJob(jobs[13].id);
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.total") == "· 13 all jobs"; }, 10s))
      << labelText(root(), "queue.total");
  EXPECT_TRUE(runUntil([&] { return allJobs() == "13 ALL JOBS"; }, 10s)) << allJobs();
}

TEST_F(SidebarView, SearchTextRebuildsAfterThePause) {
  QueueFilters filters = workspace->filters();
  filters.search = "  CONTOSO";
  workspace->setFilters(filters);
  // The previous list stays during the pause; then only Contoso's jobs remain.
  EXPECT_EQ(workspace->visibleJobs().jobs.size(), 25u);
  ASSERT_TRUE(runUntil([&] { return workspace->visibleJobs().jobs.size() == 5; }));
  for (const auto& job : workspace->visibleJobs().jobs) EXPECT_EQ(job.company, "Contoso");
  settle();
  EXPECT_EQ(labelText(root(), "queue.count"), "5 of 5");
  // Clearing the text rebuilds at once.
  filters.search.clear();
  workspace->setFilters(filters);
  EXPECT_EQ(workspace->visibleJobs().jobs.size(), 25u);
}

TEST_F(SidebarView, RowsSelectQueueAndStartingSaysPreparationIsNotAvailable) {
  auto* first = sidebar().rows().front();
  const std::string id = first->job().id;
  EXPECT_FALSE(button("autoApplyStart").get_sensitive());  // nothing queued
  EXPECT_EQ(labelText(root(), "autoApply.queueCount"), "Queued 0");

  find<Gtk::Button>(*first, "job.autoApplyToggle")->clicked();
  settle();
  EXPECT_EQ(workspace->generalQueue().queuedJobs().get().size(), 1u);
  EXPECT_EQ(labelText(root(), "autoApply.queueCount"), "Queued 1");
  auto* row = sidebar().rows().front();
  EXPECT_EQ(find<Gtk::Button>(*row, "job.autoApplyToggle")->get_tooltip_text(), "Remove from Auto Apply");

  // The queue popover lists the job and removes it again.
  button("autoApply.queue").clicked();
  settle();
  auto& popover = sidebar().autoApplyQueuePopover();
  EXPECT_TRUE(popover.get_visible());
  auto* remove = find<Gtk::Button>(popover, "autoApply.remove." + id);
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->get_sensitive());
  remove->clicked();
  settle();
  EXPECT_TRUE(workspace->generalQueue().queuedJobs().get().empty());
  EXPECT_NE(find(popover, "autoApply.queueEmpty"), nullptr);
  button("autoApply.queue").clicked();  // a second click closes it
  EXPECT_TRUE(runUntil([&] { return !popover.get_visible(); }));

  // The preparation popover shows the default status while the queue has no message.
  find<Gtk::Button>(*sidebar().rows().front(), "job.autoApplyToggle")->clicked();
  settle();
  button("autoApply.preparation").clicked();
  settle();
  EXPECT_EQ(labelText(sidebar().preparationPopover(), "preparation.status"),
            "Use + beside a job to queue it, then review the prepared form.");
  sidebar().preparationPopover().popdown();

  // Starting runs the queue in the main browser; a stop ends the run.
  ASSERT_TRUE(button("autoApplyStart").get_sensitive());
  button("autoApplyStart").clicked();
  EXPECT_NE(workspace->generalQueue().state().get(), AutoApplyQueue::State::idle);
  workspace->generalQueue().stop();
  EXPECT_TRUE(runUntil([&] { return !workspace->generalQueue().isActive(); }));

  // A click on the card selects its job and marks it.
  sidebar().rows()[1]->click();
  settle();
  const std::string second = sidebar().rows()[1]->job().id;
  EXPECT_EQ(workspace->selection().selectionID(), second);
  ASSERT_TRUE(runUntil([&] {
    auto* card = dynamic_cast<Gtk::Container*>(sidebar().rows()[1])->get_children().front();
    return card->get_style_context()->has_class("selected");
  }));
}

// Tests the search button while the local service's pipeline runs: disabled, a spinner in place of
// its symbol, and its right-click menu still reachable; enabled with its symbol again once the run
// ended.
TEST_F(SidebarView, TheSearchButtonWaitsForARunningPipeline) {
  Gtk::Button& search = button("sidebar.search");
  // A right-click on the button, sent to the input window the display finds under the pointer there:
  // whether it opened the button's menu.
  const auto rightClickOpensTheMenu = [&]() -> bool {
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(search.gobj()));
    if (!menus) return false;
    GtkWidget* menu = GTK_WIDGET(menus->data);
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!search.translate_coordinates(window, search.get_allocated_width() / 2, search.get_allocated_height() / 2, x, y)) {
      return false;
    }
    window.get_window()->get_origin(originX, originY);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_device_warp(pointer, gdk_screen_get_default(), originX + x, originY + y);
    settle();
    int windowX = 0, windowY = 0;
    GdkWindow* under = gdk_device_get_window_at_position(pointer, &windowX, &windowY);
    if (!under) return false;
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(under));
    press->button.button = 3;
    press->button.x = windowX;
    press->button.y = windowY;
    press->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(press, pointer);
    gtk_main_do_event(press);
    gdk_event_free(press);
    const bool opened = runUntil([&] { return gtk_widget_get_visible(menu); }, std::chrono::seconds(5));
    gtk_menu_popdown(GTK_MENU(menu));
    settle();
    return opened;
  };
  auto* spinner = find<Gtk::Spinner>(root(), "sidebar.searchSpinner");
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(search.get_sensitive());
  EXPECT_FALSE(spinner->get_visible());

  PipelineRun running;
  running.state = "running";
  running.action = "discover";
  service->pipeline.set(running);
  settle();
  EXPECT_FALSE(search.get_sensitive()) << "no second run while one runs";
  EXPECT_TRUE(spinner->get_visible() && spinner->get_mapped());
  EXPECT_TRUE(spinner->property_active().get_value());
  auto* holder = dynamic_cast<Gtk::EventBox*>(search.get_parent());
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->get_above_child()) << "the right-click reaches the menu past the disabled button";
  screenshot(window, "sidebar-search-pipeline-running");
  EXPECT_TRUE(rightClickOpensTheMenu()) << "the menu opens while the button is disabled";

  PipelineRun finished = running;
  finished.state = "completed";
  service->pipeline.set(finished);
  settle();
  EXPECT_TRUE(search.get_sensitive());
  EXPECT_FALSE(spinner->get_visible());
  EXPECT_FALSE(holder->get_above_child());
  EXPECT_TRUE(rightClickOpensTheMenu()) << "and while it is enabled";
}

// Tests the mended fault: a job row can take the keyboard, and Return (or Space) on it opens its
// job.
TEST_F(SidebarView, RowsTakeTheKeyboardAndReturnOpensTheJob) {
  for (const guint key : {GDK_KEY_Return, GDK_KEY_space}) {
    JobRow& row = *sidebar().rows()[key == GDK_KEY_Return ? 2 : 3];
    const std::string id = row.job().id;
    ASSERT_TRUE(row.get_can_focus());
    row.grab_focus();
    ASSERT_TRUE(row.is_focus());
    pressKey(window, key);
    EXPECT_EQ(workspace->selection().selectionID(), id) << gdk_keyval_name(key);
  }
}

// Tests the mended fault: after a batch the local service's job list holds each job's new state,
// while a saved review and the browser's tab still carry the job as it was before its run. The
// Review card and the inspector's heading read the state the list holds, as the Jobs card does.
TEST_F(SidebarView, ReviewCardsAndTheInspectorShowTheStateTheJobListHolds) {
  std::vector<Job> jobs = demoJobs();
  Job& prepared = jobs[0];
  Job beforeItsRun = prepared;
  beforeItsRun.state = std::nullopt;  // saved as discovered
  beforeItsRun.hasResume = false;
  prepared.state = "ready_to_apply";
  prepared.hasResume = true;
  Job& parked = jobs[1];
  Job parkedBefore = parked;
  parkedBefore.state = "scored";
  parked.state = "needs_human";
  parked.needsHumanReason = "Answer the required salary question.";
  auto review = [](Job job, bool ready) {
    BrowserReviewRun run;
    run.id = "review-" + job.id;
    run.job = std::move(job);
    run.ready = ready;
    run.state = ready ? "ready" : "needs_human";
    run.url = run.job.targetURL;
    return run;
  };
  service->applicationReviews.set({review(beforeItsRun, true), review(parkedBefore, false)});
  service->jobs.set(jobs);
  service->jobsRevision.set(2);

  // The browser's tab was handed the review's copy of the job, as opening a saved review does.
  workspace->mainBrowser()->selectedJob = beforeItsRun;
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "jobHeading.state") == "READY TO APPLY"; }, 10s))
      << labelText(root(), "jobHeading.state");
  EXPECT_EQ(workspace->mainBrowser()->selectedJob.get()->hasResume, true);
  EXPECT_EQ(workspace->mainBrowser()->selectedJob.get()->id, prepared.id) << "the same job, only its progress is new";

  button("queue.review").clicked();
  ASSERT_TRUE(runUntil([&] { return sidebar().rows().size() == 2; }, 10s)) << sidebar().rows().size() << " rows";
  settle();
  std::vector<std::string> facts;
  for (auto* row : sidebar().rows()) facts.push_back(labelText(*row, "job.facts"));
  EXPECT_EQ(facts, (std::vector<std::string>{"ready to apply · " + prepared.displayLocation(),
                                             "needs human · " + parked.displayLocation()}));
  screenshot(window, "review-cards-listed-state");

  // The list is loaded again after the user's next step: the views follow it.
  jobs[0].state = "needs_human";
  service->jobs.set(jobs);
  service->jobsRevision.set(3);
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "jobHeading.state") == "NEEDS HUMAN"; }, 10s))
      << labelText(root(), "jobHeading.state");
  EXPECT_TRUE(runUntil([&] { return labelText(*sidebar().rows()[0], "job.facts").starts_with("needs human"); }, 10s));
}

// Tests the mended fault: after an Auto Apply batch of twelve jobs, one of them found by the
// catalog search, every view counts and labels the jobs alike. The local service holds eleven of
// them and counts only those (its statistics read 11 / 6 ready); the cloud lists the catalog job as
// "discovered" whatever became of it, and its progress lives in its run's saved review. The
// inspector's counts, the Jobs, Ready and Needs-you lists, the search matches, the browser's copy
// of the job and the inspector's heading all read the one shown list, again after each reload.
TEST_F(SidebarView, AfterABatchEveryViewCountsAndLabelsTheJobsAlike) {
  std::vector<Job> jobs = demoJobs();
  jobs.resize(12);
  Job& catalog = jobs[11];
  catalog.id = "catalog-contoso-3";
  catalog.url = "http://careers.example/contoso/7000103";
  catalog.targetURL = catalog.url;
  catalog.discoveryStrategy = "backend_catalog";
  catalog.postedAt = isoHoursAgo(1);  // the newest: its card is among the ten the Jobs list shows first
  std::vector<BrowserReviewRun> reviews;
  for (std::size_t index = 0; index < jobs.size(); ++index) {
    const bool ready = index < 6 || index == 11;  // six local jobs and the catalog one
    BrowserReviewRun run;
    run.id = "run-" + jobs[index].id;
    run.job = jobs[index];
    run.job.state = "discovered";  // the job as its run was started
    run.ready = ready;
    run.state = ready ? "ready" : "needs_user";
    run.message = ready ? "Ready for your review." : "Answer the salary question.";
    run.url = jobs[index].targetURL;
    reviews.push_back(run);
    if (index == 11) continue;
    jobs[index].state = ready ? "ready_to_apply" : "needs_human";
    if (!ready) jobs[index].needsHumanReason = run.message;
  }
  catalog.state = "discovered";
  PipelineStats stats;  // what the local service counts: its own eleven jobs
  stats.total = 11;
  stats.readyToApply = 6;
  stats.needsHuman = 5;
  LatestJobSearch search;
  search.results.push_back({catalog, 0});
  // The list is loaded again after the batch.
  const auto reload = [&](std::int64_t revision) {
    service->applicationReviews.set(reviews);
    service->stats = stats;
    service->jobs.set(jobs);
    service->jobsRevision.set(revision);
  };
  service->latestJobSearch = search;
  reload(2);

  const auto metrics = [&] {
    std::vector<std::string> shown;
    if (auto* box = dynamic_cast<Gtk::Box*>(find(root(), "inspector.emptyState.metrics"))) {
      for (auto* metric : box->get_children()) {
        shown.push_back(labelText(*metric, "planMetric.value") + " " + labelText(*metric, "planMetric.label"));
      }
    }
    return shown;
  };
  const auto catalogFacts = [&] {
    for (auto* row : sidebar().rows()) {
      if (row->job().url == catalog.url) return labelText(*row, "job.facts");
    }
    return std::string("(no card)");
  };
  const std::string readyFacts = "ready to apply · " + catalog.displayLocation();
  const std::vector<std::string> counted{"12 ALL JOBS", "7 READY", "5 NEEDS YOU"};
  EXPECT_TRUE(runUntil([&] { return metrics() == counted; }, 10s)) << ::testing::PrintToString(metrics());

  struct Case {
    const char* view;
    std::function<void()> show;
    const char* count;
  };
  const auto filter = [&](const char* status) {
    return [&, status] {
      QueueFilters filters;
      filters.selectedFilter = status;
      filters.sort = JobSortMode::newest;
      workspace->setFilters(filters);
    };
  };
  const std::vector<Case> cases{
      {"Jobs", filter("All"), "10 of 12"},
      {"Ready", filter("Ready"), "7 of 7"},
      {"Needs you", filter("Needs you"), nullptr},
      {"search matches",
       [&] {
         QueueFilters filters;
         filters.sort = JobSortMode::latestMatches;
         workspace->setFilters(filters);
       },
       "1 of 1"},
  };
  for (std::int64_t revision : {3, 4}) {
    for (const auto& c : cases) {
      c.show();
      if (c.count) {
        EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == c.count; }, 10s))
            << c.view << ": " << labelText(root(), "queue.count");
        EXPECT_TRUE(runUntil([&] { return catalogFacts() == readyFacts; }, 10s)) << c.view << ": " << catalogFacts();
      } else {
        EXPECT_TRUE(runUntil([&] { return labelText(root(), "queue.count") == "5 of 5"; }, 10s))
            << c.view << ": " << labelText(root(), "queue.count");
        EXPECT_EQ(catalogFacts(), "(no card)") << "the ready catalog job is not among those that need the user";
      }
    }
    reload(revision);
  }

  // The browser's tab was handed the catalog's own record of the job as the batch opened it.
  workspace->mainBrowser()->selectedJob = catalog;
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "jobHeading.state") == "READY TO APPLY"; }, 10s))
      << labelText(root(), "jobHeading.state");
  EXPECT_EQ(workspace->mainBrowser()->selectedJob.get()->state, std::optional<std::string>("ready_to_apply"));

  // The user starts the catalog job over: its new run tells nothing yet, and the views go back to
  // the list's own word for it together.
  reviews.back().state = "running";
  reviews.back().ready = false;
  reload(5);
  EXPECT_TRUE(runUntil([&] { return labelText(root(), "jobHeading.state") == "DISCOVERED"; }, 10s))
      << labelText(root(), "jobHeading.state");
  workspace->mainBrowser()->clearSelection();
  EXPECT_TRUE(runUntil([&] { return metrics() == std::vector<std::string>{"12 ALL JOBS", "6 READY", "5 NEEDS YOU"}; }, 10s))
      << ::testing::PrintToString(metrics());

  // Queued again and applied through its run: it leaves the queue as a job the list holds applied does.
  workspace->generalQueue().enqueue(catalog);
  ASSERT_TRUE(workspace->generalQueue().queuedJob(catalog).has_value());
  reviews.back().state = "applied";
  service->applicationReviews.set(reviews);
  EXPECT_TRUE(runUntil([&] { return !workspace->generalQueue().queuedJob(catalog).has_value(); }, 10s));
}

// ---- The availability check, on a sidebar of its own ----

struct CheckRun {
  std::vector<std::string> ids;
  bool cancelled = false;
};

// Records the jobs it is given, then waits until it is cancelled.
Task<void> recordCheck(std::shared_ptr<std::vector<CheckRun>> runs, std::vector<Job> jobs) {
  CheckRun run;
  for (const auto& job : jobs) run.ids.push_back(job.id);
  runs->push_back(std::move(run));
  const std::size_t index = runs->size() - 1;
  try {
    co_await sleepFor(std::chrono::hours(1));
  } catch (const CancellationError&) {
    (*runs)[index].cancelled = true;
    throw;
  }
}

std::vector<std::string> jobIDs(int first, int last) {
  std::vector<std::string> ids;
  for (int index = first; index <= last; ++index) ids.push_back("demo-" + std::to_string(index));
  return ids;
}

// GTK, the theme and in-memory settings ready, and a service that is never started.
std::shared_ptr<DesktopService> offlineService() {
  initGtkmm();
  UserDefaults::setStandard(UserDefaults::inMemory());
  AppTheme::install();
  DesktopService::Options options;
  options.unitTestHost = true;
  return DesktopService::create(options);
}

// Tests that the sidebar checks the last ten shown jobs when the list is first shown with jobs and
// again only when the availability key changes (the limit, a filter, the list becoming empty or
// not), cancelling the check in progress each time.
TEST(SidebarAvailabilityCheck, FollowsItsKeyAndCancelsTheRunInProgress) {
  auto service = offlineService();
  // A workspace on the applications page that keeps the filters and records each check.
  test::FakeWorkspaceShell shell;
  QueueFilters& filters = shell.shownFilters;
  auto runs = std::make_shared<std::vector<CheckRun>>();
  struct Workspace final : SidebarDelegate {
    std::shared_ptr<std::vector<CheckRun>> checks;
    explicit Workspace(std::shared_ptr<std::vector<CheckRun>> runs) : checks(std::move(runs)) {}
    void selectListedJob(const Job&) override {}
    void confirmDeleteJob(const Job&) override {}
    void confirmDeleteAllJobs() override {}
    void openAddJobs() override {}
    void openProfile() override {}
    void showWalkthrough() override {}
    void runPipeline(const std::string&) override {}
    void startAutoApply() override {}
    void reviewAutoApply() override {}
    void showContact() override {}
    void prepareGPTJobs(const std::vector<Job>&) override {}
    Task<void> validateAvailability(std::vector<Job> jobs) override { return recordCheck(checks, std::move(jobs)); }
  } workspace(runs);
  auto sidebar = std::make_unique<Sidebar>(service, shell, workspace);

  const auto show = [&](std::vector<Job> jobs) {
    SidebarContent content;
    content.jobBuckets = {JobBucket{"all-mixed", "ALL MIXED", "detail", JobList(jobs)}};
    if (jobs.empty()) content.jobBuckets.clear();
    content.jobs = std::move(jobs);
    sidebar->update(std::move(content));
    settle();
  };
  const auto allJobs = demoJobs();
  settle();
  EXPECT_TRUE(runs->empty()) << "nothing shown, nothing checked";

  show(allJobs);
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ(runs->at(0).ids, jobIDs(1, 10));
  show(allJobs);  // the same key: the check goes on
  EXPECT_EQ(runs->size(), 1u);
  EXPECT_FALSE(runs->at(0).cancelled);

  sidebar->loadMoreJobs();
  settle();
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_TRUE(runs->at(0).cancelled);
  EXPECT_EQ(runs->at(1).ids, jobIDs(11, 20));

  filters.search = "e";  // back to ten rows
  show(allJobs);
  ASSERT_EQ(runs->size(), 3u);
  EXPECT_TRUE(runs->at(1).cancelled);
  EXPECT_EQ(runs->at(2).ids, jobIDs(1, 10));

  // Jobs removed under the same settings: the key stays.
  show(std::vector<Job>(allJobs.begin(), allJobs.begin() + 5));
  EXPECT_EQ(runs->size(), 3u);
  EXPECT_FALSE(runs->at(2).cancelled);
  // Emptied, then filled again: the empty list cancels and checks nothing; the filled one checks.
  show({});
  EXPECT_TRUE(runs->at(2).cancelled);
  EXPECT_EQ(runs->size(), 3u);
  show(allJobs);
  ASSERT_EQ(runs->size(), 4u);
  EXPECT_EQ(runs->at(3).ids, jobIDs(1, 10));

  sidebar.reset();  // the list goes away with its check
  settle();
  EXPECT_TRUE(runs->at(3).cancelled);
}

// Tests that the workspace hands the sidebar's check to its service: the first ten shown jobs'
// target URLs reach the local service, and a job it reports expired leaves the list.
TEST(SidebarAvailabilityCheck, TheWorkspaceChecksShownJobsThroughItsService) {
  initGtkmm();
  UserDefaults::setStandard(UserDefaults::inMemory());
  AppTheme::install();
  const auto jobs = demoJobs();
  std::vector<std::string> firstShown;
  for (const auto& job : deriveVisibleJobs({&jobs, nullptr, nullptr}, {}, currentDate()).jobs) {
    if (firstShown.size() < 10) firstShown.push_back(job.targetURL);
  }
  ScriptedServer server;
  server.replyJson(200, json::Json{{"expired_urls", {firstShown.front()}}}.dump());
  DesktopService::Options options;
  options.cloud = std::make_shared<FakeCloudAccount>();
  auto service = DesktopService::create(server.url(), "TOKEN", options);
  {
    ContentView workspace([&] { return service; });  // never on screen: the service is not started
    service->jobs.set(jobs);
    service->jobsRevision.set(1);
    ASSERT_TRUE(runUntil([&] { return workspace.visibleJobs().jobs.size() == 24; }));
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(json::parse(received.front().body).at("urls").get<std::vector<std::string>>(), firstShown);
    for (const auto& job : workspace.visibleJobs().jobs) EXPECT_NE(job.targetURL, firstShown.front());
  }
  settle();
}

// A catalog page of the given jobs, with the paging the catalog reports.
json::Json catalogPage(const std::vector<Job>& jobs, std::int64_t total, json::Json nextOffset) {
  json::Json listed = json::Json::array();
  for (const auto& job : jobs) listed.push_back(job.toJson());
  return {{"jobs", listed}, {"total", total}, {"searched", 90}, {"notice", ""},
          {"policy", {{"title", "Latest Jobs"}, {"placeholder", ""}, {"enabled_filters", json::Json::array()},
                      {"role_suggestions", json::Json::array()}, {"default_days", 14}, {"max_days", 30},
                      {"work_modes", json::Json::array()}, {"max_roles", 12}}},
          {"reset", false}, {"next_offset", std::move(nextOffset)}, {"refreshed_at", 1},
          {"target_roles", json::Json::array()}, {"skill_keywords", json::Json::array()},
          {"priority_companies", json::Json::array()}};
}

// A signed-in cloud answering with `reply`, and a service over it, with the theme installed.
std::pair<std::shared_ptr<FakeCloudAccount>, std::shared_ptr<DesktopService>> catalogService(
    std::function<json::Json(const FakeCloudAccount::Call&)> reply) {
  initGtkmm();
  UserDefaults::setStandard(UserDefaults::inMemory());
  AppTheme::install();
  auto cloud = std::make_shared<FakeCloudAccount>();
  cloud->configured_ = true;
  cloud->connected_ = true;
  cloud->reply = std::move(reply);
  DesktopService::Options options;
  options.cloud = cloud;
  options.unitTestHost = true;
  return {cloud, DesktopService::create(options)};
}

// Tests the search block over the catalog: the status line shows the latest search's message, and
// "Load more matches" shows while a further page is known, fetches it, and goes with the last page.
TEST(SidebarSearch, StatusLineAndLoadMoreMatches) {
  const auto jobs = demoJobs();
  const auto [cloud, made] = catalogService([&jobs](const FakeCloudAccount::Call& call) {
    const bool first = call.query.empty() || call.query[0].second.find("\"offset\":0") != std::string::npos;
    return first ? catalogPage({jobs[0], jobs[1]}, 3, 2) : catalogPage({jobs[2]}, 3, nullptr);
  });
  const std::shared_ptr<DesktopService> service = made;
  Gtk::Window window;
  window.set_default_size(1440, 900);
  {
    ContentView workspace([&] { return service; });
    window.add(workspace);
    window.show_all();
    service->state.set(DesktopService::State::connected());
    settle();
    auto* more = find<Gtk::Button>(workspace, "search.loadMore");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(labelText(workspace, "search.statusLine"), "Choose roles to find recent jobs");
    EXPECT_FALSE(more->get_visible());

    find<Gtk::Button>(workspace, "sidebar.search")->clicked();
    ASSERT_TRUE(runUntil([&] { return labelText(workspace, "search.statusLine") == "3 matches" && more->get_visible(); }));
    EXPECT_EQ(service->jobs->size(), 2u);
    more->clicked();
    ASSERT_TRUE(runUntil([&] { return service->latestJobSearch.get() && service->latestJobSearch.get()->batches == 2; }));
    ASSERT_TRUE(runUntil([&] { return !more->get_visible(); }));
    EXPECT_EQ(service->latestJobSearch.get()->results.size(), 3u);
    EXPECT_EQ(std::count_if(cloud->calls.begin(), cloud->calls.end(),
                            [](const auto& call) { return call.path == "v1/jobs/catalog-search"; }),
              2);
    window.remove();
  }
  settle();
}

// Tests the search criteria card against a catalog whose policy allows three roles: the summary
// of the saved roles, the editor starting from the saved criteria and writing them back only on
// Save, and the start button showing the new search's matches on the applications page.
TEST(SidebarSearch, TheCriteriaCardEditsTheSavedSearchAndStartsANewOne) {
  const auto jobs = demoJobs();
  const auto [cloud, made] = catalogService([&jobs](const FakeCloudAccount::Call& call) -> json::Json {
    if (call.path == "v1/jobs/search-policy") {
      return {{"title", "Recent roles"}, {"placeholder", "One role a line"},
              {"enabled_filters", {"skills", "location", "work_mode", "recency"}},
              {"role_suggestions", {"Data Engineer", "Analytics Engineer"}}, {"default_days", 7}, {"max_days", 14},
              {"work_modes", {"remote", "onsite"}}, {"max_roles", 3}};
    }
    return catalogPage({jobs[0], jobs[1]}, 2, nullptr);
  });
  const std::shared_ptr<DesktopService> service = made;
  Gtk::Window window;
  window.set_default_size(1440, 900);
  {
    ContentView workspace([&] { return service; });
    window.add(workspace);
    window.show_all();
    service->state.set(DesktopService::State::connected());
    auto& card = workspace.sidebar().searchCriteria();
    ASSERT_TRUE(runUntil([&] { return service->catalogSearchPolicy.get().has_value(); }));
    settle();
    // The saved search (the service's start has loaded the account's preferences by now).
    service->searchRolesDraft = "Data Engineer, data engineer\nML Engineer;;\n  ";
    service->searchLocationDraft = "Austin";
    service->searchDaysDraft = std::int64_t{30};
    settle();
    EXPECT_EQ(labelText(card, "jobs.summary"), "2 selected roles \u00b7 United States")
        << "the summary's place is fixed, whatever location the search saved";
    EXPECT_TRUE(find<Gtk::Label>(card, "jobs.summary")->get_mapped());
    auto* edit = find<Gtk::Button>(card, "jobs.edit-search");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(labelText(card, "jobs.editTitle"), "Edit search");

    // The editor starts from the saved criteria, the posting age brought down to the policy's 14.
    edit->clicked();
    settle();
    ASSERT_TRUE(card.editorPopover().get_visible());
    search_criteria::Drafts drafts = card.editedDrafts();
    EXPECT_EQ(drafts.roles, service->searchRolesDraft.get());
    EXPECT_EQ(drafts.location, "Austin");
    EXPECT_EQ(drafts.days, 14);
    auto& editor = *card.editorPopover().get_child();
    EXPECT_EQ(labelText(editor, "jobs.roleLimitNote"), "");
    auto* save = find<Gtk::Button>(editor, "jobs.save-search");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->get_sensitive());
    // Four roles under a limit of three: Save waits.
    drafts.roles = "A\nB\nC\nD";
    card.setEditedDrafts(drafts);
    EXPECT_EQ(labelText(editor, "jobs.roleLimitNote"), "Remove 1 to save the search.");
    EXPECT_FALSE(save->get_sensitive());
    // Closing without Save writes nothing.
    card.editorPopover().popdown();
    ASSERT_TRUE(runUntil([&] { return !card.editorPopover().get_visible(); }));
    EXPECT_EQ(service->searchRolesDraft.get(), "Data Engineer, data engineer\nML Engineer;;\n  ");
    EXPECT_EQ(service->searchDaysDraft.get(), 30);

    edit->clicked();
    settle();
    drafts = card.editedDrafts();
    drafts.roles = "Data Engineer\nPlatform Engineer";
    drafts.location = " \tDenver, CO \n";
    card.setEditedDrafts(drafts);
    save->clicked();
    ASSERT_TRUE(runUntil([&] { return !card.editorPopover().get_visible(); }));
    EXPECT_EQ(service->searchRolesDraft.get(), "Data Engineer\nPlatform Engineer");
    EXPECT_EQ(service->searchLocationDraft.get(), "Denver, CO");
    EXPECT_EQ(service->searchDaysDraft.get(), 14);
    // With roles saved and no search run yet, the status line no longer asks for roles.
    EXPECT_TRUE(runUntil([&] { return labelText(workspace, "search.statusLine") == "Start search to find recent jobs"; }, 10s))
        << labelText(workspace, "search.statusLine");

    // A new search shows its matches on the applications page, the other filters at their first cases.
    workspace.setPage(WorkspacePage::companies);
    QueueFilters narrowed;
    narrowed.search = "rust";
    narrowed.selectedFilter = "Focus";
    narrowed.resume = ResumeFilter::tailored;
    workspace.setFilters(narrowed);
    auto* start = find<Gtk::Button>(card, "searchLatestJobs");
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->get_visible());
    EXPECT_EQ(labelText(card, "jobs.startTitle"), "Start search");
    // The card's three buttons fit the card in the sidebar's width: the GPT button beside the two
    // that stretch is not cut off at the sidebar's edge.
    auto* gpt = find<Gtk::Button>(card, "jobs.gptSearch");
    ASSERT_NE(gpt, nullptr);
    ASSERT_TRUE(gpt->get_visible());
    EXPECT_EQ(gpt->get_accessible()->get_name(), "Search with GPT") << "the icon and \"GPT\" alone say too little";
    int gptX = 0, gptY = 0;
    ASSERT_TRUE(gpt->translate_coordinates(card, 0, 0, gptX, gptY));
    EXPECT_LE(gptX + gpt->get_allocated_width(), card.get_allocated_width());
    start->clicked();
    EXPECT_EQ(workspace.page(), WorkspacePage::applications);
    QueueFilters matches;
    matches.sort = JobSortMode::latestMatches;
    EXPECT_EQ(workspace.filters(), matches);
    ASSERT_TRUE(runUntil([&] { return service->latestJobSearch.get().has_value() && !service->latestSearchRunning(); }));
    const auto searched = std::find_if(cloud->calls.begin(), cloud->calls.end(),
                                       [](const auto& call) { return call.path == "v1/jobs/catalog-search"; });
    ASSERT_NE(searched, cloud->calls.end());
    EXPECT_NE(searched->query.at(0).second.find("\"location\":\"Denver, CO\""), std::string::npos)
        << searched->query.at(0).second;
    // The list is the search's matches, in result order.
    ASSERT_TRUE(runUntil([&] { return workspace.sidebar().rows().size() == 2; }))
        << workspace.sidebar().rows().size() << " rows";
    EXPECT_EQ(workspace.sidebar().rows()[0]->job().url, jobs[0].url);
    EXPECT_EQ(workspace.sidebar().rows()[1]->job().url, jobs[1].url);
    window.remove();
  }
  settle();
}

// Tests that the workspace makes its applications page (the browser column and the inspector) once
// the main loop is idle, and at once for a Browser menu command sent before that.
TEST(WorkspaceApplicationsPage, IsMadeWhenIdleOrAtOnceForABrowserCommand) {
  auto service = offlineService();
  {
    ContentView workspace([&] { return service; });
    EXPECT_EQ(find(workspace, "workspace.browserColumn"), nullptr) << "made before the main loop was idle";
    sendWorkspaceBrowserCommand(WorkspaceBrowserCommand::reload);
    EXPECT_NE(find(workspace, "workspace.browserColumn"), nullptr) << "the command was dropped";
  }
  {
    ContentView workspace([&] { return service; });
    ASSERT_TRUE(runUntil([&] { return find(workspace, "workspace.browserColumn") != nullptr; }));
    EXPECT_NE(find(workspace, "workspace.detail"), nullptr);
  }
  settle();
}

// A workspace taken down before the idle main loop made its applications page (a busy machine, a
// sign-in that replaced it at once): nothing of it may stay connected to the process-wide tour,
// which the next workspace starts as it appears.
TEST(WorkspaceTeardown, AWorkspaceGoneBeforeItsApplicationsPageLeavesNothingOnTheTour) {
  const std::shared_ptr<DesktopService> service = offlineService();
  auto& tour = PortalTourProgress::shared();
  const std::size_t listeners = tour.step.willChange().size();
  Gtk::Window window;
  window.set_default_size(1440, 900);
  {
    ContentView workspace([&] { return service; });
    window.add(workspace);
    window.show_all();
    ASSERT_TRUE(workspace.get_mapped());
    window.remove();
  }
  EXPECT_EQ(tour.step.willChange().size(), listeners);
  settle();
}

}  // namespace
}  // namespace tavix
