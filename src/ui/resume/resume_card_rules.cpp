#include "ui/resume/resume_card_rules.h"

#include <filesystem>

#include "platform/text/text.h"

namespace tavix::resume_card {

// ---- Loading ----

void enterJob(State& state, const std::string& jobID) {
  if (state.conditionsJobID == jobID) return;
  state.tailoringConditions.clear();
  state.conditionsJobID = jobID;
  state.tailorFailure.reset();
}

std::uint64_t beginLoad(State& state, const std::string& jobID) {
  const std::uint64_t request = ++state.documentLoadRequest;
  if (state.documentsJobID != jobID) {
    state.documents.reset();
    state.isEditingResumeName = false;
    state.resumeRenameError.reset();
  }
  state.isLoading = true;
  state.documentLoadError.reset();
  return request;
}

bool applyLoaded(State& state, std::uint64_t request, bool cancelled, const std::string& jobID,
                 DocumentsResponse documents) {
  if (cancelled || request != state.documentLoadRequest) return false;
  const bool tailored = documents.resumeIsTailored.value_or(false);
  if (text::trimWhitespaceAndNewlines(state.tailoringConditions).empty() && documents.tailoringConditions &&
      !documents.tailoringConditions->empty()) {
    state.tailoringConditions = *documents.tailoringConditions;
  }
  state.documents = std::move(documents);
  state.documentsJobID = jobID;
  if (!tailored) {
    state.isPreviewing = false;
    state.isShowingChanges = false;
  }
  return true;
}

void applyLoadFailure(State& state, std::uint64_t request, bool cancelled, const std::string& message) {
  if (cancelled || request != state.documentLoadRequest) return;
  state.documentLoadError = message;
}

void endLoad(State& state, std::uint64_t request) {
  if (request == state.documentLoadRequest) state.isLoading = false;
}

bool revisionReloads(const std::optional<std::string>& changedJobURL, const Job& job) {
  return !changedJobURL || *changedJobURL == job.url;
}

// ---- Derived values ----

bool isTailored(const State& state) { return state.documents && state.documents->resumeIsTailored.value_or(false); }

std::optional<std::string> resumePath(const State& state) {
  if (!state.documents) return std::nullopt;
  return nilIfBlank(state.documents->resume);
}

std::string resumeName(const State& state) {
  if (state.documents) {
    if (auto name = nilIfBlank(state.documents->resumeName)) return *name;
  }
  if (auto path = resumePath(state)) {
    const std::string file = std::filesystem::path(*path).filename().string();
    if (!file.empty()) return file;
  }
  return "Résumé";
}

bool isApplicationBusy(const Facts& facts) { return facts.isPreparingApplication || facts.isReviewingApplication; }

bool isTailoringThisJob(const Job& job, const Facts& facts) {
  if (facts.cloudTailoringThisJob) return true;
  return facts.pipeline && facts.pipeline->isRunning() && facts.pipeline->action == "tailor-job" &&
         facts.pipeline->jobURL == job.url;
}

std::string tailoringState(const Job& job, const State& state, const Facts& facts) {
  if (isTailoringThisJob(job, facts) || state.isStartingTailor) return "tailoring";
  if (job.state == "tailoring") return "tailoring";
  if (job.state == "tailor_failed") return "needs retry";
  return "not tailored";
}

std::string topResumeStatus(const Job& job, const State& state, const Facts& facts) {
  return isTailored(state) ? "ready" : tailoringState(job, state, facts);
}

std::string changesButtonTitle(const State& state) {
  if (state.documents && state.documents->tailoringChanges) {
    const std::int64_t count = state.documents->tailoringChanges->totalCount();
    if (count > 0) return "Changes after tailoring (" + std::to_string(count) + ")";
  }
  return "Changes after tailoring";
}

std::string tailorButtonTitle(const Job& job, const State& state, const Facts& facts) {
  if (facts.cloudTailoringThisJob) return "Tailoring in Tavix Cloud…";
  if (facts.isPreparingApplication) return "Preparing application…";
  if (facts.isReviewingApplication) return "Reviewing application…";
  if (isTailoringThisJob(job, facts) || state.isStartingTailor) {
    return kTailoringProgressLabels.at(std::min(state.tailoringProgressIndex, kTailoringProgressLabels.size() - 1));
  }
  return isTailored(state) ? "Tailor again" : "Tailor résumé";
}

bool isTailorButtonDisabled(const Job& job, const State& state, const Facts& facts) {
  if (isApplicationBusy(facts)) return true;
  if (facts.pipeline && facts.pipeline->isRunning()) return true;
  if (state.isStartingTailor || isTailoringThisJob(job, facts)) return true;
  // A present full description decides, even a blank one.
  const auto& description = job.fullDescription ? job.fullDescription : job.description;
  return facts.isLinkedInApplication && !nilIfBlank(description);
}

std::optional<std::string> tailorFailureLine(const State& state) {
  if (!state.tailorFailure) return std::nullopt;
  return "Couldn’t tailor your résumé: " + *state.tailorFailure;
}

std::string headerTitle(const State& state) { return isTailored(state) ? "TAILORED RÉSUMÉ" : "RÉSUMÉ"; }

std::string provenance(const Job& job, const State& state) {
  if (isTailored(state)) return "Generated for " + job.displayTitle();
  return "Master résumé from Context · tailoring has not produced a job-specific file yet";
}

std::optional<std::vector<std::string>> failedAttemptNotice(const State& state) {
  if (!state.documents || !state.documents->latestTailoringAttempt || !state.documents->latestTailoringAttempt->failed()) {
    return std::nullopt;
  }
  std::vector<std::string> lines{state.documents->latestTailoringAttempt->failureMessage()};
  if (isTailored(state)) lines.emplace_back("The available PDF is from an earlier successful attempt.");
  return lines;
}

// ---- Tailoring outcome ----

std::optional<std::string> resumeBeforeTailoring(const State& state) {
  return isTailored(state) ? resumePath(state) : std::nullopt;
}

std::optional<std::string> changedResume(const Job& job, const State& state, const std::optional<std::string>& previous) {
  if (state.documentsJobID != job.id || !isTailored(state)) return std::nullopt;
  auto path = resumePath(state);
  if (!previous || !path || *path == *previous) return std::nullopt;
  return path;
}

std::string tailoredToast(const Job& job, const std::string& shownJobID, const State& state) {
  // The card moved to another job while the run went on: the tailoring itself succeeded.
  if (shownJobID != job.id) return "Tailored résumé ready for " + job.displayTitle();
  if (state.documentsJobID == job.id && isTailored(state)) return "Tailored résumé ready for " + job.displayTitle();
  return "Tailoring finished, but the résumé could not be loaded. Select the job again.";
}

}  // namespace tavix::resume_card
