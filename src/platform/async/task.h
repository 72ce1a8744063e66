#pragma once
// The async runtime: include this one header.
//
//   Task<T>               lazy coroutine on the main context; exceptions cross co_await intact
//   checkCancellation()   co_await it to throw CancellationError when the current task is cancelled
//   currentCancellation() co_await it for the current task's CancellationToken
//   sleepFor(ms)          monotonic sleep, cancellable
//   awaitGio<R>(s, f)     a GIO-style async call, cancellable at once
//   runOnThreadPool(fn)   work off the main thread, resumed on the main context
//   Continuation<T>       one-shot result from a callback
//   spawn(task)           TaskHandle<T>: cancel(), value() awaited by many, isDone()
//   withTimeout, race, withTaskGroup  structured: every child has ended before they return
//   MainTimer             one-shot GLib timer, removed from the main context when it ends
//   blockOn               runs the main context until a task finishes (tests, program entry)

#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "platform/async/main_queue.h"
#include "platform/async/spawn.h"
#include "platform/async/task_core.h"
#include "platform/async/timer.h"
