#pragma once
// Task<T>: a lazy coroutine that runs on the main context. `co_await task` starts it with
// symmetric transfer; its result or exception comes back to the awaiter intact. A task awaited by
// another shares the awaiter's cancellation token (structured cancellation).

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/async/cancellation.h"

namespace tavix {

template <typename T = void>
class Task;

namespace detail {

struct PromiseBase {
  std::coroutine_handle<> continuation = std::noop_coroutine();
  std::exception_ptr exception;
  CancellationTokenPtr token;

  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      return h.promise().continuation;
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { exception = std::current_exception(); }
};

// The token of the coroutine behind `h`, when it is one of ours; null otherwise.
template <typename P>
CancellationTokenPtr tokenOf(std::coroutine_handle<P> h) {
  if constexpr (std::is_base_of_v<PromiseBase, P>) {
    return h.promise().token;
  } else {
    return nullptr;
  }
}

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  template <typename U>
  void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
  T take() {
    if (exception) std::rethrow_exception(exception);
    return std::move(*value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  void return_void() noexcept {}
  void take() {
    if (exception) std::rethrow_exception(exception);
  }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::Promise<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;
  using value_type = T;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  [[nodiscard]] bool valid() const { return static_cast<bool>(handle_); }

  bool await_ready() const noexcept { return false; }
  template <typename P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiter) noexcept {
    auto& promise = handle_.promise();
    promise.continuation = awaiter;
    if (!promise.token) {
      promise.token = detail::tokenOf(awaiter);
      if (!promise.token) promise.token = CancellationToken::make();
    }
    return handle_;
  }
  T await_resume() { return handle_.promise().take(); }

  // Runtime internals: start this task under a given token with a given continuation.
  Handle handle() const { return handle_; }
  void bindToken(CancellationTokenPtr token) { handle_.promise().token = std::move(token); }

 private:
  Handle handle_;
};

namespace detail {

// Awaitable that completes without suspending and hands the awaiting coroutine's token to await_resume.
struct TokenProbe {
  CancellationTokenPtr token;
  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    token = tokenOf(h);
    if (!token) token = CancellationToken::make();
    return false;  // resume at once
  }
};

struct CheckCancellationAwaiter : TokenProbe {
  void await_resume() const {
    if (token->isCancelled()) throw CancellationError();
  }
};

struct CurrentCancellationAwaiter : TokenProbe {
  CancellationTokenPtr await_resume() { return std::move(token); }
};

struct IsCancelledAwaiter : TokenProbe {
  bool await_resume() const { return token->isCancelled(); }
};

}  // namespace detail

// `co_await checkCancellation();` throws CancellationError when the current task is cancelled.
inline detail::CheckCancellationAwaiter checkCancellation() { return {}; }
// `co_await currentCancellation()` is the current task's token (to pass to callbacks or sync code).
inline detail::CurrentCancellationAwaiter currentCancellation() { return {}; }
// `co_await isCancelled()` without throwing.
inline detail::IsCancelledAwaiter isCancelled() { return {}; }

}  // namespace tavix
