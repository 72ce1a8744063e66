// The finish of a fill run: the final counts, the agent-drafted answers the user filled saved to
// Context through the answer saver, and the summary on the assist state.
#include <algorithm>

#include "browser/fill/fill_outcome.h"

#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

std::string plural(int count, const std::string& noun) { return noun + (count == 1 ? "" : "s"); }

std::string verificationPiece(const std::vector<std::string>& failedLabels) {
  if (failedLabels.empty()) return "";
  std::string piece = " Could not verify: ";
  for (std::size_t i = 0; i < failedLabels.size(); ++i) {
    if (i) piece += ", ";
    piece += failedLabels[i];
  }
  return piece + ".";
}

// One answer saved to Context; the answers it stored count as learned.
Task<SavedAnswersResponse> learningSave(std::shared_ptr<DesktopService> service, std::shared_ptr<int> learned,
                                        std::string url, std::vector<PlannedField> answers) {
  SavedAnswersResponse response = co_await service->saveReviewedAnswers(std::move(url), std::move(answers));
  *learned += static_cast<int>(response.saved);
  co_return response;
}

}  // namespace

std::string fillSummary(int filled, const std::vector<std::string>& failedLabels, int learned) {
  std::string summary = "Filled " + std::to_string(filled) + " approved " + plural(filled, "field") + ".";
  summary += verificationPiece(failedLabels);
  if (learned >= 1) {
    summary += " Added " + std::to_string(learned) + " reviewed Vellom " + plural(learned, "answer") + " to Context.";
  }
  return summary;
}

std::string fillLearningFailureSummary(int filled, const std::vector<std::string>& failedLabels) {
  return "Filled " + std::to_string(filled) + " approved " + plural(filled, "field") +
         ", but Context could not learn the Vellom answer: Retry the pending Context save." +
         verificationPiece(failedLabels);
}

FillTally tallyFill(const std::vector<PlannedField>& sent, const json::Json& result, bool resultIsRecord, int filled,
                    std::vector<std::string> failedLabels) {
  std::set<std::string> handedOff;
  for (const char* list : {"nativeCountries", "nativeWorkdayTextareas", "nativeCareerSources", "nativeTextInputs",
                           "nativeSmartQuestions", "nativeSmartHistory", "nativeLocations", "nativeDates",
                           "nativeSkills"}) {
    const auto items = result.find(list);
    if (items == result.end() || !items->is_array()) continue;
    for (const auto& item : *items) {
      if (item.is_object() && item.contains("id") && item["id"].is_string()) handedOff.insert(item["id"]);
    }
  }
  // The ids the script names as written; a script that names none only counts them.
  std::optional<std::set<std::string>> written;
  if (const auto ids = result.find("filledIds"); ids != result.end() && ids->is_array()) {
    written.emplace();
    for (const auto& id : *ids) {
      if (id.is_string()) written->insert(id.get<std::string>());
    }
  }
  const std::set<std::string> recorded(failedLabels.begin(), failedLabels.end());
  std::vector<std::string> unclaimed;
  for (const auto& field : sent) {
    if (handedOff.contains(field.id) || recorded.contains(field.label)) continue;
    if (written && written->contains(field.id)) continue;
    unclaimed.push_back(field.label);
  }
  const int attempted = static_cast<int>(sent.size());
  const int failed = std::max(static_cast<int>(failedLabels.size()), attempted - filled);
  // With the written ids every field left unclaimed was truly not written. Without them, only a
  // count that falls short of the unaccounted fields says some of them were not, and none of those
  // can be told apart as written.
  if (!resultIsRecord || (written ? !unclaimed.empty() : static_cast<int>(unclaimed.size()) > filled)) {
    failedLabels.insert(failedLabels.end(), unclaimed.begin(), unclaimed.end());
  }
  return FillTally{attempted, filled, failed, std::move(failedLabels)};
}

Task<void> FormFiller::finishFill(FillRun run) {
  auto self = browser().shared_from_this();
  if (browser().pageRevision != run.revision) co_return;

  FillTally tally = tallyFill(run.sent, run.result, run.resultIsRecord, run.filled, std::move(run.failedLabels));
  fieldFillCounts = FillCounts{tally.attempted, tally.filled, tally.failed};

  std::vector<PlannedField> reviewedDrafts;
  if (!run.automatically) {
    for (const auto& field : run.sent) {
      if (field.isGeminiDraft()) reviewedDrafts.push_back(field);
    }
  }
  auto learned = std::make_shared<int>(0);
  auto client = browser().service();
  if (!reviewedDrafts.empty() && client) {
    const std::string url = browser().address.get();
    for (const auto& field : reviewedDrafts) {
      form().answerAutosaver.enqueue(field, url,
                                        [client, learned](std::string pageURL, std::vector<PlannedField> answers) {
                                          return learningSave(client, learned, std::move(pageURL), std::move(answers));
                                        });
    }
    const bool saved = co_await form().answerAutosaver.flush();
    // The page may have moved on while the answers were saved: its own state stays.
    if (browser().pageRevision != run.revision) co_return;
    if (!saved) {
      form().assistState =
          ApplicationForm::AssistState::complete(fillLearningFailureSummary(tally.filled, tally.failedLabels));
      co_return;
    }
  }
  form().assistState =
      ApplicationForm::AssistState::complete(fillSummary(tally.filled, tally.failedLabels, *learned));
  if (tally.filled > 0 && tally.failed == 0) {
    const auto& job = browser().selectedJob.get();
    browser().dependencies().tour->recordFilledTourStep(job ? std::optional<std::string>(job->url) : std::nullopt);
  }
}

}  // namespace tavix
