// Auto Apply on a batch of nine fixture applications: three sites (families) with three applications
// each, every one a two-step form followed by its review page (fixtures/sites/*/batch/apply.html,
// each job its own address). The queue drives a root browser's BrowserAutoApplyDriver with the
// embedded preparation driver, against the Corvane stand-in as the local service, with every pause
// of the preparation as the application has it. Nothing is submitted.
//  - BM_NineApplicationsMemory (one parallel batch, three workers): the resident memory of the whole
//    tree (this process, WebKit's web and network processes, the stand-in) before the batch, its
//    peak while the workers prepare (sampled every 250 ms), after the batch once the workers are
//    taken back and their web processes gone, with the prepared applications kept as the owner's
//    tabs, and after those tabs are closed too. Counters in megabytes: rss_before_mb, rss_peak_mb
//    (goal ≤ 1024), rss_after_mb and rss_after_ratio (after / before), rss_tabs_closed_mb and
//    rss_tabs_closed_ratio (goal within 5 %: ≤ 1.05), processes_before, processes_after. The same
//    four as the tree's distinct memory, each page once (distinct_*_mb, distinct_tabs_closed_ratio;
//    process_tree_memory.h): the resident sizes count WebKit's libraries once per web process.
//  - BM_NineApplicationsSerialAndParallel: in one sitting, the batch alternately on one browser
//    (the serial run of a queue of one: every job on the root browser) and on three hidden worker
//    browsers (the parallel run), each run on a fresh root browser with nine fresh jobs, from the
//    queue's start to its end (the end-of-batch step included). Counters: serial_ms and
//    parallel_ms (medians of the runs that gave every job an outcome; incomplete_runs counts the
//    others), ratio = parallel / serial (goal ≤ 0.4), ready_serial and
//    ready_parallel (applications each last run left ready for review, of 9), questions (asked at
//    the end of any batch; the bench keeps them in Review at once).
// Each batch writes one line to standard error (its time, outcomes, the steps the sites kept by their
// own records, the queue's last message), one with the time the jobs' browsers spent showing the
// tailoring wait and the wait for the local service's pipeline and how long the main loop stalled
// (auto_apply_timeline.h), and one per outcome not ready for review. With TAVIX_BENCH_TIMELINE set,
// each job's timeline follows: every driving call and every progress sentence, with its time since
// the batch started. The memory case also writes what each process of the tree holds (resident,
// anonymous, mapped files, shared, proportional) before, at the peak and after.
// The memory case runs first, in a process that has run nothing else. Needs a display:
//   tools/build --target auto_apply_bench && taskset -c 0-5 tools/lib/in-session build/bench/auto_apply_bench
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/browser_model.h"
#include "browser/corvane_standin.h"
#include "browser/default_browser_dependencies.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/task.h"
#include "platform/process/memory_policy.h"
#include "platform_ui/web/web_context.h"
#include "platform_ui/web/worker_window.h"
#include "auto_apply_timeline.h"
#include "process_tree_memory.h"
#include "queue/auto_apply_queue.h"
#include "support/browser/fixture_server.h"

namespace {

using namespace std::chrono_literals;
using tavix::BrowserModel;

constexpr const char* kFamilies[] = {"careers.example-widgets.test", "www.northwind-careers.test",
                                     "careers.acme-analytics.test"};
constexpr int kPerFamily = 3;
constexpr int kWorkers = 3;
constexpr const char* kHome = "http://jobs.example-careers.test/apply/senior-backend-engineer.html";

void runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const guint tick = g_timeout_add(2, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

// The fixture sites, the tabs' web context and the local service of one sitting.
struct Sitting {
  tavix::testing::FixtureServer server{std::filesystem::path(TAVIX_SOURCE_DIR) / "fixtures"};
  std::shared_ptr<tavix::WebsiteDataStore> store;
  tavix::testing::CorvaneStandIn standIn;
  int batches = 0;
  int questions = 0;

  Sitting() {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    tavix::useHttpProxy(data, server.proxyUri(), {"127.0.0.1", "localhost", "::1"});
    WebKitWebContext* context = tavix::makeWebContext(data);
    g_object_unref(data);
    // The fixture pages are plain HTTP; the résumé upload hashes with crypto.subtle.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "http");
    store = tavix::WebsiteDataStore::make(context, false);
    g_object_unref(context);
  }

  // A root browser on its home page, in a window of its own that shows its active tab, as the
  // application's browser column does (a page must be on screen for its snapshots).
  std::shared_ptr<BrowserModel> owner() {
    auto browser = BrowserModel::create(standIn.service(), tavix::defaultBrowserDependencies(), store);
    browser->setService(standIn.service());
    browser->autoApplyWorkerWindow = std::make_unique<tavix::WorkerWindow>();
    browser->autoApplyWorkerWindow->show(browser->webView());
    browser->navigate(std::string(kHome));
    runUntil([&] { return browser->applicationPageLoaded && !browser->isLoading.get(); }, 60s);
    return browser;
  }

  // Nine jobs never queued before: three per site, interleaved as a user adds them.
  std::vector<tavix::Job> freshJobs() {
    const int batch = ++batches;
    std::vector<tavix::Job> jobs;
    for (int number = 1; number <= kPerFamily; ++number) {
      for (const char* host : kFamilies) {
        const std::string url = std::string("http://") + host + "/batch/apply.html?job=" + std::to_string(batch) +
                                "-" + std::to_string(number);
        jobs.push_back(tavix::blockOn(standIn.service()->addJob(url, false)));
      }
    }
    return jobs;
  }

  // Runs the batch on `owner` with up to `workers` workers and returns the applications left ready
  // for review. A question left for the end of the batch is kept in Review at once (and counted).
  // The application steps the three sites kept so far, from their own records.
  int stepsKept() {
    int steps = 0;
    for (const char* host : kFamilies) {
      const nlohmann::json record = server.record(host);
      if (record.contains("steps")) steps += static_cast<int>(record.at("steps").size());
    }
    return steps;
  }

  struct Ran {
    int ready = 0;
    bool complete = false;  // every job has an outcome (the run was not stopped)
  };

  Ran runBatch(const std::shared_ptr<BrowserModel>& owner, int workers, const std::vector<tavix::Job>& jobs) {
    const int stepsBefore = stepsKept();
    auto timeline = std::make_shared<tavix::bench::BatchTimeline>();
    auto driver = std::make_shared<tavix::bench::TimedDriver>(
        std::make_shared<tavix::BrowserAutoApplyDriver>(owner, tavix::embeddedApplicationPreparer()), 0, timeline);
    auto queue = tavix::AutoApplyQueue::create(driver, nullptr, workers, std::nullopt);
    const auto started = std::chrono::steady_clock::now();
    queue->start(jobs, false);
    while (queue->isActive()) {
      runUntil([&] { return !queue->isActive() || owner->prompts().autoApplyQuestions.get().has_value(); }, 600s);
      if (const auto& asked = owner->prompts().autoApplyQuestions.get()) {
        questions += static_cast<int>(asked->questions.size());
        owner->prompts().keepAutoApplyQuestionsInReview();
      } else if (queue->isActive()) {
        throw std::runtime_error("the batch did not end: " + queue->message().get());
      }
    }
    std::fprintf(stderr, "batch of %zu jobs on %d worker(s): %.0f ms, %zu outcomes, %d steps kept by the sites; \"%s\"\n",
                 jobs.size(), workers,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(),
                 queue->outcomes().get().size(), stepsKept() - stepsBefore, queue->message().get().c_str());
    if (g_getenv("TAVIX_BENCH_TIMELINE")) timeline->print(stderr);
    std::fprintf(stderr,
                 "  the jobs' browsers together showed the tailoring wait %.0f ms and the wait for the pipeline %.0f ms; "
                 "the main loop stalled %.0f ms in all (more than 50 ms at a time), %.0f ms at the longest\n",
                 timeline->timeShowing("· Tailoring résumé"), timeline->timeShowing("· Waiting for "),
                 timeline->stalledMs(), timeline->longestStallMs());
    Ran ran{0, queue->outcomes().get().size() == jobs.size()};
    for (const auto& outcome : queue->outcomes().get()) {
      if (outcome.readyForReview) {
        ++ran.ready;
      } else {
        std::fprintf(stderr, "not ready for review: %s: %s\n", outcome.label.c_str(), outcome.reason.c_str());
      }
    }
    return ran;
  }
};

// Closes every tab the owner keeps.
void closeTabs(BrowserModel& owner) {
  std::vector<std::string> ids;
  for (const auto& tab : owner.childTabs.get()) ids.push_back(tab->tabID);
  for (const auto& id : ids) owner.closeTab(id);
}

// One line per process of the tree: what it holds (megabytes).
void printProcesses(const char* when, const std::vector<tavix::bench::ProcessMemory>& processes) {
  std::fprintf(stderr, "memory %s:\n", when);
  for (const auto& process : processes) {
    std::fprintf(stderr, "  %7d %-16s rss %6.0f  anonymous %6.0f  files %6.0f  shared %5.0f  pss %6.0f\n", process.pid,
                 process.name.c_str(), megabytes(process.rss), megabytes(process.anonymous), megabytes(process.files),
                 megabytes(process.shared), megabytes(process.proportional));
  }
}

void BM_NineApplicationsMemory(benchmark::State& state) {
  Sitting sitting;
  auto owner = sitting.owner();
  const auto jobs = sitting.freshJobs();
  runUntil([] { return false; }, 2s);  // let the processes settle
  printProcesses("before the batch", tavix::bench::treeMemory());
  const long processesBefore = tavix::bench::treeProcessCount();
  const long before = tavix::bench::treeRssKilobytes();
  const long distinctBefore = tavix::bench::treeDistinctKilobytes();
  long peak = before;
  long distinctPeak = distinctBefore;
  int ready = 0;
  for (auto _ : state) {
    // Sampled on a thread of its own while the batch runs (reading every process's page tables on
    // the main loop would stall the batch it measures). What each process held is read again
    // whenever the total passed the last reading by 2 %, so the breakdown is of the peak or close to it.
    struct Peak {
      long kilobytes = 0;
      long detailedAt = 0;
      std::vector<tavix::bench::ProcessMemory> processes;
      long distinct = 0;
    } highest{peak, 0, {}, distinctBefore};
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
      while (!stop) {
        const long total = tavix::bench::treeRssKilobytes();
        if (total > highest.kilobytes) highest.kilobytes = total;
        if (total > highest.detailedAt + highest.detailedAt / 50) {
          highest.detailedAt = total;
          highest.processes = tavix::bench::treeMemory();
          highest.distinct = std::max(highest.distinct, tavix::bench::treeDistinctKilobytes());
        }
        std::this_thread::sleep_for(250ms);
      }
    });
    ready = sitting.runBatch(owner, kWorkers, jobs).ready;
    stop = true;
    sampler.join();
    peak = highest.kilobytes;
    distinctPeak = highest.distinct;
    printProcesses("at the peak", highest.processes);
  }
  // The workers' windows and pages are gone; their web processes end once their pages do.
  runUntil([&] { return tavix::bench::treeProcessCount() <= processesBefore + kWorkers; }, 20s);
  runUntil([] { return false; }, 2s);
  const long after = tavix::bench::treeRssKilobytes();
  const long processesAfter = tavix::bench::treeProcessCount();
  const long distinctAfter = tavix::bench::treeDistinctKilobytes();
  printProcesses("after the batch, its tabs kept", tavix::bench::treeMemory());
  closeTabs(*owner);
  // The web processes of closed pages end shortly after them.
  runUntil([&] { return tavix::bench::treeProcessCount() <= processesBefore; }, 20s);
  runUntil([] { return false; }, 2s);
  const long tabsClosed = tavix::bench::treeRssKilobytes();
  const long distinctTabsClosed = tavix::bench::treeDistinctKilobytes();
  printProcesses("after the tabs were closed", tavix::bench::treeMemory());
  state.counters["ready"] = ready;
  state.counters["rss_before_mb"] = megabytes(before);
  state.counters["rss_peak_mb"] = megabytes(peak);
  state.counters["rss_after_mb"] = megabytes(after);
  state.counters["rss_after_ratio"] = static_cast<double>(after) / static_cast<double>(before);
  state.counters["rss_tabs_closed_mb"] = megabytes(tabsClosed);
  state.counters["rss_tabs_closed_ratio"] = static_cast<double>(tabsClosed) / static_cast<double>(before);
  state.counters["distinct_before_mb"] = megabytes(distinctBefore);
  state.counters["distinct_peak_mb"] = megabytes(distinctPeak);
  state.counters["distinct_after_mb"] = megabytes(distinctAfter);
  state.counters["distinct_tabs_closed_mb"] = megabytes(distinctTabsClosed);
  state.counters["distinct_tabs_closed_ratio"] = static_cast<double>(distinctTabsClosed) / static_cast<double>(distinctBefore);
  state.counters["processes_before"] = static_cast<double>(processesBefore);
  state.counters["processes_after"] = static_cast<double>(processesAfter);
  state.counters["processes_tabs_closed"] = static_cast<double>(tavix::bench::treeProcessCount());
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_NineApplicationsSerialAndParallel(benchmark::State& state) {
  Sitting sitting;
  std::vector<double> serial;
  std::vector<double> parallel;
  int readySerial = 0;
  int readyParallel = 0;
  int incomplete = 0;
  for (auto _ : state) {
    // The order alternates, so that neither side always runs on the warmer machine.
    for (const bool parallelFirst : {false, true}) {
      for (const int workers : parallelFirst ? std::vector<int>{kWorkers, 1} : std::vector<int>{1, kWorkers}) {
        auto owner = sitting.owner();
        const auto jobs = sitting.freshJobs();
        const auto start = std::chrono::steady_clock::now();
        const Sitting::Ran ran = sitting.runBatch(owner, workers, jobs);
        const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A run that was stopped before its last job says nothing of the batch's time.
        if (ran.complete) {
          (workers == 1 ? serial : parallel).push_back(elapsed);
        } else {
          ++incomplete;
        }
        (workers == 1 ? readySerial : readyParallel) = ran.ready;
        closeTabs(*owner);
      }
    }
  }
  state.counters["incomplete_runs"] = incomplete;
  if (serial.empty() || parallel.empty()) {
    state.SkipWithError("no complete serial or parallel run");
    return;
  }
  const double serialMs = medianOf(serial);
  const double parallelMs = medianOf(parallel);
  state.counters["serial_ms"] = serialMs;
  state.counters["parallel_ms"] = parallelMs;
  state.counters["ratio"] = parallelMs / serialMs;
  state.counters["ready_serial"] = readySerial;
  state.counters["ready_parallel"] = readyParallel;
  state.counters["questions"] = sitting.questions;
}

BENCHMARK(BM_NineApplicationsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineApplicationsSerialAndParallel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The allocator keeps what it is given back, as in the program.
  tavix::keepFreedMemoryForReuse();
  benchmark::Initialize(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "auto_apply_bench needs a display (run it through tools/lib/in-session)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
