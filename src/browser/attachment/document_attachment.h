// DocumentAttachment: résumé availability and upload, the upload receipts and the hand-off of documents to the page's own file chooser.
// A component of the tab (browser_component.h). Its code: resume_upload.cpp (which résumé the tab
// prepared, the documents for filling, the upload into the page with its verified receipts, the
// prepared résumé's attachment), document_hand_off.cpp (documents queued for the page's own
// chooser, the embedded frames asked to open their upload control, the check that the site
// detected a file), resume_attachment_store.* (the receipts).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/attachment/resume_attachment_store.h"
#include "browser/browser_component.h"
#include "model/job.h"
#include "model/wire_documents.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"

namespace tavix {

// The attachment found no file input in any frame of the page: this step of the application has
// no résumé upload (the résumé goes on another step, or nowhere).
class NoResumeUploadOnPage : public std::runtime_error {
 public:
  NoResumeUploadOnPage() : std::runtime_error("This step has no résumé upload.") {}
};

class DocumentAttachment : public BrowserComponent {
 public:
  // A browser of the persistent data store keeps its upload receipts in the default store.
  DocumentAttachment(BrowserModel& browser, ObservableObject& tabChanges);

  // The page changed: the prepared résumé, the queued documents and an open upload-target
  // question belonged to the old one.
  void resetForPage() override;

  // ---- Résumé availability (resume_upload.cpp) ----
  // Where the upload receipts are kept: the persistent data store's browsers share the default
  // store, others keep none. Child tabs use their owner's.
  std::shared_ptr<ResumeAttachmentStore> resumeAttachmentStore;
  // The selected job is the one with the tailored résumé.
  [[nodiscard]] bool hasTailoredResume() const;
  // What the résumé card reports about the selected job (other jobs change nothing).
  void updateResumeAvailability(const Job& job, bool tailored);
  void resumeFilenameDidChange(const Job& job, const std::optional<std::string>& from,
                               const std::optional<std::string>& to);
  void resumeContentsDidChange(const Job& job, const std::optional<std::string>& from,
                               const std::optional<std::string>& to);
  // The résumé this tab prepared for the page (a file path) and its SHA-256; the fill, the review
  // and the scan read and reset them.
  std::optional<std::string> preparedResume;
  std::optional<std::string> preparedResumeHash;
  // The last résumé the fill prepared whose documents named it the job's tailored one (a path).
  std::optional<std::string> preparedTailoredResume;
  // The prepared résumé is the job's tailored one.
  [[nodiscard]] bool preparedResumeIsTailored() const;
  // The documents for filling: on a LinkedIn page a reusable tailored résumé first, else the job's
  // documents (with `baseResume`, the base résumé's). "Local service disconnected." without a service.
  Task<DocumentsResponse> preferredApplicationDocuments(Job job, bool baseResume);

  // ---- The upload into the page (resume_upload.cpp) ----
  // One upload of résumé bytes into the application frame's résumé control (or the chosen one),
  // reusing a verified receipt of the same file for this application; on a Workday draft it may
  // remove an earlier copy natively first. True when the page holds the file. After an upload it
  // marks the page and stores the receipt the page proves.
  Task<bool> uploadResumeBytes(std::string bytes, std::string filename,
                               std::optional<std::string> chosenUploadID = std::nullopt,
                               std::optional<std::string> chosenUploadLabel = std::nullopt,
                               bool replaceMatchingDraftResume = false,
                               std::vector<std::string> previousUploadFilenames = {});
  // After a refused upload: the user's message when an existing attachment has no receipt.
  Task<std::optional<std::string>> uploadBlockMessage();
  // Puts `preparedResume` into the page's résumé upload control: the upload script's own choice
  // first, then the control the local service picks among the page's file inputs; ends with a
  // one-second pause. Throws NoResumeUploadOnPage when no frame of the page has a file input, and
  // with the user's message when no control takes it. `bytes` are the
  // file's contents when the caller read them already; else they are read off the main thread.
  // The documents dependency's `attachResume` does it; `uploadPreparedResume` is the model's own.
  Task<void> attachPreparedResume(std::optional<std::string> bytes = std::nullopt);
  Task<void> uploadPreparedResume(std::optional<std::string> bytes);

  // ---- Documents handed to the page's own chooser (document_hand_off.cpp) ----
  // The inspector's attach action: queues the job's résumé and cover letter for the page's own
  // chooser and presses the page's résumé upload control. Never throws; the outcome is in `assistState`.
  Task<void> attachDocuments();
  // After a file went to the page's chooser: checks, 800 ms later and in its own task, that the
  // page's file inputs hold a file of that name. The check speaks in `assistState` only when no
  // scan, fill, review or preparation owned it at the hand-off, and only while the state it set
  // ("Checking whether the website detected …") still stands.
  void verifyWebsiteDetectedFile(const std::string& fileName);
  // Queues documents for the page's own choosers: each goes to one chooser of the application
  // frame, first one first; what is still queued `uploadHandOffWindow` later is dropped.
  void queueUploads(std::vector<std::string> files);
  std::chrono::milliseconds uploadHandOffWindow{60'000};
  // The queued documents (file paths, first one first); the tab's file chooser takes them.
  std::vector<std::string> pendingUploads;
  // The time of the queue is up: it serves no chooser any more.
  [[nodiscard]] bool pendingUploadsExpired() const;
  // A queued document waits for the page's own upload control (the inspector asks the user to press it).
  Published<bool> documentReadyForPage{tabChanges(), false};
  // Asks every iframe of the page to open its résumé upload control (the frame bridge's request).
  // Their "frame-upload-target" answers are heard only from the frames live when asking, once
  // each, until one opens its control or every frame asked has said no. Answers whether any
  // frame was asked.
  Task<bool> askFramesForUploadTarget();
  // A frame's "frame-upload-target" answer, as the tab's message routing hands it on.
  void handleFrameUploadTarget(const json::Json& body, const FrameInfo& frame);

  // The SHA-256 (64 lower-case hexadecimal digits) and file name of the résumé a preparation run
  // last uploaded into this tab's application; none before any upload.
  std::optional<std::string> embeddedUploadedResumeHash;
  std::optional<std::string> embeddedUploadedResumeName;

 private:
  Task<DocumentsResponse> jobDocuments(const Job& job, bool baseResume);
  // Whether any frame of the page may hold a file input; a frame that cannot say counts as one.
  Task<bool> pageMayHoldFileInput();
  Task<void> attachResumeToPage(std::string resume, std::string bytes);
  // Ends the open upload-target question once every frame asked said no.
  void settleUploadTargetQuestion();

  // The posting URL of the job whose résumé card last reported a tailored résumé.
  Published<std::optional<std::string>> tailoredResumeJobURL{tabChanges()};
  // The queue of `queueUploads` expires at this time (monotonic microseconds).
  std::int64_t pendingUploadsUntil_ = 0;
  // The question the browser put to the page's frames, whose answers come as page messages; an
  // answer counts only while its question is open and only on the page it was asked on.
  struct UploadTargetQuestion {
    std::uint64_t id = 0;
    std::string revision;                // pageRevision when asked
    std::vector<FrameInfo> unanswered;   // the frames asked that have not answered
    std::optional<std::size_t> framesAsked;  // the iframes the main document asked, once known
    std::size_t refusals = 0;
    WebFrames::OpenQuestion open;  // the frames' answers are heard while this is open
  };
  std::optional<UploadTargetQuestion> uploadTargetQuestion_;
  std::uint64_t lastUploadTargetQuestion_ = 0;
};

}  // namespace tavix
