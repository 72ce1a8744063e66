// Once per run, before the first application step: the job's tailored résumé, reused when one is on
// disk, else tailored and waited for (for a job whose description only its page shows, the page's
// description; for one whose description cannot be read at all, the master résumé instead, said in the
// run's last message as what became of it: attached, or not asked for by an application without a
// résumé upload); then read and hashed once, and compared with the working tab's last upload.
#include <chrono>
#include <filesystem>
#include <utility>

#include "browser/agent/page_agent.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/preparation/preparation_stages.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "sites/action_waits.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

constexpr const char* kNoResume = "Prepare a résumé before Auto Apply.";
constexpr const char* kReadingDescription = "Reading the job description on its page…";
constexpr std::chrono::milliseconds kDescriptionDeadline{4'000};
constexpr std::chrono::milliseconds kPageAtRest{1'000};
constexpr std::chrono::milliseconds kDescriptionPoll{150};
constexpr const char* kMasterResumeProgress =
    "The job description could not be read; preparing the application with your master résumé…";
constexpr const char* kMasterResumeNote =
    "The job description could not be read, so your master résumé was attached instead of a tailored one.";
constexpr const char* kNoResumeAskedNote =
    "The job description could not be read and this application asks for no résumé, so none was attached.";
constexpr const char* kMasterResumeReadyNote =
    "The job description could not be read, so your master résumé is prepared for this application instead of a "
    "tailored one.";

// The description the working tab's page shows now; "" when it cannot be read.
Task<std::string> pageDescription(PreparationRun& run, std::string title) {
  // The title and the task are named before the await: GCC 12 destroys a temporary made inside the
  // awaited expression twice.
  std::string asked = std::move(title);
  std::string text;
  try {
    Task<std::string> reading = run.tab->agent().postingDescription(std::move(asked));
    text = co_await std::move(reading);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    text.clear();  // a page that cannot be read gives no description; the local service may still have one
  }
  run.check();
  co_return text;
}

Job withDescription(const Job& job, const std::string& text) {
  Job described = job;
  described.fullDescription = text;
  if (text::graphemeCount(text::trimWhitespaceAndNewlines(described.description.value_or(""))) < 100) {
    described.description = text;
  }
  return described;
}

// The job as tailoring is asked for it: a job whose description the queue does not hold takes the
// description its posting's page shows, read again while the page's script is still drawing it (until
// the page has been quiet a second, within a few seconds).
Task<Job> describedJob(PreparationRun& run) {
  const Job& job = run.job;
  if (DesktopService::completeForTailoring(job)) co_return job;
  run.model.preparation().preparationMessage = kReadingDescription;
  const std::string title = job.title.value_or("");
  const auto deadline = std::chrono::steady_clock::now() + kDescriptionDeadline;
  while (true) {
    Task<std::string> reading = pageDescription(run, title);
    const std::string text = co_await std::move(reading);
    const Job described = withDescription(job, text);
    if (DesktopService::completeForTailoring(described)) co_return described;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::optional<EmbeddedActionReadiness> state;
    try {
      state = co_await run.tab->agent().embeddedActionReadiness();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      state.reset();
    }
    run.check();
    if (!state || std::chrono::milliseconds(state->quiet) >= kPageAtRest) break;
    co_await sleepFor(kDescriptionPoll);
    run.check();
  }
  co_return job;
}

bool isDescriptionUnavailable(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DesktopServiceError& failure) {
    return std::string_view(failure.what()) == DesktopService::kDescriptionUnavailable;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::optional<std::string> masterResumeNote(const PreparationRun& run) {
  if (!run.masterResumeInstead) return std::nullopt;
  if (run.resumeUploaded || run.resumeAttached || run.progress.resumeUploadSeen) return std::string(kMasterResumeNote);
  if (run.progress.withoutResumeStep()) return std::string(kNoResumeAskedNote);
  return std::string(kMasterResumeReadyNote);
}

Task<StageOutcome> tailorResume(PreparationRun& run) {
  run.model.preparation().preparationMessage = PreparationRun::kPreparingResumeMessage;
  run.reusedDocuments = false;
  const auto startedAt = std::chrono::system_clock::now();

  DocumentsResponse documents;
  std::optional<DocumentsResponse> reusable = co_await run.service->reusableTailoredDocuments(run.job);
  if (reusable) {
    documents = std::move(*reusable);
    run.reusedDocuments = true;
  } else {
    // Progress lines reach the driver's browser and its application tab while the browser lives.
    // The progress callback and the task are named before the await: GCC 12 frees the captures of a
    // lambda made inside the awaited expression twice.
    std::weak_ptr<BrowserModel> weakModel = run.modelRef;
    std::function<void(const std::string&)> progress = [weakModel](const std::string& message) {
      const std::shared_ptr<BrowserModel> model = weakModel.lock();
      if (!model) return;
      model->preparation().preparationMessage = message;
      if (model->embeddedApplicationTab) model->embeddedApplicationTab->preparation().preparationMessage = message;
    };
    const Job job = co_await describedJob(run);
    std::exception_ptr failure;
    try {
      auto tailoring = run.service->tailorResumeAndWait(job, run.run->id, std::move(progress));
      documents = co_await std::move(tailoring);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && !isDescriptionUnavailable(failure)) std::rethrow_exception(failure);
    if (failure) {
      // No description to tailor for, on the page or at the local service: the preparation goes on
      // with the master résumé, and its last message says so.
      run.check();
      run.model.preparation().preparationMessage = kMasterResumeProgress;
      Task<DocumentsResponse> master = run.service->documents(run.job, /*baseResume=*/true);
      documents = co_await std::move(master);
      run.masterResumeInstead = true;
    }
  }
  run.check();

  const auto elapsed = std::chrono::duration<double>(std::chrono::system_clock::now() - startedAt).count();
  json::Json result = json::Json::object();
  result["succeeded"] = documents.resume.has_value();
  result["reused"] = run.reusedDocuments;
  result["elapsed_ms"] = static_cast<std::int64_t>(elapsed * 1000.0);
  co_await run.recordEvent("prepare-resume", std::move(result));
  if (!documents.resume) throw DesktopServiceError::server(kNoResume);

  const std::string path = *documents.resume;
  // Read and hashed off the main thread. The awaiter is a named local holding strings only: a path
  // captured by a lambda made inside the awaited expression was freed twice by GCC 12.
  auto reading = runOnThreadPool([path] {
    std::string bytes = files::readFile(std::filesystem::path(path));
    std::string hash = crypto::sha256Hex(std::string_view(bytes));
    return std::pair<std::string, std::string>(std::move(bytes), std::move(hash));
  });
  std::pair<std::string, std::string> read = co_await reading;
  const DocumentAttachment& uploaded = run.tab->attachment();
  run.resumeAttached = uploaded.embeddedUploadedResumeHash == read.second &&
                       uploaded.embeddedUploadedResumeName == std::filesystem::path(path).filename().string();
  run.resume = PreparedResume{std::move(documents), path, std::move(read.first), std::move(read.second)};
  co_return StageOutcome::nextStage;
}

}  // namespace tavix
