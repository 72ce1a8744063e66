// Résumé and document attachment: which résumé the tab has prepared and whether the selected job
// has a tailored one, the upload of résumé bytes into the page with its verified receipts, the
// attachment of the prepared résumé, the hand-off of the job's documents to the page's own upload
// button, and the check that the site detected the file it was given.
//
// Everything runs on the main context. The page may change at every suspension: the operations
// compare `pageRevision` afterwards and drop (or fail) what belongs to an older page.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/workday_native_input.h"
#include "cloud/desktop_service_error.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "scripts/frame_bridge.h"
#include "scripts/resume_upload.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

constexpr const char* kNoUniqueUploadField =
    "Could not identify a unique résumé upload field. Select the résumé attachment on the page.";
constexpr const char* kReceiptNotSaved =
    "The résumé is uploaded, but its verified receipt could not be saved. Check local storage before restarting; "
    "no second copy was uploaded.";
constexpr const char* kExistingAttachment =
    "An existing résumé could not be matched to this application's verified upload receipt. Check or replace it "
    "in this draft before retrying; no additional copy was uploaded.";
constexpr std::chrono::milliseconds kDraftRemovalWindow{8'000};
constexpr std::chrono::milliseconds kDraftRemovalPoll{150};
constexpr std::chrono::milliseconds kDetectionDelay{800};

std::string lastPathComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Texts compared as the user reads them: canonically equivalent, letter case significant.
bool sameText(const std::string& left, const std::string& right) { return text::nfc(left) == text::nfc(right); }

bool isTrue(const json::Json& value) { return value.is_boolean() && value.get<bool>(); }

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

std::int64_t now() { return g_get_monotonic_time(); }

// Arguments built outside the coroutines: GCC 12 mishandles braced initialisers of string
// literals inside a coroutine body.
json::Json draftArguments(const std::string& operation, const std::string& name, const std::string& origin) {
  return {{"operation", operation}, {"resumeFilename", name}, {"expectedOrigin", origin}};
}

json::Json resumeArguments(const std::string& name, const std::string& hash) {
  return {{"resumeFilename", name}, {"resumeHash", hash}};
}

std::int64_t after(std::chrono::milliseconds duration) {
  return now() + std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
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
    detected = std::any_of(names.begin(), names.end(),
                           [&](const json::Json& name) { return sameText(name.get<std::string>(), fileName); });
  }
  model->form().assistState = detected ? ApplicationForm::AssistState::complete("Website detected " + fileName + ".")
                                       : ApplicationForm::AssistState::failed("The website did not detect " + fileName +
                                                                              ". Click its Resume Upload File button and try once more.");
}

// The résumé's bytes, read on a pool thread.
Task<std::string> readResume(std::string path) {
  std::function<std::string()> read = [path = std::move(path)] { return files::readFile(path); };
  std::string bytes = co_await runOnThreadPool(std::move(read));
  co_return bytes;
}

}  // namespace

// ---- Availability ----

bool BrowserModel::hasTailoredResume() const {
  const auto& tailored = tailoredResumeJobURL.get();
  const auto& job = selectedJob.get();
  return tailored && job && sameText(*tailored, job->url);
}

std::string BrowserModel::workdayCredentialScope() const {
  std::string api = "local";
  std::string subject = "local";
  if (auto client = service_.lock(); client && client->cloudAccount()) {
    api = client->cloudAccount()->cloudAIURL().value_or("local");
    subject = client->cloudAccount()->accountSubject().value_or("local");
  }
  return crypto::sha256Hex(std::string_view(api + "|" + subject));
}

void BrowserModel::updateResumeAvailability(const Job& job, bool tailored) {
  const auto& selected = selectedJob.get();
  if (!selected || !sameText(selected->url, job.url)) return;
  tailoredResumeJobURL = tailored ? std::optional<std::string>(job.url) : std::nullopt;
}

void BrowserModel::resumeFilenameDidChange(const Job& job, const std::optional<std::string>& from,
                                           const std::optional<std::string>& to) {
  const auto& selected = selectedJob.get();
  if (!selected || !sameText(selected->url, job.url) || !to) return;
  // The bytes are the same; only the name moved.
  if (from && preparedResume && *preparedResume == *from) preparedResume = *to;
  pendingUploads.clear();
  embeddedUploadedResumeHash.reset();
  embeddedUploadedResumeName.reset();
  documentReadyForPage = false;
  applicationReview = std::nullopt;
  showsApplicationReview = false;
  if (preparedResume) {
    form().assistState = ApplicationForm::AssistState::complete("Résumé renamed. Attach it again to update the filename on the application.");
  }
}

void BrowserModel::resumeContentsDidChange(const Job& job, const std::optional<std::string>& from,
                                           const std::optional<std::string>& to) {
  resumeFilenameDidChange(job, from, to);
  const auto& selected = selectedJob.get();
  if (!selected || !sameText(selected->url, job.url)) return;
  form().assistState = ApplicationForm::AssistState::complete(
      "Résumé updated. Attach this version again before submitting an application that already has a résumé.");
}

Task<DocumentsResponse> BrowserModel::jobDocuments(const Job& job, bool baseResume) {
  auto client = service_.lock();
  if (!client) throw DesktopServiceError::backendUnavailable("Local service disconnected.");
  co_return co_await dependencies_.documents->loadApplicationDocuments(*this, job, baseResume);
}

Task<DocumentsResponse> BrowserModel::preferredApplicationDocuments(Job job, bool baseResume) {
  auto self = shared_from_this();
  auto client = service_.lock();
  if (!client) throw DesktopServiceError::backendUnavailable("Local service disconnected.");
  if (isLinkedInPage()) {
    std::optional<DocumentsResponse> reusable = co_await dependencies_.documents->reusableTailoredDocuments(*this, job);
    if (reusable) co_return *reusable;
  }
  co_return co_await jobDocuments(job, baseResume);
}

// ---- The upload into the page ----

Task<bool> BrowserModel::uploadResumeBytes(std::string bytes, std::string filename,
                                           std::optional<std::string> chosenUploadID,
                                           std::optional<std::string> chosenUploadLabel,
                                           bool replaceMatchingDraftResume,
                                           std::vector<std::string> previousUploadFilenames) {
  auto self = shared_from_this();
  const std::string revision = pageRevision;
  // The digest and the page's Base64 copy of a résumé of some megabytes: on a pool thread.
  std::function<std::pair<std::string, std::string>()> encode = [bytes] {
    return std::make_pair(crypto::sha256Hex(std::string_view(bytes)), crypto::base64Encode(std::string_view(bytes)));
  };
  auto [hash, encoded] = co_await runOnThreadPool(std::move(encode));
  if (pageRevision != revision) throw CancellationError();
  std::shared_ptr<BrowserModel> owner = tabOwner_.lock();
  if (!owner) owner = self;
  const std::shared_ptr<ResumeAttachmentStore> store = owner->resumeAttachmentStore;

  json::Json arguments = json::Json::object();
  arguments["resumeBase64"] = std::move(encoded);
  arguments["resumeFilename"] = filename;
  if (const auto& job = selectedJob.get(); job && store) {
    std::optional<ResumeAttachmentStore::Receipt> receipt;
    try {
      receipt = store->load(workdayCredentialScope(), job->url, hash, filename);
    } catch (...) {
      // An unreadable receipt counts as none.
    }
    if (receipt) arguments["verifiedResumeReceipt"] = receipt->toJson();
  }
  if (chosenUploadID) arguments["chosenUploadID"] = *chosenUploadID;
  if (chosenUploadLabel) arguments["chosenUploadLabel"] = *chosenUploadLabel;

  const json::Json placed = co_await callInApplicationFrame(scripts::resumeUploadScript(), std::move(arguments));
  bool uploaded = isTrue(placed);
  if (pageRevision != revision) throw CancellationError();

  // A Workday draft that still holds an earlier copy of this résumé: delete that copy with a
  // native click on its one delete control, wait for the page to confirm, then upload once more.
  const bool mainFrame = !applicationFrame || applicationFrame->isMainFrame;
  const std::optional<std::string> origin = httpsOrigin(webView_);
  if (!uploaded && replaceMatchingDraftResume && isWorkdayApplication() && mainFrame && selectedJob.get() && origin) {
    std::vector<std::string> names = std::move(previousUploadFilenames);
    names.push_back(filename);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    json::Json prepared = json::Json::object();
    std::string removing;
    for (const auto& name : names) {
      co_await checkCancellation();
      checkPreparationPage(revision);
      json::Json answer = co_await callInApplicationFrame(scripts::workdayDraftResumeReplacementScript(),
                                                          draftArguments("prepare", name, *origin));
      prepared = asObject(std::move(answer));
      if (prepared.contains("point")) {
        removing = name;
        break;
      }
    }
    if (prepared.contains("point") && prepared["point"].is_object()) {
      co_await checkCancellation();
      checkPreparationPage(revision);
      if (owner != self && owner->activeBrowser() != self) throw CancellationError();  // clicks go to the visible tab
      WorkdayNativeInput::click(webView_, applicationFrame, prepared["point"],
                                [self, revision] { self->checkPreparationPage(revision); });
      const std::int64_t deadline = after(kDraftRemovalWindow);
      while (true) {
        co_await sleepFor(kDraftRemovalPoll);
        co_await checkCancellation();
        checkPreparationPage(revision);
        json::Json answer = co_await callInApplicationFrame(scripts::workdayDraftResumeReplacementScript(),
                                                            draftArguments("removed", removing, *origin));
        const json::Json removal = asObject(std::move(answer));
        if (removal.contains("removed") && isTrue(removal["removed"])) {
          co_return co_await uploadResumeBytes(std::move(bytes), std::move(filename), std::move(chosenUploadID),
                                               std::move(chosenUploadLabel), false, {});
        }
        if (now() >= deadline) break;
      }
    }
  }

  if (!uploaded) co_return false;
  co_await callInApplicationFrame(scripts::kApplicationResumeMarkerScript, resumeArguments(filename, hash));

  // The receipt is kept only when the page proves the attachment with the site's own identity.
  const std::optional<Job> job = selectedJob.get();
  if (!job || !store) co_return true;
  const json::Json proof =
      co_await callInApplicationFrame(scripts::verifiedResumeAttachmentScript(), resumeArguments(filename, hash));
  if (pageRevision != revision) throw CancellationError();
  if (!proof.is_object()) co_return true;
  const auto receipt = json::decode<ResumeAttachmentStore::Receipt>(proof);
  if (receipt.hash != hash || receipt.name != filename) throw DesktopServiceError::invalidResponse();
  try {
    store->save(receipt, workdayCredentialScope(), job->url);
  } catch (...) {
    throw DesktopServiceError::server(kReceiptNotSaved);
  }
  co_return true;
}

Task<std::optional<std::string>> BrowserModel::uploadBlockMessage() {
  auto self = shared_from_this();
  json::Json reason;
  try {
    reason = co_await callInApplicationFrame(scripts::kUploadBlockedReasonScript);
  } catch (...) {
    co_return std::nullopt;
  }
  if (reason.is_string() && reason.get<std::string>() == "existing-attachment") co_return std::string(kExistingAttachment);
  co_return std::nullopt;
}

// ---- The prepared résumé ----

Task<void> BrowserModel::attachPreparedResume(std::optional<std::string> bytes) {
  if (!preparedResume) throw DesktopServiceError::invalidResponse();
  auto self = shared_from_this();
  co_await dependencies_.documents->attachResume(*this, std::move(bytes));
}

Task<void> BrowserModel::uploadPreparedResume(std::optional<std::string> bytes) {
  if (!preparedResume) throw DesktopServiceError::invalidResponse();
  auto self = shared_from_this();
  const std::string resume = *preparedResume;
  const std::string revision = pageRevision;
  if (!bytes) {
    std::string read = co_await readResume(resume);
    if (pageRevision != revision) throw CancellationError();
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

Task<void> BrowserModel::attachResumeToPage(std::string resume, std::string bytes) {
  auto self = shared_from_this();
  const std::string revision = pageRevision;
  const std::string filename = lastPathComponent(resume);

  bool attached = co_await uploadResumeBytes(bytes, filename, std::nullopt, std::nullopt, false, {});
  if (!attached) {
    if (std::optional<std::string> blocked = co_await uploadBlockMessage()) throw DesktopServiceError::server(*blocked);
  }
  auto client = service_.lock();
  if (!attached && client) {
    // The local service picks the résumé control among the page's file inputs; whatever fails
    // here but a cancellation ends in the could-not-identify message below.
    try {
      pendingUploads.clear();
      documentReadyForPage = false;
      preparationMessage = std::string("Using local CLM to identify the résumé upload field…");
      const json::Json listed = co_await callInApplicationFrame(scripts::resumeUploadCandidatesScript());
      const auto candidates = uploadCandidates(listed);
      if (candidates) {
        const std::optional<std::string> chosen = co_await client->chooseResumeUpload(*candidates);
        if (chosen) {
          checkPreparationPage(revision);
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
      throw;
    } catch (...) {
      // Reported below as no unique upload field.
    }
  }
  checkPreparationPage(revision);
  if (!attached) throw DesktopServiceError::server(kNoUniqueUploadField);
}

// ---- Documents handed to the page's own chooser ----

Task<void> BrowserModel::attachDocuments() {
  auto self = shared_from_this();
  const std::optional<Job> job = selectedJob.get();
  if (!job || !job->policy.isGuided() || !service_.lock()) co_return;
  const std::string revision = pageRevision;
  std::string failure;
  try {
    const DocumentsResponse documents = co_await jobDocuments(*job, false);
    if (pageRevision != revision) co_return;
    if (!selectedJob.get() || selectedJob.get()->id != job->id) co_return;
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
    const json::Json pressed = co_await callInApplicationFrame(scripts::resumeUploadScript());
    if (pageRevision != revision) co_return;
    if (isTrue(pressed)) co_return;
    const bool asked = co_await askFramesForUploadTarget();
    if (asked) {
      form().assistState = ApplicationForm::AssistState::complete("Opening the embedded résumé upload control…");
    } else {
      pendingUploads.clear();
      documentReadyForPage = false;
      form().assistState = ApplicationForm::AssistState::failed(kNoUniqueUploadField);
    }
    co_return;
  } catch (const CancellationError&) {
    co_return;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (pageRevision != revision) co_return;
  pendingUploads.clear();
  documentReadyForPage = false;
  form().assistState = ApplicationForm::AssistState::failed(failure);
}

void BrowserModel::verifyWebsiteDetectedFile(const std::string& fileName) {
  std::optional<ApplicationForm::AssistState> announced;
  if (!form().assistStateIsTaken()) {
    announced = ApplicationForm::AssistState::complete("Checking whether the website detected " + fileName + "…");
    form().assistState = *announced;
  }
  spawn(checkDetectedFile(weak_from_this(), pageRevision, applicationFrame, fileName, std::move(announced)));
}

void BrowserModel::queueUploads(std::vector<std::string> files) {
  pendingUploads = std::move(files);
  documentReadyForPage = !pendingUploads.empty();
  pendingUploadsUntil_ = after(uploadHandOffWindow);
  if (pendingUploads.empty()) return;
  // Drops what is left of this queue once its time is up; a newer queue keeps its own time.
  auto expire = [](std::weak_ptr<BrowserModel> weak, std::int64_t until, std::chrono::milliseconds window) -> Task<void> {
    try {
      co_await sleepFor(window);
    } catch (...) {
    }
    auto model = weak.lock();
    if (!model || model->pendingUploadsUntil_ != until || model->pendingUploads.empty()) co_return;
    model->pendingUploads.clear();
    model->documentReadyForPage = false;
  };
  spawn(expire(weak_from_this(), pendingUploadsUntil_, uploadHandOffWindow));
}

}  // namespace tavix
