// The runs of the queue: the serial run in the queue's own driver with its progress ticker, and the
// parallel run that deals jobs to worker drivers by web origin.
#include <algorithm>
#include <coroutine>
#include <deque>
#include <map>
#include <set>

#include "platform/async/task.h"
#include "platform/process/memory_policy.h"
#include "queue/auto_apply_queue.h"
#include "queue/job_address_keys.h"

namespace tavix {

namespace {

constexpr const char* kSelectedAnotherApplication = "Preparation stopped because you selected another application.";
constexpr const char* kPreparationCancelled = "Preparation stopped. Existing review jobs are preserved.";
constexpr const char* kBatchFinishCancelled = "Auto Apply stopped. Your review jobs are preserved.";
constexpr const char* kWorkerCancelled = "Auto Apply stopped. Existing review tabs are preserved.";
constexpr const char* kPersistFailure = " · Could not persist review: ";
constexpr const char* kReviewRefreshFailure = " · Review refresh: ";
constexpr auto kProgressInterval = std::chrono::milliseconds(500);

}  // namespace

// ---- Serial run ----

Task<void> AutoApplyQueue::serialRun(std::shared_ptr<AutoApplyQueue> self, SerialRun input) {
  // The coroutine's own `self` keeps the queue alive until the run ends, so `q` stays valid across
  // suspensions.
  AutoApplyQueue& q = *self;
  const auto token = co_await currentCancellation();
  const std::string run = input.run;
  // `current` asks whether this run is still the queue's latest, `live` also whether its task is
  // uncancelled. A co_await lets other main-context code run, a stop or a new start included, so
  // the question is asked again after it before shared state is written.
  const auto current = [&] { return q.runID_ == run; };
  const auto live = [&] { return current() && !token->isCancelled(); };
  const auto& driver = q.driver_;

  // The earlier task must end before this run touches the driver. Only its end matters, so what it
  // throws is dropped.
  if (input.drain) {
    try {
      co_await input.drain->value();
    } catch (...) {
    }
  }
  if (!live()) co_return;
  q.parallelDrain_.reset();
  q.serialOwnsDriver_ = true;
  if (!input.resuming) driver->beginAutoApplyBatch();

  for (std::size_t offset = 0; offset < input.jobs.size(); ++offset) {
    const Job& job = input.jobs[offset];
    if (!live()) co_return;
    q.currentJob_ = job;
    q.position_ = input.priorCount + static_cast<int>(offset) + 1;
    q.setState(State::running);
    q.message_ = "Opening " + job.company + " · " + job.displayTitle() + "…";
    q.canRetry_ = false;

    std::string reason;
    bool ready = false;
    bool persist = true;
    bool cancelled = false;
    bool otherApplication = false;
    try {
      // An absent jobLeftOpen differs from every id, so each job is opened. A job that was left
      // open is not loaded again, and openedJobID_ still holds its id from before.
      if (job.id != input.jobLeftOpen) {
        co_await driver->openForAutoApply(job);
        co_await checkCancellation();
        q.openedJobID_ = driver->autoApplyJobID();
        q.openedQueueJobID_ = job.id;
        if (q.openedJobID_) q.resolvedQueueIDs_[*q.openedJobID_] = job.id;
      }
      if (!current()) co_return;
      // The driver's id is compared here and again after preparing, because another application
      // can be selected in this browser while the run is suspended. A missing id is treated the
      // same way.
      if (!q.openedJobID_ || driver->autoApplyJobID() != q.openedJobID_) {
        otherApplication = true;
      } else if (driver->autoApplyConfirmed()) {
        reason = "Already applied";
        persist = false;
      } else {
        q.message_ = "Preparing the application in Tavix’s browser…";
        co_await q.prepareWithProgress(run);
        co_await checkCancellation();
        if (!current()) co_return;
        if (driver->autoApplyJobID() != q.openedJobID_) {
          otherApplication = true;
        } else {
          ready = driver->autoApplyCanSubmit();
          reason = driver->autoApplyMessage();
        }
      }
    } catch (const CancellationError&) {
      cancelled = true;
    } catch (const AutoApplyDriverError& error) {
      // A driver error becomes the outcome without a saved review, while the text of other errors
      // is saved with one. Neither ends the batch.
      reason = error.reason();
      persist = false;
    } catch (...) {
      reason = describeAutoApplyError(std::current_exception());
    }
    if (cancelled) {
      // stop() renews runID_, so a stale run that called it would end the run that replaced it.
      if (current()) q.stop(kPreparationCancelled);
      co_return;
    }
    if (otherApplication) {
      q.stop(kSelectedAnotherApplication);
      co_return;
    }

    if (!live()) co_return;
    if (persist) {
      bool saveCancelled = false;
      try {
        co_await driver->saveAutoApplyReview(job, reason);
      } catch (const CancellationError&) {
        saveCancelled = true;
      } catch (...) {
        // A failed save does not lose the job: its outcome is recorded with the error appended and
        // marked as not ready.
        reason += kPersistFailure + describeAutoApplyError(std::current_exception());
        ready = false;
      }
      if (saveCancelled) {
        if (live()) q.stop(kPreparationCancelled);
        co_return;
      }
      if (!live()) co_return;
    }
    // Nothing suspends from here to the end of the pass, so the outcome and the removal from the
    // queue go together. A run that ends earlier has not removed this job.
    q.outcomes_.modify([&](std::vector<Outcome>& list) { list.push_back(outcomeFor(job, reason, ready)); });
    driver->cancelAutoApplyPreparation();
    auto remaining = q.queuedJobs_.get();
    std::erase_if(remaining, [&](const Job& queued) { return queued.id == job.id; });
    q.setQueuedJobs(std::move(remaining));
  }

  if (!live()) co_return;
  q.message_ = "Finishing the batch · preparing remaining questions for review…";
  // Deferral is lifted before the finish only when the batch deferred prompts and is to ask what
  // remains. Otherwise the finish runs with the setting unchanged and it is lifted after
  // completion.
  const bool deferralOffBeforeFinish = q.batchAsksRemainingQuestions_ && !q.batchAllowsInteractivePrompts_;
  if (deferralOffBeforeFinish) driver->setAutoApplyPromptDeferral(false);
  std::string suffix;
  bool finishCancelled = false;
  try {
    const auto reviews = co_await driver->finishAutoApplyBatch();
    if (!live()) co_return;
    q.applyBatchReviews(reviews);
  } catch (const CancellationError&) {
    finishCancelled = true;
  } catch (...) {
    // The batch still completes, and its summary says that the reviews could not be refreshed
    // rather than reading as a clean success.
    suffix = kReviewRefreshFailure + describeAutoApplyError(std::current_exception());
  }
  if (finishCancelled) {
    if (current()) q.stop(kBatchFinishCancelled);
    co_return;
  }

  if (!live()) co_return;
  q.setState(State::completed);
  q.serialOwnsDriver_ = false;
  if (!deferralOffBeforeFinish) driver->setAutoApplyPromptDeferral(false);
  q.canRetry_ = false;
  q.message_ = q.finishedMessage(suffix);
  // Reached only by a live run; a stale one would drop the handle of the run that replaced it.
  q.task_.reset();
}

Task<void> AutoApplyQueue::prepareWithProgress(std::string run) {
  // The start time is taken per job, so the shown time restarts with each preparation. The ticker
  // is cancelled on both ways out, or it would go on overwriting `message_` while the state stays
  // running.
  auto ticker = spawn(progressTicker(weak_from_this(), run, clock_->now()));
  try {
    co_await driver_->prepareForAutoApply();
  } catch (...) {
    ticker.cancel();
    throw;
  }
  ticker.cancel();
}

Task<void> AutoApplyQueue::progressTicker(std::weak_ptr<AutoApplyQueue> weak, std::string run,
                                          AutoApplyClock::TimePoint start) {
  while (true) {
    if (co_await isCancelled()) co_return;
    // The clock is carried out of the block so that the strong reference to the queue is released
    // before the sleep; the ticker must not keep the queue alive.
    std::shared_ptr<AutoApplyClock> clock;
    {
      const auto q = weak.lock();
      if (!q || q->runID_ != run || q->state_.get() != State::running) co_return;
      const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(q->clock_->now() - start).count();
      // Whole seconds, not below zero: 125 of them read "2m 5s".
      const long long seconds = std::max<long long>(0, elapsed);
      const auto progress = q->driver_->autoApplyProgress();
      q->message_ = progress.value_or("Preparing application…") + " · " + std::to_string(seconds / 60) + "m " +
                    std::to_string(seconds % 60) + "s";
      clock = q->clock_;
    }
    try {
      co_await clock->sleep(kProgressInterval);
    } catch (const CancellationError&) {
      co_return;
    }
  }
}

// ---- Parallel run ----

Task<void> AutoApplyQueue::parallelHandOff(std::shared_ptr<AutoApplyQueue> self, std::optional<TaskHandle<void>> drain,
                                           std::string run, bool resuming, std::vector<Job> jobs, Workers workers) {
  AutoApplyQueue& q = *self;
  if (drain) {
    try {
      co_await drain->value();
    } catch (...) {
    }
  }
  if (q.runID_ != run || co_await isCancelled()) {
    // A run that went stale while it waited never uses its workers, so it gives them back to the
    // driver.
    q.driver_->retainAutoApplyWorkers(workers);
    co_return;
  }
  q.parallelDrain_.reset();
  if (!resuming) q.driver_->beginAutoApplyBatch();
  co_await q.runParallel(std::move(jobs), std::move(workers), std::move(run));
}

Task<void> AutoApplyQueue::runParallel(std::vector<Job> jobs, Workers workers, std::string run) {
  const auto token = co_await currentCancellation();
  const auto current = [&] { return runID_ == run; };
  const auto live = [&] { return current() && !token->isCancelled(); };

  activeWorkers_ = workers;
  workerRunID_ = run;
  // The published list is rebuilt from these earlier outcomes plus `completed` after each result.
  // That map is ordered by job index, so outcomes keep the order of the run whichever worker
  // finishes first.
  const std::vector<Outcome> startOutcomes = outcomes_.get();
  std::map<int, Outcome> completed;
  std::deque<std::pair<int, Job>> pending;
  for (std::size_t i = 0; i < jobs.size(); ++i) pending.emplace_back(static_cast<int>(i), jobs[i]);
  std::deque<int> freeWorkers;
  for (std::size_t i = 0; i < workers.size(); ++i) freeWorkers.push_back(static_cast<int>(i));
  std::map<int, std::pair<int, std::string>> running;  // worker -> (job index, concurrency key)
  int dealt = 0;
  bool handedOver = false;
  std::string suffix;

  driver_->setAutoApplyPromptDeferral(true);
  for (const auto& worker : workers) {
    worker->beginAutoApplyBatch();
    worker->setAutoApplyPromptDeferral(true);
  }

  const auto publishActiveJobs = [&] {
    std::vector<int> indices;
    for (const auto& [worker, entry] : running) indices.push_back(entry.first);
    std::sort(indices.begin(), indices.end());
    std::vector<Job> active;
    for (int index : indices) active.push_back(jobs[index]);
    activeJobs_ = std::move(active);
  };

  // The group ends every child before the run goes on, even when the run itself was cancelled: a
  // stopped run must not hand its workers back while a child still works in one of them.
  co_await withTaskGroup<ParallelCompletion>([&](TaskGroup<ParallelCompletion>& group) -> Task<void> {
    // Deals until no worker is free or no pending job has an idle origin. With two workers and
    // jobs A1, A2, B1 of origins A and B, worker 0 gets A1 and worker 1 gets B1; A2 is passed over
    // and waits for A1 to end.
    const auto deal = [&] {
      while (!freeWorkers.empty()) {
        std::set<std::string> busy;
        for (const auto& [worker, entry] : running) busy.insert(entry.second);
        auto next = std::find_if(pending.begin(), pending.end(), [&](const std::pair<int, Job>& entry) {
          return !busy.contains(queue_detail::concurrencyKey(entry.second.targetURL));
        });
        if (next == pending.end()) return;
        // Copied out, because the erase below invalidates the iterator.
        const auto [index, job] = *next;
        pending.erase(next);
        const int workerIndex = freeWorkers.front();
        freeWorkers.pop_front();
        running[workerIndex] = {index, queue_detail::concurrencyKey(job.targetURL)};
        ++dealt;
        // Counts jobs handed out, not finished: with 2 earlier outcomes and three jobs dealt, the
        // position is 5 while the message still says 2 processed.
        position_ = static_cast<int>(startOutcomes.size()) + dealt;
        currentJob_ = job;
        publishActiveJobs();
        message_ = std::to_string(running.size()) + " preparing in parallel · " +
                   std::to_string(startOutcomes.size() + completed.size()) + "/" + std::to_string(total_.get()) +
                   " processed";
        group.add(prepareParallelJob(job, index, workerIndex, workers[workerIndex], run));
      }
    };

    try {
      while (true) {
        if (pending.empty() && running.empty()) break;
        if (!live()) break;
        deal();
        if (running.empty()) break;
        auto next = co_await group.next();
        if (!next) break;
        const ParallelCompletion& c = *next;
        running.erase(c.worker);
        freeWorkers.push_back(c.worker);
        if (!live()) break;
        if (c.cancelled) {
          // One child that reports cancellation in a live run ends the whole run. stop() makes the
          // run stale, so the check after the group takes the early exit.
          stop(kWorkerCancelled);
          break;
        }
        if (c.outcome) {
          completed[c.index] = *c.outcome;
          std::vector<Outcome> list = startOutcomes;
          for (const auto& [index, outcome] : completed) list.push_back(outcome);
          outcomes_ = std::move(list);
          auto remaining = queuedJobs_.get();
          std::erase_if(remaining, [&](const Job& queued) { return queued.id == c.outcome->id; });
          setQueuedJobs(std::move(remaining));
          if (c.actualJobID) resolvedQueueIDs_[*c.actualJobID] = c.outcome->id;
        }
        publishActiveJobs();
      }
    } catch (const CancellationError&) {
      // The run task was cancelled while it waited for a completion.
    }
    // After an early break children may still be working, and this asks them to end; after a
    // normal end none are left.
    group.cancelAll();
  });

  // Shared by both ways out. Preparation is cancelled before the workers go back to the driver,
  // and `handedOver` keeps them from being handed back twice. The published worker state is
  // cleared only if it still belongs to this run, since a newer run may have set its own.
  const auto exitStep = [&] {
    for (const auto& worker : workers) {
      worker->cancelAutoApplyPreparation();
      worker->setAutoApplyPromptDeferral(false);
    }
    if (!handedOver) driver_->retainAutoApplyWorkers(workers);
    if (workerRunID_ == run) {
      activeWorkers_.clear();
      activeJobs_ = std::vector<Job>{};
      workerRunID_.reset();
    }
    // The workers' pages and the batch's messages are let go now and just after.
    returnFreedMemorySoon();
  };

  if (!live()) {
    exitStep();
    co_return;
  }
  // The workers go to the driver before the batch is finished, so finishAutoApplyBatch runs with
  // them already retained.
  driver_->retainAutoApplyWorkers(workers);
  handedOver = true;
  if (batchAsksRemainingQuestions_) driver_->setAutoApplyPromptDeferral(false);

  bool finish = false;
  bool finishCancelled = false;
  try {
    const auto reviews = co_await driver_->finishAutoApplyBatch();
    if (live()) {
      applyBatchReviews(reviews);
      finish = true;
    }
  } catch (const CancellationError&) {
    finishCancelled = true;
  } catch (...) {
    suffix = kReviewRefreshFailure + describeAutoApplyError(std::current_exception());
    // A failed refresh still completes the batch, with the error in the summary, unless the run
    // went stale meanwhile.
    finish = live();
  }
  if (finishCancelled && current()) stop();
  if (finish) {
    setState(State::completed);
    if (!batchAsksRemainingQuestions_) driver_->setAutoApplyPromptDeferral(false);
    canRetry_ = false;
    currentJob_ = std::nullopt;
    message_ = finishedMessage(suffix);
    task_.reset();
  }
  exitStep();
}

Task<AutoApplyQueue::ParallelCompletion> AutoApplyQueue::prepareParallelJob(Job job, int index, int workerIndex,
                                                                            std::shared_ptr<AutoApplyDriving> worker,
                                                                            std::string run) {
  // Failures come back as values: a ParallelCompletion carries either an outcome or the cancelled
  // flag, so one job's error does not break the group.
  const auto token = co_await currentCancellation();
  std::optional<std::string> actualJobID;
  std::string reviewMessage;
  bool ready = false;
  bool skipSave = false;
  bool cancelled = false;
  try {
    co_await checkCancellation();
    co_await worker->openForAutoApply(job);
    co_await checkCancellation();
    // A worker without a job id is treated as cancelled, which makes runParallel stop the whole
    // run rather than record a failure for this job.
    if (runID_ != run || !worker->autoApplyJobID()) throw CancellationError();
    actualJobID = worker->autoApplyJobID();
    if (worker->autoApplyConfirmed()) {
      reviewMessage = "Already applied";
      skipSave = true;
    } else {
      co_await worker->prepareForAutoApply();
      co_await checkCancellation();
      if (runID_ != run || worker->autoApplyJobID() != actualJobID) throw CancellationError();
      ready = worker->autoApplyCanSubmit();
      reviewMessage = worker->autoApplyMessage();
    }
  } catch (const CancellationError&) {
    cancelled = true;
  } catch (const AutoApplyDriverError& error) {
    reviewMessage = error.reason();
    skipSave = true;
    ready = false;
  } catch (...) {
    reviewMessage = describeAutoApplyError(std::current_exception());
    ready = false;
  }

  const auto stale = [&] { return runID_ != run || token->isCancelled(); };
  // A result that arrives after the run went stale is discarded before anything is saved. The
  // check is repeated after the save, which suspends too.
  if (!cancelled && stale()) cancelled = true;
  if (!cancelled && !skipSave) {
    try {
      co_await worker->saveAutoApplyReview(job, reviewMessage);
    } catch (...) {
      reviewMessage += kPersistFailure + describeAutoApplyError(std::current_exception());
      ready = false;
    }
    if (stale()) cancelled = true;
  }

  // Done on the cancelled path too, and before returning, because runParallel may give this worker
  // its next job as soon as it has the completion.
  worker->cancelAutoApplyPreparation();
  worker->publishCompletedAutoApplyTabs();
  if (cancelled) co_return ParallelCompletion{index, workerIndex, actualJobID, std::nullopt, true};
  co_return ParallelCompletion{index, workerIndex, actualJobID, outcomeFor(job, reviewMessage, ready), false};
}

}  // namespace tavix
