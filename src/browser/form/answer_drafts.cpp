// Answer drafts of the plan being reviewed and the answer memory behind them: the debounced
// autosaver of edited answers (answer_memory_autosaver.h), the drafts, the reviewed marks, where an
// edit is recorded (the employer-scoped answers of earlier-employment questions among them).
#include <algorithm>
#include <map>

#include "answers/auto_apply_question.h"
#include "browser/browser_model.h"
#include "browser/form/answer_memory_autosaver.h"
#include "browser/form/application_form.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/spawn.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

using std::chrono::milliseconds;

// The question an edit belongs to: its label trimmed and lower-cased; an answer about work
// authorisation in the job's own country belongs to its page as well.
std::string editKey(const PlannedField& field, const std::string& url) {
  // Labels that differ only in case or outer blanks share a key, so " Email " and "email" are one
  // question, on whatever page they stand. For a jurisdiction question the separator and url are
  // added, so the same label on two pages gives two keys and neither edit replaces the other.
  std::string key = text::lowercased(text::trimWhitespaceAndNewlines(field.label));
  if (AutoApplyQuestion::asksAboutJobJurisdiction(key)) key += "\x1F" + url;
  return key;
}

bool neverRemembered(const PlannedField& field) {
  const std::string label = text::lowercased(text::trimWhitespaceAndNewlines(field.label));
  const std::string type = text::lowercased(field.type);
  if (label.empty() || field.type.rfind("workday-current-date-", 0) == 0) return true;
  if (type == "password" || type == "file" || type == "hidden") return true;
  // Matched anywhere in the label, so a plain text field labelled "Confirm your password" is
  // refused as well.
  for (const char* secret : {"password", "captcha", "security code", "verification code", "one-time code"}) {
    if (label.find(secret) != std::string::npos) return true;
  }
  return false;
}

// Saves one edited answer through the browser's local service client.
Task<SavedAnswersResponse> contextSave(std::weak_ptr<BrowserModel> browser, std::string url,
                                       std::vector<PlannedField> answers) {
  // The strong reference lives in the coroutine frame and keeps the tab alive until the save has
  // answered. A tab already gone and a tab without a service end in the same error, which the
  // worker turns into the failed state.
  const auto model = browser.lock();
  const auto client = model ? model->service() : nullptr;
  if (!client) throw DesktopServiceError::backendUnavailable("Context is disconnected. Reconnect and retry saving.");
  co_return co_await client->saveReviewedAnswers(std::move(url), std::move(answers));
}

}  // namespace

// ---- The autosaver ----

struct AnswerMemoryAutosaver::Core {
  struct Edit {
    std::uint64_t sequence = 0;
    std::string key;
    PlannedField field;
    std::string url;
    // Each edit carries the function it was queued with, so the worker needs to know nothing about
    // the tab it came from.
    Save save;
  };

  milliseconds delay;
  std::function<void(const State&)> changed;
  std::vector<Edit> pending;  // at most one per key
  std::uint64_t sequence = 0;
  // The number of the newest edit of each question, blank ones included. The worker compares it
  // after a failed save to see whether its edit has been overtaken.
  std::map<std::string, std::uint64_t> latestEdits;
  std::int64_t deadline = g_get_monotonic_time();  // microseconds; no save starts before it
  // Set while a worker runs and reset by the worker itself before it ends; this is what keeps
  // saving to one worker at a time.
  std::optional<TaskHandle<void>> worker;
  State state;

  void setState(State next) {
    state = std::move(next);
    if (changed) changed(state);
  }

  static void startWorker(const std::shared_ptr<Core>& core) {
    // A running worker reads `pending` and `deadline` again on each round, so an edit queued
    // meanwhile needs no second one.
    if (core->worker || core->pending.empty()) return;
    core->worker = spawn(drain(core));
  }

  static Task<void> drain(std::shared_ptr<Core> core) {
    while (!core->pending.empty()) {
      const std::int64_t now = g_get_monotonic_time();
      if (now < core->deadline) {
        try {
          // Rounds up to whole milliseconds: 400 microseconds left become 1 ms, where plain
          // division would give 0 and spin. The loop then reads the deadline again, since an edit
          // made during the sleep may have moved it.
          co_await sleepFor(milliseconds((core->deadline - now + 999) / 1000));
        } catch (...) {
        }
        continue;
      }
      // Searched by number and not by position, because a failed edit is put back at the end of
      // the list although it may be the oldest.
      const auto oldest = std::min_element(core->pending.begin(), core->pending.end(),
                                           [](const Edit& a, const Edit& b) { return a.sequence < b.sequence; });
      // Taken out before the save suspends: `enqueue` may change the list meanwhile, which would
      // invalidate the iterator, and a newer edit of the same question can then wait beside this
      // one.
      Edit edit = std::move(*oldest);
      core->pending.erase(oldest);
      core->setState(State::saving());
      std::exception_ptr failure;
      try {
        if (!edit.save) throw DesktopServiceError::backendUnavailable("Context is disconnected. Reconnect and retry saving.");
        std::vector<PlannedField> answers(1, edit.field);
        Task<SavedAnswersResponse> saving = edit.save(edit.url, std::move(answers));
        const SavedAnswersResponse response = co_await std::move(saving);
        // One answer was sent, so any count but 1 is a failure even though nothing was thrown.
        if (response.saved != 1) {
          failure = std::make_exception_ptr(DesktopServiceError::server("This answer could not be saved to Context."));
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (!failure) continue;
      // If edit 4 fails after edit 5 of the same question was queued, the newest number is 5 and
      // edit 4 is dropped. A blank edit raises the number too, so a withdrawn answer does not come
      // back.
      if (core->latestEdits[edit.key] == edit.sequence) core->pending.push_back(std::move(edit));
      // A failure with answers still waiting ends the worker. They stay in the list until the next
      // `enqueue` or `flush` starts a new one; there is no timed retry.
      if (!core->pending.empty()) {
        core->setState(State::failed(describeError(failure, "This answer could not be saved to Context.")));
        core->worker.reset();
        co_return;
      }
    }
    core->setState(State::saved());
    core->worker.reset();
  }
};

AnswerMemoryAutosaver::AnswerMemoryAutosaver(std::shared_ptr<AnswerMemory> memory, milliseconds delay)
    : memory_(std::move(memory)), core_(std::make_shared<Core>()) {
  if (!memory_) throw std::invalid_argument("An answer autosaver needs its answer memory.");
  core_->delay = delay;
}

void AnswerMemoryAutosaver::enqueue(const PlannedField& field, const std::string& url, Save save) {
  if (neverRemembered(field)) return;
  Core& core = *core_;
  const std::string key = editKey(field, url);
  const std::uint64_t sequence = ++core.sequence;
  core.latestEdits[key] = sequence;
  // Removing the question's earlier edit first keeps the list at one edit per key; a blank value
  // then simply adds none.
  std::erase_if(core.pending, [&](const Core::Edit& edit) { return edit.key == key; });
  if (!text::isBlank(field.value.value_or(""))) core.pending.push_back({sequence, key, field, url, std::move(save)});
  // There is one deadline for all questions, so an edit of one also postpones the waiting saves of
  // the others.
  core.deadline = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(core.delay).count();
  // With nothing left waiting, the state depends on the worker: it may still be saving an answer
  // it has already taken out of the list.
  core.setState(!core.pending.empty() ? State::pending() : core.worker ? State::saving() : State::idle());
  Core::startWorker(core_);
}

Task<bool> AnswerMemoryAutosaver::flush() {
  // Local owners, so the code after the awaits does not go through `this`.
  const auto core = core_;
  const std::shared_ptr<AnswerMemory> memory = memory_;
  core->deadline = g_get_monotonic_time();
  Core::startWorker(core);
  if (core->worker) {
    // The handle is copied because the worker resets `core->worker` before it finishes.
    const TaskHandle<void> worker = *core->worker;
    co_await worker.value();
  }
  if (!core->pending.empty()) co_return false;
  co_return co_await memory->flushHandler();
}

// Leaves out the answer being saved at the moment, which the worker has already taken from the
// list.
std::size_t AnswerMemoryAutosaver::pendingCount() const { return core_->pending.size(); }
const AnswerMemoryAutosaver::State& AnswerMemoryAutosaver::state() const { return core_->state; }
void AnswerMemoryAutosaver::onChange(std::function<void(const State&)> changed) { core_->changed = std::move(changed); }

// ---- Drafts ----

std::string ApplicationForm::answerDraft(const PlannedField& field) const {
  const auto& drafts = answerDrafts.get();
  if (auto draft = drafts.find(field.id); draft != drafts.end()) return draft->second;
  return field.value.value_or("");
}

void ApplicationForm::connectAnswerMemory() {
  answerAutosaver.onChange([weak = browser().weak_from_this()](const AnswerMemoryAutosaver::State& state) {
    if (const auto model = weak.lock()) model->form().answerMemoryState = state;
  });
  // A field stays reviewed while it has a draft.
  answerDrafts.willChange().connect([this](const std::map<std::string, std::string>& drafts) {
    // Clearing the drafts therefore clears the marks as well, with no separate step.
    std::erase_if(reviewedAnswerIDs, [&](const std::string& id) { return !drafts.contains(id); });
  });
}

void ApplicationForm::updateAnswerDraft(const std::string& text, const PlannedField& field) {
  answerDrafts.modify([&](auto& drafts) { drafts[field.id] = text; });
  reviewedAnswerIDs.insert(field.id);
  const std::optional<Job> job = browser().selectedJob.get();
  const auto reopenPlan = [this] {
    if (assistState->kind == AssistState::Case::complete) assistState = AssistState::planned();
  };
  // Without a selected job a history row does not stop here but goes on to the autosaver like
  // other fields.
  if (field.historySection && job) {
    browser().dependencies().answerOverrides->recordHistoryAnswer(browser(), field, text);
    reopenPlan();
    return;
  }
  std::optional<PlannedField> answer;
  if (AutoApplyQuestion::employerRelativeHistory(field)) {
    if (!job) return;
    AutoApplyQuestion question;
    question.field = field;
    question.jobs.push_back(*job);
    answer = question.employerScopedAnswer(text);
    if (!answer) return;
  } else {
    answer = field.replacingValue(text);
  }
  answerAutosaver.enqueue(*answer, job ? job->url : browser().address.get(),
                          [weak = browser().weak_from_this()](std::string url, std::vector<PlannedField> answers) {
                            return contextSave(weak, std::move(url), std::move(answers));
                          });
  reopenPlan();
}

// Goes through the normal edit path, so the planned value is queued in place of an edit that is
// waiting or already saved. Without a planned value the draft becomes "" and the waiting edit is
// withdrawn.
void ApplicationForm::resetAnswerDraft(const PlannedField& field) { updateAnswerDraft(field.value.value_or(""), field); }

bool ApplicationForm::answerWasEdited(const PlannedField& field) const {
  return answerDraft(field) != field.value.value_or("");
}

Task<void> ApplicationForm::retryAnswerAutosave() {
  // Keeps the tab, and with it this form and its autosaver, alive while the flush is awaited.
  auto self = browser().shared_from_this();
  (void)co_await answerAutosaver.flush();
}

}  // namespace tavix
