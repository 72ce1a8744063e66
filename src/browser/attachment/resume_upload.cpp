// The résumé side of the attachment: which résumé the tab has prepared and whether the selected
// job has a tailored one, the documents for filling, the upload of résumé bytes into the page with
// its verified receipts, and the attachment of the prepared résumé (the local service picks among
// ambiguous inputs).
//
// Everything runs on the main context. The page may change at every suspension: the operations
// compare `pageRevision` afterwards and drop (or fail) what belongs to an older page.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "browser/attachment/attachment_support.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/agent/workday_native_input.h"
#include "cloud/desktop_service_error.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "scripts/resume_upload.h"
#include "service/desktop_service.h"
#include "browser/review/submission_review.h"
#include "browser/preparation_state.h"
#include "browser/form/application_form.h"

namespace tavix {

namespace {


constexpr const char* kReceiptNotSaved =
    "The résumé is uploaded, but its verified receipt could not be saved. Check local storage before restarting; "
    "no second copy was uploaded.";
constexpr const char* kExistingAttachment =
    "An existing résumé could not be matched to this application's verified upload receipt. Check or replace it "
    "in this draft before retrying; no additional copy was uploaded.";
constexpr const char* kChoosingUploadField = "Using local CLM to identify the résumé upload field…";
constexpr std::chrono::milliseconds kDraftRemovalWindow{8'000};
constexpr std::chrono::milliseconds kDraftRemovalPoll{150};
constexpr std::chrono::milliseconds kFileInputCountTimeout{5'000};

json::Json asObject(json::Json value) { return value.is_object() ? std::move(value) : json::Json::object(); }

// "https://" and the host of the page when it is served over https, else nothing.
std::optional<std::string> httpsOrigin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return std::nullopt;
  std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
  if (!parsed || std::string(g_uri_get_scheme(parsed.get())) != "https") return std::nullopt;
  const char* host = g_uri_get_host(parsed.get());
  if (!host || !*host) return std::nullopt;
  return "https://" + std::string(host);
}

// Arguments built outside the coroutines: GCC 12 mishandles braced initialisers of string
// literals inside a coroutine body.
json::Json draftArguments(const std::string& operation, const std::string& name, const std::string& origin) {
  return {{"operation", operation}, {"resumeFilename", name}, {"expectedOrigin", origin}};
}

json::Json resumeArguments(const std::string& name, const std::string& hash) {
  return {{"resumeFilename", name}, {"resumeHash", hash}};
}

// The candidates as the local service takes them, or nothing when the page answered anything but
// a list of objects of strings.
std::optional<std::vector<std::map<std::string, std::string>>> uploadCandidates(const json::Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::map<std::string, std::string>> candidates;
  for (const auto& item : value) {
    if (!item.is_object()) return std::nullopt;
    std::map<std::string, std::string> candidate;
    for (const auto& [key, entry] : item.items()) {
      if (!entry.is_string()) return std::nullopt;
      candidate[key] = entry.get<std::string>();
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

// The résumé's bytes, read on a pool thread.
Task<std::string> readResume(std::string path) {
  std::function<std::string()> read = [path = std::move(path)] { return files::readFile(path); };
  std::string bytes = co_await runOnThreadPool(std::move(read));
  co_return bytes;
}

}  // namespace

DocumentAttachment::DocumentAttachment(BrowserModel& browser, ObservableObject& tabChanges)
    : BrowserComponent(browser, tabChanges) {
  if (browser.websiteDataStore()->isPersistent()) resumeAttachmentStore = std::make_shared<ResumeAttachmentStore>();
}

// ---- Availability ----

bool DocumentAttachment::hasTailoredResume() const {
  const auto& tailored = tailoredResumeJobURL.get();
  const auto& job = browser().selectedJob.get();
  return tailored && job && attachment_support::sameText(*tailored, job->url);
}

bool DocumentAttachment::preparedResumeIsTailored() const {
  return preparedResume && preparedTailoredResume && *preparedResume == *preparedTailoredResume;
}

void DocumentAttachment::updateResumeAvailability(const Job& job, bool tailored) {
  const auto& selected = browser().selectedJob.get();
  if (!selected || !attachment_support::sameText(selected->url, job.url)) return;
  tailoredResumeJobURL = tailored ? std::optional<std::string>(job.url) : std::nullopt;
}

void DocumentAttachment::resumeFilenameDidChange(const Job& job, const std::optional<std::string>& from,
                                                 const std::optional<std::string>& to) {
  const auto& selected = browser().selectedJob.get();
  if (!selected || !attachment_support::sameText(selected->url, job.url) || !to) return;
  // The bytes are the same; only the name moved.
  if (from && preparedResume && *preparedResume == *from) preparedResume = *to;
  if (from && preparedTailoredResume && *preparedTailoredResume == *from) preparedTailoredResume = *to;
  pendingUploads.clear();
  embeddedUploadedResumeHash.reset();
  embeddedUploadedResumeName.reset();
  documentReadyForPage = false;
  review().applicationReview = std::nullopt;
  review().showsApplicationReview = false;
  if (preparedResume) {
    form().assistState =
        ApplicationForm::AssistState::complete("Résumé renamed. Attach it again to update the filename on the application.");
  }
}

void DocumentAttachment::resumeContentsDidChange(const Job& job, const std::optional<std::string>& from,
                                                 const std::optional<std::string>& to) {
  resumeFilenameDidChange(job, from, to);
  const auto& selected = browser().selectedJob.get();
  if (!selected || !attachment_support::sameText(selected->url, job.url)) return;
  form().assistState = ApplicationForm::AssistState::complete(
      "Résumé updated. Attach this version again before submitting an application that already has a résumé.");
}

Task<DocumentsResponse> DocumentAttachment::jobDocuments(const Job& job, bool baseResume) {
  auto client = browser().service();
  if (!client) throw DesktopServiceError::backendUnavailable("Local service disconnected.");
  co_return co_await browser().dependencies().documents->loadApplicationDocuments(browser(), job, baseResume);
}

Task<bool> DocumentAttachment::pageMayHoldFileInput() {
  auto self = browser().shared_from_this();
  const std::vector<FrameInfo> frames = browser().webFrames().frames();
  if (frames.empty()) co_return true;  // the page's frames are not known yet
  for (const FrameInfo& frame : frames) {
    json::Json count;
    try {
      count = co_await browser().webFrames().call(frame, scripts::fileInputCountScript(), json::Json::object(),
                                                  kFileInputCountTimeout);
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      co_return true;
    }
    if (!count.is_number_integer() || count.get<std::int64_t>() != 0) co_return true;
  }
  co_return false;
}

Task<DocumentsResponse> DocumentAttachment::preferredApplicationDocuments(Job job, bool baseResume) {
  auto self = browser().shared_from_this();
  auto client = browser().service();
  if (!client) throw DesktopServiceError::backendUnavailable("Local service disconnected.");
  if (browser().isLinkedInPage()) {
    std::optional<DocumentsResponse> reusable =
        co_await browser().dependencies().documents->reusableTailoredDocuments(browser(), job);
    if (reusable) co_return *reusable;
  }
  co_return co_await jobDocuments(job, baseResume);
}

// ---- The upload into the page ----

Task<bool> DocumentAttachment::uploadResumeBytes(std::string bytes, std::string filename,
                                                 std::optional<std::string> chosenUploadID,
                                                 std::optional<std::string> chosenUploadLabel,
                                                 bool replaceMatchingDraftResume,
                                                 std::vector<std::string> previousUploadFilenames) {
  auto self = browser().shared_from_this();
  const std::string revision = browser().pageRevision;
  // The digest and the page's Base64 copy of a résumé of some megabytes: on a pool thread.
  std::function<std::pair<std::string, std::string>()> encode = [bytes] {
    return std::make_pair(crypto::sha256Hex(std::string_view(bytes)), crypto::base64Encode(std::string_view(bytes)));
  };
  auto [hash, encoded] = co_await runOnThreadPool(std::move(encode));
  if (browser().pageRevision != revision) throw CancellationError();
  std::shared_ptr<BrowserModel> owner = browser().tabOwner();
  if (!owner) owner = self;
  const std::shared_ptr<ResumeAttachmentStore> store = owner->attachment().resumeAttachmentStore;

  json::Json arguments = json::Json::object();
  arguments["resumeBase64"] = std::move(encoded);
  arguments["resumeFilename"] = filename;
  if (const auto& job = browser().selectedJob.get(); job && store) {
    std::optional<ResumeAttachmentStore::Receipt> receipt;
    try {
      receipt = store->load(browser().workdayCredentialScope(), job->url, hash, filename);
    } catch (...) {
      // An unreadable receipt counts as none.
    }
    if (receipt) arguments["verifiedResumeReceipt"] = receipt->toJson();
  }
  if (chosenUploadID) arguments["chosenUploadID"] = *chosenUploadID;
  if (chosenUploadLabel) arguments["chosenUploadLabel"] = *chosenUploadLabel;

  const json::Json placed =
      co_await browser().callInApplicationFrame(scripts::resumeUploadScript(), std::move(arguments));
  bool uploaded = attachment_support::isTrue(placed);
  if (browser().pageRevision != revision) throw CancellationError();

  // A Workday draft that still holds an earlier copy of this résumé: delete that copy with a
  // native click on its one delete control, wait for the page to confirm, then upload once more.
  const bool mainFrame = !browser().applicationFrame || browser().applicationFrame->isMainFrame;
  const std::optional<std::string> origin = httpsOrigin(browser().webView());
  if (!uploaded && replaceMatchingDraftResume && browser().isWorkdayApplication() && mainFrame &&
      browser().selectedJob.get() && origin) {
    std::vector<std::string> names = std::move(previousUploadFilenames);
    names.push_back(filename);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    json::Json prepared = json::Json::object();
    std::string removing;
    for (const auto& name : names) {
      co_await checkCancellation();
      preparation().checkPreparationPage(revision);
      json::Json answer = co_await browser().callInApplicationFrame(scripts::workdayDraftResumeReplacementScript(),
                                                                    draftArguments("prepare", name, *origin));
      prepared = asObject(std::move(answer));
      if (prepared.contains("point")) {
        removing = name;
        break;
      }
    }
    if (prepared.contains("point") && prepared["point"].is_object()) {
      co_await checkCancellation();
      preparation().checkPreparationPage(revision);
      if (owner != self && owner->activeBrowser() != self) throw CancellationError();  // clicks go to the visible tab
      WorkdayNativeInput::click(browser().webView(), browser().applicationFrame, prepared["point"],
                                [self, revision] { self->preparation().checkPreparationPage(revision); });
      const std::int64_t deadline = attachment_support::after(kDraftRemovalWindow);
      while (true) {
        co_await sleepFor(kDraftRemovalPoll);
        co_await checkCancellation();
        preparation().checkPreparationPage(revision);
        json::Json answer = co_await browser().callInApplicationFrame(scripts::workdayDraftResumeReplacementScript(),
                                                                      draftArguments("removed", removing, *origin));
        const json::Json removal = asObject(std::move(answer));
        if (removal.contains("removed") && attachment_support::isTrue(removal["removed"])) {
          co_return co_await uploadResumeBytes(std::move(bytes), std::move(filename), std::move(chosenUploadID),
                                               std::move(chosenUploadLabel), false, {});
        }
        if (attachment_support::now() >= deadline) break;
      }
    }
  }

  if (!uploaded) co_return false;
  co_await browser().callInApplicationFrame(scripts::kApplicationResumeMarkerScript, resumeArguments(filename, hash));

  // The receipt is kept only when the page proves the attachment with the site's own identity.
  const std::optional<Job> job = browser().selectedJob.get();
  if (!job || !store) co_return true;
  const json::Json proof =
      co_await browser().callInApplicationFrame(scripts::verifiedResumeAttachmentScript(),
                                                resumeArguments(filename, hash));
  if (browser().pageRevision != revision) throw CancellationError();
  if (!proof.is_object()) co_return true;
  const auto receipt = json::decode<ResumeAttachmentStore::Receipt>(proof);
  if (receipt.hash != hash || receipt.name != filename) throw DesktopServiceError::invalidResponse();
  try {
    store->save(receipt, browser().workdayCredentialScope(), job->url);
  } catch (...) {
    throw DesktopServiceError::server(kReceiptNotSaved);
  }
  co_return true;
}

Task<std::optional<std::string>> DocumentAttachment::uploadBlockMessage() {
  auto self = browser().shared_from_this();
  json::Json reason;
  try {
    reason = co_await browser().callInApplicationFrame(scripts::kUploadBlockedReasonScript);
  } catch (...) {
    co_return std::nullopt;
  }
  if (reason.is_string() && reason.get<std::string>() == "existing-attachment") co_return std::string(kExistingAttachment);
  co_return std::nullopt;
}

// ---- The prepared résumé ----

Task<void> DocumentAttachment::attachPreparedResume(std::optional<std::string> bytes) {
  if (!preparedResume) throw DesktopServiceError::invalidResponse();
  auto self = browser().shared_from_this();
  co_await browser().dependencies().documents->attachResume(browser(), std::move(bytes));
}

Task<void> DocumentAttachment::uploadPreparedResume(std::optional<std::string> bytes) {
  if (!preparedResume) throw DesktopServiceError::invalidResponse();
  auto self = browser().shared_from_this();
  const std::string resume = *preparedResume;
  const std::string revision = browser().pageRevision;
  if (!bytes) {
    std::string read = co_await readResume(resume);
    if (browser().pageRevision != revision) throw CancellationError();
    bytes = std::move(read);
  }
  // While an upload runs, a chooser the page opens gets the résumé too.
  queueUploads({resume});
  std::exception_ptr failure;
  try {
    co_await attachResumeToPage(resume, std::move(*bytes));
  } catch (...) {
    failure = std::current_exception();
  }
  pendingUploads.clear();
  documentReadyForPage = false;
  if (failure) std::rethrow_exception(failure);
  co_await sleepFor(std::chrono::seconds(1));
}

Task<void> DocumentAttachment::attachResumeToPage(std::string resume, std::string bytes) {
  auto self = browser().shared_from_this();
  const std::string revision = browser().pageRevision;
  const std::string filename = attachment_support::lastPathComponent(resume);

  bool attached = co_await uploadResumeBytes(bytes, filename, std::nullopt, std::nullopt, false, {});
  if (!attached) {
    if (std::optional<std::string> blocked = co_await uploadBlockMessage()) throw DesktopServiceError::server(*blocked);
    // A step without any file input is no ambiguity for the local service to settle.
    const bool mayHoldInput = co_await pageMayHoldFileInput();
    preparation().checkPreparationPage(revision);
    if (!mayHoldInput) throw NoResumeUploadOnPage();
  }
  auto client = browser().service();
  bool choosing = false;  // the progress text of the local service's choice was shown
  std::exception_ptr failure;
  if (!attached && client) {
    // The local service picks the résumé control among the page's file inputs; whatever fails
    // here but a cancellation ends in the could-not-identify message below.
    try {
      pendingUploads.clear();
      documentReadyForPage = false;
      preparation().preparationMessage = std::string(kChoosingUploadField);
      choosing = true;
      const json::Json listed = co_await browser().callInApplicationFrame(scripts::resumeUploadCandidatesScript());
      const auto candidates = uploadCandidates(listed);
      if (candidates) {
        const std::optional<std::string> chosen = co_await client->chooseResumeUpload(*candidates);
        if (chosen) {
          preparation().checkPreparationPage(revision);
          const auto candidate = std::find_if(candidates->begin(), candidates->end(), [&](const auto& entry) {
            const auto id = entry.find("id");
            return id != entry.end() && id->second == *chosen;
          });
          if (candidate == candidates->end()) throw DesktopServiceError::invalidResponse();
          // Plain statements: GCC 12 destroys a temporary of a conditional inside a co_await twice.
          std::optional<std::string> label = std::string();
          if (const auto found = candidate->find("label"); found != candidate->end()) label = found->second;
          const std::optional<std::string> chosenID = *chosen;
          queueUploads({resume});
          attached = co_await uploadResumeBytes(bytes, filename, chosenID, label, false, {});
        }
      }
    } catch (const CancellationError&) {
      failure = std::current_exception();
    } catch (...) {
      // Reported below as no unique upload field.
    }
  }
  try {
    if (failure) std::rethrow_exception(failure);
    preparation().checkPreparationPage(revision);
    if (!attached) throw DesktopServiceError::server(attachment_support::kNoUniqueUploadField);
  } catch (...) {
    // A failed attachment leaves no progress text behind; a text another operation (or the next
    // page) has shown since stays.
    if (choosing && preparation().preparationMessage.get() == kChoosingUploadField) {
      preparation().preparationMessage = std::string();
    }
    throw;
  }
}

}  // namespace tavix
