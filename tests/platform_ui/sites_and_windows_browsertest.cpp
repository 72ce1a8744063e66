// Fixture sites under real job-site host names (through the fixture server as proxy), snapshots,
// and moving a working view between a hidden worker window and a visible window.
#include <gtest/gtest.h>

#include "platform_ui/web/web_context.h"
#include "platform_ui/web/worker_window.h"
#include "support/browser/browser_harness.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

// Tests that pages under made-up hosts of job-site domains load through the proxy and see
// their own host name.
TEST(FixtureSites, PagesUnderJobSiteHostsLoadThroughTheProxy) {
  struct Case {
    const char* url;
    const char* title;
  };
  const Case cases[] = {
      {"http://tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/fixture-1/", "Workday fixture job"},
      {"http://jobs.smartrecruiters.com/TavixEngine/fixture-1/", "SmartRecruiters fixture job"},
      {"http://tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/1/",
       "Oracle fixture job"},
  };
  BrowserHarness browser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    browser.load(c.url);
    EXPECT_EQ(browser.run("return {title: document.title, href: location.href};"),
              json({{"title", c.title}, {"href", c.url}}));
    EXPECT_EQ(browser.webFrames().mainFrame()->url, c.url);
    GUri* uri = g_uri_parse(c.url, G_URI_FLAGS_NONE, nullptr);
    const std::string host = g_uri_get_host(uri);
    g_uri_unref(uri);
    bool served = false;
    for (const auto& request : browser.server().requests()) served |= request.host == host;
    EXPECT_TRUE(served);
  }
}

// Tests that a view moves from its offscreen window into a worker window, into a visible
// window and back without reloading (its page state survives), and that snapshots of it work in
// every place.
TEST(WorkerWindows, ViewMovesBetweenWindowsWithoutReloading) {
  BrowserHarness browser;
  browser.load(browser.server().url("/sites/engine/hello.html"));
  browser.run("window.marker = 42;");
  int loads = 0;
  const gulong handler = g_signal_connect(browser.view(), "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gpointer count) {
                                            ++*static_cast<int*>(count);
                                          }),
                                          &loads);
  WorkerWindow worker;
  Gtk::Window visible;
  visible.set_default_size(800, 600);
  visible.show();

  auto expectAlive = [&](const char* where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(browser.waitUntil([&] { return gtk_widget_get_allocated_width(GTK_WIDGET(browser.view())) > 1; }, 5s));
    EXPECT_EQ(browser.run("return window.marker;"), 42);
    // Mapped and painting: animation frames keep coming (an unmapped view would stall them).
    EXPECT_EQ(browser.run("await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
                          "return true;", {}, 2s),
              true);
    const auto snapshot = browser.snapshot();
    ASSERT_GT(snapshot.width, 0);
    EXPECT_EQ(snapshot.pixel(10, 10), 0x3366ccu);  // the page's background
  };
  worker.show(browser.view());
  EXPECT_EQ(worker.view(), browser.view());
  expectAlive("worker window");
  EXPECT_EQ(gtk_widget_get_allocated_width(GTK_WIDGET(browser.view())), WorkerWindow::kWidth);
  moveWebView(browser.view(), visible);
  EXPECT_EQ(worker.view(), nullptr);
  expectAlive("visible window");
  worker.show(browser.view());
  expectAlive("worker window again");

  EXPECT_EQ(loads, 0);
  g_signal_handler_disconnect(browser.view(), handler);
}

// Tests that a worker window never draws its view while a visible window does: nobody sees a worker
// window, and WebKit's draw of a view whose page has just moved to a web process of its own waits
// on the main thread for that process's first picture (the batch froze for half a second so). The
// view stays alive for the page meanwhile (see ViewMovesBetweenWindowsWithoutReloading).
TEST(WorkerWindows, AWorkerWindowNeverDrawsItsViewAndAVisibleWindowDoes) {
  BrowserHarness browser;
  browser.load(browser.server().url("/sites/engine/hello.html"));
  int viewDraws = 0;
  const gulong handler = g_signal_connect(browser.view(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) {
                                            ++*static_cast<int*>(count);
                                            return FALSE;
                                          }),
                                          &viewDraws);
  WorkerWindow worker;
  Gtk::Window visible;
  visible.set_default_size(800, 600);
  visible.show();
  // Draws the whole window as its expose would: the draws that reached the window (one, or the
  // check would prove nothing) and those that reached the view.
  struct Drawn {
    GtkWidget* window = nullptr;
    int windowDraws = 0;
  } drawn;
  // GTK emits "draw" only to a widget with a handler (the worker window has its own).
  g_signal_connect(visible.gobj(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) { return FALSE; }), nullptr);
  const guint drawSignal = g_signal_lookup("draw", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      drawSignal, 0,
      +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        auto& drawn = *static_cast<Drawn*>(data);
        if (g_value_get_object(&values[0]) == drawn.window) ++drawn.windowDraws;
        return TRUE;
      },
      &drawn, nullptr);
  const auto viewDrawsWhenDrawing = [&](GtkWidget* window) {
    EXPECT_TRUE(browser.waitUntil([&] { return gtk_widget_get_allocated_width(GTK_WIDGET(browser.view())) > 1; }, 5s));
    viewDraws = 0;
    drawn = {window, 0};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_EQ(drawn.windowDraws, 1);
    return viewDraws;
  };
  worker.show(browser.view());
  EXPECT_EQ(viewDrawsWhenDrawing(GTK_WIDGET(worker.window().gobj())), 0) << "in the worker window";
  moveWebView(browser.view(), visible);
  EXPECT_EQ(viewDrawsWhenDrawing(GTK_WIDGET(visible.gobj())), 1) << "in the visible window";
  worker.show(browser.view());
  EXPECT_EQ(viewDrawsWhenDrawing(GTK_WIDGET(worker.window().gobj())), 0) << "back in the worker window";
  g_signal_remove_emission_hook(drawSignal, hook);
  g_signal_handler_disconnect(browser.view(), handler);
}

// Tests that a view made beside another (sharing its web process) leaves its draws to WebKit only once
// its first load has committed: WebKit's own draw of a view with no picture yet waits on the web
// process for one, which the page cannot give before it commits. The load is held at its navigation
// decision, so it has started and not committed while the view is drawn.
TEST(WorkerWindows, ViewMadeBesideAnotherIsDrawnByWebKitOnlyAfterItsFirstCommit) {
  BrowserHarness browser;
  const std::string url = browser.server().url("/sites/engine/hello.html");
  browser.load(url);
  auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", browser.view(), nullptr)));
  drawAfterFirstCommit(view);
  struct Load {
    WebKitPolicyDecision* held = nullptr;
    bool committed = false;
  } load;
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) -> gboolean {
                     auto& load = *static_cast<Load*>(data);
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || load.held) return FALSE;
                     load.held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
                     return TRUE;
                   }),
                   &load);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<Load*>(data)->committed = true;
                   }),
                   &load);
  WorkerWindow worker;
  worker.show(view);
  // Whether a draw of the view got past the handlers before WebKit's (which does not stop the draw).
  const auto drawnByWebKit = [&] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(surface);
    gboolean stopped = FALSE;
    g_signal_emit_by_name(view, "draw", cr, &stopped);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return !stopped;
  };
  webkit_web_view_load_uri(view, url.c_str());
  ASSERT_TRUE(browser.waitUntil([&] { return load.held != nullptr; }));
  EXPECT_TRUE(webkit_web_view_is_loading(view));
  EXPECT_FALSE(drawnByWebKit());
  webkit_policy_decision_use(load.held);
  g_object_unref(load.held);
  ASSERT_TRUE(browser.waitUntil([&] { return load.committed; }));
  EXPECT_TRUE(drawnByWebKit());
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &load);
  g_object_unref(view);
}

}  // namespace
}  // namespace tavix::testing
