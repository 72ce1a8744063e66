// The browser core:
//  - a new tab to the load-finished event of a fixture page: median of 20 tabs; beside each tab,
//    untimed, its limit: the engine's own new view (a bare web view sharing the root view's web
//    process, as a tab does, with the application's compositing default, as a tab has) loading the
//    same page in the same window to its load-finished event (counters figure_ms, limit_ms,
//    limit_ratio). With WebKit's default it would draw with hardware acceleration, and the
//    shared web process would compile shaders in software while the next tab loads;
//  - resident memory of a process and its WebKit processes with the root browser and three hidden
//    tabs (each in an offscreen worker window) loaded, beside the same of bare web views: four views
//    of the same web context, with the application's compositing default, loading the same pages in
//    the same windows, three of them sharing the first one's web process as the tabs do. Each side is measured in a fresh process of this program
//    (run with --tree-rss=app or --tree-rss=bare), alternating, median of three each (counters
//    figure_mb, limit_mb, limit_ratio);
//  - what 20 cycles of opening a tab in a worker window, loading a page and closing the tab leave
//    behind: the processes and resident memory of the tree before and after (a closed tab's web
//    view and web process must go with it).
// Needs a display: tools/lib/in-session build/bench/browser_bench
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <glib.h>
#include <stdexcept>
#include <string>
#include <memory>
#include <vector>

#include "browser/browser_model.h"
#include "browser/default_browser_dependencies.h"
#include "platform/async/task.h"
#include "platform_ui/web/web_context.h"
#include "platform_ui/web/worker_window.h"
#include "limit_ratio.h"
#include "process_tree_memory.h"
#include "service/desktop_service.h"
#include "service/service_test_support.h"
#include "support/browser/fixture_server.h"

namespace {

using namespace std::chrono_literals;
using tavix::BrowserModel;

constexpr const char* kPage = "http://jobs.example-careers.test/apply/senior-backend-engineer.html";

struct Setup {
  tavix::testing::FixtureServer server{std::filesystem::path(TAVIX_SOURCE_DIR) / "fixtures"};
  std::shared_ptr<tavix::WebsiteDataStore> store;
  std::shared_ptr<tavix::DesktopService> service;

  Setup() {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    tavix::useHttpProxy(data, server.proxyUri(), {"127.0.0.1", "localhost", "::1"});
    WebKitWebContext* context = tavix::makeWebContext(data);
    g_object_unref(data);
    store = tavix::WebsiteDataStore::make(context, false);
    g_object_unref(context);
    tavix::DesktopService::Options options;
    options.cloud = std::make_shared<tavix::FakeCloudAccount>();
    options.unitTestHost = true;
    service = tavix::DesktopService::create("http://127.0.0.1:9", "token", options);
  }
};

void runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const guint tick = g_timeout_add(2, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

bool loaded(const std::shared_ptr<BrowserModel>& tab) { return tab->applicationPageLoaded && !tab->isLoading.get(); }

// A bare web view: made beside `related` (sharing its web process) or in `context`.
WebKitWebView* bareView(WebKitWebView* related, WebKitWebContext* context) {
  GObject* view = related ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, nullptr))
                          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  return WEBKIT_WEB_VIEW(g_object_ref_sink(view));
}

void loadToFinish(WebKitWebView* view, const std::string& address) {
  bool finished = false;
  const gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
  }), &finished);
  webkit_web_view_load_uri(view, address.c_str());
  runUntil([&] { return finished; });
  g_signal_handler_disconnect(view, handler);
  if (!finished) throw std::runtime_error("a bare view did not finish loading " + address);
}

// The engine's own new view, the limit of a new tab: made beside the root view with the compositing
// setting every view of the application gets, shown in the window, loaded to its load-finished
// event, then destroyed.
void bareViewLoad(tavix::WorkerWindow& window, WebKitWebView* related, const std::string& address) {
  WebKitWebView* view = bareView(related, nullptr);
  tavix::applyCompositingDefault(webkit_web_view_get_settings(view));
  window.show(view);
  loadToFinish(view, address);
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

void BM_NewTabToLoadFinished(benchmark::State& state) {
  Setup setup;
  auto root = BrowserModel::create(setup.service, tavix::defaultBrowserDependencies(), setup.store);
  tavix::WorkerWindow window;
  window.show(root->webView());
  root->navigate(std::string(kPage));  // the first load starts the web and network processes
  runUntil([&] { return loaded(root); });
  std::vector<double> samples;
  int leftAlive = 0;
  tavix::bench::LimitBeside limit;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto tab = root->openTab(kPage, std::nullopt, nullptr);
    window.show(tab->webView());
    runUntil([&] { return loaded(tab); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    limit.addFigure(elapsed);
    samples.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    root->closeTab(tab->tabID);
    std::weak_ptr<BrowserModel> closed = tab;
    tab.reset();
    if (!closed.expired()) ++leftAlive;
    limit.limit(state, [&] { bareViewLoad(window, root->webView(), kPage); });
  }
  limit.report(state);
  state.counters["tabs_left_alive"] = leftAlive;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
}

// What one process of this program holds with the root browser and three hidden tabs loaded
// ("app"), or with four bare web views of the same pages ("bare"): the process tree's resident
// memory in kilobytes, printed on standard output.
int treeRssChild(const std::string& side) {
  Setup setup;
  std::vector<std::unique_ptr<tavix::WorkerWindow>> windows;
  for (int i = 0; i < 4; ++i) windows.push_back(std::make_unique<tavix::WorkerWindow>());
  auto address = [](int i) { return i == 0 ? std::string(kPage) : std::string(kPage) + "?tab=" + std::to_string(i - 1); };
  std::shared_ptr<BrowserModel> root;
  std::vector<std::shared_ptr<BrowserModel>> hidden;
  std::vector<WebKitWebView*> bare;
  if (side == "app") {
    root = BrowserModel::create(setup.service, tavix::defaultBrowserDependencies(), setup.store);
    windows[0]->show(root->webView());
    root->navigate(address(0));
    for (int i = 1; i < 4; ++i) {
      hidden.push_back(root->openTab(address(i), std::nullopt, nullptr));
      windows[i]->show(hidden.back()->webView());
    }
    runUntil([&] { return loaded(root) && std::all_of(hidden.begin(), hidden.end(), loaded); });
    if (!loaded(root) || !std::all_of(hidden.begin(), hidden.end(), loaded)) return 1;
  } else if (side == "bare") {
    for (int i = 0; i < 4; ++i) {
      bare.push_back(bareView(i == 0 ? nullptr : bare.front(), setup.store->context()));
      tavix::applyCompositingDefault(webkit_web_view_get_settings(bare.back()));
      windows[i]->show(bare.back());
    }
    for (int i = 0; i < 4; ++i) loadToFinish(bare[i], address(i));
  } else {
    return 2;
  }
  runUntil([] { return false; }, 2s);  // let the processes settle
  std::printf("%ld\n", tavix::bench::treeRssKilobytes());
  std::fflush(stdout);
  for (WebKitWebView* view : bare) {
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
  }
  return 0;
}

// Runs this program with --tree-rss=SIDE and returns what it measured, in megabytes (the last line
// of its output: a service the session starts may write to the same output).
double treeRssOf(const std::string& side) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string flag = "--tree-rss=" + side;
  const char* argv[] = {self.c_str(), flag.c_str(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                nullptr, &status, &error);
  std::string text = out ? out : "";
  g_free(out);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
    const std::string reason = error ? error->message : "exit status " + std::to_string(status);
    if (error) g_error_free(error);
    throw std::runtime_error("the " + side + " memory process failed (" + reason + "): " + text);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return std::stod(text.substr(text.find_last_of('\n') + 1)) / 1024.0;
}

void BM_RootAndThreeHiddenTabsRss(benchmark::State& state) {
  std::vector<double> app;
  std::vector<double> bare;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      // The order alternates, so neither side always meets the other's leftovers in the page cache.
      const bool appFirst = round % 2 == 0;
      const double first = treeRssOf(appFirst ? "app" : "bare");
      const double second = treeRssOf(appFirst ? "bare" : "app");
      app.push_back(appFirst ? first : second);
      bare.push_back(appFirst ? second : first);
    }
  }
  tavix::bench::reportLimitRatio(state, app, bare, "mb");
}

void BM_OpenCloseCyclesGiveBackMemory(benchmark::State& state) {
  constexpr int kCycles = 20;
  Setup setup;
  auto root = BrowserModel::create(setup.service, tavix::defaultBrowserDependencies(), setup.store);
  tavix::WorkerWindow window;
  window.show(root->webView());
  root->navigate(std::string(kPage));
  runUntil([&] { return loaded(root); });
  runUntil([] { return false; }, 2s);  // let the processes settle
  const long startProcesses = tavix::bench::treeProcessCount();
  const long startRss = tavix::bench::treeRssKilobytes();
  for (auto _ : state) {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      auto tab = root->openTab(std::string(kPage) + "?cycle=" + std::to_string(cycle), std::nullopt, nullptr);
      window.show(tab->webView());
      runUntil([&] { return loaded(tab); });
      root->closeTab(tab->tabID);
      window.show(root->webView());
    }
  }
  // Web processes end shortly after their last page goes.
  runUntil([&] { return tavix::bench::treeProcessCount() <= startProcesses; }, 10s);
  runUntil([] { return false; }, 2s);
  const long endRss = tavix::bench::treeRssKilobytes();
  state.counters["processes_before"] = static_cast<double>(startProcesses);
  state.counters["processes_after"] = static_cast<double>(tavix::bench::treeProcessCount());
  state.counters["rss_mb_before"] = static_cast<double>(startRss) / 1024.0;
  state.counters["rss_mb_after"] = static_cast<double>(endRss) / 1024.0;
  state.counters["rss_change_pct"] = 100.0 * static_cast<double>(endRss - startRss) / static_cast<double>(startRss);
}

BENCHMARK(BM_OpenCloseCyclesGiveBackMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewTabToLoadFinished)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootAndThreeHiddenTabsRss)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string childFlag = "--tree-rss=";
  if (argc == 2 && std::string(argv[1]).rfind(childFlag, 0) == 0) {
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    Gtk::Main::init_gtkmm_internals();
    return treeRssChild(std::string(argv[1]).substr(childFlag.size()));
  }
  benchmark::Initialize(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "browser_bench needs a display (run it through tools/lib/in-session)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
