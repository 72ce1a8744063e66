// The end-of-batch questions popup on the root browser: opening it and waiting for the user, closing
// it with answers, skip or cancelled, submitting its answers, drafting suggestions through the
// planner and keeping single answers while the user types.
#include <set>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/prompts/answer_keeping.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/prompts/prompt_wait.h"
#include "cloud/desktop_service_error.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

using QuestionSlot = detail::PromptSlot<AutoApplyQuestionRequest, AutoApplyQuestionResponse>;

constexpr const char* kUnacceptedAnswers = "Answer every question and choose one of the available options.";
constexpr const char* kUnsavedAnswer = "An answer is not saved yet. Retry saving to Context.";
constexpr const char* kPartlySaved = "Some answers could not be saved. Check them and try again.";
// Context answers go to the service in requests of at most this many.
constexpr std::size_t kSaveChunk = 100;

bool shows(const BrowserPrompts& model, const std::string& requestID) {
  const auto& request = model.autoApplyQuestions.get();
  return request && request->id == requestID;
}

std::string firstJobURL(const AutoApplyQuestion& question) {
  return question.jobs.empty() ? std::string() : question.jobs.front().url;
}

// The save of a cleared answer: nothing is sent.
Task<SavedAnswersResponse> withdrawnSave(std::string, std::vector<PlannedField>) {
  throw CancellationError();
  co_return SavedAnswersResponse{};
}

// The submission left off without a message: the batch, the popup or the account changed.
struct NoLongerCurrent {};

}  // namespace

Task<AutoApplyQuestionResponse> BrowserPrompts::requestAutoApplyAnswers(std::vector<AutoApplyQuestion> questions) {
  if (co_await isCancelled()) co_return AutoApplyQuestionResponse::cancelled();
  autoApplyQuestionError = std::nullopt;
  const QuestionSlot slot{&BrowserPrompts::autoApplyQuestions, &BrowserPrompts::questionContinuation_,
                          &BrowserPrompts::resolveAutoApplyQuestions};
  AutoApplyQuestionRequest request{crypto::randomUuid(), std::move(questions)};
  // Built in plain statements: GCC 12 loses a coroutine whose co_await argument is a brace list.
  AutoApplyQuestionResponse response =
      co_await detail::waitForPrompt(browser().shared_from_this(), slot, std::move(request));
  co_return response;
}

void BrowserPrompts::resolveAutoApplyQuestions(AutoApplyQuestionResponse response) {
  auto waiter = std::exchange(questionContinuation_, std::nullopt);
  autoApplyQuestions = std::nullopt;
  isSavingAutoApplyAnswers = false;
  if (waiter) waiter->resume(std::move(response));
}

void BrowserPrompts::keepAutoApplyQuestionsInReview() {
  const std::shared_ptr<BrowserModel> owner = browser().tabOwner();
  (owner ? owner->prompts() : *this).resolveAutoApplyQuestions(AutoApplyQuestionResponse::skip());
}

Task<bool> BrowserPrompts::submitAutoApplyQuestions(std::string requestID, std::map<std::string, std::string> answers) {
  if (auto owner = browser().tabOwner()) {
    co_return co_await owner->prompts().submitAutoApplyQuestions(requestID, std::move(answers));
  }
  auto self = browser().shared_from_this();  // the submission outlives no model
  if (isSavingAutoApplyAnswers.get() || !shows(*this, requestID)) co_return false;
  const std::shared_ptr<DesktopService> service = browser().service();
  if (!service) co_return false;

  std::vector<std::pair<AutoApplyQuestion, std::string>> selections;
  for (const auto& question : autoApplyQuestions.get()->questions) {
    const auto answer = answers.find(question.id);
    const auto accepted = question.acceptedValue(answer == answers.end() ? "" : answer->second);
    if (!accepted) {
      autoApplyQuestionError = std::string(kUnacceptedAnswers);
      co_return false;
    }
    selections.emplace_back(question, question.portableValue(*accepted));
  }

  const std::string batchID = questionBatchID;
  const std::optional<std::string> subject = service->cloud().accountSubject();
  const bool connected = service->cloud().connected();
  const auto isCurrent = [&] {
    return questionBatchID == batchID && shows(*this, requestID) && service->cloud().accountSubject() == subject &&
           service->cloud().connected() == connected;
  };
  isSavingAutoApplyAnswers = true;
  autoApplyQuestionError = std::nullopt;

  std::exception_ptr failure;
  bool saved = false;
  try {
    if (!co_await form().answerAutosaver.flush()) throw DesktopServiceError::server(kUnsavedAnswer);
    // Context answers, one series of requests per url of the question's first job.
    std::map<std::string, std::vector<PlannedField>> groups;
    for (const auto& [question, value] : selections) {
      auto& group = groups[firstJobURL(question)];
      if (auto answer = question.contextAnswer(value)) group.push_back(*answer);
    }
    for (const auto& [url, contextAnswers] : groups) {
      for (std::size_t start = 0; start < contextAnswers.size(); start += kSaveChunk) {
        if (!isCurrent()) throw NoLongerCurrent{};
        const std::size_t end = std::min(start + kSaveChunk, contextAnswers.size());
        std::vector<PlannedField> chunk(contextAnswers.begin() + static_cast<std::ptrdiff_t>(start),
                                        contextAnswers.begin() + static_cast<std::ptrdiff_t>(end));
        const SavedAnswersResponse reply = co_await service->saveReviewedAnswers(url, std::move(chunk));
        if (reply.saved != static_cast<std::int64_t>(end - start)) throw DesktopServiceError::server(kPartlySaved);
      }
    }
    if (!isCurrent()) throw NoLongerCurrent{};
    // The answers of each application that asked them, in its own answer file.
    if (const auto& store = browser().dependencies().answerStore) {
      const std::string scope = browser().workdayCredentialScope();
      for (const auto& [question, value] : selections) {
        for (const auto& job : question.jobs) {
          for (const auto& field : question.fields(job)) (void)store->remember(field, value, scope, job.url);
        }
      }
    }
    saved = true;
  } catch (const NoLongerCurrent&) {
  } catch (const CancellationError&) {
    // A waiting answer was typed under another account: the submission ends without a message.
  } catch (...) {
    failure = std::current_exception();
  }
  if (!saved) {
    if (failure && questionBatchID == batchID && shows(*this, requestID)) {
      autoApplyQuestionError = describeError(failure, "The answers could not be saved.");
    }
    if (shows(*this, requestID)) isSavingAutoApplyAnswers = false;
    co_return false;
  }

  // From here nothing suspends: the overrides and the closing happen together.
  std::map<std::string, std::string> response;
  for (const auto& [question, value] : selections) {
    for (const auto& job : question.jobs) {
      for (const auto& field : question.fields(job)) {
        answeredPopupKeys.insert(AutoApplyQuestion::key(field, job.url));
        const std::string key = AutoApplyQuestion::overrideKey(field);
        popupAnswerOverrides[job.url][key] = value;
        popupChoiceOverrides[job.url][key] = field.options.value_or(std::vector<FormOption>{});
      }
    }
    response[question.id] = value;
  }
  resolveAutoApplyQuestions({AutoApplyQuestionResponse::Case::answers, std::move(response)});
  co_return true;
}

Task<std::map<std::string, std::string>> BrowserPrompts::draftAutoApplyAnswers(
    std::string requestID, std::vector<AutoApplyQuestion> unanswered) {
  auto self = browser().shared_from_this();
  const std::shared_ptr<DesktopService> service = browser().service();
  if (!shows(*this, requestID) || !service) throw CancellationError();
  // One planner request per job: a question asked by one job goes with that job's url, any other
  // with the empty url.
  std::map<std::string, std::vector<AutoApplyQuestion>> groups;
  for (auto& question : unanswered) {
    if (!question.canDraft()) continue;
    groups[question.jobs.size() == 1 ? question.jobs.front().url : std::string()].push_back(std::move(question));
  }
  std::map<std::string, std::string> result;
  for (const auto& [url, questions] : groups) {
    if (co_await isCancelled() || !shows(*this, requestID)) throw CancellationError();
    std::vector<FormField> fields;
    for (std::size_t index = 0; index < questions.size(); ++index) {
      const PlannedField& main = questions[index].field;
      fields.push_back({.id = std::to_string(index),
                        .label = main.label,
                        .type = main.type,
                        .required = true,
                        .options = questions[index].options(),
                        .historySection = main.historySection,
                        .historyIndex = main.historyIndex,
                        .historyKey = main.historyKey});
    }
    const PlanResponse reply = co_await service->plan(url, std::move(fields), false, false, std::nullopt);
    if (!shows(*this, requestID)) throw CancellationError();
    std::map<std::string, std::string> suggested;
    for (const auto& planned : reply.plan.planned) {
      if (planned.value) suggested.emplace(planned.id, *planned.value);  // the first of an id counts
    }
    for (std::size_t index = 0; index < questions.size(); ++index) {
      const auto value = suggested.find(std::to_string(index));
      if (value == suggested.end()) continue;
      if (auto accepted = questions[index].acceptedValue(value->second)) result[questions[index].id] = *accepted;
    }
  }
  co_return result;
}

void BrowserPrompts::saveAutoApplyQuestionDraft(const std::string& requestID, const AutoApplyQuestion& question,
                                                const std::string& raw) {
  if (auto owner = browser().tabOwner()) return owner->prompts().saveAutoApplyQuestionDraft(requestID, question, raw);
  if (!shows(*this, requestID)) return;
  const auto& questions = autoApplyQuestions.get()->questions;
  if (std::none_of(questions.begin(), questions.end(), [&](const auto& asked) { return asked.id == question.id; })) {
    return;
  }
  if (!browser().service()) return;
  const std::string url = firstJobURL(question);
  if (const auto accepted = question.acceptedValue(raw)) {
    try {
      keepAcceptedAnswer(browser(), question, *accepted);
    } catch (...) {
      autoApplyQuestionError = describeError(std::current_exception(), "The answer could not be saved.");
    }
  } else if (text::trimWhitespaceAndNewlines(raw).empty()) {
    // A cleared answer: the empty edit drops the one still waiting and saves nothing itself.
    form().answerAutosaver.enqueue(question.field.replacingValue(""), url, &withdrawnSave);
  }
}

}  // namespace tavix
