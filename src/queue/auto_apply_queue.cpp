// The queue model: creation and loading, persistence, eligibility, the queue edits, starting a run,
// and stop, retry and skip.
#include "queue/auto_apply_queue.h"

#include <glib.h>

#include <algorithm>
#include <set>

#include "platform/async/cancellation.h"
#include "platform/crypto/random.h"
#include "platform/json/foundation_writer.h"
#include "platform/json/json.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_background_activity.h"
#include "queue/job_address_keys.h"

namespace tavix {

std::string describeAutoApplyError(const std::exception_ptr& error) {
  return describeError(error, "The operation couldn’t be completed.");
}

// start() calls shared_from_this(), so a queue has to be owned by a shared_ptr, which this factory
// sees to. Stored jobs are loaded once the constructor has set the key and the defaults they are
// read from.
std::shared_ptr<AutoApplyQueue> AutoApplyQueue::create(std::shared_ptr<AutoApplyDriving> driver,
                                                       std::shared_ptr<AutoApplyActivityManaging> activity,
                                                       int maxConcurrentJobs, std::optional<std::string> storageKey,
                                                       Options options) {
  std::shared_ptr<AutoApplyQueue> queue(new AutoApplyQueue(std::move(driver), std::move(activity), maxConcurrentJobs,
                                                           std::move(storageKey), std::move(options)));
  queue->loadStoredJobs();
  return queue;
}

// The limit is clamped to 1–3: 0 becomes 1 and 8 becomes 3. A null activity, defaults or clock is
// replaced by the process-wide or default one, so the members can be used without null checks.
AutoApplyQueue::AutoApplyQueue(std::shared_ptr<AutoApplyDriving> driver,
                               std::shared_ptr<AutoApplyActivityManaging> activity, int maxConcurrentJobs,
                               std::optional<std::string> storageKey, Options options)
    : maxConcurrentJobs_(std::min(3, std::max(1, maxConcurrentJobs))),
      storageKey_(std::move(storageKey)),
      driver_(std::move(driver)),
      activity_(activity ? std::move(activity) : std::make_shared<AutoApplyBackgroundActivity>()),
      defaults_(options.defaults ? std::move(options.defaults) : UserDefaults::standardShared()),
      clock_(options.clock ? std::move(options.clock) : AutoApplyClock::monotonic()),
      runID_(crypto::randomUuid()) {}

namespace {

std::string unreadableMessage(std::size_t records) {
  if (records == 1) {
    return "1 stored Auto Apply job could not be read. It stays stored as it was and is left out of the queue.";
  }
  return std::to_string(records) +
         " stored Auto Apply jobs could not be read. They stay stored as they were and are left out of the queue.";
}

constexpr const char* kUnreadableValueMessage =
    "The stored Auto Apply queue could not be read. It was kept aside unchanged and the queue starts empty.";

// A short excerpt for the log.
std::string excerpt(const std::string& text) { return text.size() <= 200 ? text : text.substr(0, 200) + "…"; }

// Strips the four whitespace characters JSON allows. The result is a view into `text`, empty when
// there is nothing else in it.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The text of each element of the array that `text`, valid JSON, holds, byte for byte as stored.
std::vector<std::string_view> elementTexts(std::string_view text) {
  // Commas split elements only at depth 1 and outside strings: [{"a":[1,2]}, "x,y"] gives
  // {"a":[1,2]} and "x,y", as the comma in the inner array is met at depth 3 and the last one
  // inside a string. The views point into `text`, which must outlive them.
  std::vector<std::string_view> elements;
  std::size_t start = 0;
  int depth = 0;
  bool inString = false;
  const auto endElement = [&](std::size_t end) {
    const std::string_view element = trimmed(text.substr(start, end - start));
    // The closing bracket ends an element too, so [] would otherwise yield one empty element.
    if (!element.empty()) elements.push_back(element);
    start = end + 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Brackets and commas in a string are text. Stepping over the character after a backslash
    // keeps an escaped quote from ending the string early.
    if (inString) {
      if (c == '\\') ++i;  // the escaped character
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth == 1) start = i + 1;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) endElement(i);
    } else if (c == ',' && depth == 1) {
      endElement(i);
    }
  }
  return elements;
}

}  // namespace

// A value that is no JSON array is set aside whole; in an array, each record is read or kept as
// text by itself. The readable jobs then pass the eligibility filter and are written back at once
// by setQueuedJobs(), so jobs the filter drops leave the store here. Without a storage key the
// queue lives in memory alone.
void AutoApplyQueue::loadStoredJobs() {
  if (!storageKey_) return;
  const auto stored = defaults_->data(*storageKey_);
  if (stored.isOtherType()) {
    // Not the data the queue stores (a text, a flag, a list): no job can be read from it, and the
    // next edit would write over it.
    const std::optional<DefaultsValue> value = defaults_->object(*storageKey_);
    if (!value) return;  // removed meanwhile by another copy
    // Invalid UTF-8 is replaced rather than thrown on, so a damaged text can still be logged and
    // set aside.
    const std::string text = encodeDefaultsValue(*value).dump(-1, ' ', false, json::Json::error_handler_t::replace);
    g_warning("The stored Auto Apply queue %s is not data (%s); it is kept aside.", storageKey_->c_str(),
              excerpt(text).c_str());
    setAsideUnreadableValue(*value, text);
    return;
  }
  if (!stored) return;
  const auto& bytes = stored.value();
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Each record is decoded on its own, so one that cannot be read costs only itself.
  json::Json array;
  try {
    array = json::parse(text);
  } catch (const std::exception& error) {
    g_warning("The stored Auto Apply queue %s is not JSON (%s); it is kept aside.", storageKey_->c_str(), error.what());
    setAsideUnreadableValue(bytes, text);
    return;
  }
  // Each record's stored text, which a record that is not read keeps in the store.
  const std::vector<std::string_view> records = array.is_array() ? elementTexts(text) : std::vector<std::string_view>{};
  // records[index] is paired with array[index] below, so the scanner and the parser must agree on
  // the count; otherwise an unreadable job could be kept under another record's text.
  if (!array.is_array() || records.size() != array.size()) {
    g_warning("The stored Auto Apply queue %s is not a JSON array; it is kept aside.", storageKey_->c_str());
    setAsideUnreadableValue(bytes, text);
    return;
  }
  std::vector<Job> jobs;
  std::vector<std::string> unreadable;
  for (std::size_t index = 0; index < array.size(); ++index) {
    try {
      jobs.push_back(json::decode<Job>(array[index]));
    } catch (const std::exception& error) {
      // Copied into a string of its own, since the view ends with the local `text`.
      unreadable.emplace_back(records[index]);
      g_warning("Stored Auto Apply job %zu of %s could not be read (%s); it stays stored: %s", index + 1,
                storageKey_->c_str(), error.what(), excerpt(unreadable.back()).c_str());
    }
  }
  if (!unreadable.empty()) {
    message_ = unreadableMessage(unreadable.size());
    // Must be set before setQueuedJobs() below, which rewrites the stored array and appends these
    // records; in the other order that write would drop them.
    unreadableRecords_ = std::move(unreadable);
  }
  setQueuedJobs(eligibleJobs(jobs));
}

void AutoApplyQueue::setAsideUnreadableValue(const DefaultsValue& value, const std::string& text) {
  // Appended to what earlier loads set aside; the same value is kept once.
  const std::string asideKey = *storageKey_ + ".unreadable";
  DefaultsArray aside = defaults_->array(asideKey).valueOr(DefaultsArray{});
  // The value under storageKey_ stays until the next setQueuedJobs() writes over it, so another
  // load before then meets it again and must not add a second copy.
  if (std::find(aside.begin(), aside.end(), value) == aside.end()) {
    aside.push_back(value);
    defaults_->set(asideKey, std::move(aside));
  }
  message_ = kUnreadableValueMessage;
  unreadableRecords_ = std::vector<std::string>{text};
  // From here on unreadableRecords_ holds a whole value, not array elements; this flag keeps
  // setQueuedJobs() from splicing it into the new array.
  storedValueSetAside_ = true;
}

// Replaces the list in memory first, then stores it. When a job cannot be turned into JSON, the
// new list still holds for this process while the store keeps the old one.
void AutoApplyQueue::setQueuedJobs(std::vector<Job> jobs) {
  queuedJobs_.set(std::move(jobs));
  if (!storageKey_) return;
  std::string text;
  try {
    json::Json array = json::Json::array();
    for (const auto& job : queuedJobs_.get()) array.push_back(job.toJson());
    text = json::dumpFoundation(array);
  } catch (const std::exception&) {
    return;  // the previous stored value stays
  }
  // The records that were not read follow the jobs, each as it was stored (a whole value that was
  // set aside is no record of the new array).
  if (!storedValueSetAside_ && !unreadableRecords_->empty()) {
    // The last bracket of the dumped text closes the outer array, so the records go in just before
    // it.
    const auto end = text.rfind(']');
    if (end == std::string::npos) return;  // not written rather than written without them
    std::string records;
    for (const auto& record : unreadableRecords_.get()) {
      // A comma is needed before a record unless it is the first element of all: job J with
      // records A and B gives [J,A,B], and no jobs gives [A,B].
      if (!records.empty() || !queuedJobs_->empty()) records += ',';
      records += record;
    }
    text.insert(end, records);
  }
  defaults_->set(*storageKey_, DefaultsData(text.begin(), text.end()));
}

// Calls the activity only when the state crosses between active and inactive. A move between two
// active states keeps the one hold, so begin() and end() alternate as AutoApplyActivityManaging
// requires.
void AutoApplyQueue::setState(State state) {
  const bool wasActive = isActiveState(state_.get());
  state_.set(state);
  const bool active = isActiveState(state);
  if (wasActive && !active) activity_->end();
  if (!wasActive && active) activity_->begin();
}

int AutoApplyQueue::reviewCount() const {
  const auto& list = outcomes_.get();
  return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Outcome& o) { return o.readyForReview; }));
}

// Keeps the given order, and the first of several duplicates wins. The run list, the stored jobs
// and the test in enqueue() all go through this filter.
std::vector<Job> AutoApplyQueue::eligibleJobs(const std::vector<Job>& jobs) {
  static const std::set<std::string> closedStates = {"applied", "rejected", "archived", "skipped"};
  std::set<std::string> seenIDs;
  std::set<std::string> seenKeys;
  std::vector<Job> result;
  for (const auto& job : jobs) {
    if (!job.policy.isGuided()) continue;
    if (job.autoApplyExclusionReason()) continue;
    if (closedStates.contains(job.state.value_or(""))) continue;
    // The ID is recorded before the address is checked. With (1,k), (2,k), (2,m) as ID and address
    // key, the second falls to its address and the third to its ID, so one job remains.
    if (!seenIDs.insert(job.id).second) continue;
    if (!seenKeys.insert(queue_detail::applicationKey(job.targetURL)).second) continue;
    result.push_back(job);
  }
  return result;
}

void AutoApplyQueue::enqueue(const Job& job) {
  if (job.state == "applied") return;
  if (isActive()) return;
  auto candidate = queuedJobs_.get();
  candidate.push_back(job);
  // The new job stands last, so against a duplicate it is the one the filter drops. With three
  // jobs queued, a result of four accepts it and three refuses it.
  if (eligibleJobs(candidate).size() != queuedJobs_->size() + 1) return;
  setQueuedJobs(std::move(candidate));
  // A start from the stopped state passes over jobs that already have an outcome. Forgetting the
  // old outcome lets a job that is added again run again.
  if (state_.get() == State::stopped) {
    outcomes_.modify([&](std::vector<Outcome>& list) {
      std::erase_if(list, [&](const Outcome& o) { return o.id == job.id; });
    });
  }
}

// Matches by ID or by application address, so the job returned may carry another ID than the one
// asked about.
std::optional<Job> AutoApplyQueue::queuedJob(const Job& job) const {
  const std::string key = queue_detail::applicationKey(job.targetURL);
  for (const auto& queued : queuedJobs_.get()) {
    if (queued.id == job.id || queue_detail::applicationKey(queued.targetURL) == key) return queued;
  }
  return std::nullopt;
}

void AutoApplyQueue::removeQueuedJob(const std::string& id) {
  if (isActive()) return;
  auto jobs = queuedJobs_.get();
  std::erase_if(jobs, [&](const Job& job) { return job.id == id; });
  setQueuedJobs(std::move(jobs));
}

void AutoApplyQueue::toggleQueuedJob(const Job& job) {
  if (const auto queued = queuedJob(job)) {
    // Uses the queued job's ID, not job.id: after a match by address the two can differ, and
    // removal goes by ID alone.
    removeQueuedJob(queued->id);
  } else {
    enqueue(job);
  }
}

// Unlike removeQueuedJob(), this also works during a run. The list handed to the run is a copy
// made by start(), so it is not shortened here.
void AutoApplyQueue::removeAppliedJobs(const std::vector<Job>& jobs) {
  if (queuedJobs_->empty()) return;
  std::set<std::string> ids;
  std::set<std::string> keys;
  for (const auto& job : jobs) {
    if (job.state != "applied") continue;
    ids.insert(job.id);
    keys.insert(queue_detail::applicationKey(job.targetURL));
  }
  std::vector<Job> kept;
  for (const auto& queued : queuedJobs_.get()) {
    if (!ids.contains(queued.id) && !keys.contains(queue_detail::applicationKey(queued.targetURL))) {
      kept.push_back(queued);
    }
  }
  // An unchanged list is not set again, which spares a write to the store.
  if (kept != queuedJobs_.get()) setQueuedJobs(std::move(kept));
}

void AutoApplyQueue::startQueuedJobs() { start(queuedJobs_.get(), std::nullopt); }

// Starts afresh, or resumes when the queue was stopped: outcomes are then kept and jobs that have
// one are left out. Without a value for allowInteractivePrompts, a fresh run decides for itself
// and a resumed one keeps the earlier choice.
void AutoApplyQueue::start(const std::vector<Job>& jobs, std::optional<bool> allowInteractivePrompts) {
  if (isActive()) return;
  const bool resuming = state_.get() == State::stopped;
  const auto eligible = eligibleJobs(jobs);
  std::set<std::string> processed;
  if (resuming) {
    for (const auto& outcome : outcomes_.get()) processed.insert(outcome.id);
  }
  std::vector<Job> runList;
  for (const auto& job : eligible) {
    if (!processed.contains(job.id)) runList.push_back(job);
  }
  if (resuming && currentJob_->has_value()) {
    const auto current = std::find_if(runList.begin(), runList.end(),
                                      [&](const Job& job) { return job.id == currentJob_.get()->id; });
    // Brings the interrupted job to the front and leaves the others in order: [A,B,C] with C
    // current becomes [C,A,B].
    if (current != runList.end()) std::rotate(runList.begin(), current, current + 1);
  }
  // Nothing but the message has changed up to here, so a stopped queue stays resumable.
  if (runList.empty()) {
    message_ = kNothingQueuedMessage;
    return;
  }

  // Replaced by each start() and stop(), so the copy a run is given stops matching once that run
  // is over.
  runID_ = crypto::randomUuid();
  if (!resuming) {
    outcomes_ = std::vector<Outcome>{};
    openedJobID_.reset();
    openedQueueJobID_.reset();
    resolvedQueueIDs_.clear();
  }
  const int priorCount = static_cast<int>(outcomes_->size());
  std::optional<std::string> jobLeftOpen;
  // The driver may know a job by another ID than the queue does. The driver's ID tells whether
  // that job is still open, and the queue's ID is what the run receives.
  if (resuming && driver_->autoApplyJobID() == openedJobID_) jobLeftOpen = openedQueueJobID_;
  // Counts finished jobs too when resuming: two outcomes and three jobs left make five.
  total_ = priorCount + static_cast<int>(runList.size());
  // Jobs refused by the filter; those left out because they already have an outcome are not
  // counted.
  excluded_ = static_cast<int>(jobs.size() - eligible.size());
  command_.reset();
  setState(State::running);
  serialOwnsDriver_ = false;

  // This tests whether a value was given, not what it is: an explicit false enters the branch as
  // well.
  if (!resuming || allowInteractivePrompts) {
    if (allowInteractivePrompts) {
      batchAllowsInteractivePrompts_ = *allowInteractivePrompts;
    } else {
      // A single eligible job, or one at a SmartRecruiters address, turns prompts on for the whole
      // batch, which also rules out parallel workers below.
      batchAllowsInteractivePrompts_ =
          eligible.size() == 1 || std::any_of(eligible.begin(), eligible.end(), [](const Job& job) {
            return queue_detail::isSmartRecruitersAddress(job.targetURL);
          });
    }
    // An absent value compares unequal to false, so only an explicit false turns the remaining
    // questions off.
    batchAsksRemainingQuestions_ = allowInteractivePrompts != false;
  }
  driver_->setAutoApplyPromptDeferral(!batchAllowsInteractivePrompts_);
  const auto drain = parallelDrain_;

  if (runList.size() > 1 && maxConcurrentJobs_ > 1 && !batchAllowsInteractivePrompts_) {
    const int limit = std::min(static_cast<int>(runList.size()), maxConcurrentJobs_);
    const auto workers = driver_->makeAutoApplyWorkers(limit, runID_);
    Workers usable;
    for (const auto& worker : workers) {
      // Two runs on one driver would share its open job, so null and repeated workers are passed
      // over.
      if (!worker || std::find(usable.begin(), usable.end(), worker) != usable.end()) continue;
      usable.push_back(worker);
    }
    if (usable.size() > static_cast<std::size_t>(maxConcurrentJobs_)) usable.resize(maxConcurrentJobs_);
    // One worker gives no parallelism. The workers made are then handed back and the run goes on
    // serially with the queue's own driver.
    if (usable.size() >= 2) {
      task_ = spawn(parallelHandOff(shared_from_this(), drain, runID_, resuming, std::move(runList), std::move(usable)));
      return;
    }
    if (!workers.empty()) driver_->retainAutoApplyWorkers(workers);
  }
  task_ = spawn(serialRun(shared_from_this(),
                          SerialRun{drain, runID_, resuming, std::move(runList), priorCount, jobLeftOpen}));
}

void AutoApplyQueue::stop(const std::string& message) {
  // Renewed before the cancellation, so the old run's ID no longer matches by the time its task
  // reacts.
  runID_ = crypto::randomUuid();
  // Keeps the cancelled parallel task for the next start(), which passes it to the new run. Must
  // come before task_ is reset; a second stop() finds task_ empty and leaves the kept one alone.
  if (!activeWorkers_.empty() && task_) parallelDrain_ = task_;
  if (task_) task_->cancel();
  task_.reset();
  for (const auto& worker : activeWorkers_) worker->cancelAutoApplyPreparation();
  // The queue's own driver is cancelled only while the serial run has claimed it; otherwise its
  // preparation is not this run's to stop.
  if (serialOwnsDriver_) driver_->cancelAutoApplyPreparation();
  serialOwnsDriver_ = false;
  driver_->setAutoApplyPromptDeferral(false);
  command_.reset();
  canRetry_ = false;
  setState(State::stopped);
  message_ = message;
}

// Only records the wish, and does so only in an active run that offers a retry. There is one
// command slot, so a later skip() replaces it.
void AutoApplyQueue::retry() {
  if (isActive() && canRetry_.get()) command_ = Command::retry;
}

void AutoApplyQueue::skip() {
  if (state_.get() == State::needsUser) command_ = Command::skip;
}

AutoApplyQueue::Outcome AutoApplyQueue::outcomeFor(const Job& job, std::string reason, bool ready) {
  return Outcome{job.id, job.company + " · " + job.displayTitle(), false, std::move(reason), ready};
}

// Reviews carry the driver's job IDs and outcomes the queue's. If resolvedQueueIDs_ maps d7 to q2,
// a review for d7 updates outcome q2; an unmapped ID is used as it is, and a review without an
// outcome is passed over.
void AutoApplyQueue::applyBatchReviews(const std::vector<AutoApplyBatchReview>& reviews) {
  if (reviews.empty()) return;
  outcomes_.modify([&](std::vector<Outcome>& list) {
    for (const auto& review : reviews) {
      const auto resolved = resolvedQueueIDs_.find(review.jobID);
      const std::string& key = resolved != resolvedQueueIDs_.end() ? resolved->second : review.jobID;
      const auto match = std::find_if(list.begin(), list.end(), [&](const Outcome& o) { return o.id == key; });
      if (match == list.end()) continue;
      match->readyForReview = review.ready;
      match->reason = review.message;
    }
  });
}

// Five outcomes with two ready and one job excluded read as 2 ready for review, 3 need attention
// or skipped, 1 excluded. Excluded jobs are counted apart from the outcomes.
std::string AutoApplyQueue::finishedMessage(const std::string& suffix) const {
  const int ready = reviewCount();
  const int rest = static_cast<int>(outcomes_->size()) - ready;
  return "Finished · " + std::to_string(ready) + " ready for review · " + std::to_string(rest) +
         " need attention or skipped · " + std::to_string(excluded_.get()) + " excluded" + suffix;
}

}  // namespace tavix
