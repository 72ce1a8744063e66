// Start-up of the program `tavix`, as a user sees it, with a signed-in account to restore:
//  - from the process start to the first drawn frame of the main window (counter first_frame_ms);
//  - from the process start to the first frame that shows the workspace's job queue from the
//    Corvane stand-in (the benchmark's time).
// Median of 10 launches. Each launch is a new process (with the Corvane stand-in it starts) against
// one cloud stand-in; the account was signed in once beforehand, so each launch restores it from
// the keychain. The program writes its two marks to the file named in TAVIX_STARTUP_TRACE.
// Needs a display, a D-Bus session and an unlocked keyring:
//   tools/build --bench && tools/lib/in-session build/bench/startup_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "cloud/cloud_test_support.h"
#include "cloud/hosted_account_model.h"
#include "platform/async/spawn.h"
#include "platform/bundle/bundle.h"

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

// Launches the program in a process group of its own, waits for both marks, then ends the group
// (the program and the Corvane stand-in it started). Returns the two delays in milliseconds.
std::pair<double, double> launchOnce(const Setup& setup) {
  const fs::path trace = setup.folder.path() / "trace.txt";
  fs::remove(trace);
  const long long start = g_get_monotonic_time();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    setenv("TAVIX_BUNDLE_DIR", setup.bundle.c_str(), 1);
    setenv("TAVIX_STARTUP_TRACE", trace.c_str(), 1);
    // The checkout's Corvane stand-in (or the one CORVANE_PYTHON names, to compare two), which
    // keeps its queue and reviews in this run's folder.
    setenv("CORVANE_PYTHON", TAVIX_SOURCE_DIR "/standins/corvane-runtime/.venv/bin/python", 0);
    setenv("CORVANE_DIR", (setup.folder.path() / "corvane").c_str(), 1);
    setenv("TAVIX_REVIEW_DIRECTORY", (setup.folder.path() / "reviews").c_str(), 1);
    execl(setup.program.c_str(), setup.program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(child, child);
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  std::map<std::string, long long> marks;
  while (std::chrono::steady_clock::now() < deadline) {
    marks = readMarks(trace);
    if (marks.contains("first-frame") && marks.contains("workspace-queue")) break;
    std::this_thread::sleep_for(2ms);
  }
  // Let the restored session's rotated refresh token reach the keychain before the next launch.
  std::this_thread::sleep_for(500ms);
  kill(-child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  for (int turn = 0; turn < 500 && kill(-child, 0) == 0; ++turn) std::this_thread::sleep_for(10ms);
  kill(-child, SIGKILL);
  if (!marks.contains("first-frame") || !marks.contains("workspace-queue")) {
    throw std::runtime_error("the launch did not show the workspace's queue within 120 s");
  }
  return {(marks["first-frame"] - start) / 1000.0, (marks["workspace-queue"] - start) / 1000.0};
}

void BM_StartupToWorkspaceQueue(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    try {
      const auto [firstFrame, workspace] = launchOnce(setup);
      state.SetIterationTime(workspace / 1000.0);
      state.counters["first_frame_ms"] = firstFrame;
      state.counters["workspace_queue_ms"] = workspace;
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      break;
    }
  }
}
BENCHMARK(BM_StartupToWorkspaceQueue)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
