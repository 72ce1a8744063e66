// The application agent's work on one step (see the header).
#include "browser/preparation/application_agent_work.h"

#include <algorithm>

#include "answers/auto_apply_question.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/cancellation.h"
#include "service/desktop_service.h"
#include "sites/location_choice.h"
#include "platform/text/regex.h"
#include "scripts/application_flow.h"
#include "sites/application_question_recovery.h"
#include "sites/page_state_rules.h"

namespace tavix::ApplicationAgentWork {

namespace {

constexpr const char* kMismatchedChoiceReason = "Stored answer does not exactly match an available option.";
constexpr const char* kDefaultProgressMessage = "Preparing application";

const text::Regex& advancePattern() {
  static const text::Regex pattern("^(next|continue|save and continue|review)(\\b|$)", {.caseInsensitive = true});
  return pattern;
}

bool isFieldAction(const std::string& kind) { return kind == "input" || kind == "select" || kind == "query_catalog"; }

bool required(const PlannedField& field) { return field.required.value_or(false); }

std::set<std::string> approvedFieldIDs(const EmbeddedBrowserSnapshot& snapshot) {
  std::set<std::string> ids;
  for (const EmbeddedApprovedValue& value : snapshot.approved) {
    if (value.fieldID) ids.insert(*value.fieldID);
  }
  return ids;
}

}  // namespace

bool agentMayFill(bool autofill, const std::vector<PlannedField>& missing, const EmbeddedBrowserSnapshot& snapshot) {
  if (autofill) return false;
  const std::set<std::string> approved = approvedFieldIDs(snapshot);
  return std::ranges::any_of(missing, [&](const PlannedField& field) { return approved.contains(field.id); });
}

void prepareSnapshot(EmbeddedBrowserSnapshot& snapshot, bool autofill, bool scanSucceeded,
                     const std::vector<PlannedField>& missing) {
  snapshot.nativeReady = scanSucceeded;
  if (autofill) return;
  snapshot.agentOnlyFilling = true;
  std::vector<std::string> labels;
  labels.reserve(missing.size());
  for (const PlannedField& field : missing) {
    std::optional<std::string> pageLabel;
    if (snapshot.fieldLabels) {
      if (const auto found = snapshot.fieldLabels->find(field.id); found != snapshot.fieldLabels->end()) {
        pageLabel = found->second;
      }
    }
    labels.push_back(pageLabel.value_or(field.label));
  }
  snapshot.missing = std::move(labels);
}

bool isAdvanceControl(const EmbeddedBrowserControl& control) {
  return !control.final && advancePattern().search(control.label);
}

bool isFinalReview(const EmbeddedBrowserSnapshot& snapshot, const StepFacts& step) {
  if (step.historyEntryEditing || !step.scanSucceeded || !snapshot.final) return false;
  if (std::ranges::any_of(snapshot.controls, isAdvanceControl)) return false;
  return snapshot.hasForm || step.resumeAttached || step.keptExistingResume || step.withoutResumeStep;
}

bool holdsAllItAsks(const EmbeddedBrowserSnapshot& snapshot, const StepFacts& step) {
  if (step.historyEntryEditing || !step.scanSucceeded || !snapshot.hasForm || snapshot.final) return false;
  if (snapshot.validationError || !snapshot.blocked.empty() || !snapshot.missing.empty()) return false;
  if (snapshot.hasResume && !step.resumeAttached && !step.keptExistingResume) return false;
  // A button of the page that may move it on, other than the form's own entry actions, leaves the
  // page to the agent.
  static const text::Regex entryAction(
      "^(?:add|remove|delete|upload|attach|replace|clear|edit|cancel|back|previous|show|hide|close|browse|"
      "choose|select file|autofill)\\b",
      {.caseInsensitive = true});
  return std::ranges::none_of(snapshot.controls, [](const EmbeddedBrowserControl& control) {
    if (isAdvanceControl(control)) return true;
    const bool button = control.type == "button" || control.type == "submit";
    return button && !control.fieldID && !control.forbidden.value_or(false) && !entryAction.search(control.label);
  });
}

std::string statusLine(bool finalReview, bool autofill, bool hasForm) {
  if (finalReview) return kCheckingFinalMessage;
  if (autofill || !hasForm) return kCheckingNextStepMessage;
  return kChoosingFieldMessage;
}

std::string modelDisplayName(const std::optional<std::string>& model) {
  static const std::map<std::string, std::string> kNames = {
      {"orrin-6.1", "Orrin 6.1"}, {"pesk-6", "Pesk 6"}, {"DeepSeek-V4.1-Flash", "DeepSeek V4.1 Flash"}};
  if (!model) return "Application agent";
  const auto found = kNames.find(*model);
  return found == kNames.end() ? *model : found->second;
}

std::string progressLine(const EmbeddedBrowserDecision& decision) {
  const std::string message = decision.action.message.value_or(kDefaultProgressMessage);
  if (decision.modelCalled == false) return "Native tools · " + message;
  return modelDisplayName(decision.model) + " · " + std::to_string(decision.turns) + "/100 turns · " + message;
}

std::optional<std::string> authorizationRefusal(bool autofill, const EmbeddedBrowserDecision& decision) {
  if (autofill || !isFieldAction(decision.action.kind) || decision.modelCalled == true) return std::nullopt;
  return kUnauthorizedFieldAction;
}

std::optional<std::string> actionRefusal(const EmbeddedBrowserAction& action, const EmbeddedBrowserSnapshot& snapshot) {
  const std::string& kind = action.kind;
  if (kind == "wait" || kind == "done" || kind == "scroll") return std::nullopt;
  const EmbeddedBrowserControl* control = nullptr;
  if (action.target) {
    const auto found = std::ranges::find(snapshot.controls, *action.target, &EmbeddedBrowserControl::id);
    if (found != snapshot.controls.end()) control = &*found;
  }
  if (control == nullptr) return kUnknownTargetRefused;
  if (control->final) return kFinalControlRefused;
  if (control->forbidden.value_or(false)) return kForbiddenControlRefused;
  return std::nullopt;
}

std::optional<std::string> advanceLabel(const EmbeddedBrowserAction& action, const EmbeddedBrowserSnapshot& snapshot) {
  if (action.kind != "click" || !action.target) return std::nullopt;
  const auto control = std::ranges::find(snapshot.controls, *action.target, &EmbeddedBrowserControl::id);
  if (control == snapshot.controls.end() || !advancesStep(control->label)) return std::nullopt;
  return control->label;
}

bool advanceNotTaken(const PageChange& change) {
  return change.kind == PageChange::Kind::pageError || change.kind == PageChange::Kind::unchanged;
}

AfterFailure afterFailedAction(bool advanceRefused, std::int64_t failedBefore) {
  if (advanceRefused) return AfterFailure::failAtOnce;
  return failedBefore + 1 < kFailedActionLimit ? AfterFailure::retry : AfterFailure::giveUp;
}

json::Json actionEventResult(bool succeeded, std::int64_t turn) {
  return json::Json{{"succeeded", succeeded}, {"turn", turn}};
}

bool doneGoesBack(const EmbeddedBrowserSnapshot& decided, const EmbeddedBrowserSnapshot& now,
                  const std::vector<FormField>& scanned) {
  const std::vector<std::string> unscannedNow = unscannedQuestions(now, scanned);
  if (canResumeNativePreparation(now, decided)) return true;
  if (unscannedNow.empty()) return false;
  return unscannedNow != unscannedQuestions(decided, scanned);
}

std::optional<FinishReport> doneWithoutPageCheck(bool finalReview, const EmbeddedBrowserAction& action,
                                                 const std::vector<std::string>& questionsLeft) {
  const bool handsToUser = action.reviewStatus == "needs_user";
  if (finalReview && !handsToUser) return std::nullopt;
  const char* fallback = finalReview ? kUnresolvedReviewMessage : kReviewBeforeContinuingMessage;
  FinishReport report{false, handsToUser ? action.message.value_or(fallback) : fallback, {}};
  for (const std::string& question : questionsLeft) {
    if (std::ranges::find(report.missing, question) == report.missing.end()) report.missing.push_back(question);
  }
  return report;
}

FinishReport reviewFinish(const ApplicationReview& review) {
  return FinishReport{review.canSubmit, review.canSubmit ? kReadyMessage : kNeedsAttentionMessage, review.missing};
}

json::Json reviewScriptArguments(const ReviewRequest& request) {
  json::Json fields = json::Json::array();
  for (const FormField& field : request.scannedFields) fields.push_back(field.toJson());
  json::Json arguments = json::Json::object();
  arguments["fields"] = std::move(fields);
  arguments["resumeName"] = request.resumeName;
  arguments["resumeHash"] = request.resumeHash;
  arguments["requireResumeUpload"] =
      request.pageHasResumeInput || (!request.resumeAttached && !request.withoutResumeStep);
  arguments["expectedURL"] = request.expectedURL;
  arguments["submit"] = false;
  if (request.withoutSubmitControl) arguments["requireSubmitControl"] = false;
  return arguments;
}

Task<ApplicationReview> checkReviewPage(BrowserModel& tab, const ReviewRequest& request) {
  json::Json result =
      co_await tab.callInApplicationFrame(scripts::applicationReviewScript(), reviewScriptArguments(request));
  if (result.is_null()) result = json::Json::object();
  co_return ApplicationReview::fromJson(result);
}

QuestionsLeft sortQuestionsLeft(const std::vector<PlannedField>& missing, const std::set<std::string>& deferred,
                                const std::vector<PlannedField>& approved, const std::set<std::string>& savedLocation) {
  QuestionsLeft left;
  const ApplicationQuestionRecovery::Partition partition = ApplicationQuestionRecovery::partition(missing, approved);
  for (const PlannedField& field : approved) {
    if (field.value) left.approvedValues.emplace(field.id, *field.value);
  }
  std::set<std::string> mismatchedIDs;
  for (const PlannedField& field : missing) {
    if (field.reason == kMismatchedChoiceReason) mismatchedIDs.insert(field.id);
  }
  std::set<std::string> unconfirmed = savedLocation;
  for (const PlannedField& field : partition.supplied) unconfirmed.insert(field.id);
  unconfirmed.insert(mismatchedIDs.begin(), mismatchedIDs.end());

  std::int64_t missingContext = 0;
  for (const PlannedField& field : missing) {
    if (required(field) && !unconfirmed.contains(field.id) && !deferred.contains(field.id)) ++missingContext;
  }
  const auto unconfirmedSupplied = std::ranges::count_if(
      partition.supplied, [&](const PlannedField& field) { return !mismatchedIDs.contains(field.id); });
  left.eventResult = json::Json{{"missing_context_count", missingContext},
                                {"incompatible_choice_count", static_cast<std::int64_t>(mismatchedIDs.size())},
                                {"unconfirmed_field_count", static_cast<std::int64_t>(unconfirmedSupplied)}};

  for (const PlannedField& reported : missing) {
    if (savedLocation.contains(reported.id) || deferred.contains(reported.id)) continue;
    if (reported.reason == ApplicationQuestionRecovery::missingWorkExample) continue;
    if (!AutoApplyQuestion::answerable(reported)) continue;
    // The page shows it unanswered or refused: the job goes no further without it, whatever the
    // scan read of its required mark.
    PlannedField field = reported;
    field.required = true;
    if (!unconfirmed.contains(field.id)) {
      left.candidates.push_back(std::move(field));
    } else if (std::optional<PlannedField> review = AutoApplyQuestion::reviewingUnconfirmedChoice(field)) {
      left.candidates.push_back(std::move(*review));
    } else {
      // A typed control that did not keep the approved value: asked as itself, without that value.
      field.value.reset();
      field.source.reset();
      left.candidates.push_back(std::move(field));
    }
  }

  std::vector<std::string> unconfirmedLabels;
  bool anyDeferred = false;
  for (const PlannedField& field : missing) {
    left.missingLabels.push_back(field.label);
    if (deferred.contains(field.id)) anyDeferred = true;
    if (unconfirmed.contains(field.id)) unconfirmedLabels.push_back(field.label);
  }
  if (anyDeferred) {
    left.message = kDeferredContextMessage;
  } else if (unconfirmed.empty()) {
    left.message = kNeedsAttentionInReviewMessage;
  } else {
    std::string listed;
    for (const std::string& label : unconfirmedLabels) listed += (listed.empty() ? "" : ", ") + label;
    left.message = "Review the fields the website did not confirm: " + listed + ".";
  }
  return left;
}

std::vector<PlannedField> openQuestions(const std::vector<PlannedField>& withChoices, const Job& job,
                                        const std::set<std::string>& answeredKeys,
                                        const std::map<std::string, std::string>& approvedValues) {
  std::vector<PlannedField> open;
  for (const PlannedField& field : withChoices) {
    if (answeredKeys.contains(AutoApplyQuestion::key(field, job.url))) continue;
    const AutoApplyQuestion question{.id = "", .field = field, .jobs = {job}, .relatedFields = {}};
    const auto approved = approvedValues.find(field.id);
    const std::optional<std::string> value =
        approved == approvedValues.end() ? std::nullopt : std::optional<std::string>(approved->second);
    if (question.needsApplicantAnswer(value)) open.push_back(field);
  }
  return open;
}

Task<std::vector<PlannedField>> questionsLeftToTheApplicant(PreparationRun& run) {
  if (!run.progress.scanReady || !run.tab->form().plan.get()) co_return std::vector<PlannedField>{};
  std::vector<PlannedField> left;
  try {
    left = co_await run.tab->form().questionsLeftToTheApplicant();
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    left.clear();  // a page that cannot say names nothing more
  }
  run.check();
  co_return left;
}

void nameQuestionsLeft(FinishReport& report, const std::vector<PlannedField>& questions) {
  for (const PlannedField& field : questions) {
    if (std::ranges::find(report.missing, field.label) == report.missing.end()) report.missing.push_back(field.label);
    if (AutoApplyQuestion::asksConsent(field) && report.ready) {
      report.ready = false;
      report.message = kNeedsAttentionMessage;
    }
  }
}

void parkQuestions(PreparationRun& run, std::vector<PlannedField> open) {
  std::erase_if(open, [](const PlannedField& field) { return AutoApplyQuestion::asksConsent(field); });
  const std::optional<BrowserReviewRun> review = run.model.preparation().browserAutomationResult.get();
  if (open.empty() || !review) return;
  BrowserPrompts& driving = run.model.prompts();
  std::erase_if(driving.pendingApplicationQuestions,
                [&](const PendingApplicationQuestions& parked) { return parked.job.url == run.job.url; });
  driving.pendingApplicationQuestions.push_back(
      PendingApplicationQuestions{run.job, run.tab->tabID, run.tab->pageRevision, *review, std::move(open)});
}

Task<void> finishMissingQuestions(PreparationRun& run, std::vector<PlannedField> missing,
                                  std::set<std::string> deferred) {
  const std::shared_ptr<BrowserModel> tab = run.tab;
  const std::optional<ApplicantContext> context = run.service->context.get();
  std::set<std::string> savedLocation;
  for (const PlannedField& field : missing) {
    if (ApplicationLocationChoice::alreadyAnswered(field, context)) savedLocation.insert(field.id);
  }
  QuestionsLeft left = sortQuestionsLeft(missing, deferred, tab->form().effectiveApprovedFields(), savedLocation);
  if (run.run) {
    co_await run.recordEvent("prepare-native-form", left.eventResult);
    run.check();
  }
  const std::vector<PlannedField> withChoices =
      co_await tab->prompts().popupQuestionsWithChoices(std::move(left.candidates), run.checker());
  BrowserPrompts& driving = run.model.prompts();
  std::vector<PlannedField> open = openQuestions(withChoices, run.job, driving.answeredPopupKeys, left.approvedValues);
  run.check();
  const std::string message = open.empty() ? left.message : std::string(kQuestionsReadyMessage);
  // The questions the run leaves beside those that stop it: named, and asked with them.
  const std::vector<PlannedField> beside = co_await questionsLeftToTheApplicant(run);
  FinishReport report{false, message, std::move(left.missingLabels)};
  nameQuestionsLeft(report, beside);
  for (const PlannedField& field : openQuestions(beside, run.job, driving.answeredPopupKeys, left.approvedValues)) {
    if (std::ranges::find(open, field.id, &PlannedField::id) == open.end()) open.push_back(field);
  }
  co_await run.finish(false, report.message, std::move(report.missing));
  parkQuestions(run, std::move(open));
}

Task<void> finishAfterFailure(PreparationRun& run, std::exception_ptr failure) {
  std::vector<PlannedField> unanswered;
  if (run.progress.scanReady) unanswered = co_await run.tab->form().missingAutoApplyQuestions();
  run.check();
  if (unanswered.empty()) run.endWith(failure);
  co_await finishMissingQuestions(run, std::move(unanswered), run.deferredQuestions);
}

}  // namespace tavix::ApplicationAgentWork
