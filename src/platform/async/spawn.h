#pragma once
// Spawned tasks (started on the main context, owned by a handle), time-outs, races, task groups,
// and blockOn() for tests and the program's entry.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <glib.h>

#include "platform/async/awaiters.h"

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

// Waits until one of `states` is done, a deadline passes, or the awaiting task is cancelled.
// await_resume() says whether it ended by the deadline.
struct AnyDoneAwaiter {
  std::vector<std::function<bool()>> isDone;
  std::vector<std::function<void(std::shared_ptr<Suspension>)>> addWaiter;
  std::optional<std::chrono::milliseconds> deadline;
  std::shared_ptr<Suspension> state = std::make_shared<Suspension>();
  std::shared_ptr<bool> timedOutFlag = std::make_shared<bool>(false);

  bool await_ready() const {
    for (auto& d : isDone) if (d()) return true;
    return false;
  }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    if (!state->arm(h, tokenOf(h))) return false;
    for (auto& add : addWaiter) add(state);
    if (deadline) {
      auto* keep = new std::pair<std::shared_ptr<Suspension>, std::shared_ptr<bool>>(state, timedOutFlag);
      const guint source = g_timeout_add_full(
          G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(0, deadline->count())),
          [](gpointer p) -> gboolean {
            auto& [st, flag] = *static_cast<std::pair<std::shared_ptr<Suspension>, std::shared_ptr<bool>>*>(p);
            if (st->settle()) {
              *flag = true;
              st->resume();
            }
            return G_SOURCE_REMOVE;
          },
          keep, [](gpointer p) { delete static_cast<std::pair<std::shared_ptr<Suspension>, std::shared_ptr<bool>>*>(p); });
      state->onCancelled = [source] { g_source_remove(source); };
    }
    return true;
  }
  bool await_resume() {
    state->rethrowIfFailed();
    return *timedOutFlag;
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

// Runs `task` as a child of the current task; if it has not finished after `timeout`, cancels it
// and throws TimeoutError.
template <typename T>
Task<T> withTimeout(std::chrono::milliseconds timeout, Task<T> task) {
  auto parent = co_await currentCancellation();
  auto child = spawn(std::move(task), parent->makeChild());
  detail::AnyDoneAwaiter wait;
  detail::watch(wait, child.state());
  wait.deadline = timeout;
  bool timedOut = false;
  try {
    timedOut = co_await wait;
  } catch (const CancellationError&) {
    child.cancel();
    throw;
  }
  if (timedOut) {
    child.cancel();
    throw TimeoutError();
  }
  co_return co_await child.value();
}

// Runs both tasks as children of the current task; the first to finish (with a value or an error)
// decides the outcome, and the other is cancelled.
template <typename T>
Task<T> race(Task<T> first, Task<T> second) {
  auto parent = co_await currentCancellation();
  auto a = spawn(std::move(first), parent->makeChild());
  auto b = spawn(std::move(second), parent->makeChild());
  detail::AnyDoneAwaiter wait;
  detail::watch(wait, a.state());
  detail::watch(wait, b.state());
  try {
    co_await wait;
  } catch (const CancellationError&) {
    a.cancel();
    b.cancel();
    throw;
  }
  auto& winner = a.isDone() ? a : b;
  auto& loser = a.isDone() ? b : a;
  loser.cancel();
  co_return co_await winner.value();
}

// Children running in parallel under one token derived from the owner's. next() hands results back
// in completion order; waitAll() cancels the rest at the first error and rethrows it after all
// children have ended. The destructor cancels children that are still running.
template <typename T>
class TaskGroup {
 public:
  explicit TaskGroup(const CancellationTokenPtr& parent)
      : token_(parent ? parent->makeChild() : CancellationToken::make()) {}
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { token_->cancel(); }

  void add(Task<T> task) { pending_.push_back(spawn(std::move(task), token_)); }
  void cancelAll() { token_->cancel(); }
  [[nodiscard]] bool isEmpty() const { return pending_.empty(); }

  // The next child to finish: its value (std::monostate for void), or its error rethrown;
  // nullopt when no child is left.
  Task<std::optional<detail::Stored<T>>> next() {
    if (pending_.empty()) co_return std::nullopt;
    if (!anyDone()) {
      detail::AnyDoneAwaiter wait;
      for (auto& h : pending_) detail::watch(wait, h.state());
      co_await wait;
    }
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->isDone()) {
        auto done = *it;
        pending_.erase(it);
        if constexpr (std::is_void_v<T>) {
          co_await done.value();
          co_return std::optional<detail::Stored<T>>(std::monostate{});
        } else {
          co_return std::optional<detail::Stored<T>>(co_await done.value());
        }
      }
    }
    co_return std::nullopt;
  }

  // Every child's value in completion order.
  Task<std::vector<detail::Stored<T>>> waitAll() {
    std::vector<detail::Stored<T>> values;
    std::exception_ptr firstError;
    while (!pending_.empty()) {
      std::exception_ptr error;
      try {
        auto v = co_await next();
        if (v && !firstError) values.push_back(std::move(*v));
      } catch (...) {
        error = std::current_exception();
      }
      if (!error) continue;
      cancelAll();
      // The owner itself was cancelled: it cannot wait any longer; the children stop on their own.
      if (co_await isCancelled()) std::rethrow_exception(error);
      if (!firstError) firstError = error;
    }
    if (firstError) std::rethrow_exception(firstError);
    co_return values;
  }

 private:
  bool anyDone() const {
    for (auto& h : pending_) if (h.isDone()) return true;
    return false;
  }
  CancellationTokenPtr token_;
  std::vector<TaskHandle<T>> pending_;
};

// Runs the default main context until `task` finishes, and returns its result (or rethrows).
// For tests and the program entry; never call it from inside a task.
template <typename T>
T blockOn(Task<T> task) {
  auto handle = spawn(std::move(task));
  while (!handle.isDone()) g_main_context_iteration(nullptr, TRUE);
  return detail::takeResult(handle.state());
}

}  // namespace tavix
