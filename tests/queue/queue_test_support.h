#pragma once
// Test doubles of the queue's collaborators: a scripted driver that plays the browser's side (per
// job: the identifier it reports, outcomes, skips, errors, progress texts, held operations the test
// releases), a clock the test moves by hand, an activity spy, and a main-loop pump.

#include <glib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/async/task.h"
#include "queue/auto_apply_clock.h"
#include "queue/auto_apply_driving.h"

namespace tavix::test {

inline Job queueJob(std::string id, std::string targetURL, std::string company = "Acme",
                    std::optional<std::string> title = "Engineer") {
  Job job;
  job.id = std::move(id);
  job.url = "https://board.example/" + job.id;
  job.targetURL = std::move(targetURL);
  job.company = std::move(company);
  job.title = std::move(title);
  job.policy = PolicyMode{"guided", std::nullopt, "Prepared in Tavix."};
  return job;
}

// Runs the main context until `done` holds; false when it did not within the generous deadline.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// Runs what is queued on the main context until nothing is left.
inline void pumpIdle() {
  for (int quiet = 0; quiet < 3;) {
    if (g_main_context_iteration(nullptr, FALSE)) {
      quiet = 0;
    } else {
      ++quiet;
    }
  }
}

class ManualClock final : public AutoApplyClock {
 public:
  [[nodiscard]] TimePoint now() const override { return now_; }
  Task<void> sleep(std::chrono::milliseconds duration) override {
    Continuation<void> wake;
    sleepers_.emplace_back(now_ + duration, wake);
    co_await wake;
  }
  void advance(std::chrono::milliseconds by) {
    now_ += by;
    std::vector<std::pair<TimePoint, Continuation<void>>> waiting;
    for (auto& [due, wake] : sleepers_) {
      if (due <= now_) {
        wake.resume();
      } else {
        waiting.emplace_back(due, wake);
      }
    }
    sleepers_ = std::move(waiting);
  }
  [[nodiscard]] bool hasSleeper() const {
    for (const auto& [due, wake] : sleepers_) {
      if (!wake.isDone()) return true;
    }
    return false;
  }

 private:
  TimePoint now_{};
  std::vector<std::pair<TimePoint, Continuation<void>>> sleepers_;
};

class ActivitySpy final : public AutoApplyActivityManaging {
 public:
  void begin() override { calls.push_back("begin"); }
  void end() override { calls.push_back("end"); }
  std::vector<std::string> calls;
};

class TestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the driver does for one job (by the queued job's id).
struct JobScript {
  std::optional<std::string> reportedID;       // autoApplyJobID after opening; the job's id when unset
  bool reportsNoJob = false;                   // autoApplyJobID absent after opening
  std::optional<std::string> idAfterPrepare;   // the driver shows another job after preparing
  bool confirmed = false;
  bool canSubmit = true;
  std::string message = "Ready for your review.";
  std::exception_ptr openError;
  std::exception_ptr prepareError;
  std::exception_ptr saveError;
};

// Plays the browser. Every call is appended to the shared log as "<name>:<call>". Operations named
// in `held` ("open:<id>", "prepare:<id>", "save:<id>", "finish") wait until the test releases them;
// a held operation whose task is cancelled ends with the cancellation error, as a browser's does.
class ScriptedDriver : public AutoApplyDriving {
 public:
  explicit ScriptedDriver(std::string name, std::shared_ptr<std::vector<std::string>> log = nullptr)
      : name_(std::move(name)), log_(log ? std::move(log) : std::make_shared<std::vector<std::string>>()) {}

  [[nodiscard]] std::optional<std::string> autoApplyJobID() const override { return shownJobID; }
  [[nodiscard]] bool autoApplyConfirmed() const override { return openJob && script(*openJob).confirmed; }
  [[nodiscard]] std::string autoApplyMessage() const override { return openJob ? script(*openJob).message : ""; }
  [[nodiscard]] bool autoApplyNeedsPreparation() const override { return true; }
  [[nodiscard]] std::optional<std::string> autoApplyProgress() const override { return progress; }
  [[nodiscard]] bool autoApplyCanSubmit() const override { return openJob && script(*openJob).canSubmit; }

  Task<void> openForAutoApply(Job job) override {
    record("open:" + job.id);
    co_await gate("open:" + job.id);
    const auto& s = script(job.id);
    if (s.openError) std::rethrow_exception(s.openError);
    openJob = job.id;
    shownJobID = s.reportsNoJob ? std::nullopt : std::optional<std::string>(s.reportedID.value_or(job.id));
  }
  Task<void> prepareForAutoApply() override {
    const std::string id = openJob.value_or("");
    record("prepare:" + id);
    co_await gate("prepare:" + id);
    const auto& s = script(id);
    if (s.prepareError) std::rethrow_exception(s.prepareError);
    if (s.idAfterPrepare) shownJobID = s.idAfterPrepare;
  }
  void cancelAutoApplyPreparation() override { record("cancel"); }
  Task<void> saveAutoApplyReview(Job job, std::string message) override {
    record("save:" + job.id + ":" + message);
    co_await gate("save:" + job.id);
    if (const auto& s = script(job.id); s.saveError) std::rethrow_exception(s.saveError);
  }
  void beginAutoApplyBatch() override { record("begin"); }
  void setAutoApplyPromptDeferral(bool deferred) override {
    record(deferred ? "defer:on" : "defer:off");
    deferral = deferred;
  }
  Task<std::vector<AutoApplyBatchReview>> finishAutoApplyBatch() override {
    record("finish");
    co_await gate("finish");
    if (finishError) std::rethrow_exception(finishError);
    co_return finishReviews;
  }
  std::vector<std::shared_ptr<AutoApplyDriving>> makeAutoApplyWorkers(int limit, const std::string& batchID) override {
    record("makeWorkers:" + std::to_string(limit));
    return workersToMake;
  }
  void retainAutoApplyWorkers(const std::vector<std::shared_ptr<AutoApplyDriving>>& workers) override {
    record("retain:" + std::to_string(workers.size()));
  }
  void publishCompletedAutoApplyTabs() override { record("publish"); }

  // ---- Test side ----
  void release(const std::string& operation) {
    held.erase(operation);
    if (auto it = gates_.find(operation); it != gates_.end()) {
      auto wake = it->second;
      gates_.erase(it);
      wake.resume();
    }
  }
  [[nodiscard]] bool isWaiting(const std::string& operation) const { return gates_.contains(operation); }
  [[nodiscard]] int count(const std::string& entry) const {
    int n = 0;
    for (const auto& line : *log_) n += line == name_ + ":" + entry;
    return n;
  }
  [[nodiscard]] std::vector<std::string> calls() const {
    std::vector<std::string> mine;
    for (const auto& line : *log_) {
      if (line.starts_with(name_ + ":")) mine.push_back(line.substr(name_.size() + 1));
    }
    return mine;
  }
  [[nodiscard]] const std::shared_ptr<std::vector<std::string>>& log() const { return log_; }

  std::map<std::string, JobScript> scripts;
  std::set<std::string> held;
  std::optional<std::string> progress;
  std::optional<std::string> openJob;
  std::optional<std::string> shownJobID;
  std::vector<AutoApplyBatchReview> finishReviews;
  std::exception_ptr finishError;
  std::vector<std::shared_ptr<AutoApplyDriving>> workersToMake;
  bool deferral = false;

 private:
  const JobScript& script(const std::string& id) const {
    static const JobScript plain;
    const auto it = scripts.find(id);
    return it == scripts.end() ? plain : it->second;
  }
  void record(const std::string& call) { log_->push_back(name_ + ":" + call); }
  Task<void> gate(const std::string& operation) {
    if (!held.contains(operation)) co_return;
    Continuation<void> wake;
    gates_[operation] = wake;
    try {
      co_await wake;
    } catch (...) {
      gates_.erase(operation);
      throw;
    }
  }

  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
  std::map<std::string, Continuation<void>> gates_;
};

}  // namespace tavix::test
