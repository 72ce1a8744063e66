// Tests of the "vornApply" answers a page can forge: teaching clicks and upload-target answers are
// heard only from the frames the browser asked, while its question is open, once; a flood of them
// never reaches the browser and starts no work in the page; one frame-scan result is drafted at a
// time. The fixture page tries to arm
// its own teaching click, and its two iframes keep the browser's upload request from their
// bridges, so that every answer in these tests is one the test posts from a frame itself.
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser_test_support.h"
#include "browser/preparation_state.h"

namespace tavix::testing {
namespace {

using Case = ApplicationForm::AssistState::Case;

constexpr const char* kHostile = "jobs.example-careers.test/browser/hostile.html";
constexpr const char* kNoUploadField = "No résumé upload field was found in the embedded form.";

const json kNo = {{"type", "frame-upload-target"}, {"found", false}};
const json kYes = {{"type", "frame-upload-target"}, {"found", true}};

json teachingClick(const std::string& label) {
  return {{"type", "teaching-click"}, {"label", label}, {"x", 500}, {"y", 250}};
}

class PageMessagesTest : public BrowserFixture {
 protected:
  PageMessagesTest() {
    // Connected after the model's own listener: a message counted here was handled already.
    // The tests' own markers are not counted.
    heardConnection_ = browser_->webFrames().signalPageMessage().connect([this](const FrameInfo&, const json& body) {
      if (body.value("type", "").rfind("test-", 0) != 0) ++heard_;
    });
    fakes_->on.captureTeachingCorrection = [this](const std::string& label, int x, int y) -> std::optional<std::string> {
      corrections_.push_back({{"label", label}, {"x", x}, {"y", y}});
      return std::string("event-1");
    };
    load(browser_, site(kHostile));
    main_ = *browser_->webFrames().mainFrame();
    first_ = frameOf(browser_, "jobs.example-careers.test/browser/hostile-frame.html");
    second_ = frameOf(browser_, "www.example-video.test/hostile-frame.html");
  }
  ~PageMessagesTest() override { heardConnection_.disconnect(); }

  // Posts `message` from `frame` as its page would, and waits until the browser handled it or it
  // was dropped on its way.
  void postHeard(const FrameInfo& frame, const json& message) { postSettled(browser_, frame, message); }

  // Asks the frames for their upload control and waits until both got the request (their pages
  // count the requests and keep them from their bridges).
  void askForUploadTarget() {
    EXPECT_TRUE(blockOn(browser_->attachment().askFramesForUploadTarget()));
    ++uploadRequests_;
    for (const FrameInfo& frame : {first_, second_}) {
      ASSERT_TRUE(waitUntil([&] { return runIn(browser_, frame, "return window.__attachRequests;") == uploadRequests_; }, 10s));
    }
  }

  // The user clicks the main page's button; waits until the page saw the click (a teaching click
  // it made was reported before).
  void clickTheButton() {
    const json before = run(browser_, "return window.__learnClicks;");
    sendClick(browser_->webView(), centerOf(browser_, "#learn"));
    ASSERT_TRUE(waitUntil([&] { return run(browser_, "return window.__learnClicks;") != before; }, 10s));
  }

  // The user clicks the button of an iframe; waits until the frame saw the click.
  void clickInFrame(const FrameInfo& frame, const std::string& iframeSelector) {
    const json offset = run(browser_, "const r = document.querySelector(s).getBoundingClientRect(); return [r.left, r.top];",
                            {{"s", iframeSelector}});
    const json inner = runIn(browser_, frame,
                             "const r = document.getElementById('play').getBoundingClientRect();"
                             "return [r.left + r.width / 2, r.top + r.height / 2, window.__playClicks];");
    sendClick(browser_->webView(), {offset[0].get<double>() + inner[0].get<double>(),
                                    offset[1].get<double>() + inner[1].get<double>()});
    ASSERT_TRUE(waitUntil([&] { return runIn(browser_, frame, "return window.__playClicks;") != inner[2]; }, 10s));
  }

  void queueUploads() {
    browser_->attachment().pendingUploads = {"/tmp/resume.pdf"};
    browser_->attachment().documentReadyForPage = true;
  }

  std::size_t heard_ = 0;
  int uploadRequests_ = 0;
  sigc::connection heardConnection_;
  std::vector<json> corrections_;
  FrameInfo main_, first_, second_;
};

// Tests the mended fault: with no question asked, teaching clicks and "no upload field" answers
// from any frame reached the correction hook and cleared the pending upload, and each answer
// made the browser search the page's iframes again. Later every message, asked for or not and of
// any size, was parsed in the window's process before its type was looked at. A flood of
// unasked and oversized messages now never reaches the browser: only the markers arrive.
TEST_F(PageMessagesTest, AnswersToNoQuestionNeverReachTheBrowserHoweverMany) {
  queueUploads();
  const json searchesBefore = run(browser_, "return window.__iframeSearches;");
  for (const FrameInfo& frame : {main_, first_, second_}) {
    SCOPED_TRACE(frame.url);
    postHeard(frame, teachingClick("Forged"));
    postHeard(frame, kNo);
  }
  // The page cannot arm a teaching click of its own: the user's click is no correction.
  clickTheButton();
  postHeard(main_, {{"type", "test-after-click"}});

  const std::uint64_t arrivedBefore = browser_->webFrames().pageMessagesArrived();
  constexpr int kFlood = 2000;
  const json thrown = runIn(browser_, second_,
        "const channel = window.webkit.messageHandlers.vornApply;"
        "const huge = 'x'.repeat(4 << 20);"
        // A message that was written would throw here: each huge one is past every bound.
        "let refused = 0;"
        "const send = (message) => { try { channel.postMessage(message); } catch (_) { refused++; } };"
        "for (let i = 0; i < count; i++) {"
        "  send({type: 'teaching-click', label: 'x' + i});"
        "  send({type: 'frame-upload-target', found: false});"
        "  send({type: 'frame-scan-result', requestID: 'guessed', fields: []});"
        "  if (i % 100 === 0) {"
        "    send(huge);"
        "    send([huge]);"
        "    send({type: 'frame-upload-target', found: huge});"
        "  }"
        "}"
        "return refused;",
        {{"count", kFlood}});
  EXPECT_EQ(thrown, 0) << "unasked messages are dropped before they are written";
  postHeard(second_, {{"type", "test-after-flood"}});
  EXPECT_EQ(browser_->webFrames().pageMessagesArrived() - arrivedBefore, 1u) << "only the marker crossed";

  EXPECT_TRUE(corrections_.empty());
  EXPECT_EQ(heard_, 0u) << "no unasked message reached the browser";
  EXPECT_EQ(browser_->attachment().pendingUploads, std::vector<std::string>{"/tmp/resume.pdf"});
  EXPECT_TRUE(browser_->attachment().documentReadyForPage.get());
  EXPECT_EQ(browser_->form().assistState->kind, Case::idle);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "");
  EXPECT_EQ(run(browser_, "return window.__iframeSearches;"), searchesBefore);
}

// Tests that an asked type beyond its question's own bound is refused in the page (as a message
// that cannot be cloned) and never crosses, while the same answer within the bound is taken.
TEST_F(PageMessagesTest, AnAnswerBeyondItsBoundIsRefusedInThePage) {
  browser_->applicationFrame = first_;
  queueUploads();
  askForUploadTarget();
  const std::uint64_t arrivedBefore = browser_->webFrames().pageMessagesArrived();
  const json thrown = runIn(browser_, first_,
                            "try { window.webkit.messageHandlers.vornApply.postMessage("
                            "        {type: 'frame-upload-target', found: false, padding: 'x'.repeat(4096)}); }"
                            "catch (error) { return error.name; }"
                            "return 'sent';");
  EXPECT_EQ(thrown, "DataCloneError");
  postHeard(first_, {{"type", "test-after-large"}});
  EXPECT_EQ(browser_->webFrames().pageMessagesArrived() - arrivedBefore, 1u) << "only the marker crossed";
  EXPECT_EQ(browser_->attachment().pendingUploads.size(), 1u);

  postHeard(first_, kNo);
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::failed(kNoUploadField));
}

// Tests that an armed teaching click is heard once, from an armed frame's document only: not
// from an iframe that was not armed, not twice, not posted by a page, and not after the page changed.
TEST_F(PageMessagesTest, TeachingClickIsHeardOnceFromAnArmedFrame) {
  EXPECT_TRUE(blockOn(browser_->armTeachingClick()));
  postHeard(second_, teachingClick("Forged by an iframe"));
  postHeard(main_, teachingClick("Forged by the page"));
  EXPECT_TRUE(corrections_.empty()) << "a page's own message is no teaching click";
  clickInFrame(second_, "#second");
  EXPECT_TRUE(corrections_.empty()) << "the iframe was not armed";

  clickTheButton();
  ASSERT_EQ(corrections_.size(), 1u);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(),
            "Correction recorded · the next run will include this reward example.");
  clickTheButton();
  EXPECT_EQ(corrections_.size(), 1u) << "one armed click, one correction";
  EXPECT_EQ(corrections_.front().at("label"), "Show the salary");

  // Armed, then the page changes: the new page's clicks were never asked for.
  EXPECT_TRUE(blockOn(browser_->armTeachingClick()));
  load(browser_, site(kHostile) + "?again");
  clickTheButton();
  EXPECT_EQ(corrections_.size(), 1u);

  // The application's own frame is armed with the main frame when the application is embedded.
  browser_->applicationFrame = frameOf(browser_, "www.example-video.test/hostile-frame.html");
  EXPECT_TRUE(blockOn(browser_->armTeachingClick()));
  clickInFrame(*browser_->applicationFrame, "#second");
  ASSERT_EQ(corrections_.size(), 2u);
  EXPECT_EQ(corrections_.back().at("label"), "Play");
}

// Tests the mended fault: "no upload control" from a frame that is not the application's frame
// does not cancel the upload; the application frame's answer to the browser's request does.
TEST_F(PageMessagesTest, UploadTargetRefusalCountsOnlyFromTheApplicationFrame) {
  browser_->applicationFrame = first_;
  queueUploads();
  askForUploadTarget();
  postHeard(second_, kNo);
  postHeard(main_, kNo);
  EXPECT_EQ(browser_->attachment().pendingUploads.size(), 1u);
  EXPECT_EQ(browser_->form().assistState->kind, Case::idle);
  postHeard(first_, kNo);
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::failed(kNoUploadField));
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  EXPECT_FALSE(browser_->attachment().documentReadyForPage.get());

  // The question is answered: a second "no" finds nothing to cancel.
  queueUploads();
  postHeard(first_, kNo);
  EXPECT_EQ(browser_->attachment().pendingUploads.size(), 1u);
}

// Tests that without an application frame every frame asked must say no, each counted once, and
// that a frame that opened its control ends the question.
TEST_F(PageMessagesTest, UploadTargetRefusalWithoutApplicationFrameNeedsEveryFrame) {
  queueUploads();
  askForUploadTarget();
  postHeard(first_, kNo);
  postHeard(first_, kNo);
  postHeard(main_, kNo);
  EXPECT_EQ(browser_->attachment().pendingUploads.size(), 1u) << "the second frame has not answered";
  EXPECT_EQ(browser_->form().assistState->kind, Case::idle);
  postHeard(second_, kNo);
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::failed(kNoUploadField));
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());

  browser_->form().assistState = ApplicationForm::AssistState::idle();
  queueUploads();
  askForUploadTarget();  // the frames count two requests now
  postHeard(second_, kYes);
  postHeard(first_, kNo);
  EXPECT_EQ(browser_->attachment().pendingUploads.size(), 1u) << "a frame opened its upload control";
  EXPECT_EQ(browser_->form().assistState->kind, Case::idle);
}

}  // namespace
}  // namespace tavix::testing
