// A page that floods the window with messages: what the window's process pays for them.
//
// A page (and its cross-origin iframe) posts on the "vornApply" channel as much as it likes: 25
// strings or arrays of 4 MB, 25 messages of a type nobody asked for, 25 of an asked type beyond its
// question's bound, and, for comparison, 25 that an open question takes (once per document, and
// standing at a bound of 256 KB and of 2 MB). For each flood it reports the largest gap of the
// window's main loop while the page posts and the messages arrive (a 1 ms timer measures it; goal:
// none above 50 ms), the same less the time the main thread waited in it for a processor (on a
// loaded machine, the other programs' share), the main thread's processor time in that span, and
// how many messages crossed from the web process and were delivered. Last, a page that clicks its
// file input 20,000 times in one gesture: the largest gap, and how many activations the window heard. The processor times come from
// a second run of the same flood without the meter, whose thousand ticks a second would count with
// them: "ui cpu" the main thread's, "other cpu" that of the window's process's other threads (the
// pool threads that parse large answers, WebKit's own threads).
//
// Needs a display: tools/lib/in-session build/bench/page_flood_bench [part of a flood's name]
#include <gtkmm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform_ui/web/web_frames.h"
#include "platform_ui/web/web_messages.h"
#include "support/browser/browser_harness.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using tavix::FileInputActivation;
using tavix::FrameInfo;
using tavix::PageQuestion;
using tavix::WebFrames;
using tavix::testing::BrowserHarness;
using Source = tavix::webmsg::PageMessageSource;

double cpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }

// Nanoseconds the calling thread has waited on a run queue for a processor so far (the kernel's
// schedstat), or 0 when it is not readable.
std::int64_t runQueueWaitNs(int schedstat) {
  char text[128] = {};
  if (schedstat < 0 || pread(schedstat, text, sizeof text - 1, 0) <= 0) return 0;
  unsigned long long running = 0, waiting = 0;
  return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? static_cast<std::int64_t>(waiting) : 0;
}

// The main loop's largest gap between two runs of a 1 ms timer, while it lives; and the largest
// such gap less the time the main thread waited in it for a processor, which on a loaded machine
// is the other programs' share, not this one's work.
class GapMeter {
 public:
  GapMeter() : schedstat_(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
    last_ = g_get_monotonic_time();
    lastWait_ = runQueueWaitNs(schedstat_);
    source_ = g_timeout_add(1, &GapMeter::tick, this);
  }
  ~GapMeter() {
    g_source_remove(source_);
    if (schedstat_ >= 0) close(schedstat_);
  }
  GapMeter(const GapMeter&) = delete;
  GapMeter& operator=(const GapMeter&) = delete;
  [[nodiscard]] double largestMs() const { return static_cast<double>(largest_) / 1e3; }
  [[nodiscard]] double largestRunningMs() const { return static_cast<double>(largestRunning_) / 1e3; }
  [[nodiscard]] std::uint64_t ticks() const { return ticks_; }

 private:
  static gboolean tick(gpointer self) {
    auto* meter = static_cast<GapMeter*>(self);
    const gint64 now = g_get_monotonic_time();
    const std::int64_t wait = runQueueWaitNs(meter->schedstat_);
    const gint64 gap = now - meter->last_;
    meter->largest_ = std::max(meter->largest_, gap);
    meter->largestRunning_ = std::max(meter->largestRunning_, gap - (wait - meter->lastWait_) / 1000);
    meter->last_ = now;
    meter->lastWait_ = wait;
    ++meter->ticks_;
    return G_SOURCE_CONTINUE;
  }
  int schedstat_ = -1;
  guint source_ = 0;
  gint64 last_ = 0;
  std::int64_t lastWait_ = 0;
  gint64 largest_ = 0;
  gint64 largestRunning_ = 0;
  std::uint64_t ticks_ = 0;
};

struct Flood {
  const char* name;
  std::optional<PageQuestion> question;  // open while the page floods
  const char* message;                   // JavaScript expression of one message; `big` is 'x' × size
  int size;                              // characters of `big`
};

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "page_flood_bench needs a display (run it through tools/lib/in-session)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  constexpr int kMessages = 25;
  constexpr int k4MB = 4'000'000;
  const Flood floods[] = {
      {"4 MB strings", std::nullopt, "big", k4MB},
      {"arrays of 4 MB text", std::nullopt, "[big.slice(0, 2e6), big.slice(2e6)]", k4MB},
      {"4 MB of a type nobody asked for", std::nullopt, "{type: 'flood', text: big}", k4MB},
      {"4 MB of an asked type bound to 64 KB", PageQuestion{"flood", 64u << 10}, "{type: 'flood', text: big}", k4MB},
      {"2 MB answers, once per document", PageQuestion{"flood", 4u << 20, Source::kAnyFrame, true},
       "{type: 'flood', text: big}", 2'000'000},
      {"256 KB answers, standing question", PageQuestion{"flood", 256u << 10}, "{type: 'flood', text: big}", 250'000},
      {"2 MB answers, standing question", PageQuestion{"flood", 4u << 20}, "{type: 'flood', text: big}", 2'000'000},
  };

  BrowserHarness browser;
  tavix::testing::FixtureServer& server = browser.server();
  const WebFrames::OpenQuestion markers = browser.webFrames().ask({"marker", 1024});
  std::uint64_t delivered = 0;
  int markerSeen = 0;
  browser.webFrames().signalPageMessage().connect([&](const FrameInfo&, const json& body) {
    if (body.value("type", "") == "marker") ++markerSeen;
    else ++delivered;
  });

  struct Figures {
    double gap = 0;         // largest gap of the main loop
    double runningGap = 0;  // the same less the main thread's wait for a processor
    double uiCpu = 0;       // the main thread's processor time
    double otherCpu = 0;    // the other threads' of the window's process
    double spanMs = 0;      // from the first post to the last message handled
    std::uint64_t crossed = 0;
    std::uint64_t taken = 0;
  };
  // One flood from one frame of a freshly loaded page. With the meter, its gaps; without it, the
  // processor times, which the meter's thousand ticks a second would swell.
  const auto run = [&](const Flood& flood, bool fromChild, bool metered) {
    browser.load(server.url("/sites/engine/frames.html") + "?child=" + server.otherOriginUrl("/sites/engine/child.html"));
    const FrameInfo frame = fromChild ? browser.waitForFrame("/sites/engine/child.html") : *browser.webFrames().mainFrame();
    WebFrames::OpenQuestion question;
    if (flood.question) question = browser.webFrames().ask(*flood.question);
    // The page makes its text first; the flood is only its posting.
    browser.call(frame, "window.__big = 'x'.repeat(size); return true;", {{"size", flood.size}});
    delivered = 0;
    const int markersBefore = markerSeen;
    const std::uint64_t arrivedBefore = browser.webFrames().pageMessagesArrived();
    Figures figures;
    std::optional<GapMeter> meter;
    if (metered) meter.emplace();
    const double cpuBefore = threadCpuMs();
    const double processBefore = processCpuMs();
    const gint64 startedAt = g_get_monotonic_time();
    // Not awaited here: the flood runs while the main loop goes on.
    auto posting = tavix::spawn(browser.webFrames().call(
        frame,
        "const big = window.__big; const channel = window.webkit.messageHandlers.vornApply;"
        "for (let i = 0; i < count; i++) { try { channel.postMessage(" + std::string(flood.message) + "); } catch (_) {} }"
        "channel.postMessage({type: 'marker'});"
        "return true;",
        {{"count", kMessages}}, 120s));
    browser.waitUntil([&] { return markerSeen > markersBefore && posting.isDone(); }, 120s);
    figures.uiCpu = threadCpuMs() - cpuBefore;
    figures.spanMs = static_cast<double>(g_get_monotonic_time() - startedAt) / 1e3;
    figures.otherCpu = processCpuMs() - processBefore - figures.uiCpu;
    if (meter) {
      figures.gap = meter->largestMs();
      figures.runningGap = meter->largestRunningMs();
    }
    figures.crossed = browser.webFrames().pageMessagesArrived() - arrivedBefore - 1;
    figures.taken = delivered;
    return figures;
  };

  run(floods[0], false, false);  // warms the engine and the window up; not reported
  // What the main thread spends while nothing happens, for comparison with a flood's span.
  {
    const double before = threadCpuMs();
    browser.pump(2s);
    std::printf("idle window: %.1f ms of main-thread cpu a second\n", (threadCpuMs() - before) / 2);
  }
  std::printf("%-40s %8s %12s %14s %10s %10s %10s %8s %8s\n", "flood (25 messages from each frame)", "frame",
              "largest gap", "less cpu wait", "span", "ui cpu", "other cpu", "crossed", "taken");
  const std::string only = argc > 1 ? argv[1] : "";
  for (const Flood& flood : floods) {
    if (std::string(flood.name).find(only) == std::string::npos) continue;
    for (const bool fromChild : {false, true}) {
      const Figures gaps = run(flood, fromChild, true);
      const Figures cpu = run(flood, fromChild, false);
      std::printf("%-40s %8s %9.1f ms %11.1f ms %7.0f ms %7.1f ms %7.1f ms %8llu %8llu\n", flood.name,
                  fromChild ? "iframe" : "main", gaps.gap, gaps.runningGap, cpu.spanMs, cpu.uiCpu, cpu.otherCpu,
                  static_cast<unsigned long long>(cpu.crossed), static_cast<unsigned long long>(cpu.taken));
      std::fflush(stdout);
    }
  }
  // A page's script clicking its file input 20,000 times within one gesture (a call the
  // application makes counts as one): the window hears of one activation, and its main loop goes on.
  if (std::string("file input clicks").find(only) != std::string::npos) {
    browser.load(server.url("/sites/engine/frames.html") + "?child=" + server.otherOriginUrl("/sites/engine/child.html"));
    const FrameInfo frame = *browser.webFrames().mainFrame();
    browser.call(frame, "window.__input = Object.assign(document.createElement('input'), {type: 'file'});"
                        " document.body.append(window.__input); return true;");
    int reports = 0;
    sigc::connection heard = browser.webFrames().signalFileInputActivated().connect(
        [&](const FileInputActivation&) { ++reports; });
    const gulong chooser = g_signal_connect(
        browser.view(), "run-file-chooser", G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
          webkit_file_chooser_request_cancel(request);
          return TRUE;
        }), nullptr);
    GapMeter meter;
    const gint64 startedAt = g_get_monotonic_time();
    auto clicking = tavix::spawn(browser.webFrames().call(
        frame, "for (let i = 0; i < 20000; i++) window.__input.click(); return true;", {}, 120s));
    browser.waitUntil([&] { return clicking.isDone() && reports > 0; }, 120s);
    browser.pump(500ms);  // any later report of the same clicks would arrive meanwhile
    std::printf("%-40s %8s %9.1f ms %11.1f ms %7.0f ms %29s %8d\n", "20,000 file input clicks, one gesture", "main",
                meter.largestMs(), meter.largestRunningMs(),
                static_cast<double>(g_get_monotonic_time() - startedAt) / 1e3, "reports:", reports);
    heard.disconnect();
    g_signal_handler_disconnect(browser.view(), chooser);
  }
  return 0;
}
