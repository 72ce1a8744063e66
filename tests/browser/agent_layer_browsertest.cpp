// Tests of the agent's page layer in WebKit on fixture pages: frame-scan results and their frame
// checks (the other answers a page posts are in page_messages_browsertest.cpp), the embedded form
// scan, observation, screenshots, readiness, actions and the Workday continuation.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <set>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "sites/action_waits.h"
#include "browser_test_support.h"
#include "browser/agent/page_agent.h"
#include "browser/preparation_state.h"
#include "platform_ui/native_input/native_input.h"
#include "support/test_support/case_name.h"

namespace tavix::testing {
namespace {

using Case = ApplicationForm::AssistState::Case;

constexpr const char* kFrames = "jobs.example-careers.test/browser/frames.html";
constexpr const char* kObserve = "jobs.example-careers.test/apply/observe-application.html";
constexpr const char* kWorkdayStep =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/native-continue.html";

const json kField = {{"id", "first_name"}, {"label", "First Name"}, {"name", "first_name"}, {"tag", "input"},
                     {"type", "text"},      {"required", true},       {"options", json::array()}};

json scanResult(const std::string& requestID, json fields = json::array({kField})) {
  return {{"type", "frame-scan-result"}, {"requestID", requestID}, {"fields", std::move(fields)},
          {"applicationNavigation", false}};
}

class AgentLayerTest : public BrowserFixture {
 protected:
  AgentLayerTest() {
    // The marker messages postAndSettle() sends are heard here, after the model's own handler,
    // which was connected first and handles each message as it arrives.
    markerQuestion_ = askForTestMessages(browser_, "test-marker");
    markerListener_ = browser_->webFrames().signalPageMessage().connect([this](const FrameInfo&, const json& body) {
      if (body.is_object() && body.value("type", "") == "test-marker") handledMarkers_.insert(body.value("label", ""));
    });
  }
  ~AgentLayerTest() override { markerListener_.disconnect(); }

  void awaitScan(const std::string& requestID) {
    browser_->form().awaitFrameScanResults(requestID);
    browser_->form().assistState = ApplicationForm::AssistState::scanning();
  }
  // Posts `message` from `frame` and waits until the browser has handled it: a marker posted after
  // it from the same frame arrives after it and is handled after it, so once the marker is seen
  // the message's handling has run. A main-frame call then comes back after any main-frame call
  // that handling made, and the handling has gone on from it too.
  void postAndSettle(const FrameInfo& frame, const json& message) {
    post(browser_, frame, message);
    const std::string marker = "handled-" + std::to_string(++markers_);
    post(browser_, frame, {{"type", "test-marker"}, {"label", marker}});
    ASSERT_TRUE(waitUntil([&] { return handledMarkers_.contains(marker); })) << "the frame's messages were not handled";
    run(browser_, "return true;");
  }

  int markers_ = 0;
  std::set<std::string> handledMarkers_;
  sigc::connection markerListener_;
  WebFrames::OpenQuestion markerQuestion_;
};

// Tests that a frame-scan result is believed only for the pending request, from a subframe of a
// trusted or recognised host that is not a job board.
TEST_F(AgentLayerTest, FrameScanResultsAreAcceptedOnlyFromTheRightFrame) {
  load(browser_, site(kFrames));
  const FrameInfo main = *browser_->webFrames().mainFrame();
  const FrameInfo ats = frameOf(browser_, "boards.greenhouse.io");
  const FrameInfo indeed = frameOf(browser_, "www.indeed.com");
  const FrameInfo dice = frameOf(browser_, "www.dice.com");
  browser_->trustedApplicationHosts = {"indeed.com", "dice.com"};
  awaitScan("req-2");

  // A result that is believed makes its frame the application frame at once, before the plan is
  // drafted: after each refused result the scan is still waiting and no frame was taken.
  const struct {
    const FrameInfo& frame;
    json result;
    const char* why;
  } refused[] = {{ats, scanResult("req-1"), "another request's result"},
                 {main, scanResult("req-2"), "the main frame's own bridge"},
                 {indeed, scanResult("req-2"), "a job-board frame, even when trusted"},
                 {dice, scanResult("req-2"), "a job-board frame, even when trusted"},
                 {ats, scanResult("req-2", json::array()), "a frame without fields"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.why);
    postAndSettle(c.frame, c.result);
    EXPECT_EQ(browser_->form().assistState->kind, Case::scanning);
    EXPECT_FALSE(browser_->applicationFrame);
    EXPECT_FALSE(browser_->form().planUsesEmbeddedFrame);
  }

  // Each frame's document answers a request once: its empty answer above was its turn for "req-2".
  awaitScan("req-3");
  queuePlan();
  post(browser_, ats, scanResult("req-3"));
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->kind == Case::planned; }));
  ASSERT_TRUE(browser_->applicationFrame);
  EXPECT_TRUE(browser_->applicationFrame->sameFrame(ats));
  EXPECT_NE(browser_->applicationFrameURL->find("boards.greenhouse.io"), std::string::npos);
  EXPECT_TRUE(browser_->form().planUsesEmbeddedFrame);
  EXPECT_EQ(browser_->form().scannedFields.size(), 1u);
  ASSERT_TRUE(browser_->form().plan.get());
  EXPECT_EQ(browser_->form().plan.get()->planned.size(), 1u);
}

// A framed application step that asks nothing (a résumé-only step, a review step) is its step, and
// so is a framed posting whose form opens by its own entry (an Application tab, an Apply button),
// on any application site's host: the frame's empty answer that says so is planned with nothing to
// answer at once (the run then follows the entry inside the frame), where an empty answer that does
// not say so leaves the scan waiting.
TEST_F(AgentLayerTest, AFramedStepWithoutQuestionsIsPlannedWithNothingToAnswer) {
  for (const char* says : {"stepWithoutQuestions", "applicationNavigation"}) {
    SCOPED_TRACE(says);
    load(browser_, site(kFrames));
    const FrameInfo ats = frameOf(browser_, "boards.greenhouse.io");
    const std::string id = std::string("req-") + says;
    awaitScan(id);
    json step = scanResult(id, json::array());
    step[says] = true;
    postAndSettle(ats, step);
    EXPECT_EQ(browser_->form().assistState->kind, Case::planned);
    ASSERT_TRUE(browser_->applicationFrame);
    EXPECT_TRUE(browser_->applicationFrame->sameFrame(ats));
    EXPECT_TRUE(browser_->form().scannedFields.empty());
    ASSERT_TRUE(browser_->form().plan.get());
    EXPECT_TRUE(browser_->form().plan.get()->planned.empty());
  }
}

// Tests that a frame's answer that it shows a step asking nothing waits for the other frames the
// request asked: one of them answering with fields is the application and its fields are planned,
// whichever answered first; when none has fields, the quiet frame's step is planned with nothing
// to answer once the last has answered.
TEST_F(AgentLayerTest, AQuietFrameIsTheStepOnlyWhenNoOtherFrameAnswersWithFields) {
  struct Order {
    const char* name;
    bool quietFirst;
    bool otherHasFields;
  };
  const Order orders[] = {
      {"the quiet frame answers first", true, true},
      {"the form frame answers first", false, true},
      {"no frame has fields", true, false},
  };
  int request = 0;
  for (const auto& c : orders) {
    SCOPED_TRACE(c.name);
    load(browser_, site(kFrames));
    const FrameInfo ats = frameOf(browser_, "boards.greenhouse.io");
    run(browser_,
        "const frame = document.createElement('iframe');"
        "frame.src = 'http://boards.greenhouse.io/embed/job_app/index.html?for=second';"
        "document.body.append(frame); return true;");
    const FrameInfo form = frameOf(browser_, "for=second");
    const std::string id = "req-quiet-" + std::to_string(++request);
    browser_->form().awaitFrameScanResults(id, true);
    browser_->form().assistState = ApplicationForm::AssistState::scanning();
    browser_->form().expectFrameScanAnswers(2);
    if (c.otherHasFields) queuePlan();
    json quiet = scanResult(id, json::array());
    quiet["stepWithoutQuestions"] = true;
    const json other = c.otherHasFields ? scanResult(id) : scanResult(id, json::array());
    if (c.quietFirst) {
      postAndSettle(ats, quiet);
      EXPECT_EQ(browser_->form().assistState->kind, Case::scanning) << "the quiet frame was taken before the others answered";
      postAndSettle(form, other);
    } else {
      postAndSettle(form, other);
      postAndSettle(ats, quiet);
    }
    ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->kind == Case::planned; }));
    ASSERT_TRUE(browser_->applicationFrame);
    EXPECT_TRUE(browser_->applicationFrame->sameFrame(c.otherHasFields ? form : ats));
    ASSERT_TRUE(browser_->form().plan.get());
    EXPECT_EQ(browser_->form().plan.get()->planned.size(), c.otherHasFields ? 1u : 0u);
  }
}

// Tests that a frame answering one scan request over and over starts one plan draft: the answers
// that arrive while it is drafted start no second one.
TEST_F(AgentLayerTest, RepeatedFrameScanResultsDraftOnePlan) {
  load(browser_, site(kFrames));
  const FrameInfo ats = frameOf(browser_, "boards.greenhouse.io");
  awaitScan("req-3");
  queuePlan();
  runIn(browser_, ats,
        "for (let i = 0; i < 50; i++) window.webkit.messageHandlers.vornApply.postMessage(message); return true;",
        {{"message", scanResult("req-3")}});
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->kind == Case::planned; }));
  std::size_t planRequests = 0;
  for (const auto& request : localService_.received()) {
    if (request.head.find("/api/assist/plan") != std::string::npos) ++planRequests;
  }
  EXPECT_EQ(planRequests, 1u);
}

// Tests the mended fault: a rescan started while the previous scan's result is still being drafted
// gets its own result drafted, instead of losing it to the draft that runs.
TEST_F(AgentLayerTest, ARescanDuringADraftGetsItsOwnResultDrafted) {
  load(browser_, site(kFrames));
  const FrameInfo ats = frameOf(browser_, "boards.greenhouse.io");
  const auto planRequests = [&] {
    std::size_t count = 0;
    for (const auto& request : localService_.received()) {
      if (request.head.find("/api/assist/plan") != std::string::npos) ++count;
    }
    return count;
  };
  queuePlan();
  queuePlan();
  localService_.hold();
  awaitScan("req-5");
  postAndSettle(ats, scanResult("req-5"));
  ASSERT_TRUE(waitUntil([&] { return planRequests() == 1; }));

  awaitScan("req-6");
  postAndSettle(ats, scanResult("req-6"));
  localService_.release();
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->kind == Case::planned; }))
      << "the rescan's result was not drafted";
  EXPECT_EQ(planRequests(), 2u);
}

// Tests the mended fault: with a prepared résumé, the queued file goes only to a chooser that the
// application frame opened; another frame's chooser gets the user's dialog.
TEST_F(AgentLayerTest, QueuedDocumentGoesOnlyToTheApplicationFramesChooser) {
  load(browser_, site(kFrames));
  const FrameInfo ats = frameOf(browser_, "boards.greenhouse.io");
  int panels = 0;
  fakes_->on.runOpenPanel = [&](BrowserModel&, bool) -> Task<std::vector<std::string>> {
    ++panels;
    co_return std::vector<std::string>{};
  };
  browser_->applicationFrame = ats;
  browser_->attachment().preparedResume = "/tmp/resume.pdf";
  browser_->attachment().queueUploads({"/tmp/resume.pdf"});
  sendClick(browser_->webView(), centerOf(browser_, "#main-file"));
  ASSERT_TRUE(waitUntil([&] { return panels == 1; }));
  EXPECT_EQ(browser_->attachment().pendingUploads.size(), 1u) << "the main frame's chooser is not the application's";

  const json at = runIn(browser_, ats,
                        "const e = document.querySelector('input[type=file]'); e.style.display = 'block';"
                        "e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                        "return {x: r.left + r.width / 2, y: r.top + r.height / 2};");
  const json frameBox = run(browser_,
                            "const f = document.getElementById('ats'); const r = f.getBoundingClientRect();"
                            "return {x: r.left + f.clientLeft, y: r.top + f.clientTop};");
  sendClick(browser_->webView(), {frameBox["x"].get<double>() + at["x"].get<double>(),
                                  frameBox["y"].get<double>() + at["y"].get<double>()});
  ASSERT_TRUE(waitUntil([&] { return browser_->attachment().pendingUploads.empty(); }));
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete("Checking whether the website detected resume.pdf…"));
}

TEST_F(AgentLayerTest, ScanTimeOutAbandonsTheFormState) {
  load(browser_, site(kObserve));
  int checks = 0;
  const bool planned = blockOn(browser_->agent().scanEmbeddedForm(0ms, false, [&] { ++checks; }));
  EXPECT_FALSE(planned);
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::failed("Form scanning timed out."));
  EXPECT_EQ(checks, 2) << "once in the loop, once after it";
  EXPECT_FALSE(browser_->form().scanRequestID);
  EXPECT_FALSE(browser_->form().plan.get());
}

TEST_F(AgentLayerTest, ScanStoppedByTheCallerAndByANavigation) {
  load(browser_, site(kObserve));
  EXPECT_EQ(failureOf(browser_->agent().scanEmbeddedForm(45'000ms, false, [] { throw std::runtime_error("stop"); })), "stop");
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::failed("Form scanning stopped."));

  bool navigated = false;
  const std::string message = failureOf(browser_->agent().scanEmbeddedForm(45'000ms, false, [&] {
    if (!navigated) {
      navigated = true;
      browser_->resetApplicationState();  // what the start of a navigation does
    }
  }));
  EXPECT_NE(message.find("cancel"), std::string::npos) << message;
  EXPECT_EQ(browser_->form().assistState->kind, Case::idle) << "the new page's state is not touched";
}

// Tests the frame-delegated scan: the scan hands the work to the application frame and the wait goes
// on until that frame's result has been drafted.
TEST_F(AgentLayerTest, FrameDelegatedScanWaitsForTheFramesResult) {
  load(browser_, site("careers.example-widgets.test/jobs/4012345/embedded-http.html"));
  frameOf(browser_, "boards.greenhouse.io");
  queuePlan();
  const bool planned = blockOn(browser_->agent().scanEmbeddedForm(45'000ms, false, [] {}));
  EXPECT_TRUE(planned) << browser_->form().assistState->message;
  ASSERT_TRUE(browser_->applicationFrame);
  EXPECT_NE(browser_->applicationFrame->url.find("boards.greenhouse.io"), std::string::npos);
  EXPECT_FALSE(browser_->form().scannedFields.empty());
}

TEST_F(AgentLayerTest, ObservationAndScreenshot) {
  load(browser_, site(kObserve));
  const EmbeddedBrowserSnapshot snapshot = blockOn(browser_->agent().embeddedObservation());
  EXPECT_NE(snapshot.url.find(kObserve), std::string::npos);
  EXPECT_FALSE(snapshot.controls.empty());
  EXPECT_FALSE(snapshot.frame);
  EXPECT_TRUE(snapshot.approved.empty()) << "no plan, nothing approved";

  const std::string jpeg = blockOn(browser_->agent().embeddedScreenshot());
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(jpeg.data()), jpeg.size(), nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(picture), 1400);
  EXPECT_EQ(gdk_pixbuf_get_height(picture), static_cast<int>(std::lround(850.0 * 1400 / 1100)));
  g_object_unref(loader);
}

TEST_F(AgentLayerTest, InitialObservationWaitsForALatePage) {
  load(browser_, site("jobs.example-careers.test/browser/settles-late.html"));
  const EmbeddedBrowserSnapshot snapshot = blockOn(browser_->agent().initialApplicationObservation(60'000ms, [] {}));
  EXPECT_NE(snapshot.url.find("settles-late"), std::string::npos);
  EXPECT_EQ(failureOf(browser_->agent().initialApplicationObservation(0ms, [] { throw std::runtime_error("stopped"); })),
            "stopped");
}

// A job whose page the site answers with an error has no application to wait for: the first
// observation ends with the load's own reason instead of waiting out its whole time.
TEST_F(AgentLayerTest, InitialObservationOfAFailedLoadSaysWhy) {
  browser_->navigate("http://jobs.unknown-employer.test/apply");
  ASSERT_TRUE(waitUntil([&] { return browser_->loadFailure.get().has_value() && !browser_->isLoading.get(); }, 20s));
  EXPECT_EQ(failureOf(browser_->agent().initialApplicationObservation(60'000ms, [] {})),
            "The page could not be loaded: the site answered with HTTP status 404. Check the job link, then retry.");
}

TEST_F(AgentLayerTest, PageChangeWaitEndsWhenTheRunLetsGo) {
  load(browser_, site(kObserve));
  const EmbeddedActionReadiness state = blockOn(browser_->agent().embeddedActionReadiness());
  EXPECT_FALSE(state.signature.empty());
  EXPECT_NE(state.step.find("observe-application"), std::string::npos) << state.step;
  EXPECT_EQ(blockOn(browser_->agent().waitForPageChange(std::nullopt, true, [] { return true; })).kind,
            PageChange::Kind::settled)
      << "without a state before the action, the page at rest";
  int asked = 0;
  EXPECT_EQ(blockOn(browser_->agent().waitForPageChange(state, true, [&] { return ++asked > 1 ? false : true; })).kind,
            PageChange::Kind::left);
  EXPECT_EQ(asked, 2) << "returns once the preparation no longer owns the page";
}

// Next on a single-page application, answered as real sites answer it: its next step after 0.4, 1.5
// or 3 s (the address moved by pushState), or after a "Saving…" status drawn alone in its place, its
// own error a second later, its fields marked invalid, or nothing at all. The wait ends with the
// page's own answer.
struct PageAnswerCase {
  std::string label;
  std::string query;
  PageChange answer;
};

class PageChangeWaitTest : public AgentLayerTest, public ::testing::WithParamInterface<PageAnswerCase> {};

TEST_P(PageChangeWaitTest, WaitsForThePagesOwnAnswerToNext) {
  const PageAnswerCase& c = GetParam();
  load(browser_, site(std::string("jobs.example-careers.test/browser/slow-next.html?") + c.query));
  const EmbeddedActionReadiness before = blockOn(browser_->agent().embeddedActionReadiness());
  run(browser_, "document.getElementById('next').click(); return true;");
  const PageChange answer = blockOn(browser_->agent().waitForPageChange(before, true, [] { return true; }));
  EXPECT_EQ(answer.kind, c.answer.kind);
  EXPECT_EQ(answer.error, c.answer.error);
  if (c.answer.kind == PageChange::Kind::moved) {
    EXPECT_EQ(run(browser_, "return document.querySelector('h2').textContent;"), "Questions")
        << "the wait ended with the next step drawn";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PageChangeWaitTest,
    ::testing::Values(PageAnswerCase{"NextStepAfter400ms", "after=400", {PageChange::Kind::moved}},
                      PageAnswerCase{"NextStepAfter1500ms", "after=1500", {PageChange::Kind::moved}},
                      PageAnswerCase{"NextStepAfter3000ms", "after=3000", {PageChange::Kind::moved}},
                      PageAnswerCase{"SavingStatusThenNextStep", "saving=1500", {PageChange::Kind::moved}},
                      PageAnswerCase{"SitesOwnError",
                                     "fails",
                                     {PageChange::Kind::pageError,
                                      "Your answers could not be saved. Try again in a few minutes."}},
                      PageAnswerCase{"FieldsMarkedInvalid", "invalid", {PageChange::Kind::validation}},
                      PageAnswerCase{"NoAnswer", "never", {PageChange::Kind::unchanged}}),
    testing::caseName<PageAnswerCase>);

// A page whose application is only an embedded frame that shows a spinner, then draws its step in
// its own time (0.6 or 2.5 s) or never: the wait ends with the step drawn, or says none was.
struct FramedStepCase {
  std::string label;
  std::string query;
  bool drawn;
};

class FramedStepWaitTest : public AgentLayerTest, public ::testing::WithParamInterface<FramedStepCase> {};

TEST_P(FramedStepWaitTest, WaitsForTheFrameToDrawItsStep) {
  const FramedStepCase& c = GetParam();
  load(browser_, site(std::string("jobs.example-careers.test/browser/framed-step.html?") + c.query));
  EXPECT_EQ(blockOn(browser_->agent().waitForFramedStep([] { return true; })), c.drawn);
  const json fields = run(browser_, "const frame = document.getElementById('application').contentDocument;"
                                    "return frame ? frame.querySelectorAll('input').length : -1;");
  EXPECT_EQ(fields, c.drawn ? 2 : 0) << "the wait ended with the step as the frame shows it";
}

INSTANTIATE_TEST_SUITE_P(Frames, FramedStepWaitTest,
                         ::testing::Values(FramedStepCase{"StepAfter600ms", "after=600", true},
                                           FramedStepCase{"StepAfter2500ms", "after=2500", true},
                                           FramedStepCase{"NoStep", "never", false}),
                         testing::caseName<FramedStepCase>);

TEST_F(AgentLayerTest, FramedStepWaitEndsWhenTheRunLetsGo) {
  load(browser_, site("jobs.example-careers.test/browser/framed-step.html?never"));
  int asked = 0;
  EXPECT_FALSE(blockOn(browser_->agent().waitForFramedStep([&] { return ++asked < 2; })));
  EXPECT_EQ(asked, 2) << "returns once the preparation no longer owns the page";
}

// The posting's description wherever its board renders it: the largest block of text around the
// heading that names the job, outside the application form, the navigation and the page's chrome.
TEST_F(AgentLayerTest, PostingDescriptionIsTheLargestBlockAroundItsTitle) {
  const std::string duties =
      "You will run the Kubernetes clusters, the delivery pipelines and the observability stack our product teams "
      "build on. You will upgrade the fleet across three regions, keep builds fast and own metrics, logs and "
      "tracing. You bring four or more years running production Linux systems and Go or Python for your tools.";
  const std::string company(420, 'x');
  const struct {
    const char* name;
    std::string html;
    std::string title;
    std::string text;  // the text read, "" for none
  } cases[] = {
      {"blocks of the board's own markup between the title and the form",
       "<div class=\"top\"><h1>Infrastructure Engineer</h1><div>Austin, TX</div></div><div data-qa=\"body\"><section><p>" +
           duties + "</p></section></div><div><form><label>Name <input></label><textarea></textarea></form></div>",
       "Infrastructure Engineer", duties},
      {"the description beside the form in one container",
       "<div><h2>Careers</h2><div id=\"job\"><h2>Infrastructure Engineer</h2><div class=\"c\">" + duties +
           "</div><div><input aria-label=\"Email\"></div></div></div>",
       "Infrastructure Engineer", duties},
      {"the title not named: the first h1",
       "<h1>Platform Engineer</h1><article><p>" + duties + "</p></article>", "Someone else's title", duties},
      {"long text only in the page's chrome and a short description",
       "<nav>" + company + "</nav><h1>Infrastructure Engineer</h1><div><p>Run the clusters.</p></div><aside>" + company +
           "</aside><footer>" + company + "</footer>",
       "Infrastructure Engineer", ""},
  };
  for (const auto& c : cases) {
    load(browser_, site("jobs.example-careers.test/browser/posting-entry.html"));
    run(browser_, "document.getElementById('posting').innerHTML = " + json(c.html).dump() + "; return true;");
    EXPECT_EQ(blockOn(browser_->agent().postingDescription(c.title)), c.text) << c.name;
  }
}

struct RefusalCase {
  const char* name;
  EmbeddedBrowserAction action;
  bool changeURL;
  const char* message;
};

class AgentActionRefusalTest : public AgentLayerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AgentActionRefusalTest, RefusalTexts) {
  const RefusalCase& c = GetParam();
  load(browser_, site(kObserve));
  EmbeddedBrowserSnapshot snapshot = blockOn(browser_->agent().embeddedObservation());
  if (c.changeURL) run(browser_, "history.replaceState(null, '', location.pathname + '?moved=1'); return true;");
  EmbeddedBrowserAction action = c.action;
  if (action.target && *action.target == "first") action.target = snapshot.controls.front().id;
  EXPECT_EQ(failureOf(browser_->agent().executeEmbeddedAction(action, snapshot)), c.message) << c.name;
  EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(browser_->webView())))
      << "window opening is off after every action";
}

INSTANTIATE_TEST_SUITE_P(
    Browser, AgentActionRefusalTest,
    ::testing::Values(
        RefusalCase{"page changed", {.kind = "wait"}, true, "The page changed; observe it again."},
        RefusalCase{"catalog without target", {.kind = "query_catalog", .value = "Physics"}, false,
                    "Observe the approved catalog field before searching it."},
        RefusalCase{"catalog without field identity", {.kind = "query_catalog", .target = "first", .value = "Physics"},
                    false, "Observe the approved catalog field before searching it."},
        RefusalCase{"unknown kind", {.kind = "teleport", .target = "first"}, false, "Unsupported browser action."}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.name); });

// Tests a Workday continuation: the Save and Continue button is pressed with a native Space key and
// the action returns once Workday shows the next step.
TEST_F(AgentLayerTest, WorkdayContinuationByNativeSpaceKey) {
  load(browser_, site(kWorkdayStep));
  ASSERT_TRUE(browser_->isWorkdayApplication());
  const EmbeddedBrowserSnapshot snapshot = blockOn(browser_->agent().embeddedObservation());
  std::optional<std::string> target;
  for (const auto& control : snapshot.controls) {
    if (control.label == "Save and Continue") target = control.id;
  }
  ASSERT_TRUE(target) << snapshot.toJson().dump();
  blockOn(browser_->agent().executeEmbeddedAction({.kind = "click", .target = target}, snapshot));
  const json counts = run(browser_, "return window.__continuations;");
  EXPECT_EQ(counts["trustedKeys"], 1);
  EXPECT_EQ(counts["trustedClicks"], 1) << "the Space key clicked; no mouse click followed";
  EXPECT_EQ(counts["untrusted"], 0);
  EXPECT_EQ(run(browser_, "return document.getElementById('step').textContent;"), "My Experience");
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "Waiting for Workday to open the next page…");
}

TEST_F(AgentLayerTest, WorkdayInspectionRunsOnlyOnTenantSites) {
  load(browser_, site(kObserve));
  EXPECT_EQ(blockOn(browser_->agent().inspectWorkdayExperienceStep(true)), std::nullopt);
  load(browser_, site("acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/"
                      "experience-collapsed.html"));
  const auto inspection = blockOn(browser_->agent().inspectWorkdayExperienceStep(false));
  ASSERT_TRUE(inspection);
  EXPECT_TRUE(inspection->recognized);
}

}  // namespace
}  // namespace tavix::testing
