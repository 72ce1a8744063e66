// Finishing a batch: gather, ask once, continue each application; and the saved reviews.
#include "browser/batch/batch_finish.h"

#include <algorithm>

#include "answers/application_answer_store.h"
#include "answers/auto_apply_question.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation/application_agent_work.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation_state.h"
#include "browser/prompts/answer_keeping.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "platform/async/cancellation.h"
#include "browser/sign_in/workday_sign_in.h"
#include "scripts/application_flow.h"
#include "service/desktop_service.h"

namespace tavix::auto_apply {

namespace {

// Whether a question is asked for the job at `url` alone.
bool asksOnlyFor(const AutoApplyQuestion& question, const std::string& url) {
  return std::ranges::all_of(question.jobs, [&](const Job& job) { return job.url == url; });
}

}  // namespace

namespace {

// What a finish is tied to: the question batch, the account and its connection when it began.
class BatchIdentity {
 public:
  explicit BatchIdentity(BrowserModel& model)
      : model_(model),
        batchID_(model.prompts().currentQuestionBatchID()),
        subject_(HostedAccountModel::shared().accountSubject()),
        connected_(HostedAccountModel::shared().connected.get()) {}

  // Throws CancellationError when the task was cancelled or the batch, account or connection changed.
  Task<void> check() const {
    co_await checkCancellation();
    const HostedAccountModel& account = HostedAccountModel::shared();
    if (model_.prompts().currentQuestionBatchID() != batchID_ || account.accountSubject() != subject_ ||
        account.connected.get() != connected_) {
      throw CancellationError();
    }
  }

 private:
  BrowserModel& model_;
  std::string batchID_;
  std::optional<std::string> subject_;
  bool connected_;
};

// The tab the entry was parked in, while it still shows the page it was parked on.
std::shared_ptr<BrowserModel> parkedTab(BrowserModel& model, const PendingApplicationQuestions& entry) {
  for (const auto& tab : model.tabs()) {
    if (tab->tabID != entry.tabID) continue;
    if (tab->pageRevision != entry.revision) return nullptr;
    if (webViewAddress(*tab) != std::optional<std::string>(entry.review.url)) return nullptr;
    return tab;
  }
  return nullptr;
}

// The results of the two events of a job's questions (made outside the coroutine: GCC 12 rejects
// these braced lists in a coroutine's frame).
json::Json questionsAsked(long asked, long firstAsked) {
  return json::Json{{"missing_count", asked}, {"question_count", firstAsked}};
}

json::Json answersReceived(long answered) { return json::Json{{"succeeded", true}, {"answer_count", answered}}; }

bool matches(const PendingApplicationQuestions& entry, const std::optional<std::string>& jobURL) {
  return !jobURL || entry.job.url == *jobURL;
}

bool asks(const AutoApplyQuestion& question, const std::string& jobURL) {
  return std::ranges::any_of(question.jobs, [&](const Job& job) { return job.url == jobURL; });
}

FormField contextQuestion(const PlannedField& field) {
  FormField asked;
  asked.id = field.id;
  asked.label = field.label;
  asked.type = field.type;
  asked.historySection = field.historySection;
  asked.historyIndex = field.historyIndex;
  asked.historyKey = field.historyKey;
  asked.required = field.required.value_or(false);
  asked.options = field.options.value_or(std::vector<FormOption>{});
  return asked;
}

// Adds the entry's fields that the Context did not answer to the pass's questions. Returns false
// when the entry's page changed meanwhile (it then adds nothing).
Task<bool> gather(BrowserModel& model, const std::shared_ptr<DesktopService>& service, const BatchIdentity& identity,
                  const PendingApplicationQuestions& entry, std::vector<AutoApplyQuestion>& questions) {
  if (!parkedTab(model, entry)) co_return false;
  std::vector<FormField> asked;
  for (const PlannedField& field : entry.fields) {
    if (field.reason != std::optional<std::string>(AutoApplyQuestion::requiredChoiceReview)) {
      asked.push_back(contextQuestion(field));
    }
  }
  std::optional<PlanResponse> plan;
  if (!asked.empty() && service) {
    plan = co_await service->plan(entry.job.url, std::move(asked), true, false, std::nullopt);
  }
  co_await identity.check();
  if (!parkedTab(model, entry)) co_return false;
  std::set<std::string> answered;
  std::map<std::string, std::string> groups;
  if (plan) {
    for (const PlannedField& field : plan->plan.planned) {
      if (!field.isGeminiDraft() && nilIfBlank(field.value)) answered.insert(field.id);
    }
    for (const PlannedField& field : plan->plan.manual) {
      if (field.questionGroup) groups.emplace(field.id, *field.questionGroup);
    }
  }
  for (const PlannedField& field : entry.fields) {
    if (answered.contains(field.id)) continue;
    PlannedField copy = field;
    const auto group = groups.find(field.id);
    copy.questionGroup = group == groups.end() ? std::nullopt : std::optional<std::string>(group->second);
    const std::string key = AutoApplyQuestion::groupedKey(copy, entry.job.url);
    const auto known = std::ranges::find(questions, key, &AutoApplyQuestion::id);
    if (known != questions.end()) {
      known->add(copy, entry.job);
    } else {
      questions.push_back(AutoApplyQuestion{key, copy, {entry.job}, {{entry.job.url, {copy}}}});
    }
  }
  co_return true;
}

}  // namespace

Task<std::vector<AutoApplyBatchReview>> finishAutoApplyBatch(std::shared_ptr<BrowserModel> model,
                                                             std::optional<std::string> jobURL,
                                                             std::shared_ptr<ApplicationPreparer> preparer) {
  if (auto owner = model->tabOwner()) {
    co_return co_await finishAutoApplyBatch(owner, std::move(jobURL), std::move(preparer));
  }
  const std::shared_ptr<DesktopService> service = model->service();
  if (service) co_await service->refreshApplicationReviews();
  BrowserPrompts& prompts = model->prompts();
  if (model->signIn().defersAutoApplyPrompts) {
    if (!prompts.pendingApplicationQuestions.empty()) model->preparation().preparationMessage = std::string(kBatchAnswersSaved);
    co_return std::vector<AutoApplyBatchReview>{};
  }
  const BatchIdentity identity(*model);
  std::vector<AutoApplyBatchReview> reviews;
  int silentPasses = 0;
  while (std::ranges::any_of(prompts.pendingApplicationQuestions, [&](const auto& entry) { return matches(entry, jobURL); })) {
    co_await identity.check();
    std::vector<PendingApplicationQuestions> entries;
    for (const auto& entry : prompts.pendingApplicationQuestions) {
      if (matches(entry, jobURL)) entries.push_back(entry);
    }
    std::vector<AutoApplyQuestion> questions;
    for (const auto& entry : entries) co_await gather(*model, service, identity, entry, questions);
    co_await identity.check();
    std::erase_if(prompts.pendingApplicationQuestions, [&](const PendingApplicationQuestions& pending) {
      return std::ranges::any_of(entries, [&](const auto& entry) { return entry.review.id == pending.review.id; });
    });
    // An application being prepared again meanwhile (continued after the applicant answered on the
    // page) reads its page anew and asks itself what is still missing: its old questions are not
    // put to the applicant over it.
    if (model->preparation().isPreparingInBrowser.get()) {
      const std::optional<Job>& preparing = model->selectedJob.get();
      std::erase_if(questions, [&](const AutoApplyQuestion& question) {
        return preparing && asksOnlyFor(question, preparing->url);
      });
      if (questions.empty()) co_return reviews;
    }
    if (!questions.empty()) {
      silentPasses = 0;
      model->preparation().preparationMessage = "The batch is prepared. Answer " + std::to_string(questions.size()) +
                                                " missing question(s) to finish the remaining applications.";
      for (const auto& entry : entries) {
        long asked = 0;
        long firstAsked = 0;
        for (const AutoApplyQuestion& question : questions) {
          if (!asks(question, entry.job.url)) continue;
          ++asked;
          if (question.jobs.front().url == entry.job.url) ++firstAsked;
        }
        if (asked == 0 || !service) continue;
        co_await service->recordEmbeddedEvent(entry.review.id, "request-user-answers",
                                              questionsAsked(asked, firstAsked), std::nullopt);
      }
      const AutoApplyQuestionResponse response = co_await prompts.requestAutoApplyAnswers(questions);
      if (response.kind == AutoApplyQuestionResponse::Case::skip) co_return reviews;
      if (response.kind == AutoApplyQuestionResponse::Case::cancelled) throw CancellationError();
    } else if (++silentPasses > kSilentPassLimit) {
      // The same fields come back although the Context answers them: leave them saved in Review.
      co_return reviews;
    }
    co_await identity.check();
    for (const auto& entry : entries) {
      co_await identity.check();
      const long answered = std::ranges::count_if(questions, [&](const auto& question) { return asks(question, entry.job.url); });
      if (answered > 0 && service) {
        co_await service->recordEmbeddedEvent(entry.review.id, "receive-user-answers",
                                              answersReceived(answered), std::nullopt);
      }
      const std::shared_ptr<BrowserModel> tab = parkedTab(*model, entry);
      if (!tab) {
        reviews.push_back(AutoApplyBatchReview{entry.job.id, false, kSavedPageChanged});
        continue;
      }
      model->selectedJob = entry.job;
      model->embeddedApplicationTab = tab;
      model->selectTab(tab->tabID);
      std::exception_ptr failure;
      try {
        co_await preparer->prepare(*model, entry.review);
      } catch (const CancellationError&) {
        throw;
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        reviews.push_back(AutoApplyBatchReview{entry.job.id, false, describeError(failure, "The preparation failed.")});
      } else {
        reviews.push_back(AutoApplyBatchReview{entry.job.id, canSubmit(*model), message(*model)});
      }
    }
  }
  co_return reviews;
}

// ---- Saved reviews ----

namespace {

std::shared_ptr<BrowserModel> ownerOf(const std::shared_ptr<BrowserModel>& model) {
  if (auto owner = model->tabOwner()) return owner;
  return model;
}

bool isEmbedded(const BrowserReviewRun& review) { return review.engine == std::optional<std::string>("embedded"); }

// Everything was prepared but the résumé already on the page, which only the user can check: a run
// resumed for it cannot check the file either, and would take the page back through the steps the
// site already accepted.
bool leavesOnlyTheKeptResume(const BrowserReviewRun& review) {
  return !review.missing.empty() && std::ranges::all_of(review.missing, [](const std::string& item) {
    return item == PreparationRun::kKeptResumeItem;
  });
}

Task<void> continueReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review,
                          std::shared_ptr<ApplicationPreparer> preparer, bool selected);

}  // namespace

Task<void> openSavedApplicationReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review) {
  SubmissionReview::requireOwnedApplicationReview(review);
  const std::shared_ptr<BrowserModel> owner = ownerOf(model);
  if (!isEmbedded(review)) {
    owner->embeddedApplicationTab.reset();
    owner->open(review.job);
    owner->preparation().preparationMessage = std::string(kReopenedForPreparation);
    co_return;
  }
  if (!owner->service()) throw DesktopServiceError::backendUnavailable(kLocalServiceDisconnected);
  if (review.isRunning()) throw DesktopServiceError::server(kWaitBeforeReviewing);
  for (const auto& tab : owner->tabs()) {
    if (std::optional<std::string>(tab->tabID) != review.tabID) continue;
    if (!tab->selectedJob.get() || tab->selectedJob.get()->url != review.job.url) continue;
    if (tab->preparation().embeddedRunID != std::optional<std::string>(review.id) &&
        webViewAddress(*tab) != std::optional<std::string>(review.url)) {
      continue;
    }
    owner->selectedJob = review.job;
    owner->embeddedApplicationTab = tab;
    owner->preparation().browserAutomationResult = review;
    tab->preparation().browserAutomationResult = review;
    tab->review().canConfirmApplied = true;
    owner->selectTab(tab->tabID);
    co_return;
  }
  owner->embeddedApplicationTab.reset();
  owner->activeTabID = std::nullopt;
  owner->selectedJob = review.job;
  owner->preparation().browserAutomationResult = review;
  throw DesktopServiceError::server(kSavedTabClosed);
}

Task<void> continueSavedApplicationReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review,
                                          std::shared_ptr<ApplicationPreparer> preparer) {
  co_await continueReview(std::move(model), std::move(review), std::move(preparer), false);
}

Task<void> selectSavedApplicationReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review,
                                        std::shared_ptr<ApplicationPreparer> preparer) {
  co_await continueReview(std::move(model), std::move(review), std::move(preparer), true);
}

namespace {

// What the user corrected on the page in the fields the preparation filled: a field whose page no
// longer shows the answer filled (a field of several choices: not just the choices of its lines) is
// kept as this application's own answer (in memory and in its answer file, never in Context), so
// that continuing fills what the user gave rather than typing the preparation's value back over it.
// A field the site shows in its own words ("(919) 555-0148" for "919-555-0148") is no correction.
// History rows, files and fields the page does not show are left as they are; a page that cannot be
// read keeps nothing.
Task<void> keepCorrectionsOnPage(std::shared_ptr<BrowserModel> tab, Job job) {
  const std::optional<FieldPlan>& current = tab->form().plan.get();
  if (!current || tab->form().scannedFields.empty()) co_return;
  const FieldPlan filled = *current;
  json::Json answers = json::Json::object();
  for (const PlannedField& field : filled.planned) {
    if (field.value) answers[field.id] = *field.value;
  }
  // The review page's reading of the fields, asking for no upload and never submitting.
  json::Json arguments = ApplicationAgentWork::reviewScriptArguments(
      {.scannedFields = tab->form().scannedFields,
       .resumeAttached = true,
       .expectedURL = tab->applicationFrameURL.value_or("")});
  arguments["filled"] = std::move(answers);
  json::Json result;
  try {
    result = co_await tab->callInApplicationFrame(scripts::applicationReviewScript(), std::move(arguments));
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    co_return;
  }
  const auto shown = result.is_object() ? result.find("shown") : result.end();
  if (!result.is_object() || shown == result.end() || !shown->is_object()) co_return;
  const json::Json noValues = json::Json::object();
  const auto read = [&](const char* name) -> const json::Json& {
    const auto found = result.find(name);
    return found != result.end() && found->is_object() ? *found : noValues;
  };
  const json::Json& shownValues = read("shownValues");
  const json::Json& showsFilled = read("showsFilled");
  BrowserModel& owner = popupOwner(*tab);
  owner.prompts().ensurePopupAnswerScope();
  const std::shared_ptr<ApplicationAnswerStore>& store = owner.dependencies().answerStore;
  const std::string scope = owner.workdayCredentialScope();
  for (const PlannedField& field : filled.planned) {
    if (!field.value || field.historySection || field.type == "file" || !AutoApplyQuestion::answerable(field)) continue;
    const auto onPage = shown->find(field.id);
    if (onPage == shown->end() || !onPage->is_string()) continue;
    // The page's own judgement comes first: a page still showing the answer filled keeps it.
    const auto still = showsFilled.find(field.id);
    if (still == showsFilled.end() || !still->is_boolean() || still->get<bool>()) continue;
    AutoApplyQuestion question;
    question.field = field;
    question.add(field, job);
    ShownAnswer showing{.text = onPage->get<std::string>(), .values = {}};
    const auto values = shownValues.find(field.id);
    if (values != shownValues.end() && values->is_array()) {
      for (const auto& value : *values) {
        if (value.is_string()) showing.values.push_back(value.get<std::string>());
      }
    }
    const std::optional<std::string> onPageAnswer = shownAnswer(field, showing);
    const std::optional<std::string> given = onPageAnswer ? question.acceptedValue(*onPageAnswer) : std::nullopt;
    if (!given || given == question.acceptedValue(*field.value) || given == field.value) continue;
    owner.prompts().popupAnswerOverrides[job.url][AutoApplyQuestion::overrideKey(field)] = *given;
    if (!store) continue;
    try {
      (void)store->remember(field, *given, scope, job.url);
    } catch (...) {
      // A damaged answer file of this application: the correction is kept for this session.
    }
  }
}

Task<void> continueReview(std::shared_ptr<BrowserModel> model, BrowserReviewRun review,
                          std::shared_ptr<ApplicationPreparer> preparer, bool selected) {
  SubmissionReview::requireOwnedApplicationReview(review);
  if (auto owner = model->tabOwner()) {
    co_await continueReview(owner, std::move(review), std::move(preparer), selected);
    co_return;
  }
  const std::shared_ptr<DesktopService> service = model->service();
  PreparationState& state = model->preparation();
  if (!service || state.isPreparingInBrowser.get() || review.isRunning()) {
    throw DesktopServiceError::server(kFinishBeforeContinuing);
  }
  // Deferral off: the questions of a continued application are asked at once.
  const auto askNow = [&model] {
    BrowserModel& root = popupOwner(*model);
    if (root.signIn().defersAutoApplyPrompts) root.prompts().unavailableWorkdaySites.clear();
    root.signIn().defersAutoApplyPrompts = false;
  };
  if (!isEmbedded(review)) {
    model->selectedJob = review.job;
    model->embeddedApplicationTab.reset();
    state.browserAutomationResult = std::nullopt;
    model->review().canConfirmApplied = false;
    askNow();
    co_await preparer->prepare(*model, std::nullopt);
    co_await finishAutoApplyBatch(model, review.job.url, preparer);
    co_return;
  }
  co_await service->refreshApplicationReviews();
  const std::vector<BrowserReviewRun> reviews = service->applicationReviews.get();
  const auto fresh = std::ranges::find_if(
      reviews, [&](const BrowserReviewRun& candidate) { return candidate.id == review.id && candidate.job.url == review.job.url; });
  if (fresh == reviews.end() || !isEmbedded(*fresh) || fresh->state == "applied" || fresh->isRunning() ||
      state.isPreparingInBrowser.get()) {
    throw DesktopServiceError::server(kNoLongerAvailable);
  }
  const BrowserReviewRun current = *fresh;
  SubmissionReview::requireOwnedApplicationReview(current);
  model->selectedJob = current.job;
  auto retained = retainedApplication(*model, current.job, current.id);
  model->embeddedApplicationTab = retained ? retained->first : nullptr;
  if (retained) {
    co_await openSavedApplicationReview(model, current);
    if (current.ready || (selected && leavesOnlyTheKeptResume(current))) co_return;
  }
  if (selected && current.ready) {
    // The form it was prepared in closed (a restart, a closed tab): the user's click shows the
    // review with its job and leaves preparing it again to the user.
    model->embeddedApplicationTab.reset();
    model->open(current.job);
    state.browserAutomationResult = current;
    state.preparationMessage = std::string(kReadyFormClosed);
    co_return;
  }
  askNow();
  if (retained) co_await keepCorrectionsOnPage(retained->first, current.job);
  // The questions still shown for this application alone are the saved run's: the run continued now
  // reads the page again (the applicant may have answered there) and asks what is still missing, so
  // the sheet that asked them leaves, and with it the native input it held back.
  const std::optional<AutoApplyQuestionRequest>& shown = model->prompts().autoApplyQuestions.get();
  if (shown && !shown->questions.empty() && std::ranges::all_of(shown->questions, [&](const AutoApplyQuestion& question) {
        return asksOnlyFor(question, current.job.url);
      })) {
    model->prompts().keepAutoApplyQuestionsInReview();
  }
  model->prompts().answeredPopupKeys.clear();
  std::erase_if(model->prompts().pendingApplicationQuestions,
                [&](const PendingApplicationQuestions& entry) { return entry.review.id == current.id; });
  co_await preparer->prepare(*model, current);
  co_await finishAutoApplyBatch(model, current.job.url, preparer);
}

}  // namespace

}  // namespace tavix::auto_apply
