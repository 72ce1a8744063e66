// AnswerMemoryAutosaver: the saver of answers bound for the applicant Context, with its reported
// state. The tab's form (application_form.h) holds one; the definitions are in answer_drafts.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/answer_memory.h"
#include "model/plan.h"
#include "platform/async/task.h"
#include "service/service_records.h"

namespace tavix {

// The saver of answers bound for the applicant Context. Edits of the same question replace each
// other; saving starts once no edit arrived for `delay` (700 ms), or at once on flush(), and runs
// one answer at a time in one worker on the main context. The state goes from idle through pending
// and saving to saved, or to failed with the error's message; each assignment of it is reported.
// The worker holds what it works on, so it may outlive its owner; releasing the owner stops nothing.
class AnswerMemoryAutosaver {
 public:
  struct State {
    enum class Case { failed, idle, pending, saving, saved };
    Case kind = Case::idle;
    std::string message;  // failed only

    static State failed(std::string text) { return {Case::failed, std::move(text)}; }
    static State idle() { return {}; }
    static State pending() { return {Case::pending, {}}; }
    static State saving() { return {Case::saving, {}}; }
    static State saved() { return {Case::saved, {}}; }
    bool operator==(const State& other) const {
      return kind == other.kind && (kind != Case::failed || message == other.message);
    }
  };
  // Stores one answer in the applicant Context; answers {saved, skipped}.
  using Save = std::function<Task<SavedAnswersResponse>(std::string url, std::vector<PlannedField> answers)>;

  // Throws std::invalid_argument without `memory`.
  explicit AnswerMemoryAutosaver(std::shared_ptr<AnswerMemory> memory,
                                 std::chrono::milliseconds delay = std::chrono::milliseconds(700));

  // Queues one answer under its question (the trimmed, lower-cased label, and the page url too for
  // a question about work authorisation in the job's own country), replacing the question's
  // waiting one, and restarts the quiet period; a blank answer withdraws the question's waiting one. Labels about passwords, captchas and codes, password, file and
  // hidden fields and the system-date fields are never queued (such a call changes nothing).
  void enqueue(const PlannedField& field, const std::string& url, Save save);
  // Ends the quiet period now and waits for the worker: what waits is saved, oldest first, one
  // answer per save, until a save throws or does not answer saved 1 (that answer stays waiting
  // unless a newer edit of its question came meanwhile). True when nothing is left waiting and
  // answer memory's `flushHandler` agrees.
  Task<bool> flush();
  [[nodiscard]] std::size_t pendingCount() const;
  [[nodiscard]] const State& state() const;
  // Hears every assignment of the state, repeated values too; not called for the initial `idle`.
  void onChange(std::function<void(const State&)> changed);

 private:
  std::shared_ptr<AnswerMemory> memory_;
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace tavix
