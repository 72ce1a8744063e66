#pragma once
// Spawned tasks (started on the main context, owned by a handle), time-outs, races, task groups,
// and blockOn() for tests and the program's entry. Time-outs, races and task groups are
// structured: they end every child they started before they return or throw.

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <glib.h>

#include "platform/async/awaiters.h"
#include "platform/async/timer.h"

namespace tavix {

namespace detail {

// The result of one spawned run, shared by its handle copies and every awaiter.
template <typename T>
struct SpawnState {
  CancellationTokenPtr token;
  bool done = false;
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  std::vector<std::shared_ptr<Suspension>> waiters;

  void finish() {
    done = true;
    auto waiting = std::move(waiters);
    for (auto& w : waiting) {
      postToMain([w] {
        if (w->settle()) w->resume();
      });
    }
  }
};

// A coroutine that runs one task to completion and destroys itself.
struct Detached {
  struct promise_type : PromiseBase {
    Detached get_return_object() { return Detached{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }  // runDetached catches everything
  };
  std::coroutine_handle<promise_type> handle;
};

template <typename T>
Detached runDetached(std::shared_ptr<SpawnState<T>> state, Task<T> task) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      state->value.emplace();
    } else {
      state->value.emplace(co_await task);
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  task = Task<T>();  // the child's frame (its arguments too) ends before anyone hears it is done
  state->finish();
}

template <typename T>
std::shared_ptr<SpawnState<T>> start(Task<T> task, CancellationTokenPtr token) {
  auto state = std::make_shared<SpawnState<T>>();
  state->token = token;
  auto runner = runDetached<T>(state, std::move(task));
  runner.handle.promise().token = token;
  postToMain([h = runner.handle] { h.resume(); });
  return state;
}

// Waits until one of `states` is done, a deadline passes, or (when `cancellable`) the awaiting task
// is cancelled. await_resume() says whether it ended by the deadline.
struct AnyDoneAwaiter {
  std::vector<std::function<bool()>> isDone;
  std::vector<std::function<void(std::shared_ptr<Suspension>)>> addWaiter;
  std::optional<std::chrono::milliseconds> deadline;
  bool cancellable = true;
  std::shared_ptr<Suspension> state = std::make_shared<Suspension>();
  bool timedOut = false;
  MainTimer timer;  // the deadline; ends with the wait

  bool await_ready() const {
    for (auto& d : isDone) if (d()) return true;
    return false;
  }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    if (!state->arm(h, cancellable ? tokenOf(h) : nullptr)) return false;
    for (auto& add : addWaiter) add(state);
    if (deadline) {
      timer = MainTimer(*deadline, [this] {
        auto st = state;  // resuming may end this awaiter
        if (!st->settle()) return;
        timedOut = true;
        st->resume();
      });
    }
    return true;
  }
  bool await_resume() {
    state->rethrowIfFailed();
    return timedOut;
  }
};

template <typename T>
void watch(AnyDoneAwaiter& awaiter, const std::shared_ptr<SpawnState<T>>& s) {
  awaiter.isDone.push_back([s] { return s->done; });
  awaiter.addWaiter.push_back([s](std::shared_ptr<Suspension> w) { s->waiters.push_back(std::move(w)); });
}

template <typename T>
T takeResult(const std::shared_ptr<SpawnState<T>>& s) {
  if (s->error) std::rethrow_exception(s->error);
  if constexpr (!std::is_void_v<T>) return *s->value;
}

// Waits until `s` has ended, whether or not the awaiting task is cancelled: how a parent ends its
// child before it goes on. A child suspended in a runtime await ends within a main-loop turn of its
// cancellation; one that ignores cancellation holds up its parent until it ends.
template <typename T>
Task<void> join(std::shared_ptr<SpawnState<T>> s) {
  if (s->done) co_return;
  AnyDoneAwaiter wait;
  wait.cancellable = false;
  watch(wait, s);
  co_await wait;
}

}  // namespace detail

// The handle of a spawned task. Copies share the one run. Dropping the handle does not cancel the
// task: its owner cancels it when the owner stops.
template <typename T = void>
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<detail::SpawnState<T>> state) : state_(std::move(state)) {}

  [[nodiscard]] bool valid() const { return static_cast<bool>(state_); }
  [[nodiscard]] const std::shared_ptr<detail::SpawnState<T>>& state() const { return state_; }
  [[nodiscard]] bool isDone() const { return state_ && state_->done; }
  [[nodiscard]] bool isCancelled() const { return state_ && state_->token->isCancelled(); }
  void cancel() const {
    if (state_) state_->token->cancel();
  }

  // The task's result or error. Several callers may await it; each gets the same outcome. If the
  // awaiting caller is cancelled it gets CancellationError at once; the spawned task goes on.
  [[nodiscard]] Task<T> value() const {
    auto state = state_;
    if (!state->done) {
      detail::AnyDoneAwaiter wait;
      detail::watch(wait, state);
      co_await wait;
    }
    co_return detail::takeResult(state);
  }

 private:
  std::shared_ptr<detail::SpawnState<T>> state_;
};

// Starts `task` on the main context after work already queued there, under a token of its own.
template <typename T>
TaskHandle<T> spawn(Task<T> task) {
  return TaskHandle<T>(detail::start(std::move(task), CancellationToken::make()));
}

// Starts `task` under a given token (for example a child of the caller's).
template <typename T>
TaskHandle<T> spawn(Task<T> task, CancellationTokenPtr token) {
  return TaskHandle<T>(detail::start(std::move(task), std::move(token)));
}

// Runs `task` as a child of the current task. If the child has not finished after `timeout`,
// cancels it, waits for it to end and throws TimeoutError; if the current task is cancelled first,
// the same with CancellationError. The child never outlives the call.
template <typename T>
Task<T> withTimeout(std::chrono::milliseconds timeout, Task<T> task) {
  auto parent = co_await currentCancellation();
  auto child = spawn(std::move(task), parent->makeChild());
  std::exception_ptr interruption;
  {
    detail::AnyDoneAwaiter wait;
    detail::watch(wait, child.state());
    wait.deadline = timeout;
    try {
      if (co_await wait) interruption = std::make_exception_ptr(TimeoutError());
    } catch (const CancellationError&) {
      interruption = std::current_exception();
    }
  }
  if (interruption) {
    child.cancel();
    co_await detail::join(child.state());
    std::rethrow_exception(interruption);
  }
  co_return detail::takeResult(child.state());
}

// Runs both tasks as children of the current task; the first to finish (with a value or an error)
// decides the outcome. The other is cancelled and has ended before the call returns or throws;
// cancelling the current task cancels both and waits for both.
template <typename T>
Task<T> race(Task<T> first, Task<T> second) {
  auto parent = co_await currentCancellation();
  auto a = spawn(std::move(first), parent->makeChild());
  auto b = spawn(std::move(second), parent->makeChild());
  std::exception_ptr cancelled;
  {
    detail::AnyDoneAwaiter wait;
    detail::watch(wait, a.state());
    detail::watch(wait, b.state());
    try {
      co_await wait;
    } catch (const CancellationError&) {
      cancelled = std::current_exception();
    }
  }
  const bool firstWon = a.isDone();
  (firstWon ? b : a).cancel();
  co_await detail::join(a.state());
  co_await detail::join(b.state());
  if (cancelled) std::rethrow_exception(cancelled);
  co_return detail::takeResult((firstWon ? a : b).state());
}

template <typename T>
class TaskGroup;

// Runs `body` with a task group of children of the current task (Swift's withThrowingTaskGroup):
//   co_await withTaskGroup<int>([&](TaskGroup<int>& group) -> Task<R> { group.add(...); ... });
// When the body returns, the children still running are awaited; when it throws, they are
// cancelled and awaited, then its error is rethrown. No child outlives the call, whatever happens
// to the current task. `body` is kept for the whole call.
template <typename T, typename Body>
auto withTaskGroup(Body body) -> std::invoke_result_t<Body&, TaskGroup<T>&>;

// Children running in parallel under one token derived from the owner's; made only by
// withTaskGroup, which ends every child before the group goes. next() hands results back in
// completion order; waitAll() cancels the rest at the first error and rethrows it after every child
// has ended.
template <typename T>
class TaskGroup {
 public:
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  // withTaskGroup has ended every child by now; the cancel only guards a frame destroyed mid-wait.
  ~TaskGroup() { token_->cancel(); }

  void add(Task<T> task) { pending_.push_back(spawn(std::move(task), token_)); }
  void cancelAll() { token_->cancel(); }
  [[nodiscard]] bool isEmpty() const { return pending_.empty(); }

  // The next child to finish: its value (std::monostate for void), or its error rethrown;
  // nullopt when no child is left. Cancelling the owner ends the wait at once (the children,
  // cancelled with it, are awaited when the group's scope ends).
  Task<std::optional<detail::Stored<T>>> next() { return nextFinished(true); }

  // Every child's value in completion order. Waits for every child even when the owner is
  // cancelled (the children are cancelled with it).
  Task<std::vector<detail::Stored<T>>> waitAll() {
    std::vector<detail::Stored<T>> values;
    std::exception_ptr firstError;
    while (!pending_.empty()) {
      try {
        auto v = co_await nextFinished(false);
        if (v && !firstError) values.push_back(std::move(*v));
      } catch (...) {
        if (!firstError) {
          firstError = std::current_exception();
          cancelAll();
        }
      }
    }
    if (firstError) std::rethrow_exception(firstError);
    co_return values;
  }

 private:
  template <typename U, typename Body>
  friend auto withTaskGroup(Body body) -> std::invoke_result_t<Body&, TaskGroup<U>&>;

  explicit TaskGroup(const CancellationTokenPtr& parent) : token_(parent->makeChild()) {}

  Task<std::optional<detail::Stored<T>>> nextFinished(bool cancellable) {
    if (pending_.empty()) co_return std::nullopt;
    if (!anyDone()) {
      detail::AnyDoneAwaiter wait;
      wait.cancellable = cancellable;
      for (auto& h : pending_) detail::watch(wait, h.state());
      co_await wait;
    }
    auto done = std::find_if(pending_.begin(), pending_.end(), [](const auto& h) { return h.isDone(); });
    const auto state = done->state();
    pending_.erase(done);
    if constexpr (std::is_void_v<T>) {
      detail::takeResult(state);
      co_return std::optional<detail::Stored<T>>(std::monostate{});
    } else {
      co_return std::optional<detail::Stored<T>>(detail::takeResult(state));
    }
  }

  // Waits until every child has ended, whatever happens to the owner.
  Task<void> join() {
    for (auto& h : pending_) co_await detail::join(h.state());
    pending_.clear();
  }

  bool anyDone() const {
    return std::any_of(pending_.begin(), pending_.end(), [](const auto& h) { return h.isDone(); });
  }

  CancellationTokenPtr token_;
  std::vector<TaskHandle<T>> pending_;
};

template <typename T, typename Body>
auto withTaskGroup(Body body) -> std::invoke_result_t<Body&, TaskGroup<T>&> {
  using R = typename std::invoke_result_t<Body&, TaskGroup<T>&>::value_type;
  TaskGroup<T> group(co_await currentCancellation());
  std::optional<detail::Stored<R>> result;
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<R>) {
      co_await body(group);
      result.emplace();
    } else {
      result.emplace(co_await body(group));
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) group.cancelAll();
  co_await group.join();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

// Runs the default main context until `task` finishes, and returns its result (or rethrows).
// For tests and the program entry; never call it from inside a task.
template <typename T>
T blockOn(Task<T> task) {
  auto handle = spawn(std::move(task));
  while (!handle.isDone()) g_main_context_iteration(nullptr, TRUE);
  return detail::takeResult(handle.state());
}

}  // namespace tavix
