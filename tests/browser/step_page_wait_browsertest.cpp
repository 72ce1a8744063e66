// Tests of the wait between the steps of a multi-step application: what it does with each state of
// the tab's page (loaded, still loading, showing another job or none, the form assistant failed, the
// caller cancelled), and a page that finishes loading while the wait polls.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "browser/browser_test_support.h"
#include "browser/manual/manual_preparation.h"

namespace tavix::testing {
namespace step_page_wait_test {

constexpr const char* kPage = "jobs.example-careers.test/apply/next-step.html";
constexpr const char* kTimedOut = "Page loading timed out. Check the browser, then Retry or Skip.";
constexpr const char* kAssistantFailed = "The form assistant could not read this page.";

class StepPageWaitTest : public BrowserFixture {
 protected:
  StepPageWaitTest() {
    // Short enough for a test, long enough that a wait which ignores a state runs into it.
    browser_->manual().pageLoadTimeout = std::chrono::milliseconds(400);
    browser_->manual().pageLoadPoll = std::chrono::milliseconds(20);
    browser_->manual().loadedPagePause = std::chrono::milliseconds(50);
  }

  // How the wait for `jobID` ended: "" when it returned, "cancelled", or the error's message.
  std::string outcome(const TaskHandle<void>& waiting) {
    EXPECT_TRUE(waitUntil([&] { return waiting.isDone(); }, 30s)) << "the wait did not end";
    return failureOf(waiting.value());
  }
};

// Tests the wait with each page state: a loaded page ends it whatever else changed; otherwise a tab
// without the job or with another one, and a cancelled caller, end it as cancelled, a failed
// assistant with its own message, and a page that stays loading with the time-out.
TEST_F(StepPageWaitTest, EndsAsEachPageStateRequires) {
  enum class Shown { theJob, anotherJob, noJob };
  struct Case {
    const char* name;
    bool loadedFlag;  // the navigation delegate's page-loaded flag
    bool loading;     // the view still loads
    Shown shown;
    bool assistantFailed;
    bool cancelled;       // the caller cancels the wait once it runs
    std::string outcome;  // "" returned, "cancelled", or the error's message
  };
  const Case cases[] = {
      {"loaded", true, false, Shown::theJob, false, false, ""},
      {"loaded, though another job is shown and the assistant failed", true, false, Shown::anotherJob, true, false, ""},
      {"loaded, though no job is shown", true, false, Shown::noJob, false, false, ""},
      {"flag set but a new load runs", true, true, Shown::theJob, false, false, kTimedOut},
      {"never loads", false, true, Shown::theJob, false, false, kTimedOut},
      {"not loaded, nothing loading either", false, false, Shown::theJob, false, false, kTimedOut},
      {"loading, another job shown", false, true, Shown::anotherJob, false, false, "cancelled"},
      {"loading, no job shown", false, true, Shown::noJob, false, false, "cancelled"},
      {"loading, the assistant failed", false, true, Shown::theJob, true, false, kAssistantFailed},
      {"loading, another job shown and the assistant failed", false, true, Shown::anotherJob, true, false, "cancelled"},
      {"loading, the caller cancels", false, true, Shown::theJob, false, true, "cancelled"},
  };
  const Job job = jobAt("job-1", site(kPage));
  const Job other = jobAt("job-2", site(kPage) + "?other");
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    browser_->applicationPageLoaded = row.loadedFlag;
    browser_->isLoading = row.loading;
    browser_->selectedJob = row.shown == Shown::theJob       ? std::optional<Job>(job)
                            : row.shown == Shown::anotherJob ? std::optional<Job>(other)
                                                             : std::nullopt;
    browser_->form().assistState = row.assistantFailed ? ApplicationForm::AssistState::failed(kAssistantFailed)
                                                       : ApplicationForm::AssistState::planned();
    // A cancellation is noticed only while the wait polls: with a time-out far off, a wait that
    // ignored it would run past the test's deadline instead.
    if (row.cancelled) browser_->manual().pageLoadTimeout = std::chrono::minutes(5);
    const TaskHandle<void> waiting = spawn(browser_->manual().waitForAutoApplyPage(job.id));
    if (row.cancelled) waiting.cancel();
    EXPECT_EQ(outcome(waiting), row.outcome);
    browser_->manual().pageLoadTimeout = std::chrono::milliseconds(400);
  }
}

// Tests that a wait begun while the step's page loads returns once the page has finished loading.
TEST_F(StepPageWaitTest, ReturnsOnceTheStepPageFinishesLoading) {
  const Job job = jobAt("job-1", site(kPage));
  browser_->selectedJob = job;
  browser_->manual().pageLoadTimeout = std::chrono::minutes(5);
  browser_->applicationPageLoaded = false;
  browser_->isLoading = true;
  const TaskHandle<void> waiting = spawn(browser_->manual().waitForAutoApplyPage(job.id));
  ASSERT_FALSE(waiting.isDone()) << "the wait ended before the page loaded";
  browser_->navigate(site(kPage));
  EXPECT_EQ(outcome(waiting), "");
  EXPECT_TRUE(browser_->applicationPageLoaded);
  EXPECT_NE(webkit_web_view_get_uri(browser_->webView()), nullptr);
}

}  // namespace step_page_wait_test
}  // namespace tavix::testing
