// The hand-off of documents to the page's own file chooser: the inspector's attach action, the
// queue of documents the tab's chooser hands on (and its expiry), the question to the embedded
// frames to open their résumé upload control, and the check that the site detected the file it
// was given.
//
// Everything runs on the main context. The page may change at every suspension: the operations
// compare `pageRevision` afterwards and drop what belongs to an older page.
#include <algorithm>
#include <chrono>
#include <memory>

#include "browser/attachment/attachment_support.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/page_questions.h"
#include "platform/async/cancellation.h"
#include "scripts/frame_bridge.h"
#include "scripts/resume_upload.h"
#include "browser/form/application_form.h"

namespace tavix {

namespace {

using AssistState = ApplicationForm::AssistState;

constexpr const char* kNoUploadField = "No résumé upload field was found in the embedded form.";
constexpr std::chrono::milliseconds kDetectionDelay{800};

// The ready message of the attach action: the résumé's kind and name, and what to press.
std::string documentsReadyMessage(const DocumentsResponse& documents) {
  std::string message = documents.resumeIsTailored == true ? "Tailored résumé" : "Master résumé";
  if (documents.resumeName && !text::trimmedView(*documents.resumeName).empty()) {
    message += " \u201C" + *documents.resumeName + "\u201D";
  }
  return message + " ready. Click the page\u2019s Resume Upload File button to attach it.";
}

// The detection check of one handed file; holds the browser only while it asks the page. It speaks
// only while `announced` (the state it set at the hand-off, none when another operation owned the
// state) still stands: a later scan, fill or hand-off has the state to itself.
Task<void> checkDetectedFile(std::weak_ptr<BrowserModel> weak, std::string revision, std::optional<FrameInfo> frame,
                             std::string fileName, std::optional<ApplicationForm::AssistState> announced) {
  try {
    co_await sleepFor(kDetectionDelay);
  } catch (...) {
    // An interrupted pause still checks.
  }
  auto model = weak.lock();
  if (!model || model->pageRevision != revision) co_return;
  // The frame noted when the file was handed; another application frame since means another form.
  const bool sameFrame = frame ? model->applicationFrame && model->applicationFrame->sameDocument(*frame)
                               : !model->applicationFrame;
  if (!sameFrame) co_return;
  json::Json names;
  std::string failure;
  try {
    names = co_await model->callInApplicationFrame(scripts::uploadedFileNamesScript());
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (model->pageRevision != revision || !announced || model->form().assistState.get() != *announced) co_return;
  if (!failure.empty()) {
    model->form().assistState = ApplicationForm::AssistState::failed("Could not verify the uploaded filename: " + failure);
    co_return;
  }
  bool detected = false;
  if (names.is_array() && std::all_of(names.begin(), names.end(), [](const json::Json& n) { return n.is_string(); })) {
    detected = std::any_of(names.begin(), names.end(), [&](const json::Json& name) {
      return attachment_support::sameText(name.get<std::string>(), fileName);
    });
  }
  model->form().assistState = detected ? ApplicationForm::AssistState::complete("Website detected " + fileName + ".")
                                : ApplicationForm::AssistState::failed("The website did not detect " + fileName +
                                                      ". Click its Resume Upload File button and try once more.");
}

}  // namespace

// ---- Documents handed to the page's own chooser ----

Task<void> DocumentAttachment::attachDocuments() {
  auto self = browser().shared_from_this();
  const std::optional<Job> job = browser().selectedJob.get();
  if (!job || !job->policy.isGuided() || !browser().service()) co_return;
  const std::string revision = browser().pageRevision;
  std::string failure;
  try {
    const DocumentsResponse documents = co_await jobDocuments(*job, false);
    if (browser().pageRevision != revision) co_return;
    if (!browser().selectedJob.get() || browser().selectedJob.get()->id != job->id) co_return;
    std::vector<std::string> files;
    if (documents.resume) files.push_back(*documents.resume);
    if (documents.coverLetter) files.push_back(*documents.coverLetter);
    queueUploads(files);
    if (files.empty()) {
      form().assistState = ApplicationForm::AssistState::failed("No verified resume or cover letter is available for this job.");
      co_return;
    }
    form().assistState = ApplicationForm::AssistState::complete(documentsReadyMessage(documents));

    // Without arguments the upload script marks the page's résumé input and presses it; the
    // chooser that opens takes the queued file (browser_delegates.cpp).
    const json::Json pressed = co_await browser().callInApplicationFrame(scripts::resumeUploadScript());
    if (browser().pageRevision != revision) co_return;
    if (attachment_support::isTrue(pressed)) co_return;
    const bool asked = co_await askFramesForUploadTarget();
    if (asked) {
      form().assistState = ApplicationForm::AssistState::complete("Opening the embedded résumé upload control…");
    } else {
      pendingUploads.clear();
      documentReadyForPage = false;
      form().assistState = ApplicationForm::AssistState::failed(attachment_support::kNoUniqueUploadField);
    }
    co_return;
  } catch (const CancellationError&) {
    co_return;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (browser().pageRevision != revision) co_return;
  pendingUploads.clear();
  documentReadyForPage = false;
  form().assistState = ApplicationForm::AssistState::failed(failure);
}

void DocumentAttachment::verifyWebsiteDetectedFile(const std::string& fileName) {
  std::optional<ApplicationForm::AssistState> announced;
  if (!form().assistStateIsTaken()) {
    announced = ApplicationForm::AssistState::complete("Checking whether the website detected " + fileName + "…");
    form().assistState = *announced;
  }
  browser().runInPage(checkDetectedFile(browser().weak_from_this(), browser().pageRevision, browser().applicationFrame,
                                        fileName, std::move(announced)));
}

void DocumentAttachment::queueUploads(std::vector<std::string> files) {
  pendingUploads = std::move(files);
  documentReadyForPage = !pendingUploads.empty();
  pendingUploadsUntil_ = attachment_support::after(uploadHandOffWindow);
  if (pendingUploads.empty()) return;
  // Drops what is left of this queue once its time is up; a newer queue keeps its own time.
  auto expire = [](std::weak_ptr<BrowserModel> weak, std::int64_t until,
                   std::chrono::milliseconds window) -> Task<void> {
    try {
      co_await sleepFor(window);
    } catch (...) {
    }
    auto model = weak.lock();
    if (!model) co_return;
    DocumentAttachment& attachment = model->attachment();
    if (attachment.pendingUploadsUntil_ != until || attachment.pendingUploads.empty()) co_return;
    attachment.pendingUploads.clear();
    model->attachment().documentReadyForPage = false;
  };
  browser().runInTab(expire(browser().weak_from_this(), pendingUploadsUntil_, uploadHandOffWindow));
}

void DocumentAttachment::resetForPage() {
  preparedResume.reset();
  preparedResumeHash.reset();
  preparedTailoredResume.reset();
  pendingUploads.clear();
  pendingUploadsUntil_ = 0;
  uploadTargetQuestion_.reset();
  documentReadyForPage = false;
}

bool DocumentAttachment::pendingUploadsExpired() const {
  return attachment_support::now() >= pendingUploadsUntil_;
}

// ---- Upload target of the embedded frames ----

Task<bool> DocumentAttachment::askFramesForUploadTarget() {
  auto self = browser().shared_from_this();
  UploadTargetQuestion question;
  question.id = ++lastUploadTargetQuestion_;
  question.revision = browser().pageRevision;
  for (const auto& frame : browser().webFrames().frames()) {
    if (!frame.isMainFrame) question.unanswered.push_back(frame);
  }
  const std::uint64_t id = question.id;
  question.open = browser().webFrames().ask(browser::uploadTargetQuestion());
  // Open before asking: a frame may answer before the call returns.
  uploadTargetQuestion_ = std::move(question);
  const json::Json asked = co_await browser().callInMainFrame(
      "const asked = " + scripts::requestFrameUploadScript() +
      ";\nreturn asked ? [...document.querySelectorAll('iframe')].filter((frame) => frame.contentWindow).length : 0;");
  const std::size_t count =
      asked.is_number_integer() && asked.get<std::int64_t>() > 0 ? static_cast<std::size_t>(asked.get<std::int64_t>()) : 0;
  if (uploadTargetQuestion_ && uploadTargetQuestion_->id == id) {
    if (count == 0) {
      uploadTargetQuestion_.reset();
    } else {
      uploadTargetQuestion_->framesAsked = count;
      settleUploadTargetQuestion();
    }
  }
  co_return count > 0;
}

void DocumentAttachment::handleFrameUploadTarget(const json::Json& body, const FrameInfo& frame) {
  auto& question = uploadTargetQuestion_;
  if (!question || question->revision != browser().pageRevision) return;  // nobody asked this page
  auto& unanswered = question->unanswered;
  const auto asked = std::find_if(unanswered.begin(), unanswered.end(),
                                  [&](const FrameInfo& candidate) { return candidate.sameDocument(frame); });
  if (asked == unanswered.end()) return;  // a frame that was not asked, or answered already
  unanswered.erase(asked);
  const auto found = body.find("found");
  if (found != body.end() && attachment_support::isTrue(*found)) {
    // The frame opened its control; the file panel that follows takes the pending uploads.
    question.reset();
    return;
  }
  // Every iframe of the page is asked; only the application frame's "no", or a "no" from every
  // frame asked, means that the form has no upload control.
  if (browser().applicationFrame) {
    if (!frame.sameFrame(*browser().applicationFrame)) return;
    question.reset();
    pendingUploads.clear();
    documentReadyForPage = false;
    form().assistState = ApplicationForm::AssistState::failed(kNoUploadField);
    return;
  }
  ++question->refusals;
  settleUploadTargetQuestion();
}

void DocumentAttachment::settleUploadTargetQuestion() {
  auto& question = uploadTargetQuestion_;
  if (!question || browser().applicationFrame || !question->framesAsked) return;
  if (question->refusals < *question->framesAsked) return;
  question.reset();
  pendingUploads.clear();
  documentReadyForPage = false;
  form().assistState = ApplicationForm::AssistState::failed(kNoUploadField);
}

}  // namespace tavix
