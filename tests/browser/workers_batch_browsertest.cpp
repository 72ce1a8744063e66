// A parallel batch of the auto-apply queue on real browsers: the queue drives the owner browser's
// driver, which makes three hidden worker browsers; each job is opened in a worker's tab on a
// fixture application, prepared there by the test's own preparation (it types the applicant's
// values and saves each step, as the embedded driver's fill does, and never presses Submit), parked
// in Review at the Corvane stand-in and published to the owner. What the sites received is read
// from their own records; the saved reviews from the stand-in.
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser/batch/browser_auto_apply_driver.h"
#include "browser/batch/web_process_ending_preparer.h"
#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/fake_application_preparer.h"
#include "browser/preparation_state.h"
#include "platform/async/awaiters.h"
#include "queue/auto_apply_queue.h"

namespace tavix::testing {
namespace auto_apply_batch_test {

constexpr const char* kWidgets = "careers.example-widgets.test";
constexpr const char* kNorthwind = "www.northwind-careers.test";
constexpr const char* kAcme = "careers.acme-analytics.test";

// How a preparation ends its tab's web process.
enum class Crash {
  terminate,  // WebKit's own call, as a page that hangs is ended
  kill,       // kill -9 of the process by its process id, as the system ends one that crashed
};

// The file in which the tests' web-process extension lists the process of each page (see
// web_process_ids/), when the suite loads it.
std::string webProcessIDsFile() {
  return (std::filesystem::temp_directory_path() / ("tavix-web-process-ids-" + std::to_string(::getpid()))).string();
}

// The process that shows `view`'s page now: the last one the extension listed for its page id.
std::optional<pid_t> webProcessOf(WebKitWebView* view) {
  std::ifstream in(webProcessIDsFile());
  std::optional<pid_t> found;
  std::uint64_t page = 0;
  long process = 0;
  while (in >> page >> process) {
    if (page == webkit_web_view_get_page_id(view)) found = static_cast<pid_t>(process);
  }
  return found;
}

// What the test's preparations saw, across workers.
struct Preparations {
  int running = 0;
  int mostAtOnce = 0;
  std::set<BrowserModel*> browsers;  // the browsers the preparations ran on
  std::string crashOn;               // a job whose address contains this ends its web process
  Crash crash = Crash::terminate;
  bool inOpenedTab = false;          // the process ended is that of a tab the preparation opened
  std::optional<pid_t> killed;       // the web process a kill ended
};

// Waits for the application tab's page and its main frame.
Task<void> pageShown(std::shared_ptr<BrowserModel> tab) {
  while (!(tab->applicationPageLoaded && !tab->isLoading.get() && tab->webFrames().mainFrame())) {
    co_await sleepFor(std::chrono::milliseconds(20));
  }
}

// Waits for `tab`'s page to load and show its main frame.
Task<void> pageLoaded(std::shared_ptr<BrowserModel> tab) {
  while (tab->isLoading.get() || !tab->webFrames().mainFrame()) co_await sleepFor(std::chrono::milliseconds(20));
}

// Types the applicant's values into both steps and saves them, stopping on the review page.
constexpr const char* kFillSteps = R"JS(
  const until = async (test) => { for (let i = 0; i < 400 && !test(); i++) await new Promise((r) => setTimeout(r, 25)); };
  const type = (id, value) => {
    const input = document.getElementById(id);
    input.value = value;
    input.dispatchEvent(new Event('input', {bubbles: true}));
    input.dispatchEvent(new Event('change', {bubbles: true}));
  };
  await until(() => document.getElementById('name'));
  type('name', values.name);
  type('email', values.email);
  document.getElementById('flow-next').click();
  await until(() => document.getElementById('start'));
  type('start', values.start);
  document.getElementById('flow-next').click();
  await until(() => document.getElementById('flow-submit'));
  return document.querySelector('[data-automation-id=pageHeader]').textContent;
)JS";

// The applicant's values (made outside the coroutine: GCC 12 rejects the braced list in its frame).
json applicantValues() {
  return {{"values", {{"name", "Ada Lovelace"}, {"email", "ada@example.test"}, {"start", "2027-01-04"}}}};
}

Task<void> prepareInTab(BrowserModel& model, std::shared_ptr<Preparations> seen) {
  std::shared_ptr<BrowserModel> worker = model.shared_from_this();
  const std::shared_ptr<BrowserModel> tab = worker->embeddedApplicationTab;
  if (!tab) throw std::runtime_error("no application tab");
  seen->browsers.insert(worker.get());
  seen->mostAtOnce = std::max(seen->mostAtOnce, ++seen->running);
  struct Leaving {
    Preparations& seen;
    ~Leaving() { --seen.running; }
  } leaving{*seen};
  worker->preparation().isPreparingApplication = true;
  worker->preparation().preparationMessage = std::string("Filling in the application…");
  co_await pageShown(tab);
  if (!seen->crashOn.empty() && tab->selectedJob.get()->url.find(seen->crashOn) != std::string::npos) {
    // A tab opened after the preparation started, that goes on to another site, as a careers
    // page whose form continues on the hiring site in a new tab.
    std::shared_ptr<BrowserModel> ended = tab;
    if (seen->inOpenedTab) {
      ended = worker->openTab(tab->address.get(), std::nullopt, tab);
      if (!ended) throw std::runtime_error("no tab opened");
      std::string elsewhere = tab->address.get();
      elsewhere.replace(elsewhere.find(kWidgets), std::string_view(kWidgets).size(), kAcme);
      elsewhere.replace(elsewhere.find("apply-2"), std::string_view("apply-2").size(), "apply");
      co_await pageLoaded(ended);
      ended->loadURL(elsewhere);
      while (auto_apply::webViewAddress(*ended) != elsewhere) co_await sleepFor(std::chrono::milliseconds(20));
      co_await pageLoaded(ended);
    }
    if (seen->crash == Crash::kill) {
      seen->killed = webProcessOf(ended->webView());
      if (!seen->killed) throw std::runtime_error("no web process listed for the page");
      ::kill(*seen->killed, SIGKILL);
    } else {
      webkit_web_view_terminate_web_process(ended->webView());
    }
    co_await sleepFor(std::chrono::hours(1));  // ended by the watch of the web process
  }
  const json header = co_await tab->callInMainFrame(kFillSteps, applicantValues());
  worker->preparation().isPreparingApplication = false;
  worker->preparation().preparationMessage = "Stopped at " + header.get<std::string>() + ".";
}

class AutoApplyBatchTest : public BrowserFixture {
 protected:
  // The application's extension and the one that lists the process of each page.
  static void SetUpTestSuite() {
    ::setenv("TAVIX_WEBEXT_DIR", TAVIX_WEBEXT_WITH_PROCESS_IDS_DIR, 1);
    ::setenv("TAVIX_TEST_WEB_PROCESS_IDS", webProcessIDsFile().c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove(webProcessIDsFile());
    ::unsetenv("TAVIX_WEBEXT_DIR");
    ::unsetenv("TAVIX_TEST_WEB_PROCESS_IDS");
  }

  AutoApplyBatchTest() { browser_->setService(service()); }

  const std::shared_ptr<DesktopService>& service() { return standIn_.service(); }

  std::shared_ptr<AutoApplyQueue> makeQueue() {
    auto prepare = std::make_shared<FakeApplicationPreparer>(
        [seen = seen_](BrowserModel& model, std::optional<BrowserReviewRun>) { return prepareInTab(model, seen); });
    driver_ = std::make_shared<BrowserAutoApplyDriver>(browser_, std::move(prepare));
    return AutoApplyQueue::create(driver_, nullptr, 3, std::nullopt);
  }

  std::vector<Job> addJobs(const std::vector<std::string>& pages) {
    std::vector<Job> jobs;
    for (const auto& page : pages) jobs.push_back(blockOn(service()->addJob(site(page), false)));
    return jobs;
  }

  // Starts the batch without prompts and waits for its end.
  void runBatch(AutoApplyQueue& queue, const std::vector<Job>& jobs) {
    queue.start(jobs, false);
    ASSERT_TRUE(waitUntil([&] { return !queue.isActive(); }, 120s)) << queue.message().get();
  }

  json stepsOf(const std::string& host) { return server_.sites().record(host).at("steps"); }
  json submissionsOf(const std::string& host) { return server_.sites().record(host).at("submissions"); }

  CorvaneStandIn standIn_;
  std::shared_ptr<Preparations> seen_ = std::make_shared<Preparations>();
  std::shared_ptr<BrowserAutoApplyDriver> driver_;
};

TEST_F(AutoApplyBatchTest, ThreeWorkersPrepareTheBatchAndTheOwnerKeepsTheirTabs) {
  auto queue = makeQueue();
  const std::vector<Job> jobs =
      addJobs({std::string(kWidgets) + "/batch/apply.html", std::string(kNorthwind) + "/batch/apply.html",
               std::string(kAcme) + "/batch/apply.html"});
  runBatch(*queue, jobs);

  // Three hidden workers at once, none of them the owner.
  EXPECT_EQ(seen_->mostAtOnce, 3);
  EXPECT_EQ(seen_->browsers.size(), 3u);
  EXPECT_FALSE(seen_->browsers.contains(browser_.get()));

  // Each site kept both steps with the applicant's values, and received no submission.
  for (const char* host : {kWidgets, kNorthwind, kAcme}) {
    SCOPED_TRACE(host);
    const json steps = stepsOf(host);
    ASSERT_EQ(steps.size(), 2u) << steps.dump();
    EXPECT_EQ(steps[0].at("values").at("name"), "Ada Lovelace");
    EXPECT_EQ(steps[0].at("values").at("email"), "ada@example.test");
    EXPECT_EQ(steps[1].at("values").at("start"), "2027-01-04");
    EXPECT_TRUE(submissionsOf(host).empty());
  }

  // The owner shows the three prepared applications as tabs, each on its review page, and the
  // stand-in keeps a saved review for each in that very tab.
  const auto& tabs = browser_->childTabs.get();
  ASSERT_EQ(tabs.size(), 3u);
  blockOn(service()->refreshApplicationReviews());
  const auto reviews = service()->applicationReviews.get();
  for (const auto& tab : tabs) {
    EXPECT_EQ(tab->tabOwner(), browser_);
    EXPECT_THAT(auto_apply::webViewAddress(*tab).value_or(""), ::testing::HasSubstr("/batch/apply"));
    const auto saved = std::ranges::find(reviews, std::optional<std::string>(tab->tabID), &BrowserReviewRun::tabID);
    ASSERT_NE(saved, reviews.end()) << "no saved review for the tab of " << tab->selectedJob.get()->url;
    EXPECT_EQ(saved->job.url, tab->selectedJob.get()->url);
  }
  // The owner's own page stays shown; the outcomes are all recorded, none as applied.
  EXPECT_EQ(browser_->activeBrowser(), browser_);
  ASSERT_EQ(queue->outcomes().get().size(), 3u);
  for (const auto& outcome : queue->outcomes().get()) EXPECT_FALSE(outcome.applied);
}

struct CrashCase {
  const char* name;
  Crash crash;
  bool inOpenedTab;
};

class AutoApplyBatchCrashTest : public AutoApplyBatchTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(AutoApplyBatchCrashTest, AWorkerWhoseWebProcessEndsEndsThatJobWithAMessageAndTheBatchGoesOn) {
  seen_->crashOn = "apply-2.html";
  seen_->crash = GetParam().crash;
  seen_->inOpenedTab = GetParam().inOpenedTab;
  auto queue = makeQueue();
  const std::vector<Job> jobs =
      addJobs({std::string(kWidgets) + "/batch/apply-2.html", std::string(kNorthwind) + "/batch/apply.html",
               std::string(kAcme) + "/batch/apply.html", std::string(kWidgets) + "/batch/apply.html"});
  runBatch(*queue, jobs);

  const auto& outcomes = queue->outcomes().get();
  ASSERT_EQ(outcomes.size(), 4u);
  const auto crashed = std::ranges::find(outcomes, jobs[0].id, &AutoApplyQueue::Outcome::id);
  ASSERT_NE(crashed, outcomes.end());
  EXPECT_EQ(crashed->reason, kWebProcessEnded);
  EXPECT_FALSE(crashed->readyForReview);
  // The other three applications were prepared, the one after the crash on the same site among them.
  for (const char* host : {kWidgets, kNorthwind, kAcme}) {
    SCOPED_TRACE(host);
    const json steps = stepsOf(host);
    ASSERT_EQ(steps.size(), 2u) << steps.dump();
    EXPECT_NE(steps[0].at("application"), "widgets-batch-2");
    EXPECT_TRUE(submissionsOf(host).empty());
  }
  if (GetParam().crash == Crash::kill) {
    EXPECT_TRUE(seen_->killed.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, AutoApplyBatchCrashTest,
                         ::testing::Values(CrashCase{"TerminatedByWebKit", Crash::terminate, false},
                                           CrashCase{"KilledByItsProcessID", Crash::kill, false},
                                           CrashCase{"KilledInATabOpenedWhilePreparing", Crash::kill, true}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

}  // namespace auto_apply_batch_test
}  // namespace tavix::testing
