// Safe-field filling: the one entry through which the user and the automation fill the approved
// answers. Automatic: one fill run. By the user: the page check, the job's résumé read and hashed
// once on a pool thread and attached (a step without any file input is filled without it), then
// scan, fill and settle until the form stops revealing questions.
#include <glib.h>

#include <algorithm>
#include <utility>

#include "browser/browser_model.h"
#include "browser/attachment/document_attachment.h"
#include "browser/fill/form_filler.h"
#include "browser/fill/reveal_steps.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "platform/crypto/random.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "service/desktop_service.h"

namespace tavix {

namespace reveal_steps {

Task<ApplicationPreparation::Signature> scanUntilPlanned(std::shared_ptr<BrowserModel> model, std::string revision,
                                                         std::string timedOut) {
  // A scan by the user drops the prepared résumé (a pass that owns the page keeps it).
  const std::optional<std::string> resume = model->attachment().preparedResume;
  const std::optional<std::string> resumeHash = model->attachment().preparedResumeHash;
  co_await model->form().scanAndPlan(false, std::nullopt);
  if (model->pageRevision == revision) {
    model->attachment().preparedResume = resume;
    model->attachment().preparedResumeHash = resumeHash;
  }
  const std::int64_t deadline = g_get_monotonic_time() + std::chrono::microseconds(model->fill().scanTimeout).count();
  while (true) {
    const auto state = model->form().assistState.get();
    model->preparation().checkPreparationPage(revision);
    if (state.kind == ApplicationForm::AssistState::Case::planned) co_return model->form().semanticScannedFieldSignature();
    if (state.kind == ApplicationForm::AssistState::Case::failed) throw DesktopServiceError::server(state.message);
    if (g_get_monotonic_time() >= deadline) throw DesktopServiceError::server(timedOut);
    co_await sleepFor(std::chrono::milliseconds(100));
  }
}

void requireVerifiedFill(const BrowserModel& model) {
  constexpr const char* kUnverified = "Some approved fields could not be verified. Preparation paused before continuing.";
  const auto state = model.form().assistState.get();
  const bool failed = state.kind == ApplicationForm::AssistState::Case::failed;
  if (!failed && model.fill().fieldFillCounts.failed == 0) return;
  const bool said = failed || state.kind == ApplicationForm::AssistState::Case::complete;
  throw DesktopServiceError::server(said && !state.message.empty() ? state.message : kUnverified);
}

Task<void> settleAfterFill(std::shared_ptr<BrowserModel> model, std::string revision) {
  co_await sleepFor(model->fill().settlePause);
  model->preparation().checkPreparationPage(revision);
}

}  // namespace reveal_steps

namespace {

constexpr const char* kScanTimedOut = "Form scanning timed out. Keep the application form open and retry.";
constexpr const char* kFilledAndAttached =
    "Filled approved fields and attached the résumé. Review the application before applying.";
constexpr const char* kFilledWithoutUpload =
    "Filled approved fields. This step has no résumé upload, so no résumé was attached. Review the application "
    "before applying.";

Task<void> fillStep(std::shared_ptr<BrowserModel> model) {
  co_await model->fill().fillCurrentPlan(false, std::nullopt);
  reveal_steps::requireVerifiedFill(*model);
}

// Keeps `isFillingSafeFields` raised for as long as it lives.
class FillingMark {
 public:
  explicit FillingMark(std::shared_ptr<BrowserModel> model) : model_(std::move(model)) {
    model_->fill().isFillingSafeFields = true;
  }
  ~FillingMark() { model_->fill().isFillingSafeFields = false; }
  FillingMark(const FillingMark&) = delete;
  FillingMark& operator=(const FillingMark&) = delete;

 private:
  std::shared_ptr<BrowserModel> model_;
};

}  // namespace

Task<void> FormFiller::fillSafeFields(bool automatically) {
  auto self = browser().shared_from_this();
  std::optional<FillingMark> running;
  if (!automatically) {
    if (isFillingSafeFields.get()) co_return;
    running.emplace(self);
  }
  fieldFillCounts = FillCounts{};
  if (!automatically) preparation().manualCatalogAttemptID = crypto::randomUuid();
  if (!co_await form().answerAutosaver.flush()) {
    form().assistState = ApplicationForm::AssistState::failed(
        "Your edited answers could not be saved to Context. Retry saving before filling.");
    co_return;
  }
  if (automatically) {
    co_await fillCurrentPlan(true, std::nullopt);
    co_return;
  }

  const std::string revision = browser().pageRevision;
  std::exception_ptr failure;
  bool cancelled = false;
  try {
    // Said before the page guard, which ends quietly for a job that is not guided.
    const std::optional<Job> job = browser().selectedJob.get();
    if (!job || !job->policy.isGuided() || !browser().service()) {
      throw DesktopServiceError::server("The résumé could not be loaded. Reconnect and retry.");
    }
    preparation().checkPreparationPage(revision);
    const DocumentsResponse documents =
        co_await attachment().preferredApplicationDocuments(*job, browser().isLinkedInPage());
    preparation().checkPreparationPage(revision);
    if (!documents.resume) throw DesktopServiceError::server("No résumé is available. Add a résumé in Context and retry.");
    // Read once, on a pool thread, and hashed there for the prepared-résumé record; the upload
    // takes these bytes.
    const std::string path = *documents.resume;
    std::function<std::pair<std::string, std::string>()> readAndHash = [path] {
      std::string bytes = files::readFile(path);
      std::string hash = crypto::sha256Hex(std::string_view(bytes));
      return std::make_pair(std::move(bytes), std::move(hash));
    };
    std::pair<std::string, std::string> read = co_await runOnThreadPool(std::move(readAndHash));
    preparation().checkPreparationPage(revision);
    attachment().preparedResume = path;
    attachment().preparedResumeHash = read.second;
    if (documents.resumeIsTailored == true) {
      attachment().preparedTailoredResume = path;
    } else {
      attachment().preparedTailoredResume.reset();
    }
    std::optional<std::string> bytes = std::move(read.first);
    // A step without any file input is filled all the same; the résumé goes on the step that asks for it.
    bool stepHasNoUpload = false;
    try {
      co_await attachment().attachPreparedResume(std::move(bytes));
    } catch (const NoResumeUploadOnPage&) {
      stepHasNoUpload = true;
    }
    preparation().checkPreparationPage(revision);

    std::function<Task<ApplicationPreparation::Signature>()> scan = [self, revision] {
      return reveal_steps::scanUntilPlanned(self, revision, kScanTimedOut);
    };
    std::function<Task<void>()> fillOnce = [self] { return fillStep(self); };
    std::function<Task<void>()> settle = [self, revision] { return reveal_steps::settleAfterFill(self, revision); };
    const bool rested =
        co_await ApplicationPreparation::fillRevealedFields(revealTimeout, std::nullopt, scan, fillOnce, settle);
    if (!rested) throw DesktopServiceError::server("The form kept changing its questions. Scan again to continue filling.");
    form().assistState = ApplicationForm::AssistState::complete(stepHasNoUpload ? kFilledWithoutUpload : kFilledAndAttached);
    co_return;
  } catch (const CancellationError&) {
    cancelled = true;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (browser().pageRevision != revision) co_return;
  attachment().preparedResume.reset();
  attachment().preparedResumeHash.reset();
  review().applicationReview = std::nullopt;
  if (cancelled) co_return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    form().assistState = ApplicationForm::AssistState::failed(error.what());
  }
}

}  // namespace tavix
