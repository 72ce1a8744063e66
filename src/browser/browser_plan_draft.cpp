// Plan drafting: one scan's raw fields decoded, the choices of reviewed-choice pickers read from the
// page, the plan request to the local service, and what the application knows laid over the reply
// in a fixed order (popup and remembered answers, the saved residence, today's date, consent
// checkboxes) before the plan, the scanned fields and fresh answer drafts are published together.
#include <set>

#include "browser/browser_model.h"
#include "browser/preparation/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"
#include "sites/application_answers.h"

namespace tavix {

namespace {

// A question as saved answers are matched: lower case, runs of white space and "*" as one space.
std::string normalizedQuestion(std::string_view question) {
  static const text::Regex runs("[\\s*]+");
  return text::trimWhitespaceAndNewlines(runs.replacingMatches(text::lowercased(question), " "));
}

// A custom picker whose options the scan did not read and whose question has a reviewed choice
// saved in Context: its choices are read from the page before planning.
bool needsReviewedChoiceCatalog(const FormField& field, const std::set<std::string>& questions) {
  return field.type == "combobox" && !field.historySection && field.options.empty() &&
         questions.contains(normalizedQuestion(field.label));
}

PlannedField choiceQuestion(const FormField& field) {
  PlannedField question;
  question.id = field.id;
  question.label = field.label;
  question.type = field.type;
  question.required = field.required;
  question.options = std::vector<FormOption>{};
  return question;
}

}  // namespace

Task<void> BrowserModel::draftPlan(json::Json rawFields, bool contextOnly) {
  auto self = shared_from_this();  // the drafting outlives no model
  const std::string revision = pageRevision;
  const std::optional<std::string> requestID = scanRequestID;
  nativeScanStage = "decoding";
  nativeScanFieldCount = rawFields.is_array() ? static_cast<int>(rawFields.size()) : 0;
  // The page scripts answer JSON values only; text that is no valid UTF-8 cannot be sent on.
  (void)rawFields.dump();
  std::vector<FormField> fields = json::decode<std::vector<FormField>>(rawFields);
  nativeScanStage = "planning";

  const std::shared_ptr<DesktopService> service = service_.lock();
  if (!service) throw DesktopServiceError::backendUnavailable("Local service disconnected.");

  std::set<std::string> reviewedQuestions;
  for (const auto& question : dependencies_.answerMemory->reviewedChoiceQuestions(*this)) {
    reviewedQuestions.insert(normalizedQuestion(question));
  }
  std::vector<PlannedField> questions;
  for (const auto& field : fields) {
    if (needsReviewedChoiceCatalog(field, reviewedQuestions)) questions.push_back(choiceQuestion(field));
  }
  if (!questions.empty()) {
    const CancellationTokenPtr token = co_await currentCancellation();
    const std::weak_ptr<BrowserModel> weakSelf = self;
    std::function<void()> check = [weakSelf, token, revision, requestID] {
      if (token && token->isCancelled()) throw CancellationError();
      auto model = weakSelf.lock();
      if (!model || model->pageRevision != revision || model->scanRequestID != requestID) throw CancellationError();
    };
    const std::vector<PlannedField> answered = co_await dependencies_.answerOverrides->readQuestionChoices(*this, std::move(questions), check);
    std::map<std::string, std::vector<FormOption>> choices;
    for (const auto& question : answered) choices[question.id] = question.options.value_or(std::vector<FormOption>{});
    for (auto& field : fields) {
      if (auto read = choices.find(field.id); read != choices.end()) field.options = read->second;
    }
  }

  assistState = AssistState::drafting();
  std::optional<std::string> applicationID;
  if (preparation().isPreparingInBrowser.get()) applicationID = preparation().embeddedRunID;
  PlanResponse response = co_await service->plan(address.get(), fields, contextOnly, false, applicationID);
  // From here to the end nothing suspends: the plan appears whole with its drafts, or not at all.
  if (pageRevision != revision || scanRequestID != requestID) throw CancellationError();

  scannedFields = fields;
  reviewedAnswerIDs.clear();
  plan = std::move(response.plan);
  dependencies_.answerOverrides->applyPopupAnswerOverrides(*this);
  if (plan.get()) plan = dependencies_.answerOverrides->applySavedResidence(*this, *plan.get());
  if (plan.get()) plan = ApplicationSystemDate::applying(*plan.get(), fields, ApplicationSystemDate::today());
  const std::shared_ptr<BrowserModel> owner = tabOwner_.lock();
  const BrowserModel& preferenceHolder = owner ? *owner : *this;
  const bool checkboxes = preferenceHolder.dependencies_.answerMemory->automaticCheckboxesEnabled();
  if (plan.get()) plan = dependencies_.answerMemory->applyCheckboxPolicy(*plan.get(), checkboxes);

  std::map<std::string, std::string> drafts;
  if (const auto& current = plan.get()) {
    for (const auto& field : current->planned) drafts.emplace(field.id, field.value.value_or(""));
    for (const auto& field : editableManualFields(*current)) drafts.emplace(field.id, field.value.value_or(""));
    nativeScanPlannedCount = static_cast<int>(current->planned.size());
  }
  answerDrafts = std::move(drafts);
  assistState = AssistState::planned();
  recordScanDiagnostic("scan", "succeeded");
  if (!fields.empty()) {
    const std::optional<Job>& job = selectedJob.get();
    dependencies_.tour->recordScannedTourStep(job ? std::optional<std::string>(job->url) : std::nullopt);
  }
}

}  // namespace tavix
