// Auto Apply on a batch of nine fixture applications: three sites (families) with three applications
// each, every one a two-step form followed by its review page (fixtures/sites/*/batch/apply.html,
// each job its own address). The queue drives a root browser's BrowserAutoApplyDriver with the
// embedded preparation driver, against the Corvane stand-in as the local service, with every pause
// of the preparation as the application has it. Nothing is submitted.
//  - BM_NineApplicationsMemory (one parallel batch, three workers, the standalone account): the
//    memory of the whole tree (this process, WebKit's web and network processes, the stand-in)
//    before the batch, its peak while the workers prepare (sampled every 250 ms), after the batch
//    once the workers are taken back and their web processes gone, with the prepared applications
//    kept as the owner's tabs, and after those tabs are closed too. Two measures, in megabytes:
//    the proportional set size (pss_*: each shared page divided among the processes that map it,
//    so the sum counts every page once; the goal's measure: pss_peak_mb ≤ 1024 and
//    pss_tabs_closed_ratio ≤ 1.05) and the resident sum beside it (rss_*: WebKit's libraries
//    counted again in every web process), and each page once within the tree (distinct_*: what
//    the proportional sum is when no process outside the tree maps the same libraries; on a
//    machine where other WebKit programs run, Pss gives them their share of those pages).
//    processes_before, processes_after, processes_tabs_closed.
//  - BM_NineApplicationsSerialAndParallel/standalone and /signed_in: in one sitting, the batch
//    alternately on one browser (the serial run of a queue of one: every job on the root browser)
//    and on three hidden worker browsers (the parallel run), each run on a fresh root browser with
//    nine fresh jobs, from the queue's start to its end (the end-of-batch step included). The
//    standalone account tailors each résumé with a run of the local service's pipeline, one run at
//    a time; the signed-in account (the cloud stand-in, an account with its own résumé) with one
//    cloud request per job, side by side. Counters: serial_ms and parallel_ms (medians of the runs
//    that gave every job an outcome; incomplete_runs counts the others), ratio = parallel / serial
//    (goal ≤ 0.4), ready_serial and ready_parallel (applications each last run left ready for
//    review, of 9), questions (asked at the end of any batch; the bench keeps them in Review at
//    once), load_min and load_max (the one-minute load average at the runs' starts and ends).
// Both report longest_stall_ms: the longest the main loop stalled in any of their batches (a 10 ms
// timer that fired late by more than 50 ms; goal: none).
// The serial and parallel case report beyond_waits_serial_ms and beyond_waits_parallel_ms: an
// application's time beyond its waits, the median over the runs (each batch's jobs' spans less
// every wait the wait ledger summed in the batch: the pauses and polls, the page-script calls, the
// requests and the pool jobs, over the nine jobs; with TAVIX_BENCH_WAITS set, every awaiting line),
// and app_adds_serial_ms and app_adds_parallel_ms: what the application adds to an application,
// its span less the answers it waited on (the sites' to its page-script calls, the services' to
// its requests), printed beside each batch's time as well.
// Each batch writes one line to standard error (its time, the load average at its start and end,
// its outcomes, the steps the sites kept by their own records, the queue's last message), one with
// the time the jobs' browsers spent showing the tailoring wait and the wait for the local service's
// pipeline and how long the main loop stalled (auto_apply_timeline.h), and one per outcome not ready
// for review. With TAVIX_BENCH_TIMELINE set, each job's timeline follows: every driving call and
// every progress sentence, with its time since the batch started. The memory case also writes what
// each process of the tree holds (resident, anonymous, mapped files, shared, proportional) before,
// at the peak and after.
// The memory case runs first, in a process that has run nothing else. Needs a display:
//   tools/build --target auto_apply_bench && tools/lib/in-session build/bench/auto_apply_bench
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
#include "browser/preparation/embedded_application_preparer.h"
#include "browser/prompts/browser_prompts.h"
#include "cloud/cloud_test_support.h"
#include "cloud/hosted_account_model.h"
#include "cloud/keychain_refresh_token_store.h"
#include "platform/keychain/keychain.h"
#include "platform/async/task.h"
#include "platform/process/memory_policy.h"
#include "platform_ui/web/web_context.h"
#include "platform_ui/web/worker_window.h"
#include "auto_apply_timeline.h"
#include "process_tree_memory.h"
#include "wait_split.h"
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

// The one-minute load average of the machine.
double loadAverage() {
  double load = 0;
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = 0;
    std::fclose(file);
  }
  return load;
}

// An account signed in to the cloud stand-in, with its own name, e-mail address, résumé and the
// answer the batch applications ask for beyond those (its earliest start date), and the client's
// cloud account object signed in to it, as the application holds it after sign-in.
struct SignedInAccount {
  static constexpr const char* kEmail = "rosa.lindqvist@example.org";
  static constexpr const char* kPassword = "correct horse battery";
  tavix::test::CloudStandIn cloud;
  tavix::HostedAccountModel model{tavix::HostedConnectionConfiguration(cloud.api()),
                                  std::make_shared<tavix::KeychainRefreshTokenStore>(
                                      std::make_shared<tavix::InMemoryKeychain>())};
  std::shared_ptr<tavix::CloudAccount> account = tavix::hostedCloudAccount(model);

  SignedInAccount() {
    cloud.configure({{"signup_session", true}});
    const auto signedUp = cloud.call("POST", "v1/auth/sign-up", {{"email", kEmail}, {"password", kPassword}});
    if (signedUp.status != 200) throw std::runtime_error("the cloud stand-in refused the sign-up: " + signedUp.body.dump());
    const std::string token = signedUp.body.at("session").at("access_token");
    const nlohmann::json facts = nlohmann::json::array(
        {{{"id", "n"}, {"key", "personal.full_name"}, {"value", "Rosa Lindqvist"}, {"kind", "text"}},
         {{"id", "e"}, {"key", "personal.email"}, {"value", kEmail}, {"kind", "text"}}});
    expect(cloud.call("POST", "v1/onboarding", {{"profile_fields", facts}, {"complete", true}}, token), "the onboarding");
    const std::string shown =
        "BT /F1 11 Tf 72 720 Td 14 TL (Rosa Lindqvist) ' (EXPERIENCE) ' "
        "(Site Reliability Engineer, Harbor Freight Systems, Gothenburg \\(2020 - Present\\)) ' "
        "(- Ran the deployment pipelines and the on-call rota of twelve services.) ' ET";
    const std::string resume = "%PDF-1.4\n1 0 obj\n<< /Length " + std::to_string(shown.size()) + " >>\nstream\n" +
                               shown + "\nendstream\nendobj\n%%EOF\n";
    const auto document =
        tavix::test::httpSend(cloud.port(), "POST", "v1/documents?filename=Rosa-Lindqvist.pdf", resume, "application/pdf", token);
    if (document.status != 201) throw std::runtime_error("the cloud stand-in refused the résumé: " + document.body.dump());
    expect(cloud.call("POST", "v1/context/resume/" + document.body.at("id").get<std::string>(), nlohmann::json::object(), token),
           "the résumé's choice");
    const nlohmann::json answer = {{"label", "Earliest start date"}, {"value", "Four weeks after an offer"},
                                   {"type", "text"}, {"options", nlohmann::json::array()}};
    expect(cloud.call("POST", "v1/context/answers/save",
                      {{"answers", nlohmann::json::array({answer})}, {"profile_fields", nlohmann::json::array()}}, token),
           "the saved answer");
    if (!tavix::blockOn(model.signIn(kEmail, kPassword))) throw std::runtime_error("no sign-in: " + model.status.get());
  }

  static void expect(const tavix::test::HttpReply& reply, const char* what) {
    if (reply.status != 200) throw std::runtime_error(std::string("the cloud stand-in refused ") + what + ": " + reply.body.dump());
  }
};

// The fixture sites, the tabs' web context and the local service of one sitting, on the standalone
// account or, given one, on a signed-in cloud account.
struct Sitting {
  std::unique_ptr<SignedInAccount> account;
  tavix::testing::FixtureServer server{std::filesystem::path(TAVIX_SOURCE_DIR) / "fixtures"};
  std::shared_ptr<tavix::WebsiteDataStore> store;
  tavix::testing::CorvaneStandIn standIn;
  int batches = 0;
  int questions = 0;
  double loadMin = 1e9;
  double loadMax = 0;

  explicit Sitting(std::unique_ptr<SignedInAccount> signedIn = nullptr)
      : account(std::move(signedIn)), standIn(localServiceEnvironment(), account ? account->account : nullptr) {
    // The queue's load hands the account's session to the local service, as at the start of the program.
    if (account) tavix::blockOn(standIn.service()->refresh());
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    tavix::useHttpProxy(data, server.proxyUri(), {"127.0.0.1", "localhost", "::1"});
    WebKitWebContext* context = tavix::makeWebContext(data);
    g_object_unref(data);
    // The fixture pages are plain HTTP; the résumé upload hashes with crypto.subtle.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "http");
    store = tavix::WebsiteDataStore::make(context, false);
    g_object_unref(context);
  }

  // The local service reads the postings of jobs added by address through the fixture sites' proxy
  // (their title and description, which tailoring needs), and asks the account's cloud for its applicant.
  std::vector<std::pair<std::string, std::string>> localServiceEnvironment() const {
    std::vector<std::pair<std::string, std::string>> environment{{"TAVIX_FIXTURE_SITES_PROXY", server.proxyUri()}};
    if (account) environment.emplace_back("TAVIX_CLOUD_AI_URL", account->cloud.api());
    return environment;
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
    double beyondMs = 0;    // an application's time beyond its waits (runBatch)
    double addedMs = 0;     // an application's time beyond the answers it waits on (runBatch)
  };
  // The longest the main loop stalled in any batch of the sitting (goal: no stall over 50 ms).
  double longestStallMs = 0;

  Ran runBatch(const std::shared_ptr<BrowserModel>& owner, int workers, const std::vector<tavix::Job>& jobs) {
    const int stepsBefore = stepsKept();
    const double loadAtStart = loadAverage();
    auto timeline = std::make_shared<tavix::bench::BatchTimeline>();
    auto driver = std::make_shared<tavix::bench::TimedDriver>(
        std::make_shared<tavix::BrowserAutoApplyDriver>(owner, std::make_shared<tavix::EmbeddedApplicationPreparer>()),
        0, timeline);
    auto queue = tavix::AutoApplyQueue::create(driver, nullptr, workers, std::nullopt);
    tavix::wait_ledger::setEnabled(true);
    const auto ledger = tavix::wait_ledger::totals();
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
    const double loadAtEnd = loadAverage();
    const double batchMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // Every timed sleep of the preparation is one of its pauses or polls.
    const auto split = tavix::bench::WaitSplit::since(
        ledger, [](const tavix::wait_ledger::Site&) { return true; }, tavix::bench::isBesideTheWork);
    tavix::wait_ledger::setEnabled(false);
    loadMin = std::min({loadMin, loadAtStart, loadAtEnd});
    loadMax = std::max({loadMax, loadAtStart, loadAtEnd});
    // What the application adds to an application: the jobs' spans less the answers they waited
    // on (the sites' answers to the page-script calls, the services' to the requests); the
    // application's own pauses and polls, its pool jobs and its main-loop work stay in. A
    // page-script call counts whole as the site's answer, with the script's own work and pauses in
    // the page, so this is what the application adds on its own side. The jobs side by side,
    // their waits over their spans, as below.
    const double spans = timeline->jobSpansMs();
    const double answers = split.pageCalls + split.requests;
    const double added = (spans - answers) / static_cast<double>(jobs.size());
    std::fprintf(stderr,
                 "batch of %zu jobs on %d worker(s), %s account: %.0f ms (an application: %.0f ms of its own beyond the "
                 "answers it waited on, of a span of %.0f ms), load average %.1f -> %.1f, %zu outcomes, "
                 "%d steps kept by the sites; \"%s\"\n",
                 jobs.size(), workers, account ? "signed-in" : "standalone", batchMs, added,
                 spans / static_cast<double>(jobs.size()), loadAtStart, loadAtEnd, queue->outcomes().get().size(),
                 stepsKept() - stepsBefore, queue->message().get().c_str());
    if (g_getenv("TAVIX_BENCH_TIMELINE")) timeline->print(stderr);
    std::fprintf(stderr,
                 "  the jobs' browsers together showed the tailoring wait %.0f ms and the wait for the pipeline %.0f ms; "
                 "the main loop stalled %.0f ms in all (more than 50 ms at a time), %.0f ms at the longest\n",
                 timeline->timeShowing("· Tailoring résumé"), timeline->timeShowing("· Waiting for "),
                 timeline->stalledMs(), timeline->longestStallMs());
    longestStallMs = std::max(longestStallMs, timeline->longestStallMs());
    // A job's time beyond the pauses, the sites' answers (page-script calls) and the services'
    // (requests, pool jobs): the waits of all tasks, the jobs side by side, over the jobs' spans.
    const double beyond = (spans - split.waited()) / static_cast<double>(jobs.size());
    std::fprintf(stderr,
                 "  the jobs' spans %.0f ms in all; waited: pauses %.0f, page calls %.0f, requests %.0f, pool %.0f ms "
                 "(beside them the pipeline watch and the progress line %.0f ms); beyond them %.0f ms an application\n",
                 spans, split.pauses, split.pageCalls, split.requests, split.pool + split.other, split.alongside, beyond);
    if (g_getenv("TAVIX_BENCH_WAITS")) split.print("the batch's waits", spans);
    Ran ran{0, queue->outcomes().get().size() == jobs.size()};
    ran.beyondMs = beyond;
    ran.addedMs = added;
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

// The tree's memory by three measures, in kilobytes: the proportional sum, the resident sum, and
// each page once within the tree (what the proportional sum would be with no other process sharing
// the tree's libraries).
struct TreeMemory {
  long pss = 0;
  long rss = 0;
  long distinct = 0;
  static TreeMemory now() {
    return {tavix::bench::treePssKilobytes(), tavix::bench::treeRssKilobytes(), tavix::bench::treeDistinctKilobytes()};
  }
};

void BM_NineApplicationsMemory(benchmark::State& state) {
  Sitting sitting;
  auto owner = sitting.owner();
  const auto jobs = sitting.freshJobs();
  runUntil([] { return false; }, 2s);  // let the processes settle
  printProcesses("before the batch", tavix::bench::treeMemory());
  const long processesBefore = tavix::bench::treeProcessCount();
  const TreeMemory before = TreeMemory::now();
  TreeMemory peak = before;
  int ready = 0;
  for (auto _ : state) {
    // Sampled on a thread of its own while the batch runs (reading every process's page tables on
    // the main loop would stall the batch it measures). What each process held is read again
    // whenever the proportional total passed the last reading by 2 %, so the breakdown is of the
    // peak or close to it.
    struct Peak {
      TreeMemory highest;
      long detailedAt = 0;
      std::vector<tavix::bench::ProcessMemory> processes;
    } sampled{peak, 0, {}};
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
      while (!stop) {
        const TreeMemory total = TreeMemory::now();
        sampled.highest.pss = std::max(sampled.highest.pss, total.pss);
        sampled.highest.rss = std::max(sampled.highest.rss, total.rss);
        sampled.highest.distinct = std::max(sampled.highest.distinct, total.distinct);
        if (total.pss > sampled.detailedAt + sampled.detailedAt / 50) {
          sampled.detailedAt = total.pss;
          sampled.processes = tavix::bench::treeMemory();
        }
        std::this_thread::sleep_for(250ms);
      }
    });
    ready = sitting.runBatch(owner, kWorkers, jobs).ready;
    stop = true;
    sampler.join();
    peak = sampled.highest;
    printProcesses("at the peak", sampled.processes);
  }
  // The workers' windows and pages are gone; their web processes end once their pages do.
  runUntil([&] { return tavix::bench::treeProcessCount() <= processesBefore + kWorkers; }, 20s);
  runUntil([] { return false; }, 2s);
  const TreeMemory after = TreeMemory::now();
  const long processesAfter = tavix::bench::treeProcessCount();
  printProcesses("after the batch, its tabs kept", tavix::bench::treeMemory());
  closeTabs(*owner);
  // The web processes of closed pages end shortly after them.
  runUntil([&] { return tavix::bench::treeProcessCount() <= processesBefore; }, 20s);
  runUntil([] { return false; }, 2s);
  const TreeMemory tabsClosed = TreeMemory::now();
  printProcesses("after the tabs were closed", tavix::bench::treeMemory());
  state.counters["ready"] = ready;
  const auto ratio = [](long part, long whole) { return static_cast<double>(part) / static_cast<double>(whole); };
  for (const auto& [name, measure] : {std::pair{"pss", &TreeMemory::pss}, std::pair{"rss", &TreeMemory::rss},
                                      std::pair{"distinct", &TreeMemory::distinct}}) {
    const std::string prefix(name);
    state.counters[prefix + "_before_mb"] = megabytes(before.*measure);
    state.counters[prefix + "_peak_mb"] = megabytes(peak.*measure);
    state.counters[prefix + "_after_mb"] = megabytes(after.*measure);
    state.counters[prefix + "_after_ratio"] = ratio(after.*measure, before.*measure);
    state.counters[prefix + "_tabs_closed_mb"] = megabytes(tabsClosed.*measure);
    state.counters[prefix + "_tabs_closed_ratio"] = ratio(tabsClosed.*measure, before.*measure);
  }
  state.counters["longest_stall_ms"] = sitting.longestStallMs;
  state.counters["processes_before"] = static_cast<double>(processesBefore);
  state.counters["processes_after"] = static_cast<double>(processesAfter);
  state.counters["processes_tabs_closed"] = static_cast<double>(tavix::bench::treeProcessCount());
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_NineApplicationsSerialAndParallel(benchmark::State& state, bool signedIn) {
  Sitting sitting(signedIn ? std::make_unique<SignedInAccount>() : nullptr);
  std::vector<double> serial;
  std::vector<double> parallel;
  std::vector<double> serialBeyond;
  std::vector<double> parallelBeyond;
  std::vector<double> serialAdded;
  std::vector<double> parallelAdded;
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
          (workers == 1 ? serialBeyond : parallelBeyond).push_back(ran.beyondMs);
          (workers == 1 ? serialAdded : parallelAdded).push_back(ran.addedMs);
        } else {
          ++incomplete;
        }
        (workers == 1 ? readySerial : readyParallel) = ran.ready;
        closeTabs(*owner);
      }
    }
  }
  state.counters["incomplete_runs"] = incomplete;
  state.counters["longest_stall_ms"] = sitting.longestStallMs;
  state.counters["load_min"] = sitting.loadMin;
  state.counters["load_max"] = sitting.loadMax;
  if (serial.empty() || parallel.empty()) {
    state.SkipWithError("no complete serial or parallel run");
    return;
  }
  const double serialMs = medianOf(serial);
  const double parallelMs = medianOf(parallel);
  state.counters["serial_ms"] = serialMs;
  state.counters["parallel_ms"] = parallelMs;
  state.counters["ratio"] = parallelMs / serialMs;
  state.counters["beyond_waits_serial_ms"] = medianOf(serialBeyond);
  state.counters["beyond_waits_parallel_ms"] = medianOf(parallelBeyond);
  state.counters["app_adds_serial_ms"] = medianOf(serialAdded);
  state.counters["app_adds_parallel_ms"] = medianOf(parallelAdded);
  state.counters["ready_serial"] = readySerial;
  state.counters["ready_parallel"] = readyParallel;
  state.counters["questions"] = sitting.questions;
}

BENCHMARK(BM_NineApplicationsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NineApplicationsSerialAndParallel, standalone, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NineApplicationsSerialAndParallel, signed_in, true)->Iterations(1)->Unit(benchmark::kMillisecond);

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
