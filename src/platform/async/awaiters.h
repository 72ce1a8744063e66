#pragma once
// Awaitables that leave the coroutine: timers, GIO-style async calls, pool threads and one-shot
// continuations. Each resumes the awaiting task on the main context, and at once on cancellation.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <gio/gio.h>

#include "platform/async/suspension.h"
#include "platform/async/task_core.h"
#include "platform/async/timer.h"
#include "platform/async/wait_ledger.h"

namespace tavix {

namespace detail {

// The wait ledger's record of one await: from its suspension to its resumption, when the ledger is on.
struct LedgerMark {
  wait_ledger::Kind kind;
  wait_ledger::Where where;
  std::chrono::steady_clock::time_point suspended{};

  void suspend() {
    if (wait_ledger::enabled()) suspended = std::chrono::steady_clock::now();
  }
  void resume() const {
    if (suspended != std::chrono::steady_clock::time_point{}) {
      wait_ledger::record(kind, where, std::chrono::steady_clock::now() - suspended);
    }
  }
};

struct SleepAwaiter {
  std::chrono::milliseconds duration;
  LedgerMark mark;
  std::shared_ptr<Suspension> state = std::make_shared<Suspension>();
  MainTimer timer;  // ends with the await, however it ends

  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    if (!state->arm(h, tokenOf(h))) return false;
    mark.suspend();
    timer = MainTimer(duration, [st = state] {
      if (st->settle()) st->resume();
    });
    return true;
  }
  void await_resume() const {
    mark.resume();
    state->rethrowIfFailed();
  }
};

template <typename R>
struct GioState : Suspension {
  std::optional<R> result;
  GCancellable* cancellable = g_cancellable_new();
  ~GioState() { g_object_unref(cancellable); }
};

template <typename R, typename Start, typename Finish>
struct GioAwaiter {
  Start start;
  Finish finish;
  LedgerMark mark;
  std::shared_ptr<GioState<R>> state = std::make_shared<GioState<R>>();

  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    auto token = tokenOf(h);
    if (!state->arm(h, token)) return false;
    mark.suspend();
    state->onCancelled = [st = state.get()] { g_cancellable_cancel(st->cancellable); };
    struct Context {
      std::shared_ptr<GioState<R>> state;
      Finish finish;
    };
    auto* context = new Context{state, std::move(finish)};
    start(state->cancellable,
          +[](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<Context> ctx(static_cast<Context*>(data));
            GError* error = nullptr;
            // Always finish the operation so its resources are released, even when dropped.
            std::optional<R> value;
            try {
              value.emplace(ctx->finish(source, res, &error));
            } catch (...) {
              if (error) g_error_free(error);
              if (ctx->state->settle()) {
                ctx->state->error = std::current_exception();
                ctx->state->resume();
              }
              return;
            }
            if (!ctx->state->settle()) {  // cancelled earlier: the late result is dropped
              if (error) g_error_free(error);
              return;
            }
            if (error) {
              ctx->state->error = std::make_exception_ptr(GioError::fromGError(error));
            } else {
              ctx->state->result = std::move(value);
            }
            ctx->state->resume();
          },
          context);
    return true;
  }
  R await_resume() {
    mark.resume();
    state->rethrowIfFailed();
    return std::move(*state->result);
  }
};

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct PoolState : Suspension {
  std::optional<Stored<T>> result;
};

void submitToPool(std::function<void()> job);

template <typename T>
struct PoolAwaiter {
  std::function<T()> work;
  LedgerMark mark;
  std::shared_ptr<PoolState<T>> state = std::make_shared<PoolState<T>>();

  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    if (!state->arm(h, tokenOf(h))) return false;
    mark.suspend();
    submitToPool([st = state, work = std::move(work)]() mutable {
      std::optional<Stored<T>> value;
      std::exception_ptr error;
      try {
        if constexpr (std::is_void_v<T>) {
          work();
          value.emplace();
        } else {
          value.emplace(work());
        }
      } catch (...) {
        error = std::current_exception();
      }
      postToMain([st, value = std::move(value), error]() mutable {
        if (!st->settle()) return;
        st->error = error;
        st->result = std::move(value);
        st->resume();
      });
    });
    return true;
  }
  T await_resume() {
    mark.resume();
    state->rethrowIfFailed();
    if constexpr (!std::is_void_v<T>) return std::move(*state->result);
  }
};

}  // namespace detail

// Suspends the current task for `duration` on the monotonic clock.
inline detail::SleepAwaiter sleepFor(std::chrono::milliseconds duration,
                                     wait_ledger::Where where = wait_ledger::Where::here()) {
  return {duration, {wait_ledger::Kind::pause, where}};
}

// Awaits a GIO-style asynchronous call.
//   start(GCancellable*, GAsyncReadyCallback, gpointer) begins it;
//   finish(GObject*, GAsyncResult*, GError**) -> R ends it (R should own what it holds, so a
//   result that arrives after a cancellation is released when dropped).
// A GError becomes GioError. Cancelling the awaiting task cancels the GCancellable and resumes the
// task at once with CancellationError, even if the operation settles much later or never.
template <typename R, typename Start, typename Finish>
auto awaitGio(Start start, Finish finish, wait_ledger::Where where = wait_ledger::Where::here()) {
  return detail::GioAwaiter<R, Start, Finish>{std::move(start), std::move(finish), {wait_ledger::Kind::gio, where}};
}

// Runs `work` on a pool thread and resumes on the main context with its result or exception.
// Cancelling the awaiting task resumes it at once; the work finishes and its result is dropped.
template <typename F>
auto runOnThreadPool(F work, wait_ledger::Where where = wait_ledger::Where::here()) {
  using T = std::invoke_result_t<F>;
  return detail::PoolAwaiter<T>{std::function<T()>(std::move(work)), {wait_ledger::Kind::pool, where}};
}

// A one-shot result delivered by a callback (a prompt's answer, a reply message). Copies share
// one state. The first resume() or fail() wins; later ones are ignored. Awaiting it is cancellable:
// the awaiter then gets CancellationError and a later resume() is dropped.
template <typename T>
class Continuation {
 public:
  Continuation() : state_(std::make_shared<State>()) {}

  void resume(detail::Stored<T> value = {}) {
    if (state_->done) return;
    state_->done = true;
    state_->value = std::move(value);
    wake();
  }
  void fail(std::exception_ptr error) {
    if (state_->done) return;
    state_->done = true;
    state_->error = error;
    wake();
  }
  [[nodiscard]] bool isDone() const { return state_->done; }

  bool await_ready() const noexcept { return state_->done; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    state_->waiter = std::make_shared<detail::Suspension>();
    return state_->waiter->arm(h, detail::tokenOf(h));
  }
  T await_resume() {
    if (state_->waiter) state_->waiter->rethrowIfFailed();
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

 private:
  struct State {
    bool done = false;
    std::optional<detail::Stored<T>> value;
    std::exception_ptr error;
    std::shared_ptr<detail::Suspension> waiter;
  };
  void wake() {
    if (auto waiter = state_->waiter) {
      postToMain([waiter] {
        if (waiter->settle()) waiter->resume();
      });
    }
  }
  std::shared_ptr<State> state_;
};

}  // namespace tavix
