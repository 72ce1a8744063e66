#pragma once
// AutoApplyQueue: the jobs the user queued for preparation, the state and progress of the run that
// prepares them, and one outcome per prepared job. The workspace makes two (the general queue over
// the main browser, the LinkedIn queue over the LinkedIn browser), each with its own storage key
// ("autoApply.jobs.<subject>", "autoApply.linkedin.<subject>"); without a key nothing is stored.
//
// A run prepares jobs serially in the queue's own driver, or, for a batch that defers prompts, in up
// to three worker drivers at once, never two jobs of one web origin together. Runs are tasks on the
// main context; every start and stop renews runID_, and a run writes nothing once it is stale.
// The run task holds the queue until it ends. Everything here is used on the main context.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/async/task.h"
#include "platform/observation/published.h"
#include "queue/auto_apply_clock.h"
#include "queue/auto_apply_driving.h"

namespace tavix {

class DefaultsValue;
class UserDefaults;

class AutoApplyQueue : public ObservableObject, public std::enable_shared_from_this<AutoApplyQueue> {
 public:
  enum class State { idle, running, needsUser, completed, stopped };

  struct Outcome {
    std::string id;     // the queued job's id
    std::string label;  // company · display title
    bool applied = false;
    std::string reason;
    bool readyForReview = false;
    bool operator==(const Outcome&) const = default;
  };

  // What a test may replace; the application uses the defaults.
  struct Options {
    std::shared_ptr<UserDefaults> defaults;  // null: UserDefaults::standard()
    std::shared_ptr<AutoApplyClock> clock;   // null: the runtime's monotonic clock
  };

  static constexpr const char* kDefaultStopMessage = "Auto Apply stopped. Prepared applications remain in Review.";
  static constexpr const char* kNothingQueuedMessage =
      "Add jobs to Auto Apply using + first. Only queued jobs will be processed.";

  // `activity` null means a new AutoApplyBackgroundActivity; maxConcurrentJobs is clamped to 1...3.
  // Loads the stored queue under `storageKey`, keeps its eligible jobs and stores them back.
  [[nodiscard]] static std::shared_ptr<AutoApplyQueue> create(std::shared_ptr<AutoApplyDriving> driver,
                                                              std::shared_ptr<AutoApplyActivityManaging> activity,
                                                              int maxConcurrentJobs,
                                                              std::optional<std::string> storageKey, Options options = {});
  AutoApplyQueue(const AutoApplyQueue&) = delete;
  AutoApplyQueue& operator=(const AutoApplyQueue&) = delete;

  // ---- Published state (written only by the queue) ----
  [[nodiscard]] const Published<State>& state() const { return state_; }
  [[nodiscard]] const Published<std::optional<Job>>& currentJob() const { return currentJob_; }
  [[nodiscard]] const Published<int>& position() const { return position_; }
  [[nodiscard]] const Published<int>& total() const { return total_; }
  [[nodiscard]] const Published<int>& excluded() const { return excluded_; }
  [[nodiscard]] const Published<std::string>& message() const { return message_; }
  [[nodiscard]] const Published<std::vector<Outcome>>& outcomes() const { return outcomes_; }
  [[nodiscard]] const Published<bool>& canRetry() const { return canRetry_; }
  [[nodiscard]] const Published<std::vector<Job>>& queuedJobs() const { return queuedJobs_; }
  [[nodiscard]] const Published<std::vector<Job>>& activeJobs() const { return activeJobs_; }
  // The stored records that could not be read as jobs at load, as their stored text (or the whole
  // stored value when it was not a JSON array, or not data at all: a text, a flag, a list, shown in
  // the typed JSON form of the settings). They are left out of the queue but never dropped
  // from the store: records stay in the stored array after the readable jobs; a whole value that
  // cannot be read is copied to "<storage key>.unreadable" before anything is written over it.
  // `message` says so at load.
  [[nodiscard]] const Published<std::vector<std::string>>& unreadableRecords() const { return unreadableRecords_; }

  [[nodiscard]] int maxConcurrentJobs() const { return maxConcurrentJobs_; }
  [[nodiscard]] const std::optional<std::string>& storageKey() const { return storageKey_; }
  [[nodiscard]] bool isActive() const { return isActiveState(state_.get()); }
  // A parallel run of the current runID_ has workers.
  [[nodiscard]] bool isParallel() const { return workerRunID_ == runID_ && !activeWorkers_.empty(); }
  [[nodiscard]] int reviewCount() const;

  // The jobs that may be prepared, in order: guided, not excluded, not applied, rejected, archived
  // or skipped, and the first of each id and of each application key.
  [[nodiscard]] static std::vector<Job> eligibleJobs(const std::vector<Job>& jobs);

  // ---- Queue edits (ignored while active, except removeAppliedJobs) ----
  void enqueue(const Job& job);
  [[nodiscard]] std::optional<Job> queuedJob(const Job& job) const;
  void removeQueuedJob(const std::string& id);
  void toggleQueuedJob(const Job& job);
  void removeAppliedJobs(const std::vector<Job>& jobs);

  // ---- Runs ----
  void startQueuedJobs();
  // Returns at once; the run goes on in the queue's task. `allowInteractivePrompts` absent lets the
  // start decide from the jobs.
  void start(const std::vector<Job>& jobs, std::optional<bool> allowInteractivePrompts);
  void stop(const std::string& message = kDefaultStopMessage);
  void retry();
  void skip();

 private:
  enum class Command { retry, skip };
  struct ParallelCompletion {
    int index = 0;
    int worker = 0;
    std::optional<std::string> actualJobID;
    std::optional<Outcome> outcome;
    bool cancelled = false;
  };
  struct SerialRun {
    std::optional<TaskHandle<void>> drain;
    std::string run;
    bool resuming = false;
    std::vector<Job> jobs;
    int priorCount = 0;
    std::optional<std::string> jobLeftOpen;
  };
  using Workers = std::vector<std::shared_ptr<AutoApplyDriving>>;

  AutoApplyQueue(std::shared_ptr<AutoApplyDriving> driver, std::shared_ptr<AutoApplyActivityManaging> activity,
                 int maxConcurrentJobs, std::optional<std::string> storageKey, Options options);
  static bool isActiveState(State state) { return state == State::running || state == State::needsUser; }
  void setState(State state);
  void setQueuedJobs(std::vector<Job> jobs);
  void loadStoredJobs();
  // Keeps a stored value that holds no JSON array of records (`text` shows it) as it was, under
  // "<storage key>.unreadable".
  void setAsideUnreadableValue(const DefaultsValue& value, const std::string& text);
  void applyBatchReviews(const std::vector<AutoApplyBatchReview>& reviews);
  [[nodiscard]] std::string finishedMessage(const std::string& suffix) const;
  [[nodiscard]] static Outcome outcomeFor(const Job& job, std::string reason, bool ready);

  static Task<void> serialRun(std::shared_ptr<AutoApplyQueue> self, SerialRun input);
  static Task<void> parallelHandOff(std::shared_ptr<AutoApplyQueue> self, std::optional<TaskHandle<void>> drain,
                                    std::string run, bool resuming, std::vector<Job> jobs, Workers workers);
  Task<void> runParallel(std::vector<Job> jobs, Workers workers, std::string run);
  Task<ParallelCompletion> prepareParallelJob(Job job, int index, int workerIndex,
                                              std::shared_ptr<AutoApplyDriving> worker, std::string run);
  Task<void> prepareWithProgress(std::string run);
  static Task<void> progressTicker(std::weak_ptr<AutoApplyQueue> weak, std::string run, AutoApplyClock::TimePoint start);

  Published<State> state_{*this, State::idle};
  Published<std::optional<Job>> currentJob_{*this};
  Published<int> position_{*this, 0};
  Published<int> total_{*this, 0};
  Published<int> excluded_{*this, 0};
  Published<std::string> message_{*this};
  Published<std::vector<Outcome>> outcomes_{*this};
  Published<bool> canRetry_{*this, false};
  Published<std::vector<Job>> queuedJobs_{*this};
  Published<std::vector<Job>> activeJobs_{*this};
  Published<std::vector<std::string>> unreadableRecords_{*this};

  const int maxConcurrentJobs_;
  const std::optional<std::string> storageKey_;
  const std::shared_ptr<AutoApplyDriving> driver_;
  const std::shared_ptr<AutoApplyActivityManaging> activity_;
  const std::shared_ptr<UserDefaults> defaults_;
  const std::shared_ptr<AutoApplyClock> clock_;

  std::optional<TaskHandle<void>> task_;
  std::string runID_;
  std::optional<std::string> openedJobID_;
  std::optional<std::string> openedQueueJobID_;
  std::map<std::string, std::string> resolvedQueueIDs_;
  bool batchAllowsInteractivePrompts_ = true;
  bool batchAsksRemainingQuestions_ = true;
  Workers activeWorkers_;
  std::optional<std::string> workerRunID_;
  std::optional<TaskHandle<void>> parallelDrain_;
  bool serialOwnsDriver_ = false;
  std::optional<Command> command_;
  // The stored value was no JSON array and was set aside whole: unreadableRecords_ holds it, and
  // the records written back hold nothing of it.
  bool storedValueSetAside_ = false;
};

// The user-facing description of an error: what() of a standard exception, else a generic sentence.
[[nodiscard]] std::string describeAutoApplyError(const std::exception_ptr& error);

}  // namespace tavix
