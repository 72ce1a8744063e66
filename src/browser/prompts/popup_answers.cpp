// Popup answers and their account scope: the answers given in the questions popup kept per job on
// the tab's owner, loaded back from the answer files once per scope, laid over every new plan of
// the job, and the reusable ones promoted into the applicant Context once per scope.
#include <set>

#include "answers/auto_apply_question.h"
#include "answers/option_harvest.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/prompts/browser_prompts.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

constexpr const char* kPopupSource = "human popup";
// Reusable answers go to Context in requests of at most this many.
constexpr std::size_t kPromotionChunk = 100;

// A question made only to apply the answer rules to one field of the selected job.
AutoApplyQuestion ruleQuestion(const PlannedField& field, const std::optional<Job>& job) {
  AutoApplyQuestion question;
  question.field = field;
  if (job) question.jobs.push_back(*job);
  return question;
}

// Thrown when the promotion must stop without a message for the user.
CancellationError promotionCancelled() { return CancellationError(); }

}  // namespace

BrowserModel& popupOwner(BrowserModel& browser) {
  const std::shared_ptr<BrowserModel> owner = browser.tabOwner();
  return owner ? *owner : browser;
}

void BrowserPrompts::ensurePopupAnswerScope() {
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  if (&owner != this) return owner.ensurePopupAnswerScope();
  const std::string scope = browser().workdayCredentialScope();
  if (popupAnswerScope == scope) return;
  popupAnswerOverrides.clear();
  popupChoiceOverrides.clear();
  loadedPopupJobs.clear();
  popupAnswerScope = scope;
}

void BrowserPrompts::restoreApplicationAnswers(const Job& job) {
  ensurePopupAnswerScope();
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  if (&owner != this) return owner.restoreApplicationAnswers(job);
  if (loadedPopupJobs.contains(job.url)) return;
  const std::shared_ptr<ApplicationAnswerStore>& store = browser().dependencies().answerStore;
  if (!store) return;
  std::map<std::string, ApplicationAnswerStore::Entry> stored;
  try {
    stored = store->load(browser().workdayCredentialScope(), job.url);
  } catch (...) {
    return;  // read again at the next plan of the job
  }
  for (const auto& [key, entry] : stored) {
    auto& answers = popupAnswerOverrides[job.url];
    if (answers.contains(key)) continue;
    answers[key] = entry.value;
    popupChoiceOverrides[job.url][key] = entry.options;
  }
  loadedPopupJobs.insert(job.url);
}

void BrowserPrompts::applyPopupAnswerOverrides() {
  ensurePopupAnswerScope();
  const std::optional<Job> job = browser().selectedJob.get();
  const std::optional<FieldPlan>& current = form().plan.get();
  if (!job || !current) return;
  restoreApplicationAnswers(*job);
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  const auto jobAnswers = owner.popupAnswerOverrides.find(job->url);
  if (jobAnswers == owner.popupAnswerOverrides.end() || jobAnswers->second.empty()) return;
  const std::map<std::string, std::string>& answers = jobAnswers->second;

  const auto approved = [&](const PlannedField& field) -> std::optional<PlannedField> {
    if (!AutoApplyQuestion::answerable(field)) return std::nullopt;
    const std::string key = AutoApplyQuestion::overrideKey(field);
    const auto answer = answers.find(key);
    if (answer == answers.end()) return std::nullopt;
    // The choices the popup offered for the question, else the field's own; the popup's stand
    // over the field's own when they are the second level of what the field lists (the scan reads
    // only a Workday prompt's first level).
    const std::vector<FormOption>* offered = nullptr;
    if (const auto jobChoices = owner.popupChoiceOverrides.find(job->url); jobChoices != owner.popupChoiceOverrides.end()) {
      if (const auto stored = jobChoices->second.find(key); stored != jobChoices->second.end()) offered = &stored->second;
    }
    std::optional<std::vector<FormOption>> choices;
    if (field.options && !field.options->empty()) {
      choices = field.options;
      if (offered && OptionHarvest::offersLevelsOf(*field.options, *offered)) choices = *offered;
    } else if (offered) {
      choices = *offered;
    }
    PlannedField checked;
    checked.id = field.id;
    checked.label = field.label;
    checked.type = field.type;
    checked.required = field.required;
    checked.reason = field.reason;
    checked.options = choices;
    const std::optional<std::string> accepted = ruleQuestion(checked, job).acceptedValue(answer->second);
    if (!accepted) return std::nullopt;
    PlannedField version;
    version.id = field.id;
    version.label = field.label;
    version.type = field.type;
    version.value = *accepted;
    version.source = kPopupSource;
    version.required = field.required;
    version.options = choices;
    version.historySection = field.historySection;
    version.historyIndex = field.historyIndex;
    version.historyKey = field.historyKey;
    return version;
  };

  FieldPlan next = *current;
  next.planned.clear();
  for (const auto& field : current->planned) next.planned.push_back(approved(field).value_or(field));
  std::set<std::string> moved;
  for (const auto& field : ApplicationForm::editableManualFields(*current)) {
    if (auto version = approved(field)) {
      moved.insert(version->id);
      next.planned.push_back(std::move(*version));
    }
  }
  std::erase_if(next.manual, [&](const PlannedField& field) { return moved.contains(field.id); });
  next.summary.safe = static_cast<std::int64_t>(next.planned.size());
  next.summary.manual = static_cast<std::int64_t>(next.manual.size());
  next.summary.ignored = static_cast<std::int64_t>(next.ignored.size());
  form().plan = std::move(next);
}

void BrowserPrompts::recordHistoryAnswer(const PlannedField& field, const std::string& text) {
  const std::optional<Job> job = browser().selectedJob.get();
  if (!job) return;
  ensurePopupAnswerScope();
  BrowserPrompts& owner = popupOwner(browser()).prompts();
  const std::string key = AutoApplyQuestion::overrideKey(field);
  auto& answers = owner.popupAnswerOverrides[job->url];
  if (const auto accepted = ruleQuestion(field, job).acceptedValue(text)) {
    answers[key] = *accepted;
  } else {
    answers.erase(key);
  }
}

Task<void> BrowserPrompts::promotePopupAnswersToUserContext() {
  auto self = browser().shared_from_this();
  BrowserModel& ownerBrowser = popupOwner(browser());
  if (&ownerBrowser != &browser()) {
    auto owner = ownerBrowser.shared_from_this();
    co_await owner->prompts().promotePopupAnswersToUserContext();
    co_return;
  }
  const std::string scope = browser().workdayCredentialScope();
  if (promotedPopupContextScopes.contains(scope)) co_return;
  const std::shared_ptr<DesktopService> service = browser().service();
  const std::shared_ptr<ApplicationAnswerStore> store = browser().dependencies().answerStore;
  if (!service || !store) co_return;

  const auto reportSkipped = [&](const ApplicationAnswerStore::ReusableAnswers& collected) {
    for (const auto& skipped : collected.skipped) {
      browser().dependencies().diagnostics->recordNativeDiagnostic(
          browser(), "decoding", "failed",
          std::make_exception_ptr(std::runtime_error(skipped.file.string() + ": " + skipped.message)));
    }
  };
  const ApplicationAnswerStore::ReusableAnswers probe = store->reusableContextFields(scope, {});
  reportSkipped(probe);
  if (probe.fields.empty()) {
    promotedPopupContextScopes.insert(scope);
    co_return;
  }
  // What Context already answers is read afresh: answers saved since it was last loaded (or by a
  // promotion that failed part-way) are not sent again.
  co_await service->refreshContext();
  const std::optional<ApplicantContext> context = service->context.get();
  if (!context) {
    throw DesktopServiceError::server(
        "Applicant Context could not be loaded before restoring your answers. Retry preparation.");
  }
  std::set<std::string> known;
  for (const auto& answer : context->answers) known.insert(AutoApplyQuestion::normalized(answer.question));
  const std::vector<PlannedField> answers = store->reusableContextFields(scope, known).fields;
  for (std::size_t start = 0; start < answers.size(); start += kPromotionChunk) {
    co_await checkCancellation();
    if (browser().workdayCredentialScope() != scope) throw promotionCancelled();
    const std::optional<Job> job = browser().selectedJob.get();
    const std::size_t end = std::min(start + kPromotionChunk, answers.size());
    std::vector<PlannedField> batch(answers.begin() + static_cast<std::ptrdiff_t>(start),
                                    answers.begin() + static_cast<std::ptrdiff_t>(end));
    // Named before the co_await: a conditional's temporary inside it is destroyed twice by GCC 12.
    std::string url = job ? job->url : "";
    const SavedAnswersResponse reply = co_await service->saveReviewedAnswers(std::move(url), std::move(batch));
    if (reply.saved != static_cast<std::int64_t>(end - start)) {
      throw DesktopServiceError::server(
          "Some earlier popup answers could not be saved to user Context. Retry preparation.");
    }
  }
  if (browser().workdayCredentialScope() != scope) throw promotionCancelled();
  promotedPopupContextScopes.insert(scope);
}

}  // namespace tavix
