// The résumé and document attachment on fixture uploaders: the prepared résumé goes into exactly
// the résumé input and is not uploaded twice, a receipt is kept only for an attachment the page
// proves, the local service picks among ambiguous inputs, the failures say what to do, a page that
// changes meanwhile ends the work, the job's documents reach the page's own file chooser, and a fill
// reads its résumé once, off the main thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "browser/attachment/document_attachment.h"
#include "browser/corvane_standin.h"
#include "browser/browser_test_support.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "platform/async/spawn.h"
#include "platform/crypto/sha256.h"

namespace tavix::testing {
namespace {

using Case = ApplicationForm::AssistState::Case;

constexpr const char* kUploadPage = "jobs.example-careers.test/apply/upload-resume.html";
constexpr const char* kCardPage = "jobs.example-careers.test/apply/upload-attachment-card.html";
constexpr const char* kConsumingPage = "jobs.example-careers.test/apply/upload-consuming.html";
constexpr const char* kNoUploadPage = "jobs.example-careers.test/apply/fill-run.html";
constexpr const char* kResumeName = "Ada-Lovelace-Resume.pdf";
constexpr const char* kNoUniqueField =
    "Could not identify a unique résumé upload field. Select the résumé attachment on the page.";
// A job of the Corvane stand-in's demo queue that has a résumé.
constexpr const char* kDemoJobURL = "http://boards.greenhouse.io/fabrikam/jobs/4012345";

// A résumé that only a reader off the main thread can read: a named pipe whose one writer is the
// main loop, serving one reader. A read on the main thread would stop the loop for good; when the
// loop stands still for long, a watchdog ends the waiting read with an empty file and counts it.
// A résumé file whose openings are counted by inotify, so a test can tell how often the browser
// read it (the browser reads only regular files, so the file is a plain one).
class WatchedResume {
 public:
  WatchedResume(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) throw std::runtime_error("no inotify watch");
  }
  ~WatchedResume() { ::close(fd_); }
  WatchedResume(const WatchedResume&) = delete;
  WatchedResume& operator=(const WatchedResume&) = delete;

  // The openings since the last call.
  [[nodiscard]] int openings() const {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length <= 0) return count;
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if (event->mask & IN_OPEN) ++count;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_ = -1;
};

class AttachmentTest : public BrowserFixture {
 protected:
  AttachmentTest() {
    // The fixture pages are plain HTTP; the upload script hashes with crypto.subtle.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(store_->context()),
                                                          "http");
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-attach-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    resume_ = folder_ / kResumeName;
    std::ofstream(resume_, std::ios::binary) << bytes_;
    browser_->attachment().resumeAttachmentStore = std::make_shared<ResumeAttachmentStore>(folder_ / "receipts");
  }
  ~AttachmentTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Opens the page as the selected job's application.
  void openJob(const std::string& page, const std::string& jobURL = "") {
    Job job = jobAt("job-1", site(page));
    if (!jobURL.empty()) job.url = jobURL;
    browser_->open(job);
    waitForPage(browser_, page);
  }

  std::string attachFailure() {
    browser_->attachment().preparedResume = resume_.string();
    return failureOf(browser_->attachment().attachPreparedResume());
  }

  // The name and SHA-256 of the file the input holds, as the page reads them.
  json heldFile(const std::string& selector) {
    return run(browser_,
               "const f = document.querySelector(selector).files[0]; if (!f) return null;"
               "const d = await crypto.subtle.digest('SHA-256', await f.arrayBuffer());"
               "return [f.name, Array.from(new Uint8Array(d)).map((b) => b.toString(16).padStart(2, '0')).join('')];",
               {{"selector", selector}});
  }

  std::size_t storedReceipts() const {
    std::error_code missing;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder_ / "receipts", missing);
         !missing && it != std::filesystem::directory_iterator(); ++it) {
      ++count;
    }
    return count;
  }

  const std::string bytes_ = "%PDF-1.4\n% Ada Lovelace, analytical engines\n%%EOF\n";
  std::filesystem::path folder_;
  std::filesystem::path resume_;
};

TEST_F(AttachmentTest, PreparedResumeGoesIntoTheResumeInputOnceAndAnUnprovenUploadKeepsNoReceipt) {
  openJob(kUploadPage);
  EXPECT_EQ(attachFailure(), "");
  const std::string hash = crypto::sha256Hex(std::string_view(bytes_));
  EXPECT_EQ(heldFile("#resume"), json::array({kResumeName, hash}));
  EXPECT_EQ(run(browser_, "return document.querySelector('#cover').files.length;"), 0);
  EXPECT_EQ(run(browser_, "return window.__tavixApplicationResume;"), json({{"name", kResumeName}, {"hash", hash}}));
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  EXPECT_FALSE(browser_->attachment().documentReadyForPage.get());
  // The page shows no attachment of its own to prove the upload: nothing is stored.
  EXPECT_EQ(storedReceipts(), 0u);
  EXPECT_TRUE(localService_.received().empty()) << "the local service is asked only when the page has no clear input";

  // Attaching the same résumé again to the same application uploads nothing.
  EXPECT_EQ(attachFailure(), "");
  EXPECT_EQ(run(browser_, "return window.resumeChanges;"), 1);
}

// The page proves the attachment with its own identity, but a receipt needs an https origin: the
// file stays attached and the user hears that the receipt could not be kept.
TEST_F(AttachmentTest, AReceiptIsKeptOnlyForAProvenAttachmentOfAnHttpsPage) {
  openJob(kCardPage);
  EXPECT_EQ(attachFailure(),
            "The résumé is uploaded, but its verified receipt could not be saved. Check local storage before "
            "restarting; no second copy was uploaded.");
  EXPECT_EQ(heldFile("#resume").at(0), kResumeName);
  EXPECT_EQ(storedReceipts(), 0u);
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
}

TEST_F(AttachmentTest, TheLocalServiceChoosesAmongSeveralResumeInputs) {
  CorvaneStandIn standIn;
  browser_->setService(standIn.service());
  openJob(kUploadPage);
  // Two résumé inputs: the upload script cannot tell which one is meant.
  run(browser_, "document.getElementById('application').innerHTML ="
                " '<div><label for=\"pdf\">Resume (PDF)</label><input type=\"file\" id=\"pdf\" accept=\".txt\"></div>'"
                " + '<div><label for=\"word\">Resume (Word)</label><input type=\"file\" id=\"word\"></div>';");
  EXPECT_EQ(attachFailure(), kNoUniqueField) << "the first résumé input takes no PDF";
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "") << "the progress text of the choice goes with its failure";

  run(browser_, "document.getElementById('pdf').setAttribute('accept', '.pdf');");
  EXPECT_EQ(attachFailure(), "");
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "Using local CLM to identify the résumé upload field…");
  EXPECT_EQ(heldFile("#pdf").at(0), kResumeName) << "the stand-in picks the first input that mentions a résumé";
  EXPECT_EQ(heldFile("#word"), nullptr);
}

TEST_F(AttachmentTest, NoUploadFieldTheServiceCanName) {
  struct Reply {
    const char* body;
    const char* why;
  };
  const Reply replies[] = {{R"({"field_id": null})", "the service names none"},
                           {R"({"field_id": "upload-unknown"})", "the service names no listed input"}};
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.why);
    openJob(kUploadPage);
    run(browser_, "document.getElementById('application').innerHTML ="
                  " '<div><label for=\"one\">Resume</label><input type=\"file\" id=\"one\"></div>'"
                  " + '<div><label for=\"two\">Resume</label><input type=\"file\" id=\"two\"></div>';");
    localService_.replyJson(200, reply.body);
    EXPECT_EQ(attachFailure(), kNoUniqueField);
    EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
    EXPECT_FALSE(browser_->attachment().documentReadyForPage.get());
    EXPECT_EQ(browser_->preparation().preparationMessage.get(), "") << "no progress text outlives the failed attachment";
  }
  // The page's two file inputs went to the local service, each time.
  const auto received = localService_.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(json::parse(received[0].body).at("fields").size(), 2u);
}

// Tests that a step without any file input, in the page or in any of its frames, is no ambiguity
// for the local service: the attachment says that the step has no résumé upload. A file input in
// an iframe keeps the question open for the service.
TEST_F(AttachmentTest, AStepWithoutAnyFileInputHasNoResumeUpload) {
  struct Case {
    const char* why;
    const char* addedFrame;  // an iframe's document added to the page, or none
    std::string failure;
    std::size_t serviceRequests;
  };
  const Case cases[] = {
      {"no file input anywhere", nullptr, "This step has no résumé upload.", 0},
      {"a frame without a file input", "<p>Cookie settings</p>", "This step has no résumé upload.", 0},
      {"a file input in a frame", "<input type=file>", kNoUniqueField, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    openJob(kNoUploadPage);
    if (c.addedFrame) {
      frameLoadedAfter(browser_->webFrames(), [&] {
        run(browser_, "const frame = document.createElement('iframe'); frame.srcdoc = body;"
                      "document.body.append(frame);", {{"body", c.addedFrame}});
      }, "about:srcdoc");
      ASSERT_EQ(browser_->webFrames().frames().size(), 2u);
    }
    const std::size_t before = localService_.received().size();
    if (c.serviceRequests) localService_.replyJson(200, R"({"field_id": null})");
    EXPECT_EQ(attachFailure(), c.failure);
    EXPECT_EQ(localService_.received().size() - before, c.serviceRequests);
    EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  }
}

// Tests that the user's fill of a step without a résumé upload fills the answers and says that the
// step has no résumé upload, instead of stopping before the answers.
TEST_F(AttachmentTest, AFillOfAStepWithoutResumeUploadFillsTheAnswers) {
  openJob(kNoUploadPage);
  browser_->fill().settlePause = 20ms;
  fakes_->on.loadApplicationDocuments = [this](BrowserModel&, const Job&, bool) -> Task<DocumentsResponse> {
    DocumentsResponse documents;
    documents.resume = resume_.string();
    co_return documents;
  };
  // The plan answers the field the scan sent: its identifier is the scan's own.
  localService_.hold();
  auto filling = spawn(browser_->fill().fillSafeFields());
  ASSERT_TRUE(waitUntil([&] { return !localService_.received().empty(); }));
  std::string firstName;
  const json sent = json::parse(localService_.received().front().body);
  for (const auto& field : sent.at("fields")) {
    if (field.at("label") == "First name") firstName = field.at("id").get<std::string>();
  }
  ASSERT_FALSE(firstName.empty()) << localService_.received().front().body;
  const json planned = json::array({{{"id", firstName}, {"label", "First name"}, {"type", "text"}, {"value", "Ada"}}});
  localService_.replyJson(200, json({{"policy", {{"mode", "guided"}, {"reason", ""}}},
                                     {"plan", {{"planned", planned}, {"manual", json::array()}, {"ignored", json::array()},
                                               {"summary", {{"safe", 1}, {"manual", 0}, {"ignored", 0}}}}}})
                                       .dump());
  for (int scan = 0; scan < 2; ++scan) {
    localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""},
      "plan": {"planned": [], "manual": [], "ignored": [], "summary": {"safe": 0, "manual": 0, "ignored": 0}}})");
  }
  localService_.release();
  blockOn(filling.value());
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete("Filled approved fields. This step has no résumé upload, so no "
                                                   "résumé was attached. Review the application before applying."))
      << browser_->form().assistState->message;
  EXPECT_EQ(run(browser_, "return document.querySelector('#first_name').value;"), "Ada");
  for (const auto& request : localService_.received()) {
    EXPECT_EQ(request.head.find("resume"), std::string::npos) << "no upload field was asked for: " << request.head;
  }
}

TEST_F(AttachmentTest, APageThatChangesDuringTheUploadEndsTheAttachment) {
  openJob(kConsumingPage);
  run(browser_, "window.uploadDelay = 20000;");  // the uploader takes its time to show the file
  browser_->attachment().preparedResume = resume_.string();
  auto attach = spawn(browser_->attachment().attachPreparedResume());
  // Ready for the page means that the upload script runs.
  ASSERT_TRUE(waitUntil([&] { return browser_->attachment().documentReadyForPage.get(); }));
  browser_->resetApplicationState();
  ASSERT_TRUE(waitUntil([&] { return attach.isDone(); }));
  EXPECT_THROW(blockOn(attach.value()), CancellationError);
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  EXPECT_EQ(storedReceipts(), 0u);
}

// The job's documents from the Corvane stand-in reach the page's own chooser, which the attach
// action presses; the site's input then holds the file and the user is told so.
TEST_F(AttachmentTest, AttachDocumentsHandsTheJobsResumeToThePagesChooser) {
  CorvaneStandIn standIn;
  browser_->setService(standIn.service());
  openJob(kUploadPage, kDemoJobURL);
  blockOn(browser_->attachment().attachDocuments());
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState.get().message.starts_with("Website") ||
                                     browser_->form().assistState->kind == Case::failed; }))
      << browser_->form().assistState->message;
  // The résumé goes under its default upload name: no profile is loaded here ("Applicant"), and the
  // demo job's title gives the role.
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete("Website detected Applicant-BackendDeveloper.pdf."));
  const json held = heldFile("#resume");
  ASSERT_TRUE(held.is_array());
  EXPECT_EQ(held.at(0), "Applicant-BackendDeveloper.pdf");
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty()) << "the demo job has no cover letter";
  EXPECT_FALSE(browser_->attachment().documentReadyForPage.get());
  // The check took the mark off the input it pressed.
  EXPECT_EQ(run(browser_, "return document.querySelectorAll('[data-vorn-apply-upload-target]').length;"), 0);
}

TEST_F(AttachmentTest, AttachDocumentsOutcomes) {
  const std::string cover = (folder_ / "Cover-Letter.pdf").string();
  std::ofstream(cover) << "%PDF-1.4 cover";
  struct Outcome {
    const char* page;
    std::string documents;  // the local service's reply
    ApplicationForm::AssistState state;
    std::size_t queued;
  };
  const std::string resume = resume_.string();
  const Outcome outcomes[] = {
      {kUploadPage, R"({})", ApplicationForm::AssistState::failed("No verified resume or cover letter is available for this job."), 0},
      // No upload input and no embedded frame to ask.
      {kNoUploadPage, R"({"resume": ")" + resume + R"(", "resume_is_tailored": true, "resume_name": "Ada.pdf"})",
       ApplicationForm::AssistState::failed(kNoUniqueField), 0},
  };
  int job = 0;
  for (const auto& outcome : outcomes) {
    SCOPED_TRACE(outcome.page);
    // Each case its own job: the documents client remembers a job's documents.
    openJob(outcome.page, "http://jobs.example-careers.test/jobs/" + std::to_string(++job));
    localService_.replyJson(200, outcome.documents);
    blockOn(browser_->attachment().attachDocuments());
    EXPECT_EQ(browser_->form().assistState.get(), outcome.state);
    EXPECT_EQ(browser_->attachment().pendingUploads.size(), outcome.queued);
    EXPECT_FALSE(browser_->attachment().documentReadyForPage.get());
  }

  // With the page's chooser answered by hand: both documents queue, résumé first, and the ready
  // message names the tailored résumé.
  openJob(kUploadPage, "http://jobs.example-careers.test/jobs/both-documents");
  int choosers = 0;
  fakes_->on.runOpenPanel = [&](BrowserModel&, bool) -> Task<std::vector<std::string>> {
    ++choosers;
    co_return std::vector<std::string>{};
  };
  localService_.replyJson(200, R"({"resume": ")" + resume + R"(", "resume_is_tailored": true,
                                   "resume_name": "Ada.pdf", "cover_letter": ")" + cover + R"("})");
  run(browser_, "document.getElementById('resume').click = () => {};");  // the page ignores the press
  blockOn(browser_->attachment().attachDocuments());
  // The résumé is handed over as its named copy (the default upload name wins over the service's).
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete("Tailored résumé \u201CApplicant-BackendDeveloper.pdf\u201D ready. "
                                                   "Click the page\u2019s Resume Upload File button to attach it."));
  const auto& queued = browser_->attachment().pendingUploads;
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(std::filesystem::path(queued[0]).filename(), "Applicant-BackendDeveloper.pdf");
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(queued[0]), bytes(resume));
  EXPECT_EQ(queued[1], cover);
  EXPECT_TRUE(browser_->attachment().documentReadyForPage.get());
  EXPECT_EQ(choosers, 0);
}

TEST_F(AttachmentTest, AttachDocumentsDropsWhatArrivesForAnOlderPage) {
  openJob(kUploadPage);
  fakes_->on.loadApplicationDocuments = [](BrowserModel& model, const Job&, bool) -> Task<DocumentsResponse> {
    model.resetApplicationState();  // a navigation while the documents are fetched
    DocumentsResponse documents;
    documents.resume = "/tmp/resume.pdf";
    co_return documents;
  };
  blockOn(browser_->attachment().attachDocuments());
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::idle());
}

// Tests that the user's fill reads the résumé once and uploads those bytes.
TEST_F(AttachmentTest, AFillReadsTheResumeOnce) {
  openJob(kUploadPage);
  const std::filesystem::path watched = folder_ / "Watched-Resume.pdf";
  WatchedResume resume(watched, bytes_);
  browser_->fill().settlePause = 20ms;
  fakes_->on.loadApplicationDocuments = [watched](BrowserModel&, const Job&, bool) -> Task<DocumentsResponse> {
    DocumentsResponse documents;
    documents.resume = watched.string();
    co_return documents;
  };
  for (int scan = 0; scan < 2; ++scan) {
    localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""},
      "plan": {"planned": [], "manual": [], "ignored": [], "summary": {"safe": 0, "manual": 0, "ignored": 0}}})");
  }
  ASSERT_EQ(resume.openings(), 0);
  blockOn(browser_->fill().fillSafeFields());
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete(
                "Filled approved fields and attached the résumé. Review the application before applying."))
      << browser_->form().assistState->message;
  EXPECT_EQ(resume.openings(), 1) << "the fill read the résumé more than once";
  const std::string hash = crypto::sha256Hex(std::string_view(bytes_));
  EXPECT_EQ(browser_->attachment().preparedResumeHash, hash);
  EXPECT_EQ(heldFile("#resume"), json::array({"Watched-Resume.pdf", hash}));
}

TEST_F(AttachmentTest, DetectionNamesAFileThePageDoesNotHoldAndClearsTheMarks) {
  openJob(kUploadPage);
  run(browser_, "const input = document.getElementById('resume');"
                "input.setAttribute('data-vorn-apply-upload-target', 'true');"
                "input.parentElement.style.outline = '2px solid red';");
  browser_->attachment().verifyWebsiteDetectedFile("Renamed.pdf");
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->kind == Case::failed; }));
  EXPECT_EQ(browser_->form().assistState->message,
            "The website did not detect Renamed.pdf. Click its Resume Upload File button and try once more.");
  EXPECT_EQ(run(browser_, "const input = document.getElementById('resume');"
                          "return [input.hasAttribute('data-vorn-apply-upload-target'), input.parentElement.style.outline];"),
            json::array({false, ""}));
}

}  // namespace
}  // namespace tavix::testing
