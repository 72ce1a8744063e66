// Tests of the async runtime on the GLib main context.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/task.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

// Turns of the main loop until `predicate` holds (bounded, so a fault fails instead of hanging).
template <typename F>
bool spinUntil(F predicate, int maxIterations = 100000) {
  for (int i = 0; i < maxIterations && !predicate(); ++i) g_main_context_iteration(nullptr, FALSE);
  return predicate();
}

Task<int> value(int v) { co_return v; }

Task<int> throwsDeep(int depth) {
  if (depth == 0) throw std::runtime_error("deep failure");
  co_return co_await throwsDeep(depth - 1);
}

Task<int> sumOfNested() {
  int a = co_await value(1);
  // Named, not a temporary inside the co_await expression: GCC 12 can destroy such a temporary twice.
  auto inner = []() -> Task<int> { co_return co_await value(2) + co_await value(3); };
  int b = co_await inner();
  co_return a + b;
}

// Tests that nested awaits compose and that an error three awaits deep reaches the caller intact.
TEST(AsyncTask, NestedAwaitsAndDeepExceptions) {
  EXPECT_EQ(blockOn(sumOfNested()), 6);
  try {
    blockOn(throwsDeep(3));
    FAIL() << "expected the error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "deep failure");
  }
}

// Tests that spawned tasks start in the order they were spawned, after the current step, and
// interleave at suspension points on the one main thread.
TEST(AsyncTask, SpawnOrderingOnMainContext) {
  std::vector<std::string> log;
  auto worker = [&](std::string name) -> Task<void> {
    log.push_back(name + ":start");
    EXPECT_TRUE(isMainThread());
    co_await sleepFor(0ms);
    log.push_back(name + ":end");
  };
  auto a = spawn(worker("a"));
  auto b = spawn(worker("b"));
  log.push_back("spawned");
  ASSERT_TRUE(spinUntil([&] { return a.isDone() && b.isDone(); }));
  const std::vector<std::string> expected{"spawned", "a:start", "b:start", "a:end", "b:end"};
  EXPECT_EQ(log, expected);

  std::vector<int> order;
  for (int i = 0; i < 5; ++i) postToMain([&order, i] { order.push_back(i); });
  ASSERT_TRUE(spinUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Tests that two callers awaiting one spawned task see one run and the same result, and the same error.
TEST(AsyncTask, SharedSpawnedResult) {
  int runs = 0;
  // Coroutine lambdas that capture are named: a temporary closure would die before its frame.
  auto counted = [&]() -> Task<int> {
    ++runs;
    co_await sleepFor(5ms);
    co_return 42;
  };
  auto handle = spawn(counted());
  auto first = spawn(handle.value());
  auto second = spawn(handle.value());
  ASSERT_TRUE(spinUntil([&] { return first.isDone() && second.isDone(); }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(blockOn(first.value()), 42);
  EXPECT_EQ(blockOn(second.value()), 42);

  auto failing = spawn([]() -> Task<int> {
    co_await sleepFor(1ms);
    throw std::runtime_error("shared failure");
  }());
  for (int i = 0; i < 2; ++i) {
    try {
      blockOn(failing.value());
      FAIL();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "shared failure");
    }
  }
}

// Tests that cancelling a parent cancels the child it awaits, which surfaces CancellationError by type.
TEST(AsyncTask, CancellingParentCancelsAwaitedChild) {
  bool childSawCancellation = false;
  auto child = [&]() -> Task<void> {
    try {
      co_await sleepFor(10s);
    } catch (const CancellationError&) {
      childSawCancellation = true;
      throw;
    }
  };
  auto parentBody = [&]() -> Task<void> { co_await child(); };
  auto parent = spawn(parentBody());
  ASSERT_TRUE(spinUntil([] { return false; }, 10) == false);
  parent.cancel();
  ASSERT_TRUE(spinUntil([&] { return parent.isDone(); }));
  EXPECT_TRUE(childSawCancellation);
  EXPECT_THROW(blockOn(parent.value()), CancellationError);

  // checkCancellation reports it without any suspension point.
  auto checker = spawn([]() -> Task<void> { co_await checkCancellation(); }());
  checker.cancel();
  EXPECT_THROW(blockOn(checker.value()), CancellationError);
}

// Tests that an awaiter of a spawned task can be cancelled without cancelling the shared task.
TEST(AsyncTask, CancelledAwaiterLeavesSharedTaskRunning) {
  auto shared = spawn([]() -> Task<int> {
    co_await sleepFor(20ms);
    co_return 7;
  }());
  auto caller = spawn(shared.value());
  spinUntil([] { return false; }, 20);
  caller.cancel();
  EXPECT_THROW(blockOn(caller.value()), CancellationError);
  EXPECT_FALSE(shared.isCancelled());
  EXPECT_EQ(blockOn(shared.value()), 7);
}

// A GIO-style operation that settles only when told to (or never), like a page function.
struct SlowOperation {
  GTask* pending = nullptr;
  GCancellable* seenCancellable = nullptr;
  void start(GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    seenCancellable = cancellable;
    // check_cancellable off: the operation settles late, as WebKit's do.
    pending = g_task_new(nullptr, nullptr, callback, data);
    g_task_set_check_cancellable(pending, FALSE);
  }
  void settle(int value) {
    g_task_return_int(pending, value);
    g_object_unref(pending);
    pending = nullptr;
  }
};

Task<int> awaitSlow(SlowOperation& op) {
  co_return co_await awaitGio<int>(
      [&op](GCancellable* c, GAsyncReadyCallback cb, gpointer d) { op.start(c, cb, d); },
      [](GObject*, GAsyncResult* result, GError** error) {
        return static_cast<int>(g_task_propagate_int(G_TASK(result), error));
      });
}

// Tests that cancelling an await on a slow GIO call resumes within a few main-loop turns, that the
// GCancellable is cancelled, and that the late result is dropped; and that a normal result arrives.
TEST(AsyncGio, CancelResumesAtOnceAndDropsLateResult) {
  SlowOperation op;
  auto task = spawn(awaitSlow(op));
  ASSERT_TRUE(spinUntil([&] { return op.pending != nullptr; }));
  task.cancel();
  int turns = 0;
  while (!task.isDone() && turns < 10) {
    g_main_context_iteration(nullptr, FALSE);
    ++turns;
  }
  EXPECT_TRUE(task.isDone()) << "not resumed after " << turns << " turns";
  EXPECT_TRUE(g_cancellable_is_cancelled(op.seenCancellable));
  EXPECT_THROW(blockOn(task.value()), CancellationError);
  op.settle(5);  // the late result must be dropped without harm
  spinUntil([] { return false; }, 20);

  SlowOperation ok;
  auto okTask = spawn(awaitSlow(ok));
  ASSERT_TRUE(spinUntil([&] { return ok.pending != nullptr; }));
  ok.settle(9);
  EXPECT_EQ(blockOn(okTask.value()), 9);
}

// Tests that a GError becomes a GioError with the GError's message, and that a real GIO call works.
TEST(AsyncGio, ErrorsAndRealCall) {
  auto failing = []() -> Task<int> {
    co_return co_await awaitGio<int>(
        [](GCancellable*, GAsyncReadyCallback cb, gpointer d) {
          GTask* t = g_task_new(nullptr, nullptr, cb, d);
          g_task_return_new_error(t, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such thing");
          g_object_unref(t);
        },
        [](GObject*, GAsyncResult* r, GError** e) { return static_cast<int>(g_task_propagate_int(G_TASK(r), e)); });
  };
  try {
    blockOn(failing());
    FAIL();
  } catch (const GioError& e) {
    EXPECT_STREQ(e.what(), "no such thing");
    EXPECT_TRUE(e.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
  }

  auto readFile = []() -> Task<std::string> {
    GFile* file = g_file_new_for_path(TAVIX_SOURCE_DIR "/CMakeLists.txt");
    auto bytes = co_await awaitGio<GBytes*>(
        [file](GCancellable* c, GAsyncReadyCallback cb, gpointer d) { g_file_load_bytes_async(file, c, cb, d); },
        [](GObject* src, GAsyncResult* r, GError** e) { return g_file_load_bytes_finish(G_FILE(src), r, nullptr, e); });
    g_object_unref(file);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data, size);
    g_bytes_unref(bytes);
    co_return text;
  };
  EXPECT_NE(blockOn(readFile()).find("project(Tavix"), std::string::npos);
}

// Tests that withTimeout fires and cancels the inner task, and passes a quick result through.
TEST(AsyncCombinators, TimeoutAndRace) {
  bool innerCancelled = false;
  auto slow = [&]() -> Task<int> {
    try {
      co_await sleepFor(10s);
    } catch (const CancellationError&) {
      innerCancelled = true;
      throw;
    }
    co_return 1;
  };
  EXPECT_THROW(blockOn(withTimeout(10ms, slow())), TimeoutError);
  ASSERT_TRUE(spinUntil([&] { return innerCancelled; }));
  EXPECT_EQ(blockOn(withTimeout(10s, value(3))), 3);

  auto after = [](std::chrono::milliseconds d, int v) -> Task<int> {
    co_await sleepFor(d);
    co_return v;
  };
  // The loser sleeps far longer than any pause a busy machine could put between the two starts.
  EXPECT_EQ(blockOn(race(after(10s, 1), after(1ms, 2))), 2);
}

// Tests that a task group whose second child fails cancels the third, and reports the failure.
TEST(AsyncCombinators, TaskGroupFailureCancelsSiblings) {
  bool thirdCancelled = false;
  auto third = [&]() -> Task<int> {
    try {
      co_await sleepFor(10s);
    } catch (const CancellationError&) {
      thirdCancelled = true;
      throw;
    }
    co_return 3;
  };
  auto body = [&]() -> Task<void> {
    TaskGroup<int> group(co_await currentCancellation());
    group.add([]() -> Task<int> {
      co_await sleepFor(1ms);
      co_return 1;
    }());
    group.add([]() -> Task<int> {
      co_await sleepFor(5ms);
      throw std::runtime_error("second failed");
    }());
    group.add(third());
    co_await group.waitAll();
  };
  try {
    blockOn(body());
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "second failed");
  }
  EXPECT_TRUE(thirdCancelled);

  auto collect = []() -> Task<std::vector<int>> {
    TaskGroup<int> group(co_await currentCancellation());
    // Far enough apart that a busy machine cannot reorder them.
    for (int i : {300, 100, 200}) {
      group.add([](int ms) -> Task<int> {
        co_await sleepFor(std::chrono::milliseconds(ms));
        co_return ms;
      }(i));
    }
    co_return co_await group.waitAll();
  };
  EXPECT_EQ(blockOn(collect()), (std::vector<int>{100, 200, 300}));
}

// Tests that thread-pool work runs off the main thread and resumes on it, errors included.
TEST(AsyncThreadPool, ResumesOnMainThread) {
  const auto mainId = std::this_thread::get_id();
  auto body = [&]() -> Task<bool> {
    auto workerId = co_await runOnThreadPool([] { return std::this_thread::get_id(); });
    co_return workerId != mainId && std::this_thread::get_id() == mainId;
  };
  EXPECT_TRUE(blockOn(body()));
  auto failing = []() -> Task<int> {
    co_return co_await runOnThreadPool([]() -> int { throw std::invalid_argument("bad input"); });
  };
  EXPECT_THROW(blockOn(failing()), std::invalid_argument);
}

// Tests that a continuation delivers its first value only, and that its await is cancellable.
TEST(AsyncContinuation, OneShotAndCancellable) {
  Continuation<std::string> answer;
  auto waiter = spawn([](Continuation<std::string> c) -> Task<std::string> { co_return co_await c; }(answer));
  spinUntil([] { return false; }, 5);
  answer.resume("first");
  answer.resume("second");
  EXPECT_EQ(blockOn(waiter.value()), "first");

  Continuation<int> never;
  auto cancelled = spawn([](Continuation<int> c) -> Task<int> { co_return co_await c; }(never));
  spinUntil([] { return false; }, 5);
  cancelled.cancel();
  EXPECT_THROW(blockOn(cancelled.value()), CancellationError);
  never.resume(1);  // late: dropped
  spinUntil([] { return false; }, 5);
}

}  // namespace
}  // namespace tavix
