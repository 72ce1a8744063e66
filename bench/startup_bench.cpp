// Start-up of the program `tavix`, as a user sees it, with a signed-in account to restore:
//  - from the process start to the first drawn frame of the main window (counter first_frame_ms);
//  - from the process start to the first frame that shows the workspace's job queue from the
//    Corvane stand-in (the benchmark's time).
// Beside each launch, its limit: a bare GTK window of this program (run with --bare-window) holding
// one web view with a small page, from the process start to the view's first draw after its page
// finished loading. The local service's fixed pauses between readiness polls (the program writes
// their sum to the trace as "readiness-paused") are left out of the figure, which is the time to the
// queue less those pauses; the bare window has none (counters figure_ms, limit_ms, limit_ratio,
// readiness_paused_ms).
// Median of 10 launches. Each launch is a new process (with the Corvane stand-in it starts) against
// one cloud stand-in; the account was signed in once beforehand, so each launch restores it from
// the keychain. The program writes its two marks to the file named in TAVIX_STARTUP_TRACE.
// Needs a display, a D-Bus session and an unlocked keyring:
//   tools/build --bench && tools/lib/in-session build/bench/startup_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "cloud/cloud_test_support.h"
#include "cloud/hosted_account_model.h"
#include "limit_ratio.h"
#include "platform/async/spawn.h"
#include "platform/bundle/bundle.h"
#include "platform_ui/web/web_context.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kEmail = "startup.bench@example.com";
constexpr const char* kPassword = "Startup-Bench-42!";

// The cloud stand-in, a bundle pointing at it, and the account signed in once.
struct Setup {
  tavix::test::CloudStandIn cloud;
  tavix::test::TempFolder folder;
  // A bundle of this run (outside the checkout and the build tree) naming the cloud stand-in; the
  // program and its Info.json are the build's (TAVIX_STARTUP_PROGRAM names another program, such
  // as an earlier build's copy beside it, to compare two in one sitting).
  fs::path bundle = folder.path() / "bundle";
  fs::path program = programToLaunch();

  static fs::path programToLaunch() {
    const char* other = std::getenv("TAVIX_STARTUP_PROGRAM");
    return other && *other ? fs::path(other) : fs::path(TAVIX_BINARY_DIR) / "src/app/tavix";
  }

  Setup() {
    if (std::system((std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup").c_str()) != 0) {
      throw std::runtime_error("the Corvane stand-in could not be set up");
    }
    fs::create_directories(bundle);
    fs::copy_file(fs::path(TAVIX_BINARY_DIR) / "resources/Info.json", bundle / "Info.json",
                  fs::copy_options::overwrite_existing);
    std::ofstream(bundle / "HostedConfiguration.json") << R"({"APIURL": ")" + cloud.api() + R"("})";
    // An account that has finished its onboarding, whose applicant (and so its queue) is the demo
    // applicant's: restoring it opens the workspace with the demo queue.
    cloud.configure({{"onboarding_complete", true}, {"demo_applicant", true}});
    cloud.createAccount(kEmail, kPassword);
    // Signing in through the program's own account model saves the refresh token in the keychain
    // the launches restore from.
    tavix::HostedAccountModel account(tavix::Bundle(bundle, true));
    if (!tavix::blockOn(account.signIn(kEmail, kPassword))) {
      throw std::runtime_error("signing in failed: " + account.status.get());
    }
  }
};

// The marks one launch wrote, in microseconds of the monotonic clock.
std::map<std::string, long long> readMarks(const fs::path& trace) {
  std::map<std::string, long long> marks;
  std::ifstream in(trace);
  std::string event;
  long long when = 0;
  while (in >> event >> when) marks[event] = when;
  return marks;
}

// Launches `program` in a process group of its own, waits for the marks `wanted`, then ends the
// group (the program and any stand-in it started). `application` launches set the bundle and
// stand-in environment and give the restored session's rotated refresh token time to reach the
// keychain before the next launch. Returns the marks in milliseconds from the launch (notes as
// written).
std::map<std::string, double> launchOnce(const Setup& setup, const fs::path& program, const char* argument,
                                         const std::vector<std::string>& wanted, bool application) {
  const fs::path trace = setup.folder.path() / "trace.txt";
  fs::remove(trace);
  const long long start = g_get_monotonic_time();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    setenv("TAVIX_STARTUP_TRACE", trace.c_str(), 1);
    if (application) {
      setenv("TAVIX_BUNDLE_DIR", setup.bundle.c_str(), 1);
      // The checkout's Corvane stand-in (or the one CORVANE_PYTHON names, to compare two), which
      // keeps its queue and reviews in this run's folder.
      setenv("CORVANE_PYTHON", TAVIX_SOURCE_DIR "/standins/corvane-runtime/.venv/bin/python", 0);
      setenv("CORVANE_DIR", (setup.folder.path() / "corvane").c_str(), 1);
      setenv("TAVIX_REVIEW_DIRECTORY", (setup.folder.path() / "reviews").c_str(), 1);
    }
    execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(child, child);
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  std::map<std::string, long long> marks;
  const auto complete = [&] {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& mark) { return marks.contains(mark); });
  };
  while (std::chrono::steady_clock::now() < deadline) {
    marks = readMarks(trace);
    if (complete()) break;
    std::this_thread::sleep_for(2ms);
  }
  if (application) std::this_thread::sleep_for(500ms);
  kill(-child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  for (int turn = 0; turn < 500 && kill(-child, 0) == 0; ++turn) std::this_thread::sleep_for(10ms);
  kill(-child, SIGKILL);
  if (!complete()) throw std::runtime_error("a launch of " + program.string() + " did not write its marks within 120 s");
  std::map<std::string, double> result;
  for (const auto& mark : wanted) result[mark] = (marks[mark] - start) / 1000.0;
  return result;
}

void BM_StartupToWorkspaceQueue(benchmark::State& state) {
  static Setup setup;
  static const fs::path self = fs::read_symlink("/proc/self/exe");
  tavix::bench::LimitBeside limit;
  const auto milliseconds = [](double ms) {
    return std::chrono::duration_cast<tavix::bench::LimitBeside::Clock::duration>(std::chrono::duration<double, std::milli>(ms));
  };
  for (auto _ : state) {
    try {
      auto marks = launchOnce(setup, setup.program, nullptr, {"first-frame", "workspace-queue"}, true);
      // A note, not a mark: read as written, in microseconds.
      const double paused = static_cast<double>(readMarks(setup.folder.path() / "trace.txt")["readiness-paused"]) / 1000.0;
      const double workspace = marks["workspace-queue"];
      state.SetIterationTime(workspace / 1000.0);
      state.counters["first_frame_ms"] = marks["first-frame"];
      state.counters["workspace_queue_ms"] = workspace;
      state.counters["readiness_paused_ms"] = paused;
      limit.addFigure(milliseconds(workspace - paused));
      auto bare = launchOnce(setup, self, "--bare-window", {"first-frame", "view-frame"}, false);
      state.counters["bare_first_frame_ms"] = bare["first-frame"];
      limit.addLimit(milliseconds(bare["view-frame"]));
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      break;
    }
  }
  limit.report(state);
}
BENCHMARK(BM_StartupToWorkspaceQueue)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The limit's program: a bare GTK window with one web view, marking its first draw ("first-frame")
// and the view's first draw after its page finished loading ("view-frame"). The graphics and
// compositing defaults are the application's, so both sides draw the same way.
int bareWindow() {
  tavix::deferGraphicsDriver();
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  static const char* tracePath = std::getenv("TAVIX_STARTUP_TRACE");
  static std::map<std::string, bool> marked;
  static const auto mark = [](const char* event) {
    if (!tracePath || marked[event]) return;
    marked[event] = true;
    if (std::FILE* file = std::fopen(tracePath, "a")) {
      std::fprintf(file, "%s %lld\n", event, static_cast<long long>(g_get_monotonic_time()));
      std::fclose(file);
    }
  };
  static bool loaded = false;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  tavix::applyCompositingDefault(webkit_web_view_get_settings(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
    mark("first-frame");
    return FALSE;
  }), nullptr);
  g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
    if (loaded) mark("view-frame");
    return FALSE;
  }), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    loaded = true;
    gtk_widget_queue_draw(GTK_WIDGET(view));
  }), nullptr);
  webkit_web_view_load_html(view, "<!doctype html><title>Jobs</title><p>Jobs to apply to</p>", "https://startup.invalid/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--bare-window") return bareWindow();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
