// The browser core:
//  - a new tab to the load-finished event of a fixture page: median of 20 tabs;
//  - resident memory of this process and its WebKit processes with the root browser and three
//    hidden tabs (each in an offscreen worker window) loaded;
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
#include <memory>
#include <vector>

#include "browser/browser_model.h"
#include "browser/default_browser_dependencies.h"
#include "platform/async/task.h"
#include "platform_ui/web/web_context.h"
#include "platform_ui/web/worker_window.h"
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

void BM_NewTabToLoadFinished(benchmark::State& state) {
  Setup setup;
  auto root = BrowserModel::create(setup.service, tavix::defaultBrowserDependencies(), setup.store);
  tavix::WorkerWindow window;
  window.show(root->webView());
  root->navigate(std::string(kPage));  // the first load starts the web and network processes
  runUntil([&] { return loaded(root); });
  std::vector<double> samples;
  int leftAlive = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto tab = root->openTab(kPage, std::nullopt, nullptr);
    window.show(tab->webView());
    runUntil([&] { return loaded(tab); });
    samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    root->closeTab(tab->tabID);
    std::weak_ptr<BrowserModel> closed = tab;
    tab.reset();
    if (!closed.expired()) ++leftAlive;
  }
  state.counters["tabs_left_alive"] = leftAlive;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
}

void BM_RootAndThreeHiddenTabsRss(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) {
    auto root = BrowserModel::create(setup.service, tavix::defaultBrowserDependencies(), setup.store);
    tavix::WorkerWindow rootWindow;
    rootWindow.show(root->webView());
    root->navigate(std::string(kPage));
    std::vector<std::shared_ptr<BrowserModel>> hidden;
    std::vector<std::unique_ptr<tavix::WorkerWindow>> windows;
    for (int i = 0; i < 3; ++i) {
      hidden.push_back(root->openTab(std::string(kPage) + "?tab=" + std::to_string(i), std::nullopt, nullptr));
      windows.push_back(std::make_unique<tavix::WorkerWindow>());
      windows.back()->show(hidden.back()->webView());
    }
    runUntil([&] { return loaded(root) && std::all_of(hidden.begin(), hidden.end(), loaded); });
    runUntil([] { return false; }, 2s);  // let the processes settle
    state.counters["rss_mb"] = static_cast<double>(tavix::bench::treeRssKilobytes()) / 1024.0;
  }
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
