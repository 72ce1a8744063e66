// The application frame in WebKit: a careers page that frames its application form. Calls into the
// frame reach only the document the scan read, a new document in the frame is a change of the page,
// queued documents go only to the application's own chooser and not for ever, and a late check of a
// handed file leaves a scan its frame's answer.
#include <filesystem>
#include <fstream>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser_test_support.h"
#include "browser/agent/page_agent.h"
#include "browser/preparation_state.h"

namespace tavix::testing {
namespace {

using Case = ApplicationForm::AssistState::Case;
using State = ApplicationForm::AssistState;

constexpr const char* kCareersPage = "www.northwind-careers.test/careers/backend-engineer/index.html";
constexpr const char* kFormHost = "jobs.lever.co";
constexpr const char* kLookalike = "forms.example-lookalike.test/apply/";
constexpr const char* kBesideAdvert = "jobs.example-careers.test/apply/upload-beside-advert.html";
constexpr const char* kPageChanged = "The application page changed. Prepare the current page again.";

// What a form in the frame's document holds: its name, e-mail and phone, and its files' names.
constexpr const char* kCollectedScript = R"JS(
const value = (selector) => document.querySelector(selector).value;
return [value('[name=name]'), value('[name=email]'), value('[name=phone]'),
        Array.from(document.querySelector('input[type=file]').files).map((file) => file.name)];
)JS";

class ApplicationFrameTest : public BrowserFixture {
 protected:
  ApplicationFrameTest() {
    // The fixture pages are plain HTTP; the upload script hashes with crypto.subtle.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(store_->context()),
                                                          "http");
  }

  ~ApplicationFrameTest() override {
    std::error_code ignored;
    if (!documents_.empty()) std::filesystem::remove_all(documents_, ignored);
  }

  // A résumé and a cover letter in a folder of this test's own.
  std::pair<std::string, std::string> writeDocuments() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-frames-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    documents_ = pattern;
    const std::string resume = (documents_ / "Ada-Lovelace-Resume.pdf").string();
    const std::string cover = (documents_ / "Cover-Letter.pdf").string();
    std::ofstream(resume) << "%PDF-1.4 résumé";
    std::ofstream(cover) << "%PDF-1.4 cover letter";
    return {resume, cover};
  }

  void openCareersPage() {
    load(browser_, site(kCareersPage));
    browser_->selectedJob = jobAt("job-1", site(kCareersPage));
  }

  bool settled() const { return browser_->form().assistState->kind == Case::planned || browser_->form().assistState->kind == Case::failed; }

  // Scans the careers page (its form answers from the application frame) and plans the applicant's
  // name, e-mail and phone for the scanned fields.
  void scanFramedApplication() {
    openCareersPage();
    frameOf(browser_, kFormHost);
    queuePlan();
    blockOn(browser_->form().scanAndPlan(false, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return settled(); })) << "no answer from the application frame";
    ASSERT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
    ASSERT_TRUE(browser_->applicationFrame);
    scanned_ = *browser_->applicationFrame;
    fields_ = browser_->form().scannedFields;
    const std::map<std::string, std::string> answers = {
        {"name", "Ada Lovelace"}, {"email", "ada@example.com"}, {"phone", "+44 20 7946 0000"}};
    for (const auto& field : fields_) {
      const auto answer = answers.find(field.name);
      if (answer == answers.end()) continue;
      PlannedField planned;
      planned.id = field.id;
      planned.label = field.label;
      planned.type = field.type;
      planned.value = answer->second;
      plan_.planned.push_back(planned);
      ids_[field.name] = field.id;
    }
    ASSERT_EQ(plan_.planned.size(), 3u);
    browser_->form().plan = plan_;
  }

  // The page points its application frame at another site; returns the frame's new document once
  // it has loaded (its form is there to read).
  FrameInfo retarget() {
    return frameLoadedAfter(browser_->webFrames(), [&] {
      run(browser_, "document.querySelector('#application iframe').src = address; return true;",
          {{"address", site(kLookalike)}});
    }, kLookalike);
  }

  // A native click on an element of a subframe.
  void clickInFrame(const FrameInfo& frame, const std::string& frameSelector, const std::string& selector) {
    const json at = runIn(browser_, frame,
                          "const e = document.querySelector(selector); const r = e.getBoundingClientRect();"
                          "return {x: r.left + r.width / 2, y: r.top + r.height / 2};",
                          {{"selector", selector}});
    const json box = run(browser_,
                         "const f = document.querySelector(selector); f.scrollIntoView({block: 'center'});"
                         "const r = f.getBoundingClientRect(); return {x: r.left + f.clientLeft, y: r.top + f.clientTop};",
                         {{"selector", frameSelector}});
    sendClick(browser_->webView(),
              {box["x"].get<double>() + at["x"].get<double>(), box["y"].get<double>() + at["y"].get<double>()});
  }

  std::filesystem::path documents_;
  FrameInfo scanned_;
  std::vector<FormField> fields_;
  FieldPlan plan_;
  std::map<std::string, std::string> ids_;  // scanned field id by control name
  const json nothing_ = json::array({"", "", "", json::array()});
};

// Tests that a new document in the scanned application frame resets the page state as a main-frame
// navigation does (the careers page itself stays loaded), so the next fill writes nowhere.
TEST_F(ApplicationFrameTest, ANewDocumentInTheApplicationFrameResetsThePage) {
  scanFramedApplication();
  browser_->attachment().preparedResume = "/tmp/Ada-Lovelace-Resume.pdf";
  browser_->attachment().queueUploads({"/tmp/Ada-Lovelace-Resume.pdf"});
  const std::string revision = browser_->pageRevision;

  const FrameInfo other = retarget();
  EXPECT_NE(browser_->pageRevision, revision);
  EXPECT_FALSE(browser_->form().plan.get());
  EXPECT_TRUE(browser_->form().scannedFields.empty());
  EXPECT_FALSE(browser_->applicationFrame);
  EXPECT_FALSE(browser_->attachment().preparedResume);
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  EXPECT_FALSE(browser_->attachment().documentReadyForPage.get());
  EXPECT_EQ(browser_->form().assistState.get(), State::idle());
  EXPECT_TRUE(browser_->applicationPageLoaded) << "the careers page is still the loaded page";

  blockOn(browser_->fill().fillCurrentPlan(false, std::nullopt));
  EXPECT_EQ(browser_->form().assistState.get(), State::idle());
  EXPECT_EQ(runIn(browser_, other, kCollectedScript), nothing_);
}

// Tests the mended fault: work that held the assist state when the application frame moved on (here
// a rescan waiting for the frame's answer) ends with the page-changed message, not silently.
TEST_F(ApplicationFrameTest, WorkOnTheOldDocumentEndsWithThePageChangedMessage) {
  scanFramedApplication();
  browser_->form().scanRequestID = "rescan";
  browser_->form().assistState = State::scanning();
  retarget();
  EXPECT_EQ(browser_->form().assistState.get(), State::failed(kPageChanged));
  EXPECT_FALSE(browser_->form().scanRequestID);
  EXPECT_FALSE(browser_->form().plan.get());
}

// Tests that calls bound to the scanned document run nowhere once the frame shows another one, even
// before the model heard of it and when the other site copied the form's marks: the fill, the
// résumé upload, the observation and the page guard each end with the page-changed message.
TEST_F(ApplicationFrameTest, CallsBoundToTheScannedDocumentNeverRunInAnotherOne) {
  scanFramedApplication();
  const FrameInfo other = retarget();
  runIn(browser_, other,
        "for (const [name, id] of Object.entries(ids))"
        "  document.querySelector(`[name=${name}]`).setAttribute('data-vorn-apply-field', id);"
        "return true;",
        {{"ids", ids_}});
  // The model as it stood while the frame's new document was not yet reported.
  browser_->applicationFrame = scanned_;
  browser_->applicationFrameURL = scanned_.url;
  browser_->form().scannedFields = fields_;
  browser_->form().plan = plan_;
  browser_->form().answerDrafts = std::map<std::string, std::string>{};
  const std::string revision = browser_->pageRevision;

  blockOn(browser_->fill().fillCurrentPlan(false, std::nullopt));
  EXPECT_EQ(browser_->form().assistState.get(), State::failed(kPageChanged));
  EXPECT_EQ(failureOf(browser_->attachment().uploadResumeBytes("%PDF-1.4 Ada Lovelace", "Ada-Lovelace-Resume.pdf")), kPageChanged);
  EXPECT_EQ(failureOf(browser_->agent().embeddedObservation()), kPageChanged);
  try {
    browser_->preparation().checkPreparationPage(revision);
    ADD_FAILURE() << "the page guard let another document pass";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), kPageChanged);
  }
  EXPECT_EQ(runIn(browser_, other, kCollectedScript), nothing_);
}

// Tests that queued documents (the inspector's attach, without a prepared résumé or a scanned frame)
// go to the form's own chooser and never to an advertisement's, which gets the user's dialog, and
// that a queue whose time ran out serves no chooser.
TEST_F(ApplicationFrameTest, QueuedDocumentsGoOnlyToTheApplicationsChooserAndExpire) {
  const auto [resume, cover] = writeDocuments();
  load(browser_, site(kBesideAdvert));
  const FrameInfo advert = frameOf(browser_, "ads.example-adnetwork.test");
  int dialogs = 0;
  fakes_->on.runOpenPanel = [&](BrowserModel&, bool) -> Task<std::vector<std::string>> {
    ++dialogs;
    co_return std::vector<std::string>{};
  };
  const auto heldNames = [&](const std::optional<FrameInfo>& frame, const std::string& selector) {
    const std::string script = "return Array.from(document.querySelector(selector).files).map((f) => f.name);";
    return frame ? runIn(browser_, *frame, script, {{"selector", selector}}) : run(browser_, script, {{"selector", selector}});
  };

  browser_->attachment().queueUploads({resume, cover});
  clickInFrame(advert, "#advert", "#photo");
  ASSERT_TRUE(waitUntil([&] { return dialogs == 1; }));
  EXPECT_EQ(browser_->attachment().pendingUploads, (std::vector<std::string>{resume, cover}));
  EXPECT_EQ(heldNames(advert, "#photo"), json::array());

  sendClick(browser_->webView(), centerOf(browser_, "#resume"));
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->message.starts_with("Website"); }))
      << browser_->form().assistState->message;
  EXPECT_EQ(browser_->form().assistState.get(), State::complete("Website detected Ada-Lovelace-Resume.pdf."));
  EXPECT_EQ(heldNames(std::nullopt, "#resume"), json::array({"Ada-Lovelace-Resume.pdf"}));
  EXPECT_EQ(browser_->attachment().pendingUploads, std::vector<std::string>{cover});
  EXPECT_TRUE(browser_->attachment().documentReadyForPage.get());
  EXPECT_EQ(dialogs, 1);

  // A queue whose time is up: the next chooser is the user's.
  browser_->attachment().uploadHandOffWindow = 0ms;
  browser_->attachment().queueUploads({cover});
  sendClick(browser_->webView(), centerOf(browser_, "#resume"));
  ASSERT_TRUE(waitUntil([&] { return dialogs == 2; }));
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  EXPECT_FALSE(browser_->attachment().documentReadyForPage.get());
}

// Tests that an activation serves one chooser: a chooser the advertisement opens from a control
// whose click no frame reported, right after the form's chooser took a document, gets the user's
// dialog, not the form's activation and the next queued document.
TEST_F(ApplicationFrameTest, AnActivationServesOneChooser) {
  load(browser_, site(kBesideAdvert));
  const FrameInfo advert = frameOf(browser_, "ads.example-adnetwork.test");
  int dialogs = 0;
  fakes_->on.runOpenPanel = [&](BrowserModel&, bool) -> Task<std::vector<std::string>> {
    ++dialogs;
    co_return std::vector<std::string>{};
  };
  const auto [resume, cover] = writeDocuments();
  browser_->attachment().queueUploads({resume, cover});

  sendClick(browser_->webView(), centerOf(browser_, "#resume"));
  ASSERT_TRUE(waitUntil([&] { return browser_->attachment().pendingUploads.size() == 1; }));
  clickInFrame(advert, "#advert", "#closed-photo");
  ASSERT_TRUE(waitUntil([&] { return dialogs == 1; }));
  EXPECT_EQ(browser_->attachment().pendingUploads, std::vector<std::string>{cover});
}

// Tests that the check of a handed file, started just before a rescan of the application frame and
// landing during or after it, neither takes the scan's state nor makes it drop the frame's answer.
TEST_F(ApplicationFrameTest, ALateDetectionCheckLeavesTheScanItsFramesAnswer) {
  openCareersPage();
  const FrameInfo form = frameOf(browser_, kFormHost);
  queuePlan();
  blockOn(browser_->form().scanAndPlan(false, std::nullopt));
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  ASSERT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  ASSERT_TRUE(browser_->applicationFrame);
  runIn(browser_, form,
        "const mark = document.createElement('div'); mark.dataset.vornApplyUploadTarget = 'true';"
        "document.body.append(mark);"
        "new MutationObserver(() => window.webkit.messageHandlers.vornApply.postMessage({type: 'test-marks-cleared'}))"
        "  .observe(mark, {attributes: true});"
        "return true;");
  markUploadTarget();

  browser_->attachment().verifyWebsiteDetectedFile("Ada-Lovelace-Resume.pdf");  // a file went to the page's chooser
  queuePlan();
  blockOn(browser_->form().scanAndPlan(false, std::nullopt));  // the rescan starts before the check lands
  ASSERT_TRUE(waitUntil([&] { return settled() && fileCheckRan_; }))
      << "check ran: " << fileCheckRan_ << ", state: " << browser_->form().assistState->message;
  run(browser_, "return true;");  // the check's own answer was handled before this one
  EXPECT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  ASSERT_TRUE(browser_->applicationFrame);
  EXPECT_TRUE(browser_->applicationFrame->sameDocument(form));
}

}  // namespace
}  // namespace tavix::testing
