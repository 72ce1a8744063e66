#pragma once

// The rules of the résumé card, without a display: the card's state, the loads of the job's
// documents (the newest load wins), the conditions that belong to one job, and every value the card
// shows derived from its state and from what the service and the browser report.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/wire_documents.h"
#include "model/wire_pipeline.h"

namespace tavix::resume_card {

// The labels of a running tailoring, one after another, 8 s apart; the last one stays.
inline constexpr std::array<const char*, 4> kTailoringProgressLabels = {
    "Preparing résumé…", "Working on job alignment…", "Preparing your document…", "Tailoring is still running…"};
// The seconds between two progress labels.
inline constexpr int kProgressStepSeconds = 8;

// What the card holds of its own.
struct State {
  std::optional<DocumentsResponse> documents;
  std::optional<std::string> documentsJobID;  // the job `documents` belongs to
  bool isLoading = false;
  std::optional<std::string> documentLoadError;
  std::uint64_t documentLoadRequest = 0;  // the newest load; renewed by every load
  bool isPreviewing = false;
  bool isShowingChanges = false;
  bool isStartingTailor = false;
  std::size_t tailoringProgressIndex = 0;
  std::string tailoringConditions;
  std::optional<std::string> conditionsJobID;  // the job `tailoringConditions` belongs to
  // Why the last tailoring of the job shown failed: kept under the tailor button (the toast passes
  // within seconds) until the next tailoring starts or the card moves to another job.
  std::optional<std::string> tailorFailure;
  bool isEditingResumeName = false;
  std::string resumeNameDraft;
  bool isRenamingResume = false;
  std::optional<std::string> resumeRenameError;
};

// What the card reads of the service and the browser for its job.
struct Facts {
  bool cloudTailoringThisJob = false;  // a cloud tailoring run for the job is registered
  std::optional<PipelineRun> pipeline;
  bool isPreparingApplication = false;
  bool isReviewingApplication = false;
  bool isLinkedInApplication = false;
};

// ---- Loading ----
// The card moved to `jobID`: the conditions typed for another job and the failure of its tailoring
// are dropped.
void enterJob(State& state, const std::string& jobID);
// A load of `jobID` starts: the request it is known by. Another job's documents are cleared first
// (and the upload-name row closed); the error of the last load goes.
[[nodiscard]] std::uint64_t beginLoad(State& state, const std::string& jobID);
// A load's documents arrived. Only the newest load that was not cancelled writes: then the
// documents become the job's, empty conditions take the last tailoring's, and documents without a
// tailored résumé close the preview and the changes panel. True when they were applied.
bool applyLoaded(State& state, std::uint64_t request, bool cancelled, const std::string& jobID,
                 DocumentsResponse documents);
// A load failed: only the newest one that was not cancelled keeps its message.
void applyLoadFailure(State& state, std::uint64_t request, bool cancelled, const std::string& message);
// Every load ends here; only the newest turns `isLoading` off.
void endLoad(State& state, std::uint64_t request);
// A change of the service's documents revision for `changedJobURL` (none: every job) reloads the
// card of `job`.
[[nodiscard]] bool revisionReloads(const std::optional<std::string>& changedJobURL, const Job& job);

// ---- Derived values ----
[[nodiscard]] bool isTailored(const State& state);
[[nodiscard]] std::optional<std::string> resumePath(const State& state);
// The upload name, else the file name of the résumé path, else "Résumé".
[[nodiscard]] std::string resumeName(const State& state);
[[nodiscard]] bool isApplicationBusy(const Facts& facts);
// A cloud run for the job, or the local pipeline's running "tailor-job" run for the job's URL.
[[nodiscard]] bool isTailoringThisJob(const Job& job, const Facts& facts);
// "tailoring", "needs retry" or "not tailored".
[[nodiscard]] std::string tailoringState(const Job& job, const State& state, const Facts& facts);
// "ready" for a tailored résumé, else the tailoring state.
[[nodiscard]] std::string topResumeStatus(const Job& job, const State& state, const Facts& facts);
[[nodiscard]] std::string changesButtonTitle(const State& state);
[[nodiscard]] std::string tailorButtonTitle(const Job& job, const State& state, const Facts& facts);
[[nodiscard]] bool isTailorButtonDisabled(const Job& job, const State& state, const Facts& facts);
// The line under the tailor button after a failed tailoring: "Couldn’t tailor your résumé: " and the
// failure's message; none after a success or before any tailoring.
[[nodiscard]] std::optional<std::string> tailorFailureLine(const State& state);
// The header's title and the provenance line under the upload name.
[[nodiscard]] std::string headerTitle(const State& state);
[[nodiscard]] std::string provenance(const Job& job, const State& state);
// The notice of a failed latest tailoring attempt: its lines, none when the attempt did not fail.
[[nodiscard]] std::optional<std::vector<std::string>> failedAttemptNotice(const State& state);

// ---- Tailoring outcome ----
// The tailored résumé shown before a tailoring, none when the job's résumé was not tailored yet: only
// a tailored file replaced by another is news to the browser (the first tailored file reaches the
// page with the next attachment).
[[nodiscard]] std::optional<std::string> resumeBeforeTailoring(const State& state);
// After a tailoring of `job`: the new résumé path the browser must be told about, when the card
// holds the job's tailored documents and their path differs from `previous`.
[[nodiscard]] std::optional<std::string> changedResume(const Job& job, const State& state,
                                                       const std::optional<std::string>& previous);
// The toast after a successful cloud tailoring of `job`, once the card showing `shownJobID` reloaded:
// told from the job's documents while the card still shows the job.
[[nodiscard]] std::string tailoredToast(const Job& job, const std::string& shownJobID, const State& state);

}  // namespace tavix::resume_card
