#pragma once
// spawnHolding(owner, task): spawns a coroutine of a shared object while holding the object.
//
// A member coroutine (`spawn(model->save())`) is lazy: its body, and a `shared_from_this()` in its
// first statement, first run on a later turn of the main loop. When the caller dropped the last
// other owner in between, that statement runs on a destroyed object. spawnHolding takes the strong
// reference at the call, before the task is queued, and keeps it until the task has ended.

#include <memory>
#include <utility>

#include "platform/async/spawn.h"

namespace tavix {

namespace detail {

template <typename Owner, typename T>
Task<T> holding(std::shared_ptr<Owner> owner, Task<T> task) {
  // A local ends before the parameters do: the task's frame is gone before `owner` lets go.
  Task<T> work = std::move(task);
  co_return co_await work;
}

}  // namespace detail

// Starts `task`, a coroutine that uses `*owner`, holding `owner` from this call until the task ends.
template <typename Owner, typename T>
TaskHandle<T> spawnHolding(std::shared_ptr<Owner> owner, Task<T> task) {
  return spawn(detail::holding(std::move(owner), std::move(task)));
}

}  // namespace tavix
