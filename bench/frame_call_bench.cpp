// Frame calls and worker memory:
//  - round trip of a trivial call (`return 1;`) into the main frame (WebKit's own call) and into an
//    iframe (through the web-process extension): median of 1,000 calls each; beside each call, its
//    limit, an empty call (WebKit's own call of an empty function into the same main frame, no
//    arguments, nothing to serialise), untimed (counters figure_ms, limit_ms, limit_ratio);
//  - resident memory of this process and its WebKit processes with three worker windows, each
//    with a loaded page, and whether a snapshot of a worker still shows the page.
// Needs a display: tools/lib/in-session build/bench/frame_call_bench [--compositing=off]
// (--compositing=off applies the application's compositing default, hardware acceleration off;
// without it WebKit's own default is measured).
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "limit_ratio.h"
#include "process_tree_memory.h"
#include "platform/async/task.h"
#include "platform_ui/web/web_context.h"
#include "platform_ui/web/web_frames.h"
#include "platform_ui/web/worker_window.h"

namespace {

using namespace std::chrono_literals;
using tavix::FrameInfo;
using tavix::WebFrames;

bool gCompositingOff = false;

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title>
<style>body{margin:0;background:#3366cc;font:16px sans-serif}iframe{width:500px;height:200px;border:0}</style></head>
<body><form><input id="a" value="main"><select><option>one</option><option>two</option></select></form>
<p>Some text to lay out. Some text to lay out. Some text to lay out.</p>
<iframe srcdoc="<input id=b value=child>"></iframe></body></html>)HTML";

void runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const gint64 deadline = g_get_monotonic_time() + timeout.count() * 1000;
  const guint tick = g_timeout_add(5, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

// One web view with its frames, loaded with kPage.
struct LoadedView {
  WebKitWebView* view = nullptr;
  std::unique_ptr<WebFrames> frames;

  explicit LoadedView(WebKitWebContext* context) {
    view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    if (gCompositingOff) tavix::applyCompositingDefault(webkit_web_view_get_settings(view));
    frames = std::make_unique<WebFrames>(view);
  }
  ~LoadedView() {
    frames.reset();
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
  }
  void load() {
    bool finished = false;
    const gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
      if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
    }), &finished);
    webkit_web_view_load_html(view, kPage, "http://127.0.0.1/bench/");
    runUntil([&] { return finished && frames->frames().size() >= 2; }, 15s);
    g_signal_handler_disconnect(view, handler);
  }
};

using tavix::bench::treeRssKilobytes;

// The least a call into a page costs: WebKit's own call of an empty function, waited for in the
// main loop.
void emptyCall(WebKitWebView* view) {
  bool done = false;
  webkit_web_view_call_async_javascript_function(
      view, "", -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* object, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        *static_cast<bool*>(data) = true;
      },
      &done);
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

WebKitWebContext* sharedContext() {
  static WebKitWebContext* context = tavix::makeWebContext(nullptr);
  return context;
}

void measureRoundTrip(benchmark::State& state, bool mainFrame) {
  tavix::WorkerWindow worker;
  LoadedView page(sharedContext());
  worker.show(page.view);
  page.load();
  std::vector<FrameInfo> frames = page.frames->frames();
  if (frames.size() < 2) {
    state.SkipWithError("the page's frames were not reported");
    return;
  }
  const FrameInfo target = mainFrame ? frames.front() : frames.back();
  std::vector<double> samples;
  tavix::bench::LimitBeside limit;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto result = tavix::blockOn(page.frames->call(target, "return 1;", {}, 5s));
    benchmark::DoNotOptimize(result);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    limit.addFigure(elapsed);
    samples.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    limit.limit(state, [&] { emptyCall(page.view); });
  }
  limit.report(state);
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
}

void BM_MainFrameCallRoundTrip(benchmark::State& state) { measureRoundTrip(state, /*mainFrame=*/true); }
void BM_IframeCallRoundTrip(benchmark::State& state) { measureRoundTrip(state, /*mainFrame=*/false); }

void BM_ThreeWorkerWindowsRss(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<tavix::WorkerWindow>> workers;
    std::vector<std::unique_ptr<LoadedView>> pages;
    for (int i = 0; i < 3; ++i) {
      workers.push_back(std::make_unique<tavix::WorkerWindow>());
      pages.push_back(std::make_unique<LoadedView>(sharedContext()));
      workers.back()->show(pages.back()->view);
      pages.back()->load();
    }
    runUntil([] { return false; }, 2s);  // let layout, painting and compositing settle
    state.counters["rss_mb"] = static_cast<double>(treeRssKilobytes()) / 1024.0;

    // A snapshot of a worker must still show the page (its blue background).
    struct Shot {
      bool done = false;
      cairo_surface_t* surface = nullptr;
    } shot;
    webkit_web_view_get_snapshot(pages.front()->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 nullptr, +[](GObject* view, GAsyncResult* result, gpointer data) {
                                   auto* s = static_cast<Shot*>(data);
                                   s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
                                   s->done = true;
                                 }, &shot);
    runUntil([&] { return shot.done; }, 10s);
    bool blue = false;
    if (shot.surface) {
      cairo_surface_flush(shot.surface);
      const unsigned char* data = cairo_image_surface_get_data(shot.surface);
      const int stride = cairo_image_surface_get_stride(shot.surface);
      const auto* pixel = reinterpret_cast<const uint32_t*>(data + 600 * stride) + 1000;
      blue = (*pixel & 0xffffff) == 0x3366cc;
      cairo_surface_destroy(shot.surface);
    }
    state.counters["snapshot_ok"] = blue ? 1 : 0;
  }
}

BENCHMARK(BM_MainFrameCallRoundTrip)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IframeCallRoundTrip)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeWorkerWindowsRss)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--compositing=off") gCompositingOff = true;
    else rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (!gtk_init_check(&count, nullptr)) {
    std::fprintf(stderr, "frame_call_bench needs a display (run it through tools/lib/in-session)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  std::printf("compositing: %s\n", gCompositingOff ? "off (hardware acceleration never)" : "default");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
