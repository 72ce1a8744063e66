// Plan drafting: one scan's raw fields decoded, the choices of reviewed-choice pickers read from the
// page, the plan request to the local service, and what the application knows laid over the reply
// in a fixed order (popup and remembered answers, the saved residence, today's date, the history
// date parts a partly answered date needs, consent checkboxes) before the plan, the scanned fields and fresh answer drafts are published together.
// Also an application frame's scan result: the frame it names becomes the application frame and
// its fields are drafted, one scan request at a time.
#include <limits>
#include <set>

#include "answers/auto_apply_question.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/page_script_error.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn_holding.h"
#include "service/desktop_service.h"
#include "sites/application_answers.h"
#include "browser/page_questions.h"

namespace tavix {

namespace {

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

Task<void> ApplicationForm::draftPlan(json::Json rawFields, bool contextOnly) {
  auto self = browser().shared_from_this();  // the drafting outlives no model
  const std::string revision = browser().pageRevision;
  const std::optional<std::string> requestID = scanRequestID;
  nativeScanStage = "decoding";
  nativeScanFieldCount = rawFields.is_array() ? static_cast<int>(rawFields.size()) : 0;
  // The page scripts answer JSON values only; text that is no valid UTF-8 cannot be sent on.
  (void)rawFields.dump();
  std::vector<FormField> fields = json::decode<std::vector<FormField>>(rawFields);
  // A question whose mark of a required field sits beside its control (a radio group's legend)
  // is required all the same: left unanswered, it is asked, not found refused at the step's end.
  for (FormField& field : fields) field.required = field.required || FormField::labelMarksRequired(field.label);
  nativeScanStage = "planning";

  const std::shared_ptr<DesktopService> service = browser().service();
  if (!service) throw DesktopServiceError::backendUnavailable("Local service disconnected.");

  std::set<std::string> reviewedQuestions;
  for (const auto& question : browser().dependencies().answerMemory->reviewedChoiceQuestions(browser())) {
    reviewedQuestions.insert(AutoApplyQuestion::normalized(question));
  }
  std::vector<PlannedField> questions;
  for (const auto& field : fields) {
    if (AutoApplyQuestion::needsReviewedChoiceCatalog(field, reviewedQuestions)) questions.push_back(choiceQuestion(field));
  }
  if (!questions.empty()) {
    const CancellationTokenPtr token = co_await currentCancellation();
    const std::weak_ptr<BrowserModel> weakSelf = self;
    std::function<void()> check = [weakSelf, token, revision, requestID] {
      if (token && token->isCancelled()) throw CancellationError();
      auto model = weakSelf.lock();
      if (!model || model->pageRevision != revision || model->form().scanRequestID != requestID) throw CancellationError();
    };
    const std::vector<PlannedField> answered =
        co_await browser().dependencies().answerOverrides->readQuestionChoices(browser(), std::move(questions), check);
    std::map<std::string, std::vector<FormOption>> choices;
    for (const auto& question : answered) choices[question.id] = question.options.value_or(std::vector<FormOption>{});
    for (auto& field : fields) {
      if (auto read = choices.find(field.id); read != choices.end()) field.options = read->second;
    }
  }

  assistState = AssistState::drafting();
  std::optional<std::string> applicationID;
  if (preparation().isPreparingInBrowser.get()) applicationID = preparation().embeddedRunID;
  PlanResponse response = co_await service->plan(browser().address.get(), fields, contextOnly, false, applicationID);
  // From here to the end nothing suspends: the plan appears whole with its drafts, or not at all.
  if (browser().pageRevision != revision || scanRequestID != requestID) throw CancellationError();

  scannedFields = fields;
  reviewedAnswerIDs.clear();
  plan = std::move(response.plan);
  browser().dependencies().answerOverrides->applyPopupAnswerOverrides(browser());
  if (plan.get()) plan = browser().dependencies().answerOverrides->applySavedResidence(browser(), *plan.get());
  if (plan.get()) plan = ApplicationSystemDate::applying(*plan.get(), fields, ApplicationSystemDate::today());
  if (plan.get()) plan = ApplicationHistoryDates::requiringPartlyAnsweredDates(*plan.get());
  const std::shared_ptr<BrowserModel> owner = browser().tabOwner();
  const BrowserModel& preferenceHolder = owner ? *owner : browser();
  const bool checkboxes = preferenceHolder.dependencies().answerMemory->automaticCheckboxesEnabled();
  if (plan.get()) plan = browser().dependencies().answerMemory->applyCheckboxPolicy(*plan.get(), checkboxes);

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
    const std::optional<Job>& job = browser().selectedJob.get();
    browser().dependencies().tour->recordScannedTourStep(job ? std::optional<std::string>(job->url) : std::nullopt);
  }
}

void ApplicationForm::awaitFrameScanResults(const std::string& requestID, bool framesCounted) {
  scanRequestID = requestID;
  frameScanFailed_ = false;
  frameAnswersAwaited_ = framesCounted ? std::optional<int>(std::numeric_limits<int>::max()) : std::nullopt;
  frameAnswersHeard_ = 0;
  quietFrame_.reset();
  frameScanQuestion_ = browser().webFrames().ask(browser::frameScanQuestion(requestID));
  frameScanErrorQuestion_ = browser().webFrames().ask(browser::frameScanErrorQuestion(requestID));
}

void ApplicationForm::expectFrameScanAnswers(int frames) {
  frameAnswersAwaited_ = frames;
  settleQuietFrame();
}

void ApplicationForm::heardFrameScanAnswer() {
  ++frameAnswersHeard_;
  settleQuietFrame();
}

void ApplicationForm::takeQuietFrameScanResult(const FrameInfo& frame) {
  if (draftingScanRequest_ == scanRequestID) return;
  if (!quietFrame_) quietFrame_ = frame;
  settleQuietFrame();
}

void ApplicationForm::settleQuietFrame(bool whatever) {
  if (!quietFrame_ || assistState->kind != AssistState::Case::scanning) return;
  if (!whatever && frameAnswersAwaited_ && frameAnswersHeard_ < *frameAnswersAwaited_) return;
  const FrameInfo frame = *quietFrame_;
  quietFrame_.reset();
  takeFrameScanResult(json::Json::array(), frame, true);
}

void ApplicationForm::takeFrameScanResult(json::Json fields, const FrameInfo& frame, bool withoutQuestions) {
  // The result being drafted stays the application's; another frame's answer to the same
  // request starts no second draft.
  if (draftingScanRequest_ == scanRequestID) return;
  // A frame that answers with fields is the application, whatever a quiet frame said.
  if (!withoutQuestions) quietFrame_.reset();

  planUsesEmbeddedFrame = true;
  browser().applicationFrame = frame;
  browser().applicationFrameURL = frame.url;
  if (withoutQuestions) {
    scannedFields.clear();
    answerDrafts = std::map<std::string, std::string>{};
    plan = FieldPlan{};
    reviewedAnswerIDs.clear();
    assistState = AssistState::planned();
    return;
  }
  draftingScanRequest_ = scanRequestID;
  spawnHolding(browser().shared_from_this(), draftFrameScanResult(std::move(fields), *scanRequestID));
}

Task<void> ApplicationForm::draftFrameScanResult(json::Json fields, std::string requestID) {
  struct Finished {
    ApplicationForm& form;
    const std::string& requestID;
    ~Finished() {
      if (form.draftingScanRequest_ == requestID) form.draftingScanRequest_.reset();
    }
  } finished{*this, requestID};
  std::exception_ptr failure;
  try {
    co_await draftPlan(std::move(fields), scanUsesContextOnly);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || scanRequestID != requestID) co_return;
  if (isCancellation(failure)) {
    recordScanDiagnostic(nativeScanStage, "cancelled", failure);
  } else {
    const std::string message = describeError(failure, "Unknown error");
    recordScanDiagnostic(nativeScanStage, "failed", failure);
    assistState = AssistState::failed(message);
  }
}

}  // namespace tavix
