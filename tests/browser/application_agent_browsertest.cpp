// The application agent's work on a fixture application, judged by what the site recorded: the
// review page's check reads the page without submitting it, and a decided action is carried out only
// on a control of the current observation and never on the final submit control.
#include <gtest/gtest.h>

#include <algorithm>

#include "browser/agent/page_agent.h"
#include "browser/browser_test_support.h"
#include "browser/preparation/application_agent_work.h"
#include "cloud/desktop_service_error.h"

namespace tavix::testing {
namespace application_agent_pages {

namespace Work = ApplicationAgentWork;

constexpr const char* kLeverHost = "jobs.lever.co";
// A one-page application whose only button, "Submit application", submits it.
constexpr const char* kOnePage = "jobs.lever.co/tavixtest/3c9e1f52-7b0a-4d6e-8f21-5a4b9c0d7e13/apply";

class ApplicationAgentTest : public BrowserFixture {
 protected:
  std::string openFilledApplication() {
    const std::string url = secureSite(kOnePage);
    browser_->open(jobAt("job-1", url));
    waitForPage(browser_, kOnePage);
    EXPECT_TRUE(waitUntil([&] { return run(browser_, "return !!document.getElementById('flow-next');") == true; }));
    run(browser_,
        "for (const [label, value] of [['Full name', 'Ada Lovelace'], ['Email', 'ada@example.com']]) {"
        "  const field = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith(label));"
        "  const input = document.getElementById(field.htmlFor);"
        "  input.value = value; input.dispatchEvent(new Event('input', {bubbles: true}));"
        "} return true;");
    return webkit_web_view_get_uri(browser_->webView());
  }

  // Nothing reached the site: no step, no submission, and the form is still on the page.
  void expectNothingSubmitted() {
    const json record = server_.record(kLeverHost);
    EXPECT_TRUE(record.at("submissions").empty()) << record.dump(1);
    EXPECT_TRUE(record.at("steps").empty()) << record.dump(1);
    EXPECT_EQ(run(browser_, "return !!document.getElementById('flow-next');"), true);
  }
};

TEST_F(ApplicationAgentTest, TheReviewPageIsCheckedWithoutSubmitting) {
  const std::string url = openFilledApplication();
  struct Case {
    const char* label;
    bool pageHasResumeInput;
    bool resumeAttached;
    bool asksForResume;
  };
  const Case cases[] = {
      {"the page shows a résumé input", true, true, true},
      {"the résumé is known to be on the application", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ApplicationReview review = blockOn(Work::checkReviewPage(*browser_, {.scannedFields = {},
                                                                               .resumeName = "Ada-Resume.pdf",
                                                                               .resumeHash = std::string(64, 'a'),
                                                                               .pageHasResumeInput = c.pageHasResumeInput,
                                                                               .resumeAttached = c.resumeAttached,
                                                                               .expectedURL = url}));
    EXPECT_FALSE(review.submitted);
    const bool asksForResume = std::ranges::any_of(
        review.missing, [](const std::string& item) { return item.starts_with("Attach the résumé (Ada-Resume.pdf)"); });
    EXPECT_EQ(asksForResume, c.asksForResume) << json(review.missing).dump();
    EXPECT_EQ(review.canSubmit, review.missing.empty());
    expectNothingSubmitted();
  }
  // The page moved on since it was observed: the check says so instead of reviewing another page.
  const ApplicationReview moved = blockOn(Work::checkReviewPage(
      *browser_, {.pageHasResumeInput = false, .resumeAttached = true, .expectedURL = url + "?step=2"}));
  EXPECT_TRUE(std::ranges::find(moved.missing, "The application page changed. Prepare this page again.") !=
              moved.missing.end())
      << json(moved.missing).dump();
  expectNothingSubmitted();
}

TEST_F(ApplicationAgentTest, OnlyAControlOfTheCurrentObservationIsOperatedAndNeverTheFinalSubmit) {
  openFilledApplication();
  const EmbeddedBrowserSnapshot first = blockOn(browser_->agent().embeddedObservation());
  const auto submit = std::ranges::find_if(first.controls, [](const auto& c) { return c.label == "Submit application"; });
  ASSERT_NE(submit, first.controls.end());
  ASSERT_TRUE(submit->final) << "the page's submit control is observed as final";
  EmbeddedBrowserAction pressSubmit;
  pressSubmit.kind = "click";
  pressSubmit.target = submit->id;

  // The run refuses the decision before it reaches the page.
  EXPECT_EQ(Work::actionRefusal(pressSubmit, first), Work::kFinalControlRefused);
  // A target that the observation does not hold is refused too, never matched to some other control.
  EmbeddedBrowserAction foreign = pressSubmit;
  foreign.target = "9999";
  EXPECT_EQ(Work::actionRefusal(foreign, first), Work::kUnknownTargetRefused);
  // Had the decision got through, the page itself refuses the final control.
  EXPECT_THROW(blockOn(browser_->agent().executeEmbeddedAction(pressSubmit, first)), std::exception);
  expectNothingSubmitted();

  // An older observation's control is stale once the page was observed again.
  const EmbeddedBrowserSnapshot second = blockOn(browser_->agent().embeddedObservation());
  ASSERT_NE(first.id, second.id);
  const auto name = std::ranges::find_if(first.controls, [](const auto& c) { return !c.final && c.type == "text"; });
  ASSERT_NE(name, first.controls.end());
  EmbeddedBrowserAction clickName;
  clickName.kind = "click";
  clickName.target = name->id;
  EXPECT_EQ(Work::actionRefusal(clickName, first), std::nullopt);
  run(browser_,
      "window.__clicks = [];"
      "document.addEventListener('click', (event) => window.__clicks.push(event.target.id), true);"
      "return true;");
  try {
    blockOn(browser_->agent().executeEmbeddedAction(clickName, first));
    ADD_FAILURE() << "an action on a stale observation was carried out";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("observe it again"), std::string::npos) << error.what();
  }
  EXPECT_EQ(run(browser_, "return window.__clicks;"), json::array());
  // The same control of the current observation is operated.
  const auto current = std::ranges::find(second.controls, name->label, &EmbeddedBrowserControl::label);
  ASSERT_NE(current, second.controls.end());
  clickName.target = current->id;
  blockOn(browser_->agent().executeEmbeddedAction(clickName, second));
  EXPECT_EQ(run(browser_, "return window.__clicks.length;"), 1);
  expectNothingSubmitted();
}

}  // namespace application_agent_pages
}  // namespace tavix::testing
